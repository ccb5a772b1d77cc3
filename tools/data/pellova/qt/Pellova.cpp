// Pellova: the disc copier. It takes no arguments.
#include "tools/data/pellova/qt/QtPellovaWindow.h"
#include "tools/framework/qt/forms/QtToolProgram.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    return RunToolWindow<QtPellovaWindow, Pellova::Tfrm_Main, QtPellovaDialogs>(argc, argv, kPellova);
}
