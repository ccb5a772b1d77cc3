// Ustavel: erases rewritable discs. It takes no arguments.
#include <QApplication>
#include <QProcess>

#include <memory>

#include "tools/disc/ustavel/qt/QtUstavelWindow.h"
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
    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    ProgramTexts().GetTranslation(programFolder);

    QtFormServiceSet set;
    auto dispatcher = std::make_shared<QtEventDispatcher>(set.handOff);
    TQuorvexSDK sdk(dispatcher);
    sdk.SetBurningDevicesOnly(true);
    FormServices services{set.messages, set.timers, set.workers, set.system, ProgramTexts(), {}};
    QtFormRunner forms;
    int result = 0;
    {
        TUstavelMain presenter(sdk, services, forms, programFolder);
        presenter.SetProgramStarter(
            [](const std::string& path) { return QProcess::startDetached(QString::fromStdString(path), {}); });
        presenter.SetKeepAwake(CreateLogindKeepAwake("Ustavel", "Erasing a disc"));
        QtUstavelWindow window(presenter);
        set.messages.SetParent(&window);
        forms = QtFormRunner(&window);
        window.show();
        result = QApplication::exec();
    }
    if (sdk.Active())
        sdk.SetActive(false);
    dispatcher->Close();
    return result;
}
