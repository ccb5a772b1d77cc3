#include "tools/framework/qt/forms/QtToolProgram.h"

#include <QProcess>

#include "tools/framework/TextLookup.h"

namespace Quorvex {

namespace {

std::string LoadedTexts(std::string programFolder)
{
    ProgramTexts().GetTranslation(programFolder);
    return programFolder;
}

} // namespace

QtToolProgram::QtToolProgram(int& argc, char** argv, bool burningDevicesOnly)
    : application(argc, argv), programFolder(LoadedTexts(QCoreApplication::applicationDirPath().toStdString())),
      unattended(set, std::vector<std::string>(argv + 1, argv + argc)),
      m_dispatcher(std::make_shared<QtEventDispatcher>(set.handOff)), sdk(m_dispatcher),
      services(set.Services(ProgramTexts()))
{
    sdk.SetBurningDevicesOnly(burningDevicesOnly);
}

QtToolProgram::~QtToolProgram()
{
    if (sdk.Active())
        sdk.SetActive(false);
    m_dispatcher->Close();
}

bool QtToolProgram::StartProgram(const std::string& path)
{
    return QProcess::startDetached(QString::fromStdString(path), {});
}

int QtToolProgram::Run(QWidget& window)
{
    set.SetMainWindow(&window);
    forms = QtFormRunner(&window);
    unattended.Watch(window);
    window.show();
    return QApplication::exec();
}

} // namespace Quorvex
