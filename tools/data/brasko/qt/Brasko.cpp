// Brasko: the data and boot disc burner. Arguments: type, path, drive,
// burn flag, disc name, exit flag (see DataToolCommandLine.h).
#include "tools/data/brasko/qt/QtBraskoWindow.h"
#include "tools/data/sessions/qt/QtSessionDialogs.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, kBrasko);
    QtBraskoDialogs dialogs;
    QtSessionDialogRunner sessionDialogs;
    SessionDialogImporter sessions(sessionDialogs);
    Brasko::Tfrm_Main presenter(program.sdk, program.services, program.forms, dialogs, sessions,
                                ParseDataToolArguments(program.words), program.programFolder);
    program.Attach(presenter);
    QtBraskoWindow window(presenter);
    dialogs.SetParent(&window);
    sessionDialogs = QtSessionDialogRunner(&window);
    const int result = program.Run(window);
    return program.ExitCode(result, presenter.ExitCode());
}
