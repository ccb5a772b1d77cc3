#pragma once

#include "engine/support/text/KString.h"

// The engine's message texts. The engine interface layer implements it
// (host text callback, language file, built-in table); lower layers only
// ask for texts through it.
class LanguageManager {
public:
    virtual ~LanguageManager() = default;

    // The text of an engine message code; empty when no source knows it.
    virtual KString GetText(int code) = 0;
    // The text of a code with its placeholders filled for the failure just
    // reported: the host's next question for that code gets it, until the
    // next report of the same code.
    virtual void KeepFilledText(int code, const KString& text) { (void)code, (void)text; }
};
