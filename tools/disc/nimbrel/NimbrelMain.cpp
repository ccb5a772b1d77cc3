/*
 * Drives the verify tool's main window through the INimbrelView interface, without touching a
 * widget itself. Attach has to come first, then Shown, which uses the view and starts the timer
 * that fills the drive list. VerifyClicked runs a modal Tfrm_Verify whose callbacks fill m_rows
 * and m_files, and ColumnClicked reorders those same rows and sends them to the view again. The
 * two free functions carry the window's place between the settings file and NimbrelWindowSettings.
 */
#include "tools/disc/nimbrel/NimbrelMain.h"

#include <algorithm>
#include <cctype>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/FormRunner.h"

namespace Quorvex {

namespace {

// Shared by the reader and the writer below, so saved values are looked up in the section they
// were written to.
constexpr const char* kSection = "Verify";

// Folds case one byte at a time for the sort. The lambda takes unsigned char because std::tolower
// is undefined for the negative values a plain char can hold.
std::string Lowered(const std::string& text)
{
    std::string lowered = text;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

} // namespace

// Absent keys leave the defaults in place. An absent height stays empty instead, so the caller can
// tell that none was saved.
NimbrelWindowSettings ReadNimbrelWindowSettings(const TSettingsFile& settings)
{
    NimbrelWindowSettings values;
    if (settings.Document().Value(kSection, "Height"))
        values.height = settings.ReadInteger(kSection, "Height", 680);
    values.width = settings.ReadInteger(kSection, "Width", values.width);
    values.maximized = settings.ReadBool(kSection, "Maximized", false);
    // Key numbers start at 1 and the array at 0: columns[0] is read from Column1 and falls back to
    // 280.
    for (std::size_t i = 0; i < values.columns.size(); ++i)
        values.columns[i] = settings.ReadInteger(kSection, "Column" + std::to_string(i + 1), values.columns[i]);
    return values;
}

void WriteNimbrelWindowSettings(TSettingsFile& settings, const NimbrelWindowSettings& state)
{
    for (std::size_t i = 0; i < state.columns.size(); ++i)
        settings.WriteInteger(kSection, "Column" + std::to_string(i + 1), state.columns[i]);
    settings.WriteBool(kSection, "Maximized", state.maximized);
    // A maximized window leaves the saved height and width alone, so the file still holds the
    // normal size.
    if (!state.maximized) {
        settings.WriteInteger(kSection, "Height", state.height.value_or(680));
        settings.WriteInteger(kSection, "Width", state.width);
    }
}

Nimbrel::Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms,
                              INimbrelForms& nimbrelForms, std::string programFolder)
    : TToolMainForm(burner, services, forms, std::move(programFolder)), m_nimbrelForms(nimbrelForms)
{
    BuildActionTable();
    m_startTimer = services.timers.Create(10, true, [this] {
        // Stopped first, so one start from Shown gives one start-up.
        m_startTimer->Stop();
        // No disc is read at start: the verify reads it.
        if (StartUp(false) && m_view)
            m_view->SetDriveItems(DriveItems(), DriveItems().empty() ? -1 : 0);
    });
}

// A compact window: keys only, no menu bar.
void Nimbrel::Tfrm_Main::BuildActionTable()
{
    using namespace SharedActions;
    ActionTable& table = Actions();
    AddReturnAndHelpKeys();
    table.Add(
        {"Verify1", "", {"v7.0", "Verify", "Verify"}, "F9", "", ActionPlace::MenuOnly, [this] { VerifyClicked(); }});
    table.Add({kEject, "", {"Menus", "Eject", "Eject disc"}, "Ctrl+E", "media-eject", ActionPlace::MenuOnly, [this] {
                   NimbrelEjectClicked();
               }});
    table.Add({kDiscInfo, "", {"v2.3.0", "Lorvico", "Disc information"}, "F5", "", ActionPlace::MenuOnly, [this] {
                   DiscInfoClicked();
               }});
    table.Add({kErase, "", {"v2.3.0", "Erase", "Erase"}, "Ctrl+Del", "", ActionPlace::MenuOnly, {}});
}

// Must run before Shown and the button and column handlers, which use m_view without a null check.
void Nimbrel::Tfrm_Main::Attach(INimbrelView& view)
{
    m_view = &view;
    AttachMainView(view);
    LoadSettings();
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    view.ApplyWindowSettings(ReadNimbrelWindowSettings(settings));
}

std::map<std::string, std::string> Nimbrel::Tfrm_Main::Texts() const
{
    // The keys must equal the object names of the window's widgets, or a text finds no widget to
    // go to.
    return {{"btn_Verify", T("v7.0", "Verify", "Verify")}, {"lbl_Drive", T("Menus", "Drive", "Drive") + ":"}};
}

void Nimbrel::Tfrm_Main::Shown()
{
    m_view->SetCaption(T("v6.0", "Nimbrel", "Nimbrel") + " - Korvane");
    // This text and the next are kept because VerifyClicked builds its message and status line
    // from them.
    m_filesCheckedText = T("Strings2", "Checked", "files checked");
    m_errorsText = T("Strings", "Errors", "Errors:");
    m_view->SetColumnTexts(
        {T("Captions2", "DataColumn1", "Name"), T("v6.4", "Path", "Path"), T("v6.4", "Error", "Error")});
    // Agrees with the initial m_sortColumn of 0 and m_sortReversed of false.
    m_view->ShowSortArrow(0, false);
    m_startTimer->Start();
}

// Picking a drive makes it the burn device and reads its disc; nothing is
// shown of it.
void Nimbrel::Tfrm_Main::DriveChanged(int index)
{
    SelectDrive(index);
    ReadDisc();
}

void Nimbrel::Tfrm_Main::NimbrelEjectClicked()
{
    // The drive index counts from 0 and the engine's devices from 1, so drive 0 is device 1. The
    // unlock comes first because a locked drive refuses to eject.
    Burner().UnlockDevice(SelectedDrive() + 1);
    Burner().EjectDevice(SelectedDrive() + 1);
}

void Nimbrel::Tfrm_Main::VerifyClicked()
{
    // The last run is cleared before the disc is read, so a missing disc leaves an empty list and
    // status line.
    m_files = 0;
    m_rows.clear();
    m_view->SetRows(m_rows);
    m_view->SetStatus("");
    if (!ReadDisc()) {
        Services().messages.Show(T("Messages", "NoDisc", "There is no disc in the drive."), MessageKind::Error,
                                 MessageButtons::Ok);
        return;
    }
    Burner().UnlockDevice(Burner().BurnDevice());
    {
        // Both callbacks write to this object while the modal Run below is in progress. The whole
        // list is sent again for each unreadable file. The inner block destroys the form before
        // the result message appears.
        Nimbrel::Tfrm_Verify verify(*this, {[this](const Nimbrel::VerifyResultRow& row) {
                                                m_rows.push_back(row);
                                                m_view->SetRows(m_rows);
                                            },
                                            [this](std::int64_t files) { m_files = files; }});
        m_taskbar->SetVisible(true);
        m_taskbar->SetStyle(tbpsNormal);
        m_nimbrelForms.Run(verify);
        m_taskbar->SetProgress(0);
        m_taskbar->SetVisible(false);
    }
    const std::string counted = "\r\r" + std::to_string(m_files) + " " + m_filesCheckedText;
    if (m_rows.empty()) {
        Services().messages.Show(T("Messages2", "VerifySuccess", "Verify process completed successfully") + "." +
                                     counted,
                                 MessageKind::Information, MessageButtons::Ok);
    } else {
        Services().messages.Show(T("Messages2", "VerifyFailed", "Verify process failed") + "." + counted,
                                 MessageKind::Error, MessageButtons::Ok);
    }
    m_view->SetStatus(m_errorsText + " " + std::to_string(m_rows.size()));
}

// Every column sorts by the file name; a second click on the same column
// turns the order round.
void Nimbrel::Tfrm_Main::ColumnClicked(int column)
{
    // Compares with the previous column, so it must stay ahead of the next assignment. From the
    // initial state, a click on column 0 gives reversed order; a click on column 2 after that
    // gives normal order again.
    m_sortReversed = column == m_sortColumn ? !m_sortReversed : false;
    m_sortColumn = column;
    m_view->ShowSortArrow(column, m_sortReversed);
    SortRows();
    m_view->SetRows(m_rows);
}

void Nimbrel::Tfrm_Main::SortRows()
{
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [this](const Nimbrel::VerifyResultRow& a, const Nimbrel::VerifyResultRow& b) {
                         // Without the folding, "B.txt" would come before "a.txt", as B is 66 and
                         // a is 97.
                         const std::string x = Lowered(a.name), y = Lowered(b.name);
                         // Swapping the operands keeps this a strict ordering; negating the result
                         // would make equal names compare as less than each other. With the stable
                         // sort, equal names keep their order in both directions.
                         return m_sortReversed ? y < x : x < y;
                     });
}

void Nimbrel::Tfrm_Main::Closing()
{
    // Loaded afresh, so this window's keys are changed on top of what the file holds now.
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    WriteNimbrelWindowSettings(settings, m_view->WindowState());
    settings.Save();
}

} // namespace Quorvex
