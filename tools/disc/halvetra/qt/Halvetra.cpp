// Halvetra: browses the sessions of a disc, also a damaged one, and saves
// files from them. It takes no arguments.
#include "tools/disc/halvetra/qt/QtHalvetraWindow.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    return RunToolWindow<QtHalvetraWindow, Halvetra::Tfrm_Main, QtHalvetraDialogs>(argc, argv, kHalvetra);
}
