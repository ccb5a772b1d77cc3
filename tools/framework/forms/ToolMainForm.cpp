#include "tools/framework/forms/ToolMainForm.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/DiscInfoForms.h"
#include "tools/framework/forms/FormRunner.h"

namespace Quorvex {

namespace {

bool IsFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

TToolMainForm::TToolMainForm(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, std::string programFolder)
    : TMainFormContract(burner, services),
      m_forms(forms), m_places{std::move(programFolder), services.system.AppDataFolder()}
{
}

std::string TToolMainForm::T(const char* section, const char* key, const char* text) const
{
    return const_cast<TToolMainForm*>(this)->Services().Translate(section, key, text);
}

void TToolMainForm::LoadSettings()
{
    MakeFolder(m_places.SettingsFolder());
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    m_common = ReadCommonToolSettings(settings);
    if (m_mainView)
        m_mainView->ApplyIcons(IconSetOf(m_common.icons));
    if (!m_common.theme.empty())
        LoadTheme(m_common.theme);
}

void TToolMainForm::LoadTheme(const std::string& name)
{
    // A name with a path in it would reach outside the themes folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return;
    const std::string file = m_places.ThemeFile(name);
    if (m_mainView && IsFile(file))
        m_mainView->ApplyTheme(file);
}

bool TToolMainForm::StartUp()
{
    if (!RunStartup(m_forms)) {
        if (m_mainView)
            m_mainView->Close();
        return false;
    }
    return true;
}

bool TToolMainForm::ReadDisc()
{
    Tfrm_ReadDisc read(*this);
    m_forms.Run(read);
    return !NoDisc();
}

void TToolMainForm::DriveChanged(int index)
{
    SelectDrive(index);
    ReadDisc();
    ShowDisc();
    TQuorvexSDK& sdk = Burner();
    if (NoDisc()) {
        m_speeds = SpeedsWithoutDisc();
    } else {
        SpeedProbe probe{[&sdk](int speed) { sdk.SetBurnSpeed(speed); }, [&sdk] { return sdk.BurnSpeed(); },
                         [&sdk](int speed) { return Utf16ToUtf8(sdk.SpeedToText(speed)); }};
        m_speeds = DriveSpeedList(probe);
    }
    SetSpeed(m_speeds.oneTimes);
    if (m_mainView)
        m_mainView->SetSpeedItems(m_speeds.entries, ChosenSpeedEntry(m_speeds));
}

void TToolMainForm::WriteSpeedChosen()
{
    const int index = m_mainView ? m_mainView->SelectedSpeed() : 0;
    Burner().SetBurnSpeed(SpeedForEntry(m_speeds, index, AlwaysLowestSpeed()));
}

void TToolMainForm::EjectClicked()
{
    Burner().UnlockDevice(SelectedDrive() + 1);
    Burner().EjectDevice(SelectedDrive() + 1);
    DriveChanged(SelectedDrive());
}

void TToolMainForm::RefreshClicked()
{
    DriveChanged(SelectedDrive());
}

void TToolMainForm::DiscInfoClicked()
{
    ReadDisc();
    Tfrm_Lorvico info(*this);
    m_forms.Run(info);
}

void TToolMainForm::HelpClicked()
{
    const std::string help = m_places.HelpFile();
    if (!IsFile(help) || !Services().system.OpenWithDesktop(help))
        Services().messages.Show(
            T("Trial", "Chm", "The compiled help (.chm) file could not be found.") + "\r" +
                T("Trial", "Reinstalled", "The program must be reinstalled in order to access the help."),
            MessageKind::Warning, MessageButtons::Ok);
}

void TToolMainForm::ReturnToLauncherClicked()
{
    const std::string launcher = m_places.LauncherProgram();
    if (access(launcher.c_str(), X_OK) != 0 || !m_startProgram || !m_startProgram(launcher))
        Services().messages.Show(T("Messages", "Welcome", "Unable to launch the Welcome Screen."), MessageKind::Warning,
                                 MessageButtons::Ok);
    if (m_mainView)
        m_mainView->Close();
}

void TToolMainForm::AboutClicked()
{
    Tfrm_About about(Services());
    m_forms.Run(about);
}

void TToolMainForm::ExitClicked()
{
    if (m_mainView)
        m_mainView->Close();
}

void TToolMainForm::AddFileMenuEnd()
{
    using namespace SharedActions;
    m_actions.Add({kReturn,
                   kFileMenu,
                   {"Menus", "WelcomeScreen", "Return to Welcome Screen"},
                   "Alt+Backspace",
                   "go-home",
                   ActionPlace::MenuOnly,
                   [this] { ReturnToLauncherClicked(); }});
    m_actions.Add({kExit, kFileMenu, {"Menus", "Exit", "Exit"}, "", "application-exit", ActionPlace::MenuOnly, [this] {
                       ExitClicked();
                   }});
}

void TToolMainForm::AddRecorderMenu()
{
    using namespace SharedActions;
    m_actions.AddMenu({kRecorderMenu, {"Menus", "Recorder", "Recorder"}});
    m_actions.Add({kDiscInfo,
                   kRecorderMenu,
                   {"v2.3.0", "Lorvico", "Disc information"},
                   "F5",
                   "media-optical",
                   ActionPlace::MenuOnly,
                   [this] { DiscInfoClicked(); }});
    m_actions.Add({kEject,
                   kRecorderMenu,
                   {"Menus", "Eject", "Eject disc"},
                   "Ctrl+E",
                   "media-eject",
                   ActionPlace::MenuOnly,
                   [this] { EjectClicked(); }});
    m_actions.Add({kRefresh,
                   kRecorderMenu,
                   {"Captions3", "Refresh", "Refresh"},
                   "",
                   "view-refresh",
                   ActionPlace::MenuOnly,
                   [this] { RefreshClicked(); }});
}

void TToolMainForm::AddHelpMenu()
{
    using namespace SharedActions;
    m_actions.AddMenu({kHelpMenu, {"Menus", "Help", "Help"}});
    m_actions.Add({kHelp, kHelpMenu, {"Menus", "Help", "Help"}, "F1", "help-contents", ActionPlace::MenuOnly, [this] {
                       HelpClicked();
                   }});
    m_actions.Add(
        {kAbout, kHelpMenu, {"Welcome Hints", "About", "About"}, "", "help-about", ActionPlace::MenuOnly, [this] {
             AboutClicked();
         }});
}

} // namespace Quorvex
