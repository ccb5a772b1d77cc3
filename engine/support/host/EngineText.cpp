/*
 * Looks up the text of a message code, fills in values and passes the result to the host.
 * ReportFilledText and ReportFailure both use KeepFilled, which clears the kept text, fills a
 * fresh one and stores it before SendInfoText sends it at level 0. A null dispatcher is accepted
 * throughout: lookups then rest on the built-in table and nothing is sent.
 */
#include "engine/support/host/EngineText.h"

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/text/TextPlaceholders.h"

KString EngineText(CallBacks* callbacks, int code)
{
    KString text;
    if (callbacks)
        text = callbacks->GetText(code);
    if (text.IsEmpty()) {
        // A code without a built-in text gives null here, and the result stays empty.
        if (const char16_t* builtIn = BuiltInErrorText(code))
            text = builtIn;
    }
    return text;
}

KString FilledEngineText(CallBacks* callbacks, int code, const std::vector<KString>& values)
{
    return FillPlaceholders(EngineText(callbacks, code), values);
}

namespace {

KString KeepFilled(CallBacks* callbacks, int code, const std::vector<KString>& values)
{
    // An earlier report's text has no placeholder left to fill.
    if (callbacks)
        callbacks->KeepFilledText(code, KString());
    KString text = FilledEngineText(callbacks, code, values);
    if (callbacks)
        callbacks->KeepFilledText(code, text);
    return text;
}

} // namespace

KString ReportFilledText(CallBacks* callbacks, int code, const std::vector<KString>& values)
{
    KString text = KeepFilled(callbacks, code, values);
    SendInfoText(callbacks, text, 0);
    return text;
}

int ReportFailure(CallBacks* callbacks, const KException& failure)
{
    KString text;
    if (!failure.values.empty())
        text = KeepFilled(callbacks, failure.code, failure.values);
    // The message replaces only what is sent; the filled text remains kept for the code.
    if (!failure.message.IsEmpty())
        text = failure.message;
    if (!text.IsEmpty())
        SendInfoText(callbacks, text, 0);
    return failure.code;
}

int ReportFailureWithValues(CallBacks* callbacks, const KException& failure)
{
    if (failure.values.empty())
        return failure.code;
    return ReportFailure(callbacks, failure);
}

void SendInfoText(CallBacks* callbacks, const KString& text, int level)
{
    if (callbacks)
        callbacks->OnInfoText(text, level);
}
