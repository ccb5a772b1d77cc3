// Velmora: the media disc tool. Arguments: the compilation kind ("DVD",
// "MP3" or "AVCHD"), then path, drive, burn flag, disc name and exit flag.
#include "tools/framework/qt/forms/QtToolProgram.h"
#include "tools/multimedia/velmora/dvd/qt/QtVideoDvdDialogs.h"
#include "tools/multimedia/velmora/qt/QtVelmoraWindow.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QtToolProgram program(argc, argv, kVelmora);
    Velmora::QtMediaDialogs dialogs;
    std::unique_ptr<Velmora::IVideoDvdDialogs> video =
        Velmora::MakeQtVideoDvdDialogs(nullptr, program.services, program.set.handOff);
    Velmora::Tfrm_Main presenter(program.sdk, program.services, program.forms, dialogs, *video,
                                 Velmora::ParseVelmoraArguments(program.words), program.programFolder);
    return program.RunWindow<Velmora::QtVelmoraWindow>(presenter, dialogs);
}
