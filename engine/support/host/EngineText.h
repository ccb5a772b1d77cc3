#pragma once

#include <vector>

#include "engine/support/text/KString.h"

class CallBacks;
class KException;

// The text of an engine message code: the dispatcher's (host or language
// file) when it knows one, else the built-in English text, else empty.
KString EngineText(CallBacks* callbacks, int code);

// The code's text with its placeholders filled by the values, in order.
KString FilledEngineText(CallBacks* callbacks, int code, const std::vector<KString>& values);

// Reports a failure whose text names values (a path, a number): the code's
// text with the values filled in goes to the host as an information text
// and stays the code's text for the host's next question.
KString ReportFilledText(CallBacks* callbacks, int code, const std::vector<KString>& values);

// Reports a caught failure and returns its code: values fill the code's
// text as above; the reason it carries, when there is one, is the
// information text the host gets (else the filled text).
int ReportFailure(CallBacks* callbacks, const KException& failure);

// The same for a failure that reached an exported call or a job's end:
// only failures carrying values are reported there, the others' reasons
// were logged where they were raised.
int ReportFailureWithValues(CallBacks* callbacks, const KException& failure);

// Sends an information text to the host when there is a dispatcher.
void SendInfoText(CallBacks* callbacks, const KString& text, int level);
