#include "tools/framework/forms/EngineFailure.h"

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

std::string EngineFailureText(const std::string& action, const std::string& subject, std::int32_t code,
                              const std::string& engineText, const std::string& detail)
{
    std::string text = action;
    if (!subject.empty())
        text += (text.empty() ? "" : " ") + subject;
    std::string reason = engineText;
    if (!detail.empty() && detail != engineText)
        reason = reason.empty() ? detail : reason + " (" + detail + ")";
    if (code != 0)
        reason += (reason.empty() ? "" : " ") + ("(error " + std::to_string(code) + ")");
    if (!reason.empty())
        text += (text.empty() ? "" : ": ") + reason;
    return text;
}

std::string EngineFailureText(TQuorvexSDK& sdk, const std::string& action, const std::string& subject,
                              const std::string& detail)
{
    return EngineFailureText(action, subject, sdk.LastError(), Utf16ToUtf8(sdk.LastErrorText()), detail);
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
    default: return EngineFailureText(sdk, {});
    }
}

} // namespace Quorvex
