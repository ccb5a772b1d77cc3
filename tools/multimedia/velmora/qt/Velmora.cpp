// Velmora: the media disc tool. Arguments: the compilation kind ("DVD",
// "MP3" or "AVCHD"), then path, drive, burn flag, disc name and exit flag.
#include <QApplication>
#include <QProcess>

#include <memory>

#include "tools/framework/DesktopServices.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/framework/qt/forms/QtUnattendedRun.h"
#include "tools/multimedia/velmora/dvd/qt/QtVideoDvdDialogs.h"
#include "tools/multimedia/velmora/qt/QtVelmoraWindow.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i)
        words.emplace_back(argv[i]);
    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    ProgramTexts().GetTranslation(programFolder);

    QtFormServiceSet set;
    auto dispatcher = std::make_shared<QtEventDispatcher>(set.handOff);
    TQuorvexSDK sdk(dispatcher);
    sdk.SetBurningDevicesOnly(true);
    FormServices services = set.Services(ProgramTexts());
    QtUnattendedRun unattended(set, words);
    QtFormRunner forms;
    Velmora::QtMediaDialogs dialogs;
    std::unique_ptr<Velmora::IVideoDvdDialogs> video = Velmora::MakeQtVideoDvdDialogs(nullptr, services, set.handOff);
    int result = 0;
    {
        Velmora::Tfrm_Main presenter(sdk, services, forms, dialogs, *video, Velmora::ParseVelmoraArguments(words),
                                     programFolder);
        presenter.SetProgramStarter(
            [](const std::string& path) { return QProcess::startDetached(QString::fromStdString(path), {}); });
        presenter.SetDesktop(CreateLauncherEntry("Velmora"), CreateLogindKeepAwake("Velmora", "Burning a disc"));
        Velmora::QtVelmoraWindow window(presenter);
        dialogs.SetParent(&window);
        set.SetMainWindow(&window);
        forms = QtFormRunner(&window);
        unattended.Watch(window);
        window.show();
        result = QApplication::exec();
        if (result == 0)
            result = presenter.ExitCode();
    }
    if (sdk.Active())
        sdk.SetActive(false);
    dispatcher->Close();
    return unattended.ExitCode(result);
}
