// Ruskelt: the audio CD ripper. No arguments.
#include "tools/framework/qt/forms/QtToolProgram.h"
#include "tools/multimedia/ruskelt/qt/QtRuskeltWindow.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, kRuskelt);
    // Declared after program, so it is destroyed first; its destructor still needs the SDK to take
    // its event handlers off.
    Ruskelt::Tfrm_Main presenter(program.sdk, program.services, program.forms, program.programFolder);
    return program.RunWindow<Ruskelt::QtRuskeltWindow>(presenter);
}
