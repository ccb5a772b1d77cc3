// Tollinda: the disc-spanning burner. Arguments: type, path, drive, burn
// flag ("-B", "-B25", "-B50", "-B100"), disc name, exit flag.
#include "tools/data/tollinda/qt/QtTollindaWindow.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, kTollinda);
    QtTollindaDialogs dialogs;
    Tollinda::Tfrm_Main presenter(program.sdk, program.services, program.forms, dialogs,
                                  ParseDataToolArguments(program.words), program.programFolder);
    program.Attach(presenter);
    QtTollindaWindow window(presenter);
    dialogs.SetParent(&window);
    const int result = program.Run(window);
    return program.ExitCode(result, presenter.ExitCode());
}
