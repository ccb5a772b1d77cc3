// Korvane: the launcher the suite starts from. No arguments.
#include <QApplication>

#include "launcher/qt/QtLauncherWindow.h"
#include "launcher/qt/SingleInstance.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"

using namespace Launcher;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    SingleInstance instance(SingleInstance::DefaultName());
    // A second start ends here, before it loads texts or builds a window.
    if (instance.AskRunningInstance())
        return 0;

    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    Quorvex::ProgramTexts().GetTranslation(programFolder);
    UseInstalledIcons(programFolder);
    Quorvex::QtFormServiceSet set;
    Quorvex::FormServices services{set.messages, set.timers, set.workers, set.system, Quorvex::ProgramTexts(), {}};
    Quorvex::QtFormRunner forms;
    ShellExtension shell(DataHomeFolder(), programFolder + "/Brasko");
    // The presenter keeps references to services and forms, so both are declared before it and
    // destroyed after it.
    Tfrm_Main presenter(services, forms, {programFolder, set.system.AppDataFolder()}, StartProgramDetached);
    QtLauncherWindow window(presenter, services, shell);
    set.messages.SetParent(&window);
    // The window needs the presenter and the presenter needs a runner, so the runner starts
    // without a parent. Assigning to the same object gives it one now, and the presenter's
    // reference sees the change.
    forms = Quorvex::QtFormRunner(&window);
    instance.Listen([&window] {
        // A hidden launcher stays hidden; a visible one comes forward.
        if (!window.isVisible())
            return;
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return QApplication::exec();
}
