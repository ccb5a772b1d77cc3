// Orlinda: the image browser and extractor. Arguments: an image to open,
// a folder to extract everything into, and "-X" to close afterwards.
#include "tools/framework/qt/forms/QtToolProgram.h"
#include "tools/image/orlinda/qt/QtOrlindaWindow.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, kOrlinda);
    QtOrlindaDialogs dialogs;
    Orlinda::Tfrm_Main presenter(program.sdk, program.services, program.forms, dialogs, program.words,
                                 program.programFolder);
    return program.RunWindow<QtOrlindaWindow>(presenter, dialogs);
}
