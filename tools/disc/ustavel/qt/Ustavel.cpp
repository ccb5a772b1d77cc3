// Ustavel: erases rewritable discs. It takes no arguments.
#include "tools/disc/ustavel/qt/QtUstavelWindow.h"
#include "tools/framework/DesktopServices.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, true);
    TUstavelMain presenter(program.sdk, program.services, program.forms, program.programFolder);
    presenter.SetProgramStarter(QtToolProgram::StartProgram);
    presenter.SetKeepAwake(CreateLogindKeepAwake("Ustavel", "Erasing a disc"));
    QtUstavelWindow window(presenter);
    return program.ExitCode(program.Run(window), 0);
}
