#include "engine/projects/EngineText.h"

#include "engine/support/host/CallBacks.h"
#include "engine/support/errors/EngineErrors.h"

namespace Projects {

KString EngineText(CallBacks* callbacks, int code)
{
    KString text;
    if (callbacks)
        text = callbacks->GetText(code);
    if (text.IsEmpty()) {
        if (const char16_t* builtIn = BuiltInErrorText(code))
            text = builtIn;
    }
    return text;
}

KString InsertIntoText(const KString& text, const KString& value)
{
    const int at = text.Find(u"%ls", 0);
    if (at < 0)
        return text;
    return text.Left(at) + value + text.Mid(at + 3);
}

KString ReportFilledText(CallBacks* callbacks, int code, const KString& value)
{
    // An earlier report's text has no placeholder left to fill.
    if (callbacks)
        callbacks->KeepFilledText(code, KString());
    const KString text = InsertIntoText(EngineText(callbacks, code), value);
    if (callbacks) {
        callbacks->KeepFilledText(code, text);
        callbacks->OnInfoText(text, 0);
    }
    return text;
}

void SendInfoText(CallBacks* callbacks, const KString& text, int level)
{
    if (callbacks)
        callbacks->OnInfoText(text, level);
}

} // namespace Projects
