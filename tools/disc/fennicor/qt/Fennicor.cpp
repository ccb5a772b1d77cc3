// Fennicor: copies a disc into an ISO or BIN image. Arguments: the drive
// letter, the image path (the backup starts at once) and "-X" to close
// after the run.
#include "tools/disc/fennicor/qt/QtFennicorWindow.h"
#include "tools/framework/DesktopServices.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    QtToolProgram program(argc, argv, false);
    QtFennicorDialogs dialogs;
    TFennicorMain presenter(program.sdk, program.services, program.forms, dialogs, ParseFennicorArguments(words),
                            program.programFolder);
    presenter.SetProgramStarter(QtToolProgram::StartProgram);
    presenter.SetDesktop(CreateLauncherEntry("Fennicor"), CreateLogindKeepAwake("Fennicor", "Copying a disc"));
    QtFennicorWindow window(presenter);
    dialogs.SetParent(&window);
    const int result = program.Run(window);
    return program.ExitCode(result, presenter.ExitCode());
}
