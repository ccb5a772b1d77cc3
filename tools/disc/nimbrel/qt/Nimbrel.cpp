// Nimbrel: reads back every file of a disc. It takes no arguments.
#include "tools/disc/nimbrel/qt/QtNimbrelWindow.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    return RunToolWindow<QtNimbrelWindow, Nimbrel::Tfrm_Main, QtNimbrelForms>(argc, argv, kNimbrel);
}
