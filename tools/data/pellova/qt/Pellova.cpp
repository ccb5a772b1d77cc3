// Pellova: the disc copier. It takes no arguments.
#include "tools/data/pellova/qt/QtPellovaWindow.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, kPellova);
    QtPellovaDialogs dialogs;
    Pellova::Tfrm_Main presenter(program.sdk, program.services, program.forms, dialogs, program.programFolder);
    program.Attach(presenter);
    QtPellovaWindow window(presenter);
    dialogs.SetParent(&window);
    const int result = program.Run(window);
    return program.ExitCode(result, presenter.ExitCode());
}
