// Lorvico: shows what a drive and its disc are. It takes no arguments.
#include "tools/disc/lorvico/qt/QtLorvicoWindow.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, kLorvico);
    Lorvico::Tfrm_Main presenter(program.sdk, program.services, program.forms, program.set.clipboard,
                                 program.programFolder);
    return program.RunWindow<QtLorvicoWindow>(presenter);
}
