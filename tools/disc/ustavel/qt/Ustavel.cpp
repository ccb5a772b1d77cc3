// Ustavel: erases rewritable discs. It takes no arguments.
#include "tools/disc/ustavel/qt/QtUstavelWindow.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, kUstavel);
    Ustavel::Tfrm_Main presenter(program.sdk, program.services, program.forms, program.programFolder);
    return program.RunWindow<QtUstavelWindow>(presenter);
}
