// Fennicor: copies a disc into an ISO or BIN image. Arguments: the drive
// letter, the image path (the backup starts at once) and "-X" to close
// after the run.
#include "tools/disc/fennicor/qt/QtFennicorWindow.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, kFennicor);
    QtFennicorDialogs dialogs;
    Fennicor::Tfrm_Main presenter(program.sdk, program.services, program.forms, dialogs,
                                  ParseFennicorArguments(program.words), program.programFolder);
    program.Attach(presenter);
    QtFennicorWindow window(presenter);
    dialogs.SetParent(&window);
    const int result = program.Run(window);
    return program.ExitCode(result, presenter.ExitCode());
}
