/*
 * Runs the main window of a tool that burns one disc image to several recorders at once, or erases
 * or ejects their discs. A worker scans the drives and gives each row's component one drive.
 * StartOperation then starts a worker for each checked row; its result comes back through
 * RowStartEnded, and the end of the burn or erase through WriteDone or EraseDone. Both paths meet
 * in RowEnded, and the last row to finish lets EndRun sum up the outcome. Two timers watch the
 * rows' busy flags and enable the controls again. AttachView must come before Shown.
 */
#include "tools/multidrive/zephrane/ZephraneMain.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "tools/framework/SettingsFile.h"
#include "tools/framework/forms/BurnerActions.h"
#include "tools/framework/forms/DiscInfoForms.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/multidrive/CDFiles.h"

namespace Zephrane {

using namespace Quorvex;

namespace {

constexpr const char* kSection = "Zephrane";
constexpr const char* kEjectKey = "Eject";
constexpr const char* kAspiKey = "ASPI";
constexpr int kStartDelayMs = 10;
constexpr int kProgressMs = 100;
constexpr int kEraseCheckMs = 1000;
// The factors are doubles, so the division keeps its fraction and rounding is left to Megabytes.
constexpr double kBlocksPerMegabyte = 1024.0 * 1024.0 / Multidrive::kSectorBytes;

// Returns the extension with its dot in lower case: "/x/Disc.ISO" gives ".iso". A dot before the
// last slash belongs to a folder, so "/a.b/disc" gives an empty string.
std::string LowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

// Whole megabytes, rounded half away from zero, without separators.
std::string Megabytes(uint32_t blocks)
{
    return std::to_string(std::llround(double(blocks) / kBlocksPerMegabyte));
}

} // namespace

Zephrane::Tfrm_Main::Tfrm_Main(std::vector<IRecorderComponent*> components, FormServices& services, IFormRunner& forms,
                               std::string programFolder)
    : m_services(services), m_forms(forms), m_places{std::move(programFolder), services.system.AppDataFolder()}
{
    // Components beyond kRowCount are ignored. The rows keep plain pointers, so the components
    // must outlive this object, whose destructor still calls them.
    components.resize(std::min<size_t>(components.size(), kRowCount));
    m_rows.resize(components.size());
    for (size_t i = 0; i < components.size(); ++i) {
        m_rows[i].component = components[i];
        // The handlers capture the index by value and look the row up when they fire.
        const int row = int(i);
        components[i]->SetDoneHandlers([this, row](bool failed) { WriteDone(row, failed); },
                                       [this, row](bool failed) { EraseDone(row, failed); });
    }
    m_startTimer = services.timers.Create(kStartDelayMs, true, [this] { StartUp(); });
    m_progressTimer = services.timers.Create(kProgressMs, false, [this] { ProgressTick(); });
    m_eraseTimer = services.timers.Create(kEraseCheckMs, false, [this] { EraseTick(); });
    BuildActions();
}

Zephrane::Tfrm_Main::~Tfrm_Main()
{
    // Workers finish before the rows they report to go away.
    m_scan.reset();
    for (Row& row : m_rows)
        row.worker.reset();
    // The components live on after this object, and a late done event would otherwise call into a
    // destroyed window.
    for (Row& row : m_rows)
        row.component->SetDoneHandlers([](bool) {}, [](bool) {});
}

std::string Zephrane::Tfrm_Main::T(const char* section, const char* key, const char* text) const
{
    return m_services.Translate(section, key, text);
}

// Runs in the constructor, before a view is attached. That is why the handlers read m_view when
// they are triggered and those that close the window test it first.
void Zephrane::Tfrm_Main::BuildActions()
{
    using namespace SharedActions;
    m_actions.AddMenu({kFileMenu, {"v3.0", "File", "File"}});
    m_actions.Add(BurnerActions::BurnRow(Controls::kBurn, [this] { BurnClicked(); }));
    m_actions.Add({kReturn,
                   kFileMenu,
                   {"Menus", "WelcomeScreen", "Return to Welcome Screen"},
                   "Alt+Backspace",
                   "go-home",
                   ActionPlace::MenuOnly,
                   [this] {
                       StartLauncher(m_services, m_places, m_startProgram);
                       if (m_view)
                           m_view->Close();
                   }});
    m_actions.Add({kExit, kFileMenu, {"Menus", "Exit", "Exit"}, "", "application-exit", ActionPlace::MenuOnly, [this] {
                       if (m_view)
                           m_view->Close();
                   }});
    m_actions.AddMenu({kRecorderMenu, {"Menus", "Recorder", "Recorder"}});
    m_actions.Add({Controls::kEject,
                   kRecorderMenu,
                   {"Menus", "Eject", "Eject Disc"},
                   "Ctrl+E",
                   "media-eject",
                   ActionPlace::Toolbar,
                   [this] { EjectClicked(); },
                   "btn_Eject",
                   {"Menus", "Eject", "Eject Disc", " (Ctrl+E)"}});
    m_actions.Add({Controls::kErase,
                   kRecorderMenu,
                   {"v3.0", "Erase", "Erase Disc"},
                   "Ctrl+Del",
                   "edit-clear",
                   ActionPlace::Toolbar,
                   [this] { EraseClicked(); },
                   "btn_Erase",
                   {"v3.0", "Erase", "Erase Disc", " (Ctrl+Del)"}});
    m_actions.AddMenu({kHelpMenu, {"Menus", "Help", "Help"}});
    m_actions.Add({kHelp, kHelpMenu, {"Menus", "Help", "Help"}, "F1", "help-contents", ActionPlace::MenuOnly, [this] {
                       OpenToolHelp(m_services, m_places);
                   }});
    m_actions.Add(
        {kAbout, kHelpMenu, {"Welcome Hints", "About", "About"}, "", "help-about", ActionPlace::MenuOnly, [this] {
             Tfrm_About about(m_services);
             m_forms.Run(about);
         }});
}

// Must be called before the window is shown or used, since most other methods use m_view without
// testing it. The view has to outlive that use.
void Zephrane::Tfrm_Main::AttachView(IZephraneView& view)
{
    m_view = &view;
    LoadSettings();
}

void Zephrane::Tfrm_Main::LoadSettings()
{
    MakeFolder(m_places.SettingsFolder());
    TSettingsFile settings(m_services.settingsPath);
    settings.Load();
    m_view->SetEjectAfterBurn(settings.ReadBool(kSection, kEjectKey, true));
    m_view->SetUseAspi(settings.ReadBool(kSection, kAspiKey, false));
    const CommonToolSettings common = ReadCommonToolSettings(settings);
    m_view->ApplyIcons(IconSetOf(common.icons));
    if (const std::string theme = ThemeFileOf(m_places, common.theme); !theme.empty())
        m_view->ApplyTheme(theme);
}

void Zephrane::Tfrm_Main::SaveSettings()
{
    // The file is loaded again before writing because it also holds settings from outside this
    // section, such as the icon set and theme read in LoadSettings. Only the two keys below
    // change.
    TSettingsFile settings(m_services.settingsPath);
    settings.Load();
    settings.WriteBool(kSection, kEjectKey, m_view->EjectAfterBurn());
    settings.WriteBool(kSection, kAspiKey, m_view->UseAspi());
    settings.Save();
}

// Looks up the texts for row statuses once, so that done events and progress ticks can use them
// directly. Shown calls it before the scan starts, and therefore before any row can run.
void Zephrane::Tfrm_Main::LookUpTexts()
{
    m_texts.eraseFailed = T("v7.0", "EraseFailed", "Erase process failed");
    m_texts.burnFailed = T("Messages", "BurnFailed", "Burn process failed");
    m_texts.eraseSuccess = T("Messages", "EraseSuccess", "Disc erased successfully");
    m_texts.burnSuccess = T("Messages", "BurnSuccess", "Burn process completed successfully");
    m_texts.of = T("Strings", "Of", "of");
    m_texts.mb = T("Strings2", "MB", "MB");
    m_texts.closing = T("Messages", "ClosingTrack", "Closing track");
    m_texts.writing = T("Strings", "Writing", "Writing to disc") + "...";
    m_texts.erasing = T("Strings", "Erase", "Erasing disc, please wait...");
}

void Zephrane::Tfrm_Main::Shown()
{
    LookUpTexts();
    std::map<std::string, std::string> texts = m_actions.Texts(m_services);
    texts[Controls::kEjectAfterBurn] = T("Settings", "Eject", "Eject disc after burn process is complete");
    texts[Controls::kAspi] = T("v18.0", "ASPI", "Use external ASPI initialization");
    texts[Controls::kRecorderColumn] = T("Menus", "Recorder", "Recorder");
    texts[Controls::kStatusColumn] = T("v7.0", "Status", "Status");
    texts[Controls::kCancel] = T("Buttons", "Cancel", "Cancel");
    texts[std::string(Controls::kCancel) + ".Hint"] = texts[Controls::kCancel];
    texts[Controls::kBrowse] = T("Buttons", "Browse", "Browse...");
    texts[Controls::kPathLabel] = T("v3.1.2", "ImagePath", "Disc image path:");
    m_view->SetTexts(texts);
    m_view->SetCaption(T("Captions4", "Zephrane", "Zephrane") + " - " + kMessageCaption);
    // The scan starts from a timer instead of from here, so this call can return and the window
    // appear first.
    m_startTimer->Start();
}

void Zephrane::Tfrm_Main::StartUp()
{
    m_view->ShowScanning(T("v3.0", "Scan", "Scanning drives, please wait..."));
    // Shared by the two functions below: the worker fills the list, and the completion reads it
    // after the worker is done.
    auto names = std::make_shared<std::vector<std::string>>();
    std::vector<IRecorderComponent*> components;
    for (const Row& row : m_rows)
        components.push_back(row.component);
    // The view is read here, on the window's thread; the worker gets copies and touches neither
    // the view nor the rows.
    const bool aspi = m_view->UseAspi();
    // The scan waits on drives: on a worker, so the window stays painted.
    m_scan = m_services.workers.Start(
        [components, aspi, names] {
            if (components.empty())
                return;
            bool useAspi = aspi;
            IRecorderComponent& first = *components.front();
            first.InitializeASPI(useAspi);
            // When the chosen transport finds no drive, the other one is tried. If that finds
            // some, the remaining components scan with it too. With the ASPI box clear and drives
            // seen only through ASPI, useAspi turns true for component 1 and up.
            if (first.DeviceCount() == 0) {
                first.InitializeASPI(!useAspi);
                if (first.DeviceCount() > 0)
                    useAspi = !useAspi;
            }
            const size_t found = first.DeviceCount();
            // Component i takes drive i, so the smaller count decides: three drives and two
            // components give two rows. This relies on every component's scan listing the drives
            // in the same order.
            for (size_t i = 0; i < found && i < components.size(); ++i) {
                IRecorderComponent& c = *components[i];
                // Each component keeps a device list of its own.
                if (i > 0)
                    c.InitializeASPI(useAspi);
                names->push_back(c.GetDeviceName(uint8_t(i)));
                c.SelectDevice(uint8_t(i));
            }
        },
        [this, names] { ScanEnded(*names); });
}

// Rows are added in the order of the names, so a view row, its name and its component share one
// index. Without any row there is nothing to work with, and the window closes after the message.
void Zephrane::Tfrm_Main::ScanEnded(const std::vector<std::string>& names)
{
    m_view->EndScanning();
    m_recorderNames = names;
    for (const std::string& name : names)
        m_view->AddRow(name);
    if (m_view->RowCount() == 0) {
        const std::string none = T("v3.0", "NoDrive", "Unable to detect recorder.");
        m_outcome.Fail(none);
        m_services.messages.Show(none, MessageKind::Error, MessageButtons::Ok);
        m_view->Close();
    }
}

int Zephrane::Tfrm_Main::CountChecked() const
{
    int checked = 0;
    for (int i = 0; i < m_view->RowCount(); ++i)
        checked += m_view->RowChecked(i) ? 1 : 0;
    return checked;
}

// True means the warning was shown and the caller must stop.
bool Zephrane::Tfrm_Main::WarnWhenNoneChecked()
{
    if (CountChecked() > 0)
        return false;
    m_services.messages.Show(T("Captions4", "SelectRecorder", "Select at least one recorder."), MessageKind::Warning,
                             MessageButtons::Ok);
    return true;
}

void Zephrane::Tfrm_Main::BurnClicked()
{
    if (m_view->ImagePath().empty()) {
        m_services.messages.Show(T("Messages2", "SelectImage", "You must select the disc image before continue."),
                                 MessageKind::Warning, MessageButtons::Ok);
        return;
    }
    StartOperation(Operation::Burn);
}

void Zephrane::Tfrm_Main::EraseClicked()
{
    StartOperation(Operation::Erase);
}

void Zephrane::Tfrm_Main::EjectClicked()
{
    StartOperation(Operation::Eject);
}

// Starts the operation on every checked row. An eject is not a run: it leaves m_running and the
// last outcome alone, marks no row busy and starts no timer, so the controls stay enabled.
void Zephrane::Tfrm_Main::StartOperation(Operation operation)
{
    if (WarnWhenNoneChecked())
        return;
    m_operation = operation;
    if (operation != Operation::Eject) {
        m_outcome.Clear();
        for (Row& row : m_rows)
            row.outcome.Clear();
        m_running = true;
    }
    // Read once on the window's thread and copied to each worker, so editing the path later cannot
    // split the rows between two images.
    const std::string imagePath = operation == Operation::Burn ? m_view->ImagePath() : std::string();
    const int rows = std::min<int>(m_view->RowCount(), int(m_rows.size()));
    // A row that fails at its start does not end the run while others
    // are still to start.
    m_starting = true;
    for (int i = 0; i < rows; ++i)
        if (m_view->RowChecked(i))
            StartRow(i, operation, imagePath);
    m_starting = false;
    // RowEnded does not close the run while m_starting is set. If every row has already ended by
    // now, nobody else would do it.
    if (!AnyRowBusy())
        EndRun();
    // The timer is started even when the run is already over; its first tick then finds no busy
    // row and enables the controls again.
    if (operation == Operation::Erase) {
        m_view->EnableControls(false, false);
        m_eraseTimer->Start();
    } else if (operation == Operation::Burn) {
        m_view->EnableControls(false, true);
        m_progressTimer->Start();
    }
}

void Zephrane::Tfrm_Main::StartRow(int index, Operation operation, const std::string& imagePath)
{
    Row& row = m_rows[size_t(index)];
    // A worker still ejecting this row's disc ends first.
    row.worker.reset();
    if (operation != Operation::Eject) {
        // Set here, on the window's thread, before the worker runs: the
        // timers and the close guard see the row busy from now on.
        row.busy = true;
        row.cancelled = false;
        SetStatus(index, operation == Operation::Burn ? m_texts.writing : m_texts.erasing);
    }
    IRecorderComponent* component = row.component;
    // The worker writes its result through this pointer. It stays valid because m_rows is sized in
    // the constructor and not resized afterwards. RowStartEnded reads the flag once the worker's
    // function has returned.
    bool* started = &row.startSucceeded;
    *started = false;
    row.worker = m_services.workers.Start(
        [component, operation, imagePath, started] {
            switch (operation) {
            case Operation::Eject: *started = component->EjectMedium(true); break;
            case Operation::Erase: *started = component->Ustavel(true); break;
            case Operation::Burn: *started = component->BurnISOImage(imagePath); break;
            }
        },
        [this, index, operation] { RowStartEnded(index, operation); });
}

// Handles the return of the start call, which for a burn or erase is not the end of the operation.
// A row that is no longer busy was already ended by its done event, and ending it again would
// overwrite that result.
void Zephrane::Tfrm_Main::RowStartEnded(int index, Operation operation)
{
    Row& row = m_rows[size_t(index)];
    if (operation == Operation::Eject || !row.busy)
        return;
    if (!row.startSucceeded) {
        // A start that failed may send no done event: the row ends failed
        // here instead of staying busy for ever, saying why.
        RowEnded(index, operation, true);
        return;
    }
    // A cancel that came while the start still ran may have been cleared by
    // it; the row is told again now that its operation runs.
    if (row.cancelled)
        row.component->AbortOperation();
}

void Zephrane::Tfrm_Main::SetStatus(int row, const std::string& text)
{
    m_view->SetRowStatus(row, text, false);
}

// Ends the row, then ejects if the box is ticked at this moment, not as it was when the burn
// started. The eject follows failed and cancelled burns too. RowEnded goes first so that the error
// text is fetched before the component gets another command.
void Zephrane::Tfrm_Main::WriteDone(int index, bool failed)
{
    Row& row = m_rows[size_t(index)];
    // The end of a start that was aborted comes after the row ended.
    if (!row.busy)
        return;
    RowEnded(index, Operation::Burn, failed);
    if (m_view->EjectAfterBurn())
        row.component->EjectMedium(true);
}

void Zephrane::Tfrm_Main::EraseDone(int index, bool failed)
{
    if (m_rows[size_t(index)].busy)
        RowEnded(index, Operation::Erase, failed);
}

void Zephrane::Tfrm_Main::RowEnded(int index, Operation operation, bool failed)
{
    Row& row = m_rows[size_t(index)];
    // Cleared first, because the AnyRowBusy test at the end must no longer count this row.
    row.busy = false;
    const bool burn = operation == Operation::Burn;
    if (!failed) {
        m_view->SetRowStatus(index, burn ? m_texts.burnSuccess : m_texts.eraseSuccess, false);
    } else {
        std::string text = burn ? m_texts.burnFailed : m_texts.eraseFailed;
        // The component hands out its reason only once, so the combined text, such as "Burn
        // process failed (reason)", is kept for both the status and the outcome.
        if (const std::string why = row.component->ErrorString(); !why.empty())
            text += " (" + why + ")";
        // A cancelled row still shows the failure text, but its outcome says cancelled. A row that
        // succeeds despite a cancel counts as a success.
        if (row.cancelled)
            row.outcome.Cancel();
        else
            row.outcome.Fail(text);
        m_view->SetRowStatus(index, text, true);
    }
    // During StartOperation a row may end before the next one has started, so the run is closed
    // there instead.
    if (!m_starting && !AnyRowBusy())
        EndRun();
}

// Turns the row outcomes into one for the whole run. Both StartOperation and RowEnded can get
// here, and m_running makes the summary happen once per run.
void Zephrane::Tfrm_Main::EndRun()
{
    if (!m_running)
        return;
    m_running = false;
    std::string reasons;
    bool cancelled = false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const RunOutcome& row = m_rows[i].outcome;
        if (row.Result() == RunOutcome::Kind::Failed) {
            std::string recorder = i < m_recorderNames.size() ? m_recorderNames[i] : std::string();
            // Recorder names from the drive scan end in padding, which would leave a gap before
            // the colon.
            while (!recorder.empty() && recorder.back() == ' ')
                recorder.pop_back();
            reasons += (reasons.empty() ? "" : "; ") + recorder + ": " + row.Reason();
        } else if (row.Result() == RunOutcome::Kind::Cancelled) {
            cancelled = true;
        }
    }
    // A failure outweighs a cancel: with one row failed and another cancelled, the run fails and
    // names only the failed recorder. With neither, m_outcome stays as it was cleared at the
    // start.
    if (!reasons.empty())
        m_outcome.Fail(reasons);
    else if (cancelled)
        m_outcome.Cancel();
}

bool Zephrane::Tfrm_Main::AnyRowBusy() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const Row& row) { return row.busy; });
}

// Gives, for example, "Writing to disc... 120 of 700 MB" with the built-in texts.
std::string Zephrane::Tfrm_Main::WritingProgress(uint32_t blocksWritten, uint32_t imageBlocks) const
{
    return m_texts.writing + " " + Megabytes(blocksWritten) + " " + m_texts.of + " " + Megabytes(imageBlocks) + " " +
           m_texts.mb;
}

// Polls the components, since they report only the end of a write as an event. A status other than
// writing or closing leaves the row's text as it is. The timer stops itself here when the last row
// has ended.
void Zephrane::Tfrm_Main::ProgressTick()
{
    if (!AnyRowBusy()) {
        m_progressTimer->Stop();
        m_view->EnableControls(true, false);
        return;
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (!row.busy)
            continue;
        const uint16_t status = row.component->ComponentStatus();
        if (status == Multidrive::csWriting)
            SetStatus(int(i), WritingProgress(row.component->BlocksWritten(), row.component->ImageSize()));
        else if (status == Multidrive::csClosing)
            SetStatus(int(i), m_texts.closing + "...");
    }
}

// An erase shows no progress, so this only waits for the last row to end.
void Zephrane::Tfrm_Main::EraseTick()
{
    if (AnyRowBusy())
        return;
    m_eraseTimer->Stop();
    m_view->EnableControls(true, false);
}

void Zephrane::Tfrm_Main::CancelClicked()
{
    for (Row& row : m_rows)
        if (row.busy) {
            // Set before the abort, so that a failure arriving as its result is recorded as a
            // cancel. The row stays busy until its done event or its failed start ends it.
            row.cancelled = true;
            row.component->AbortOperation();
        }
}

void Zephrane::Tfrm_Main::BrowseClicked()
{
    FileRequest request;
    request.filters = {{"ISO Image File", {"*.iso"}}};
    const std::string chosen = m_services.FileDialogs().OpenFile(request);
    if (!chosen.empty())
        m_view->SetImagePath(chosen);
}

void Zephrane::Tfrm_Main::FilesDropped(const std::vector<std::string>& paths)
{
    // Only the first dropped path counts. Other file types are ignored without a message.
    if (!paths.empty() && LowerExtension(paths.front()) == ".iso")
        m_view->SetImagePath(paths.front());
}

// Refuses to close while a row is burning or erasing, and saves the settings once closing is
// allowed. A running scan or eject does not hold the window open; the destructor waits for those
// workers.
bool Zephrane::Tfrm_Main::CloseQuery()
{
    if (AnyRowBusy())
        return false;
    SaveSettings();
    return true;
}

} // namespace Zephrane
