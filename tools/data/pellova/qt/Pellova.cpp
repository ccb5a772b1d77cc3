// Pellova: the disc copier. It takes no arguments.
#include <QApplication>
#include <QProcess>

#include <memory>

#include "tools/data/pellova/qt/QtPellovaWindow.h"
#include "tools/framework/DesktopServices.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/framework/qt/forms/QtUnattendedRun.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    ProgramTexts().GetTranslation(programFolder);

    QtFormServiceSet set;
    auto dispatcher = std::make_shared<QtEventDispatcher>(set.handOff);
    TQuorvexSDK sdk(dispatcher);
    FormServices services = set.Services(ProgramTexts());
    QtUnattendedRun unattended(set, {});
    QtFormRunner forms;
    QtPellovaDialogs dialogs;
    int result = 0;
    {
        Tfrm_PellovaMain presenter(sdk, services, forms, dialogs, programFolder);
        presenter.SetProgramStarter(
            [](const std::string& path) { return QProcess::startDetached(QString::fromStdString(path), {}); });
        presenter.SetDesktop(CreateLauncherEntry("Pellova"), CreateLogindKeepAwake("Pellova", "Copying a disc"));
        QtPellovaWindow window(presenter);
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
