// Draviko: the image burner. Arguments: image path, drive letter, "-B" to
// burn at once, "-X" to close after the run.
#include "tools/framework/qt/forms/QtToolProgram.h"
#include "tools/image/draviko/qt/QtDravikoWindow.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    return RunToolWindow<QtDravikoWindow, Draviko::Tfrm_Main, QtDravikoDialogs>(argc, argv, kDraviko,
                                                                                ParseDravikoArguments);
}
