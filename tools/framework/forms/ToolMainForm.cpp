/*
 * Joins the engine, the settings, the shared dialogs and the command table behind a tool's main
 * window. A drive change sets off one chain: select, read the disc, show it, rebuild the speed
 * list, set the speed; eject and refresh go through the same chain. The speed list kept from it is
 * later used to turn the chosen entry into an engine speed. Menu rows call back into the form
 * through captured pointers, so the form must outlive the handlers it hands out. Most window
 * updates are skipped while no main view is attached.
 */
#include "tools/framework/forms/ToolMainForm.h"

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/DiscInfoForms.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/ToolFrameCommands.h"

namespace Quorvex {

TToolMainForm::TToolMainForm(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, std::string programFolder)
    : TMainFormContract(burner, services),
      m_forms(forms), m_places{std::move(programFolder), services.system.AppDataFolder()}
{
}

void TToolMainForm::SetDesktop(std::unique_ptr<ITaskbarList> taskbar, std::unique_ptr<IKeepAwake> keepAwake)
{
    SetTaskbar(std::move(taskbar));
    SetKeepAwake(std::move(keepAwake));
}

void TToolMainForm::SetTaskbar(std::unique_ptr<ITaskbarList> taskbar)
{
    m_taskbar = std::make_unique<TWin7TaskProgressBar>(1, std::move(taskbar));
}

void TToolMainForm::SetKeepAwake(std::unique_ptr<IKeepAwake> keepAwake)
{
    m_awake = std::make_unique<TSystemCritical>(std::move(keepAwake));
}

// The cast is there because Services is not available on a const form; the translation itself goes
// through the same service as elsewhere.
std::string TToolMainForm::T(const char* section, const char* key, const char* text) const
{
    return const_cast<TToolMainForm*>(this)->Services().Translate(section, key, text);
}

void TToolMainForm::LoadSettings()
{
    // The settings folder is made before the settings are loaded from the path the services name.
    MakeFolder(m_places.SettingsFolder());
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    m_common = ReadCommonToolSettings(settings);
    if (m_mainView)
        m_mainView->ApplyIcons(IconSetOf(m_common.icons));
    if (!m_common.theme.empty())
        LoadTheme(m_common.theme);
}

// A name that ThemeFileOf turns down leaves the window's present look unchanged.
void TToolMainForm::LoadTheme(const std::string& name)
{
    const std::string file = ThemeFileOf(m_places, name);
    if (m_mainView && !file.empty())
        m_mainView->ApplyTheme(file);
}

// On failure the window is asked to close before false is returned, so the caller only has to
// stop.
bool TToolMainForm::StartUp(bool readDisc)
{
    if (!RunStartup(m_forms, readDisc)) {
        if (m_mainView)
            m_mainView->Close();
        return false;
    }
    return true;
}

// Runs the reading form and returns whether the main form now has a disc. The form is local, so
// Run has to be done with it before this returns.
bool TToolMainForm::ReadDisc()
{
    Tfrm_ReadDisc read(*this);
    m_forms.Run(read);
    return !NoDisc();
}

// The order carries the result: the read needs the new selection, and the display and speed list
// need the disc state it leaves. SetSpeed comes last because it takes its value from the list just
// filled.
void TToolMainForm::DriveChanged(int index)
{
    SelectDrive(index);
    ReadDisc();
    ShowDisc();
    FillSpeedBox();
    SetSpeed(m_speeds.oneTimes);
}

void TToolMainForm::FillSpeedBox()
{
    TQuorvexSDK& sdk = Burner();
    if (NoDisc()) {
        m_speeds = SpeedsWithoutDisc();
    } else {
        // The probe gives DriveSpeedList access to the engine's burn speed, both to set and to
        // read it, so building the list can change the current setting.
        SpeedProbe probe{[&sdk](int speed) { sdk.SetBurnSpeed(speed); }, [&sdk] { return sdk.BurnSpeed(); },
                         [&sdk](int speed) { return Utf16ToUtf8(sdk.SpeedToText(speed)); }};
        m_speeds = DriveSpeedList(probe);
    }
    // Entries and selection are passed together, so the index the view reports later refers to
    // this same m_speeds list.
    if (m_mainView)
        m_mainView->SetSpeedItems(m_speeds.entries, ChosenSpeedEntry(m_speeds));
}

// Without a view entry 0 is used. The index is resolved against m_speeds, so that list must still
// be the one the view shows.
void TToolMainForm::WriteSpeedChosen()
{
    const int index = m_mainView ? m_mainView->SelectedSpeed() : 0;
    Burner().SetBurnSpeed(SpeedForEntry(m_speeds, index, AlwaysLowestSpeed()));
}

// Returns true only for OK; another answer counts as a refusal, and nothing is erased here.
bool TToolMainForm::AskToEraseDisc()
{
    const std::string letter(1, SelectedDriveLetter());
    const std::string question = T("Messages", "InDrive", "The disc in the drive") + " \"" + letter + ":\" " +
                                 T("Messages", "WillErase", "will be erased.") + "\r" +
                                 T("Messages", "EraseNote", "Erasing the disc will cause all data on it to be lost.") +
                                 "\r\r" + T("Messages", "OkErase", "Click OK to erase the disc, or Cancel to return.");
    return Services().messages.Show(question, MessageKind::Warning, MessageButtons::OkCancel) == MessageAnswer::Ok;
}

void TToolMainForm::EjectClicked()
{
    // The drive is unlocked first, since a locked one may refuse to eject. Engine devices count
    // from 1, so selected index 0 is device 1.
    Burner().UnlockDevice(SelectedDrive() + 1);
    Burner().EjectDevice(SelectedDrive() + 1);
    // The tray's state has changed, so disc display and speeds are rebuilt at once.
    DriveChanged(SelectedDrive());
}

void TToolMainForm::RefreshClicked()
{
    DriveChanged(SelectedDrive());
}

void TToolMainForm::DiscInfoClicked()
{
    // Reads again first, so the information shown belongs to the disc that is in the drive now.
    ReadDisc();
    ShowDiscInformation();
}

void TToolMainForm::ShowDiscInformation()
{
    Tfrm_Lorvico info(*this);
    m_forms.Run(info);
}

void TToolMainForm::HelpClicked()
{
    OpenToolHelp(Services(), m_places);
}

// The window closes even if the launcher did not start; the warning is shown before that.
void TToolMainForm::ReturnToLauncherClicked()
{
    StartLauncher(Services(), m_places, m_startProgram);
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

// The menu is a parameter so that the same command can sit in a menu or, with an empty name, exist
// for its shortcut alone.
ToolAction TToolMainForm::ReturnRow(const std::string& menu)
{
    return {SharedActions::kReturn,
            menu,
            {"Menus", "WelcomeScreen", "Return to Welcome Screen"},
            "Alt+Backspace",
            "go-home",
            ActionPlace::MenuOnly,
            [this] { ReturnToLauncherClicked(); }};
}

ToolAction TToolMainForm::HelpRow(const std::string& menu)
{
    return {SharedActions::kHelp,     menu, {"Menus", "Help", "Help"}, "F1", "help-contents", ActionPlace::MenuOnly,
            [this] { HelpClicked(); }};
}

void TToolMainForm::AddFileMenuEnd()
{
    using namespace SharedActions;
    m_actions.Add(ReturnRow(kFileMenu));
    m_actions.Add({kExit, kFileMenu, {"Menus", "Exit", "Exit"}, "", "application-exit", ActionPlace::MenuOnly, [this] {
                       ExitClicked();
                   }});
}

void TToolMainForm::AddRecorderMenu()
{
    using namespace SharedActions;
    m_actions.AddMenu({kRecorderMenu, {"Menus", "Recorder", "Recorder"}});
    // Each handler keeps its own copy of the member pointer, since the parameters of this helper
    // are gone by the time the command is triggered.
    const auto row = [this](const char* name, TextKey text, const char* shortcut, const char* icon,
                            void (TToolMainForm::*handler)()) {
        m_actions.Add({name, kRecorderMenu, std::move(text), shortcut, icon, ActionPlace::MenuOnly,
                       [this, handler] { (this->*handler)(); }});
    };
    row(kDiscInfo, {"v2.3.0", "Lorvico", "Disc information"}, "F5", "media-optical", &TToolMainForm::DiscInfoClicked);
    row(kEject, {"Menus", "Eject", "Eject disc"}, "Ctrl+E", "media-eject", &TToolMainForm::EjectClicked);
    row(kRefresh, {"Captions3", "Refresh", "Refresh"}, "", "view-refresh", &TToolMainForm::RefreshClicked);
}

// For windows that want Alt+Backspace and F1 without menu entries. Used together with the file or
// help menu methods, it would add second rows of the same names, and a lookup would find only the
// first.
void TToolMainForm::AddReturnAndHelpKeys()
{
    m_actions.Add(ReturnRow(""));
    m_actions.Add(HelpRow(""));
}

void TToolMainForm::AddHelpMenu()
{
    using namespace SharedActions;
    m_actions.AddMenu({kHelpMenu, {"Menus", "Help", "Help"}});
    m_actions.Add(HelpRow(kHelpMenu));
    m_actions.Add(
        {kAbout, kHelpMenu, {"Welcome Hints", "About", "About"}, "", "help-about", ActionPlace::MenuOnly, [this] {
             AboutClicked();
         }});
}

std::string TToolMainForm::MissingPathText(const std::string& path) const
{
    return T("v19.0", "PathError", "The path does not exist.") + "\r\r" + path;
}

// Shows the reason, sets exit code 1 and closes only if the run was meant to end the program;
// otherwise the window stays open with the code already set.
void TToolMainForm::RefuseCommandLineRun(const std::string& text, bool exitAfterRun)
{
    Services().messages.Show(text, MessageKind::Error, MessageButtons::Ok);
    SetExitCode(1);
    if (exitAfterRun && m_mainView)
        m_mainView->Close();
}

} // namespace Quorvex
