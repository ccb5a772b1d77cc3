// Quentil: the image maker. Arguments: type (DATA, ISO, UDF, ISOUDF or
// BOOT), source, image file, "-X" to close after the build.
#include <QApplication>
#include <QProcess>

#include <memory>

#include "tools/framework/compilation/qt/QtCompilationDialogRunner.h"
#include "tools/framework/DesktopServices.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/framework/qt/forms/QtUnattendedRun.h"
#include "tools/image/quentil/qt/QtQuentilWindow.h"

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
    QtUnattendedRun unattended(set, words);
    QtFormRunner forms;
    QtCompilationDialogRunner dialogs(DataTool::Quentil);
    int result = 0;
    {
        Quentil::Tfrm_Main presenter(sdk, services, forms, dialogs, Quentil::ParseArguments(words), programFolder);
        presenter.SetProgramStarter(
            [](const std::string& path) { return QProcess::startDetached(QString::fromStdString(path), {}); });
        presenter.SetDesktop(CreateLauncherEntry("Quentil"), CreateLogindKeepAwake("Quentil", "Making an image"));
        Quentil::QtQuentilWindow window(presenter);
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
