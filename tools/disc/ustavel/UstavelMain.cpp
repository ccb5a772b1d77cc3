/*
 * Drives the window that erases or formats a rewritable disc, working through IUstavelView. Attach
 * loads the settings, Shown sets the caption and starts a timer, and the timer fills the drive box
 * and reads the first drive. EraseClicked then checks the disc, runs the erase, ejects on request
 * and reports the outcome.
 */
#include "tools/disc/ustavel/UstavelMain.h"

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/FormRunner.h"

namespace Quorvex {

Ustavel::Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms,
                              std::string programFolder)
    : TToolMainForm(burner, services, forms, std::move(programFolder))
{
    BuildActionTable();
    m_startTimer = services.timers.Create(10, true, [this] {
        // Stopped first, so the start-up runs once. If StartUp fails, neither the drive box is
        // filled nor a disc read.
        m_startTimer->Stop();
        if (!StartUp())
            return;
        if (m_view)
            m_view->SetDriveItems(DriveItems(), DriveItems().empty() ? -1 : 0);
        DriveChanged(SelectedDrive());
    });
}

// A compact window: keys only, no menu bar and no about entry.
void Ustavel::Tfrm_Main::BuildActionTable()
{
    using namespace SharedActions;
    ActionTable& table = Actions();
    AddReturnAndHelpKeys();
    table.Add({kEject, "", {"Menus", "Eject", "Eject disc"}, "Ctrl+E", "media-eject", ActionPlace::MenuOnly, [this] {
                   EjectClicked();
               }});
    table.Add({kErase, "", {"v2.3.0", "Erase", "Erase"}, "Ctrl+Del", "edit-clear", ActionPlace::MenuOnly, [this] {
                   EraseClicked();
               }});
}

// Must run before Shown and EraseClicked, which use m_view without a null check.
void Ustavel::Tfrm_Main::Attach(IUstavelView& view)
{
    m_view = &view;
    AttachMainView(view);
    LoadSettings();
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    m_lowSpeed = settings.ReadBool(SettingsKeys::kMainSection, "LowSpeed", false);
    // Quick erase is the choice the window opens with.
    view.SetQuickChecked(true);
}

std::map<std::string, std::string> Ustavel::Tfrm_Main::Texts() const
{
    // The keys are the object names of the window's widgets, so renaming a widget means changing
    // its key here.
    return {{"lbl_Write", T("v7.0", "Speed", "Speed") + ":"},
            {"lbl_Drive", T("Menus", "Drive", "Drive") + ":"},
            {"chk_Eject", T("v3.1.2", "EjectAfterErase", "Eject disc after erase")},
            {"btn_Close", T("Buttons", "Close", "Close")},
            {"btn_Erase", T("v2.3.0", "Erase", "Erase")},
            {"chk_Erase", T("Captions2", "Quick", "Erase rewritable disc (quick erase)")},
            {"chk_Format", T("Captions2", "Complete", "Format rewritable disc (complete erase)")},
            {"lbl_Erase", T("Captions2", "QuickTip",
                            "The disc will appear to be empty but data is not physically erased. Do not use this "
                            "method if the disc contains confidential data.")},
            {"lbl_Format", T("Captions2", "CompleteTip",
                             "Selecting this option will physically erase all data on the disc. Formatting will "
                             "take some time.")}};
}

void Ustavel::Tfrm_Main::Shown()
{
    m_view->SetCaption(T("v3.0", "Erase", "Ustavel") + " - Korvane");
    m_startTimer->Start();
}

// With m_lowSpeed set, the last entry is chosen: 4 entries give index 3. Otherwise, and for an
// empty list, the result is 0; the empty check keeps it from becoming -1.
int Ustavel::Tfrm_Main::ChosenSpeedEntry(const SpeedList& speeds)
{
    return m_lowSpeed && !speeds.entries.empty() ? static_cast<int>(speeds.entries.size()) - 1 : 0;
}

void Ustavel::Tfrm_Main::ShowError(const std::string& text)
{
    Services().messages.Show(text, MessageKind::Error, MessageButtons::Ok);
}

void Ustavel::Tfrm_Main::EraseClicked()
{
    // Reads the disc again at the click, so the type check below judges the disc that is in the
    // drive now.
    if (!ReadDisc()) {
        ShowError(T("Messages", "NoDisc", "There is no disc in the drive."));
        return;
    }
    if (!IsRewritableMedium(Burner().MediumInformation().MediumTypeCode)) {
        ShowError(T("Messages", "NoErase", "The disc is not erasable."));
        return;
    }
    // Marks the time of the erase as critical for m_awake when the sleep setting is on; the
    // matching call after the erase takes the mark off.
    if (Common().sleep)
        m_awake->SetIsCritical(true);
    // Returns the error text, and an empty string means success. It is held until the end so that
    // the message appears after the eject.
    const std::string error = EraseDisc(*this, Forms(), m_view->QuickChecked());
    if (Common().sleep)
        m_awake->SetIsCritical(false);
    if (m_view->EjectChecked()) {
        // Devices count from 1 and drives from 0, hence the + 1. The drive is unlocked first, as a
        // locked one keeps its tray shut.
        Burner().UnlockDevice(SelectedDrive() + 1);
        Burner().EjectDevice(SelectedDrive() + 1);
        // Reads the drive once more, since the disc information from before the eject no longer
        // applies.
        ReadDisc();
    }
    if (error.empty()) {
        Services().messages.Show(T("Messages", "EraseSuccess", "Disc erased successfully."), MessageKind::Information,
                                 MessageButtons::Ok);
    } else {
        ShowError(error);
    }
    m_view->FocusClose();
}

} // namespace Quorvex
