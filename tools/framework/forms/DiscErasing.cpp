/*
 * Erases discs for two callers: the Erase command and a burn that finds a rewritable disc not
 * empty. Both ask the user first and by default end in the same quick erase, which shows its own
 * error box. Callers therefore only pass a failure on, by return value or by failing the run, and
 * do not show it again.
 */
#include "tools/framework/forms/DiscErasing.h"

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/ToolMainForm.h"
#include "tools/framework/forms/ToolRun.h"

namespace Quorvex {

std::string QuickEraseDisc(TMainFormContract& main, IFormRunner& forms, bool dismount)
{
    const std::string error = EraseDisc(main, forms, true);
    // Done after a failed erase too, and before the error box holds up the caller.
    if (dismount)
        main.DismountVolume(main.SelectedDriveLetter(), false);
    if (!error.empty())
        main.Services().messages.Show(error, MessageKind::Error, MessageButtons::Ok);
    return error;
}

bool AskToEraseBeforeBurn(const FormServices& services)
{
    const std::string text =
        services.Translate("Messages", "RWErase", "The rewritable disc you inserted is not empty.") + "\r" +
        services.Translate("v4.1", "EraseBefore", "All data on the disc will be erased.") + "\r\r" +
        services.Translate("v4.1", "ClickOK", "Click OK, to erase the disc and continue recording.");
    // Closing the box in a way that does not answer Ok counts as declining, so nothing is erased.
    return services.messages.Show(text, MessageKind::Warning, MessageButtons::OkCancel) == MessageAnswer::Ok;
}

EraseBeforeBurnResult EraseBeforeBurn(TToolMainForm& form, IFormRunner& forms, ToolRun& run)
{
    if (!AskToEraseBeforeBurn(form.Services()))
        return EraseBeforeBurnResult::Declined;
    if (const std::string error = QuickEraseDisc(form, forms); !error.empty()) {
        // The user has already seen the error in the quick erase's box; this only records it in
        // the run.
        run.Fail(error);
        return EraseBeforeBurnResult::Failed;
    }
    // The facts read earlier describe the disc before the erase, so they are refreshed before the
    // burn goes on.
    form.ReadDisc();
    return EraseBeforeBurnResult::Erased;
}

bool RunEraseCommand(TToolMainForm& form, IFormRunner& forms, const EraseCommand& command)
{
    FormServices& services = form.Services();
    // Shows the reason and returns false, so each check below can refuse in one statement.
    const auto refuse = [&services](const char* key, const char* text) {
        services.messages.Show(services.Translate("Messages", key, text), MessageKind::Error, MessageButtons::Ok);
        return false;
    };
    if (!form.ReadDisc())
        return refuse("NoDisc", "There is no disc in the drive.");
    // Checked after the read above, and before the question, so the user is not asked about a disc
    // the tool cannot erase.
    if (!command.erasable(form.Burner().MediumInformation().MediumTypeCode))
        return refuse("NoErase", "The disc is not erasable.");
    if (!form.AskToEraseDisc())
        return false;
    // A tool's own erase replaces the quick one completely, including its dismount and error box;
    // it must have shown its error by the time it returns.
    const std::string error = command.erase ? command.erase() : QuickEraseDisc(form, forms);
    if (!error.empty())
        return false;
    services.messages.Show(services.Translate("Messages", "EraseSuccess", "Disc erased successfully."),
                           MessageKind::Information, MessageButtons::Ok);
    return true;
}

} // namespace Quorvex
