// Ruskelt: the audio CD ripper. No arguments.
#include <QApplication>
#include <QProcess>

#include <memory>

#include "tools/framework/DesktopServices.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/multimedia/ruskelt/qt/QtRuskeltWindow.h"

using namespace Quorvex;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    ProgramTexts().GetTranslation(programFolder);

    QtFormServiceSet set;
    auto dispatcher = std::make_shared<QtEventDispatcher>(set.handOff);
    TQuorvexSDK sdk(dispatcher);
    sdk.SetBurningDevicesOnly(false);
    FormServices services = set.Services(ProgramTexts());
    QtFormRunner forms;
    int result = 0;
    {
        Ruskelt::Tfrm_Main presenter(sdk, services, forms, programFolder);
        presenter.SetProgramStarter(
            [](const std::string& path) { return QProcess::startDetached(QString::fromStdString(path), {}); });
        Ruskelt::QtRuskeltWindow window(presenter);
        set.SetMainWindow(&window);
        forms = QtFormRunner(&window);
        window.show();
        result = QApplication::exec();
    }
    if (sdk.Active())
        sdk.SetActive(false);
    dispatcher->Close();
    return result;
}
