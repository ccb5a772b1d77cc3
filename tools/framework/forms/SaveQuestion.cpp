/*
 * Puts the save question to the user and turns the answer into whether the caller may go on.
 */
#include "tools/framework/forms/SaveQuestion.h"

#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

bool AskToSaveFirst(FormServices& services, const std::function<void()>& save)
{
    const MessageAnswer answer =
        services.messages.Show(services.Translate("v9.4", "Confirm", "Do you want to save your compilation?"),
                               MessageKind::Question, MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::Cancel)
        return false;
    // The callback returns nothing, so true means only that the user did not cancel.
    if (answer == MessageAnswer::Yes)
        save();
    return true;
}

} // namespace Quorvex
