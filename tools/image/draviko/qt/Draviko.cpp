// Draviko: the image burner. Arguments: image path, drive letter, "-B" to
// burn at once, "-X" to close after the run.
#include "tools/framework/qt/forms/QtToolProgram.h"
#include "tools/image/draviko/qt/QtDravikoWindow.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, kDraviko);
    QtDravikoDialogs dialogs;
    Draviko::Tfrm_Main presenter(program.sdk, program.services, program.forms, dialogs,
                                 ParseDravikoArguments(program.words), program.programFolder);
    program.Attach(presenter);
    QtDravikoWindow window(presenter);
    dialogs.SetParent(&window);
    const int result = program.Run(window);
    return program.ExitCode(result, presenter.ExitCode());
}
