// Zephrane: burns one ISO image to up to eight recorders at once, erases
// or ejects their discs. It takes no arguments and uses no engine: each
// row's component drives its recorder itself.
#include <QApplication>

#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/framework/qt/forms/QtToolProgram.h"
#include "tools/multidrive/zephrane/qt/QtOwnerThread.h"
#include "tools/multidrive/zephrane/qt/QtZephraneWindow.h"

using namespace Zephrane;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    Quorvex::ProgramTexts().GetTranslation(programFolder);
    Quorvex::QtFormServiceSet set;
    Quorvex::FormServices services = set.Services(Quorvex::ProgramTexts());
    Quorvex::QtFormRunner forms;

    QtOwnerThread owner(set.handOff);
    std::vector<std::unique_ptr<IRecorderComponent>> components;
    std::vector<IRecorderComponent*> rows;
    for (int i = 0; i < kRowCount; ++i) {
        components.push_back(MakeHavlockComponent(owner));
        rows.push_back(components.back().get());
    }
    TZephraneMain presenter(rows, services, forms, programFolder);
    presenter.SetProgramStarter(Quorvex::QtToolProgram::StartProgram);
    QtZephraneWindow window(presenter);
    set.SetMainWindow(&window);
    forms = Quorvex::QtFormRunner(&window);
    window.show();
    const int loopCode = QApplication::exec();
    // 1 when a row of the last burn or erase failed or was cancelled, or
    // no recorder was found.
    return loopCode != 0 ? loopCode : presenter.ExitCode();
}
