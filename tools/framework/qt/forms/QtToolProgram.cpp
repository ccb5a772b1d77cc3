/*
 * Brings a window program up in a fixed order, runs its event loop and takes it down again.
 * QtWindowProgram covers programs without the engine; QtToolProgram adds the engine and hands a
 * presenter the optional desktop services its SuiteProgram entry asks for.
 */
#include "tools/framework/qt/forms/QtToolProgram.h"

#include <QProcess>

#include "tools/framework/DesktopServices.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/forms/ToolMainForm.h"

namespace Quorvex {

namespace {

std::string LoadedTexts(std::string programFolder)
{
    ProgramTexts().GetTranslation(programFolder);
    return programFolder;
}

} // namespace

// The members' declared order counts: QApplication first takes Qt's own options out of argc and
// argv, then words copies the rest, and the texts are loaded with programFolder before services
// uses them.
QtWindowProgram::QtWindowProgram(int& argc, char** argv, const SuiteProgram& program)
    : program(program), application(argc, argv),
      programFolder(LoadedTexts(QCoreApplication::applicationDirPath().toStdString())), words(argv + 1, argv + argc),
      unattended(set, words), services(set.Services(ProgramTexts()))
{
}

bool QtWindowProgram::StartProgram(const std::string& path)
{
    return QProcess::startDetached(QString::fromStdString(path), {});
}

int QtWindowProgram::Run(QWidget& window)
{
    set.SetMainWindow(&window);
    forms = QtFormRunner(&window);
    unattended.Watch(window);
    window.show();
    return QApplication::exec();
}

QtToolProgram::QtToolProgram(int& argc, char** argv, const SuiteProgram& program)
    : QtWindowProgram(argc, argv, program), m_dispatcher(std::make_shared<QtEventDispatcher>(set.handOff)),
      sdk(m_dispatcher)
{
    sdk.SetBurningDevicesOnly(program.burnersOnly);
}

QtToolProgram::~QtToolProgram()
{
    // The engine stops while the dispatcher it was given is still open.
    if (sdk.Active())
        sdk.SetActive(false);
    m_dispatcher->Close();
}

void QtToolProgram::Attach(TToolMainForm& presenter)
{
    presenter.SetProgramStarter(StartProgram);
    if (program.taskbar)
        presenter.SetTaskbar(CreateLauncherEntry(program.name));
    if (*program.activity != '\0')
        presenter.SetKeepAwake(CreateLogindKeepAwake(program.name, program.activity));
}

} // namespace Quorvex
