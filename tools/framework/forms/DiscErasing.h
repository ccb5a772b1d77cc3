// The erase steps of the burning tools: the Erase command on the selected
// drive's disc, and the erase a burn offers when a rewritable disc in its
// way is not empty.
#pragma once

#include <functional>
#include <string>

#include "tools/framework/forms/MediumKinds.h"

namespace Quorvex {

struct FormServices;
class IFormRunner;
class TMainFormContract;
class TToolMainForm;
class ToolRun;

// A quick erase of the burn device's disc through the erase form; with
// dismount, its volume is dismounted afterwards. A failure shows its box.
// The engine's error text, empty when the disc was erased.
std::string QuickEraseDisc(TMainFormContract& main, IFormRunner& forms, bool dismount = true);

// The question before a burn erases a rewritable disc that is not empty;
// true on OK.
bool AskToEraseBeforeBurn(const FormServices& services);

enum class EraseBeforeBurnResult { Declined, Failed, Erased };
// The question, then a quick erase: a failed erase fails the run, an erased
// disc is read again. Declining leaves the run as it is.
EraseBeforeBurnResult EraseBeforeBurn(TToolMainForm& form, IFormRunner& forms, ToolRun& run);

// What the Erase command of a tool's window does differently.
struct EraseCommand {
    // The media the tool erases.
    bool (*erasable)(int mediumTypeCode) = IsRewritableMedium;
    // The erase, its error text (shown by then) or empty; a quick erase
    // with a dismount when unset.
    std::function<std::string()> erase;
};

// The Erase command: the selected drive's disc read, refused in a box when
// there is none or it is not erasable, the question, the erase, and the
// box saying it was erased. True when it was.
bool RunEraseCommand(TToolMainForm& form, IFormRunner& forms, const EraseCommand& command = {});

} // namespace Quorvex
