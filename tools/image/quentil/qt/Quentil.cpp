// Quentil: the image maker. Arguments: type (DATA, ISO, UDF, ISOUDF or
// BOOT), source, image file, "-X" to close after the build.
#include "tools/framework/compilation/qt/QtCompilationDialogRunner.h"
#include "tools/framework/qt/forms/QtToolProgram.h"
#include "tools/image/quentil/qt/QtQuentilWindow.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, kQuentil);
    QtCompilationDialogRunner dialogs(DataTool::Quentil);
    Quentil::Tfrm_Main presenter(program.sdk, program.services, program.forms, dialogs,
                                 Quentil::ParseArguments(program.words), program.programFolder);
    return program.RunWindow<Quentil::QtQuentilWindow>(presenter, dialogs);
}
