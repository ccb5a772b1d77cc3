// Zephrane: burns one ISO image to up to eight recorders at once, erases
// or ejects their discs. It takes no arguments and uses no engine: each
// row's component drives its recorder itself.
#include "tools/framework/qt/forms/QtToolProgram.h"
#include "tools/multidrive/zephrane/qt/QtOwnerThread.h"
#include "tools/multidrive/zephrane/qt/QtZephraneWindow.h"

using namespace Zephrane;

int main(int argc, char** argv)
{
    Quorvex::QtWindowProgram program(argc, argv, Quorvex::kZephrane);
    QtOwnerThread owner(program.set.handOff);
    std::vector<std::unique_ptr<IRecorderComponent>> components;
    std::vector<IRecorderComponent*> rows;
    for (int i = 0; i < kRowCount; ++i) {
        components.push_back(MakeHavlockComponent(owner));
        rows.push_back(components.back().get());
    }
    Zephrane::Tfrm_Main presenter(rows, program.services, program.forms, program.programFolder);
    presenter.SetProgramStarter(Quorvex::QtWindowProgram::StartProgram);
    QtZephraneWindow window(presenter);
    // 1 when a row of the last burn or erase failed or was cancelled, or
    // no recorder was found.
    return program.ExitCode(program.Run(window), presenter.ExitCode());
}
