// Fennicor: copies a disc into an ISO or BIN image. Arguments: the drive
// letter, the image path (the backup starts at once) and "-X" to close
// after the run.
#include <QApplication>
#include <QProcess>

#include <memory>

#include "tools/disc/fennicor/qt/QtFennicorWindow.h"
#include "tools/framework/DesktopServices.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"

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
    FormServices services = set.Services(ProgramTexts());
    QtFormRunner forms;
    QtFennicorDialogs dialogs;
    int result = 0;
    {
        TFennicorMain presenter(sdk, services, forms, dialogs, ParseFennicorArguments(words), programFolder);
        presenter.SetProgramStarter(
            [](const std::string& path) { return QProcess::startDetached(QString::fromStdString(path), {}); });
        presenter.SetDesktop(CreateLauncherEntry("Fennicor"), CreateLogindKeepAwake("Fennicor", "Copying a disc"));
        QtFennicorWindow window(presenter);
        dialogs.SetParent(&window);
        set.SetMainWindow(&window);
        forms = QtFormRunner(&window);
        window.show();
        result = QApplication::exec();
        if (result == 0)
            result = presenter.ExitCode();
    }
    if (sdk.Active())
        sdk.SetActive(false);
    dispatcher->Close();
    return result;
}
