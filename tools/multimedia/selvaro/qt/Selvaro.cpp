// Selvaro: the audio CD burner. Arguments: playlist, drive letter, "-B"
// (burn at once), "-X" (close after the last copy).
#include <vector>

#include "tools/framework/DesktopServices.h"
#include "tools/framework/qt/forms/QtToolProgram.h"
#include "tools/multimedia/selvaro/qt/QtSelvaroWindow.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, true);
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i)
        words.emplace_back(argv[i]);
    Selvaro::QtSelvaroDialogs dialogs;
    Selvaro::Tfrm_Main presenter(program.sdk, program.services, program.forms, dialogs, program.set.clipboard,
                                 Selvaro::ParseSelvaroArguments(words), program.programFolder);
    presenter.SetProgramStarter(QtToolProgram::StartProgram);
    presenter.SetDesktop(CreateLauncherEntry("Selvaro"), CreateLogindKeepAwake("Selvaro", "Burning an audio CD"));
    Selvaro::QtSelvaroWindow window(presenter);
    dialogs.SetParent(&window);
    const int result = program.Run(window);
    return program.ExitCode(result, presenter.ExitCode());
}
