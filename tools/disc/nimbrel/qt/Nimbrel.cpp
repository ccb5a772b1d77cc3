// Nimbrel: reads back every file of a disc. It takes no arguments.
#include "tools/disc/nimbrel/qt/QtNimbrelWindow.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, kNimbrel);
    QtNimbrelForms nimbrelForms;
    Nimbrel::Tfrm_Main presenter(program.sdk, program.services, program.forms, nimbrelForms, program.programFolder);
    program.Attach(presenter);
    QtNimbrelWindow window(presenter);
    nimbrelForms.SetParent(&window);
    return program.ExitCode(program.Run(window), 0);
}
