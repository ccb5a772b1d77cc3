// Orlinda: the image browser and extractor. Arguments: an image to open,
// a folder to extract everything into, and "-X" to close afterwards.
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
#include "tools/image/orlinda/qt/QtOrlindaWindow.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    ProgramTexts().GetTranslation(programFolder);

    QtFormServiceSet set;
    auto dispatcher = std::make_shared<QtEventDispatcher>(set.handOff);
    TQuorvexSDK sdk(dispatcher);
    FormServices services = set.Services(ProgramTexts());
    QtUnattendedRun unattended(set, arguments);
    QtFormRunner forms;
    QtOrlindaDialogs dialogs;
    int result = 0;
    {
        Tfrm_OrlindaMain presenter(sdk, services, forms, dialogs, arguments, programFolder);
        presenter.SetProgramStarter(
            [](const std::string& path) { return QProcess::startDetached(QString::fromStdString(path), {}); });
        presenter.SetDesktop(CreateLauncherEntry("Orlinda"), CreateLogindKeepAwake("Orlinda", "Extracting files"));
        QtOrlindaWindow window(presenter);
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
