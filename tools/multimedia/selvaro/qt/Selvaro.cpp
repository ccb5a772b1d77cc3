// Selvaro: the audio CD burner. Arguments: playlist, drive letter, "-B"
// (burn at once), "-X" (close after the last copy).
#include "tools/framework/qt/forms/QtToolProgram.h"
#include "tools/multimedia/selvaro/qt/QtSelvaroWindow.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, kSelvaro);
    Selvaro::QtSelvaroDialogs dialogs;
    Selvaro::Tfrm_Main presenter(program.sdk, program.services, program.forms, dialogs, program.set.clipboard,
                                 Selvaro::ParseSelvaroArguments(program.words), program.programFolder);
    return program.RunWindow<Selvaro::QtSelvaroWindow>(presenter, dialogs);
}
