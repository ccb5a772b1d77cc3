/*
 * Turns engine errors into one-line messages and checks at start-up that the engine runs. One
 * EngineFailureText overload collects the wrapper's last error, its text and the detail, and the
 * other joins them, skipping empty parts. CopyRefusedText and PrepareFailureReason build on that
 * pair.
 */
#include "tools/framework/forms/EngineFailure.h"

#include <chrono>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/ToolMainForm.h"

namespace Quorvex {

std::string EngineFailureText(const std::string& action, const std::string& subject, std::int32_t code,
                              const std::string& engineText, const std::string& detail)
{
    std::string text = action;
    if (!subject.empty())
        text += (text.empty() ? "" : " ") + subject;
    // With the text "Write error", the detail "Write error at 5" replaces it, while "drive F"
    // gives "Write error (drive F)".
    std::string reason = engineText;
    // A detail that already holds the engine's text says it all.
    if (!detail.empty() && (engineText.empty() || detail.find(engineText) != std::string::npos))
        reason = detail;
    else if (!detail.empty())
        reason += " (" + detail + ")";
    if (code != 0)
        reason += (reason.empty() ? "" : " ") + ("(error " + std::to_string(code) + ")");
    // The colon appears only after an action or subject, so a caller passing neither gets the bare
    // reason.
    if (!reason.empty())
        text += (text.empty() ? "" : ": ") + reason;
    return text;
}

namespace {

// Four of the engine's delivery ticks: its text about a failure has come
// by then unless the engine sends none.
constexpr std::chrono::milliseconds kInfoTextWait{200};

} // namespace

std::string EngineSaidAboutFailure(TQuorvexSDK& sdk)
{
    return Utf16ToUtf8(sdk.TakeInfoText(kInfoTextWait));
}

std::string EngineFailureText(TQuorvexSDK& sdk, const std::string& action, const std::string& subject,
                              const std::string& detail)
{
    std::string said = detail;
    // The engine's message is fetched only for a real error without a detail, which spares other
    // calls the wait of up to 200 ms.
    if (said.empty() && sdk.LastError() != 0)
        said = EngineSaidAboutFailure(sdk);
    return EngineFailureText(action, subject, sdk.LastError(), Utf16ToUtf8(sdk.LastErrorText()), said);
}

namespace {

// Gives "DVD+R (3 MB) in E:"; a missing size or drive drops out along with its brackets or "in".
std::string Named(const CopiedDisc& disc)
{
    std::string text = disc.medium;
    if (!disc.size.empty())
        text += " (" + disc.size + ")";
    if (!disc.drive.empty())
        text += " in " + disc.drive;
    return text;
}

// Leaves the text as it is when the mark is absent, so a translation without a placeholder still
// works.
void ReplaceFirst(std::string& text, const std::string& mark, const std::string& value)
{
    if (const std::size_t at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), value);
}

} // namespace

std::string CopyRefusedText(TQuorvexSDK& sdk, const FormServices& services, const CopiedDisc& source,
                            const CopiedDisc& target)
{
    std::string action = services.Translate("Messages2", "CopyRefused", "Cannot copy the %1 onto the %2");
    ReplaceFirst(action, "%1", Named(source));
    ReplaceFirst(action, "%2", Named(target));
    return EngineFailureText(sdk, action);
}

std::string PrepareFailureReason(TQuorvexSDK& sdk, const FormServices& services)
{
    switch (sdk.LastError()) {
    case kErrFileTooBigForIso:
        return Utf16ToUtf8(sdk.LastErrorText()) + ". " +
               services.Translate("v17.7", "BigSize",
                                  "ISO file system cannot handle any file with size more than 2GB. Switch to UDF only "
                                  "(without ISO9660).");
    case kErrNotEnoughSpace:
        return services.Translate("Messages", "NotEnough", "There is not enough space on the disc");
    // The empty action makes the result start with the engine's own text.
    default: return EngineFailureText(sdk, {});
    }
}

bool EngineStarted(TToolMainForm& main, IToolMainView* window)
{
    TQuorvexSDK& sdk = main.Burner();
    // Both are required: an active wrapper that holds an error also counts as not started.
    if (sdk.Active() && sdk.LastError() == 0)
        return true;
    main.Services().messages.Show(main.Services().Translate("v3.0", "NoSDK", "Unable to initialize SDK."),
                                  MessageKind::Error, MessageButtons::Ok);
    // Set whether or not there is a window, so a run without one still ends with code 1.
    main.SetExitCode(1);
    if (window)
        window->Close();
    return false;
}

} // namespace Quorvex
