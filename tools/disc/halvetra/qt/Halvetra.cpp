// Halvetra: browses the sessions of a disc, also a damaged one, and saves
// files from them. It takes no arguments.
#include "tools/disc/halvetra/qt/QtHalvetraWindow.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, kHalvetra);
    QtHalvetraDialogs dialogs;
    Halvetra::Tfrm_Main presenter(program.sdk, program.services, program.forms, dialogs, program.programFolder);
    program.Attach(presenter);
    QtHalvetraWindow window(presenter);
    dialogs.SetParent(&window);
    return program.ExitCode(program.Run(window), 0);
}
