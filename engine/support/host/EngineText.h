#pragma once

#include "engine/support/text/KString.h"

class CallBacks;

namespace Projects {

// The text of an engine message code: the dispatcher's (host or language
// file) when it knows one, else the built-in English text, else empty.
KString EngineText(CallBacks* callbacks, int code);

// The text with its first "%ls" replaced by the value. Texts may come
// from the host or a language file, so they are never used as a format.
KString InsertIntoText(const KString& text, const KString& value);

// Reports a failure whose text names a value (a path, a number): the
// code's text with the value filled in goes to the host as an information
// text, to the log, and stays the code's text for the host's next question.
KString ReportFilledText(CallBacks* callbacks, int code, const KString& value);

// Sends an information text to the host when there is a dispatcher.
void SendInfoText(CallBacks* callbacks, const KString& text, int level);

} // namespace Projects
