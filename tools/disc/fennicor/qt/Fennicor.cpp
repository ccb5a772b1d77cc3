// Fennicor: copies a disc into an ISO or BIN image. Arguments: the drive
// letter, the image path (the backup starts at once) and "-X" to close
// after the run.
#include "tools/disc/fennicor/qt/QtFennicorWindow.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    return RunToolWindow<QtFennicorWindow, Fennicor::Tfrm_Main, QtFennicorDialogs>(argc, argv, kFennicor,
                                                                                   ParseFennicorArguments);
}
