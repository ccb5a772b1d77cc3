/*
 * Keeps the track rows, their selection, the sort state and the rip options, and turns the user's
 * commands into modal rip runs. A new disc empties the rows, refills them through a modal reading
 * form and pushes them to the view; changes of rows or selection end in UpdateStates, which
 * derives the enabled commands and the status line. The folder and image commands each build a
 * request and meet in RunRip, and while that runs the SDK's events reach the rip form through
 * m_rip. Attach must come before Shown or Start, because the view pointer is null until then.
 */
#include "tools/multimedia/ruskelt/RuskeltMain.h"

#include <sys/stat.h>

#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/BurnerActions.h"
#include "tools/framework/forms/RunEvents.h"
#include "tools/framework/forms/RunTexts.h"

namespace Ruskelt {

using namespace Quorvex;

namespace {

constexpr const char* kWindowSection = "Grabber";
// The shell's name for a track of an audio CD.
constexpr const char* kTrackType = "CD Audio Track";
// Comes to 83,886,080 bytes, which fits a signed 32-bit integer; a factor of 2048 instead of 80
// would already overflow it.
constexpr std::int32_t kRipCacheBytes = 80 * 1024 * 1024;

// stat follows symbolic links, so a link to a folder counts as a folder; a missing path gives
// false.
bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, std::string programFolder)
    : TToolMainForm(burner, services, forms, std::move(programFolder))
{
    BuildActions();
    // Only created here. Shown starts it, by which time the view is attached and Start can use it.
    m_startTimer = services.timers.Create(10, true, [this] { Start(); });
    TQuorvexEvents& events = burner.Events();
    // The three handlers stay set for the presenter's whole life, but a rip form exists only
    // inside RunRip. The check of m_rip drops events that arrive at other times.
    events.OnProcess.Set([this](TQuorvexSDK&, float percent, float, float, double, double) {
        if (m_rip)
            m_rip->Process(percent);
    });
    events.OnBurnDone.Set([this](TQuorvexSDK&, const SdkString& error) {
        if (m_rip)
            m_rip->BurnDone(Utf16ToUtf8(error));
    });
    events.OnJobDone.Set([this](TQuorvexSDK&) {
        if (m_rip)
            m_rip->JobDone();
    });
}

Tfrm_Main::~Tfrm_Main()
{
    // The handlers capture this, so they must be gone before the object is. The flags name the
    // same three events that the constructor sets; a further handler there needs its flag here.
    UnhookRunEvents(Burner().Events(), reProcess | reBurnDone | reJobDone);
}

// Fills the action table from which the view builds its menus and toolbar. The row and button
// names are also keys: QtRuskeltWindow::SetCommandStates finds the objects by them, so a rename
// has to be made in both places.
void Tfrm_Main::BuildActions()
{
    ActionTable& table = Actions();
    table.AddMenu({SharedActions::kFileMenu, {"v3.0", "File", "File"}});
    table.AddMenu({"mnu_Popup", {"", "", ""}, true});
    table.Add(BurnerActions::MainCommandRow("Extract1", {"v7.0", "Extract", "Extract", "..."}, "document-save",
                                            [this] { ExtractSelected(); }, "btn_Extract",
                                            {"v3.1.2", "Extract", "Extract selected", " (Ctrl+B)"}));
    table.Add({"ExtractAll1",
               SharedActions::kFileMenu,
               {"v14.0", "ExtractAll", "Extract all"},
               "",
               "document-save",
               ActionPlace::Toolbar,
               [this] { ExtractAll(); },
               "btn_ExtractAll",
               {"v14.0", "ExtractAll", "Extract all"}});
    table.Add({"SaveCuE1",
               SharedActions::kFileMenu,
               {"v18.0", "SaveAs", "Save as disc image", "..."},
               "Ctrl+S",
               "media-optical",
               ActionPlace::Toolbar,
               [this] { SaveImage(); },
               "btn_Cue",
               {"v18.0", "SaveAs", "Save as disc image", " (Ctrl+S)"}});
    table.Add(BurnerActions::OptionsRow([this] { OptionsClicked(); }));
    // The list's pop-up menu repeats the File menu's extract and save rows.
    const auto popup = [&table](const char* name, TextKey text, const char* shortcut, std::function<void()> handler) {
        table.Add({name, "mnu_Popup", text, shortcut, "", ActionPlace::MenuOnly, std::move(handler)});
    };
    popup("ExtractSelected2", {"v7.0", "Extract", "Extract", "..."}, "", [this] { ExtractSelected(); });
    popup("ExtractAll2", {"v14.0", "ExtractAll", "Extract all"}, "", [this] { ExtractAll(); });
    popup("CopySelvarotoCUEImage1", {"v18.0", "SaveAs", "Save as disc image", "..."}, "", [this] { SaveImage(); });
    popup("SelectAll2", {"Menus", "SelectAll", "Select all"}, "Ctrl+A", [this] { SelectAll(); });
    AddFileMenuEnd();
    AddRecorderMenu();
    AddHelpMenu();
    // The disc information and refresh buttons of the toolbar.
    BurnerActions::DiscInfoOnToolbar(table);
    // The row comes from the shared menus added above, so this has to run after them; without such
    // a row nothing is changed.
    if (ToolAction* refresh = table.Row(SharedActions::kRefresh)) {
        refresh->place = ActionPlace::Toolbar;
        refresh->button = "btn_Refresh";
        refresh->hint = {"Captions3", "Refresh", "Refresh"};
    }
}

void Tfrm_Main::Attach(IRuskeltView& view)
{
    m_view = &view;
    AttachMainView(view);
}

GrabberWindow Tfrm_Main::LoadWindowSettings()
{
    // The engine's read cache for ripping.
    Burner().Options().SetCacheSize(kRipCacheBytes);
    LoadSettings();
    TSettingsFile file(Services().settingsPath);
    file.Load();
    m_options = ReadRipOptions(file);
    GrabberWindow window;
    // A missing, zero or negative size leaves the optional empty, and the view then picks its own
    // default.
    if (const int height = file.ReadInteger(kWindowSection, "Height", -1); height > 0)
        window.height = height;
    if (const int width = file.ReadInteger(kWindowSection, "Width", -1); width > 0)
        window.width = width;
    window.maximized = file.ReadBool(kWindowSection, "Maximized", false);
    // Keys count from 1 while the array counts from 0: columns[0] is read from "Column1" and keeps
    // 360 if the key is missing.
    for (std::size_t i = 0; i < window.columns.size(); ++i)
        window.columns[i] = file.ReadInteger(kWindowSection, "Column" + std::to_string(i + 1), window.columns[i]);
    return window;
}

void Tfrm_Main::SaveWindowSettings(const GrabberWindow& window)
{
    MakeFolder(Places().SettingsFolder());
    TSettingsFile file(Services().settingsPath);
    // Read before writing, so that the other entries at this path, such as the rip options, are
    // still there when the file is saved.
    file.Load();
    for (std::size_t i = 0; i < window.columns.size(); ++i)
        file.WriteInteger(kWindowSection, "Column" + std::to_string(i + 1), window.columns[i]);
    file.WriteBool(kWindowSection, "Maximized", window.maximized);
    // The size of a maximized window is not written, so the file keeps the last normal size for a
    // later restore.
    if (!window.maximized) {
        if (window.height)
            file.WriteInteger(kWindowSection, "Height", *window.height);
        if (window.width)
            file.WriteInteger(kWindowSection, "Width", *window.width);
    }
    file.Save();
}

void Tfrm_Main::Shown()
{
    m_view->SetCaption(T("v7.9", "Ruskelt", "Ruskelt") + " - " + kProductTitle);
    UpdateStates();
    m_view->SetSortArrow(0, false);
    m_startTimer->Start();
}

void Tfrm_Main::Start()
{
    // When the start-up form reports false, no drive is listed and no disc is read.
    if (!StartUp())
        return;
    // An index of -1 means no selection, for a machine without drives.
    m_view->SetDriveItems(DriveItems(), DriveItems().empty() ? -1 : 0);
    if (!DriveItems().empty())
        DriveChanged(0);
}

std::map<std::string, std::string> Tfrm_Main::WindowTexts() const
{
    auto texts = Actions().Texts(const_cast<Tfrm_Main*>(this)->Services());
    texts["btn_Extract"] = T("v7.0", "Extract", "Extract");
    texts["btn_Cue"] = "";
    texts["btn_Options"] = "";
    for (int i = 1; i <= 4; ++i) {
        static const char* const kDefaults[] = {"Name", "Size", "Type", "Modified"};
        const std::string key = "DataColumn" + std::to_string(i);
        // For i = 1 the text "DataColumn1" is looked up with the default "Name" and stored as
        // "Column1". The defaults must stay in the order of the list's columns.
        texts["Column" + std::to_string(i)] = T("Captions2", key.c_str(), kDefaults[i - 1]);
    }
    return texts;
}

StatusWords Tfrm_Main::Words() const
{
    return {T("Strings2", "Bytes", "bytes"), T("Strings2", "KB", "KB"), T("Strings2", "MB", "MB"),
            T("Strings", "Selected", "Selected:"), T("Strings", "Tracks", "Tracks:")};
}

void Tfrm_Main::ShowDisc()
{
    LoadTrackList();
}

void Tfrm_Main::LoadTrackList()
{
    // The old list goes at once: the user never sees it beside a new disc.
    m_rows.clear();
    m_discTitle.clear();
    m_discPerformer.clear();
    m_audioDisc = false;
    ShowRows();
    TQuorvexSDK& sdk = Burner();
    const auto type = sdk.MediumInformation().ExtendedMediumType;
    // Mixed-mode discs are accepted beside pure audio ones. For others the list stays empty and
    // StatusLine gives the reason.
    if (NoDisc() || (type != emtCD_Audio && type != emtCD_MixedMode))
        return;
    m_audioDisc = true;
    // The form takes the name option because the captions are made while the disc is read. RunFill
    // is modal, so the contents are complete when it returns.
    Tfrm_Fill fill(sdk, Services(), m_options.name);
    m_view->RunFill(fill);
    AudioDiscContents disc = fill.Contents();
    m_rows = std::move(disc.rows);
    // Without CD-Text both strings stay empty, as cleared above, and no title of an earlier disc
    // can reach a rip.
    if (disc.cdText) {
        m_discTitle = std::move(disc.title);
        m_discPerformer = std::move(disc.performer);
    }
    sdk.SetReadSpeed(m_options.lowRead ? 1 : sdk.MaxReadSpeed());
    ShowRows();
}

// Sends the whole model to the view. The rows go first, since replacing them drops the selection
// that SetSelection then restores.
void Tfrm_Main::ShowRows()
{
    std::vector<RowDisplay> shown;
    std::vector<bool> selected;
    for (const TrackRow& row : m_rows) {
        shown.push_back({row.caption, GroupThousands(row.bytes), kTrackType, "-"});
        selected.push_back(row.selected);
    }
    m_view->SetRows(shown);
    m_view->SetSelection(selected);
    UpdateStates();
}

void Tfrm_Main::UpdateStates()
{
    bool anySelected = false;
    for (const TrackRow& row : m_rows)
        anySelected = anySelected || row.selected;
    // Extracting all needs rows, while saving an image needs only an audio disc. The order of the
    // arguments is that of SetCommandStates.
    m_view->SetCommandStates(anySelected, m_audioDisc && !m_rows.empty(), m_audioDisc, !m_rows.empty());
    m_view->SetStatus(StatusLine());
}

std::string Tfrm_Main::StatusLine() const
{
    if (m_audioDisc)
        return StatusText(m_rows, Words());
    // An empty list says why.
    return " " + (NoDisc() ? T("Captions3", "NoDisc", "No disc")
                           : T("Strings2", "NoAudioDisc", "The disc in the drive is not an audio CD"));
}

void Tfrm_Main::SelectionChanged(const std::vector<bool>& selected)
{
    // Matched by position, so the view must list the rows in the order of m_rows. The list is not
    // sent back, as that would rebuild it during the user's selecting.
    for (std::size_t i = 0; i < m_rows.size() && i < selected.size(); ++i)
        m_rows[i].selected = selected[i];
    UpdateStates();
}

void Tfrm_Main::SelectAll()
{
    for (TrackRow& row : m_rows)
        row.selected = true;
    ShowRows();
}

void Tfrm_Main::ColumnClicked(int column)
{
    // A second click on the same column turns the order round; another column starts unreversed.
    // As column 0 is the initial one, a first click on it already gives the reversed order.
    m_sortReversed = column == m_sortColumn ? !m_sortReversed : false;
    m_sortColumn = column;
    m_view->SetSortArrow(column, m_sortReversed);
    SortRows(m_rows, column, m_sortReversed);
    ShowRows();
}

void Tfrm_Main::ExtractSelected()
{
    bool any = false;
    for (const TrackRow& row : m_rows)
        any = any || row.selected;
    if (any)
        Rip(false);
}

void Tfrm_Main::ExtractAll()
{
    if (!m_rows.empty())
        Rip(true);
}

void Tfrm_Main::Rip(bool all)
{
    const std::string folder = Services().FileDialogs().ChooseFolder(T("v18.0", "SelectDir", "Select directory"),
                                                                     m_lastFolder, T("v18.0", "Select", "Select"));
    if (folder.empty())
        return;
    // Kept for the next call, where the folder dialog receives it again.
    m_lastFolder = folder;
    if (!IsFolder(m_lastFolder))
        return;
    RipRequest request;
    request.path = m_lastFolder;
    request.extractAll = all;
    RunRip(std::move(request));
}

void Tfrm_Main::SaveImage()
{
    if (!m_audioDisc)
        return;
    FileRequest image;
    image.filters = {{"CUE/BIN Image File", {"*.bin"}}};
    const std::string file = Services().FileDialogs().SaveFile(image);
    if (file.empty())
        return;
    RipRequest request;
    request.path = file;
    request.saveAsCue = true;
    RunRip(std::move(request));
}

// Completes a request with copies of the rows, options and disc texts, so the run works on its own
// data, then blocks until the rip window closes.
void Tfrm_Main::RunRip(RipRequest request)
{
    request.rows = m_rows;
    request.options = m_options;
    request.discTitle = m_discTitle;
    request.discPerformer = m_discPerformer;
    const char letter = SelectedDriveLetter();
    // The drive's list text is used only for a valid index; with -1, for example, the header shows
    // the bare drive letter.
    request.header = {T("v7.9", "Ruskelt", "Ruskelt") + " - " + kProductTitle,
                      SelectedDrive() >= 0 && SelectedDrive() < static_cast<int>(DriveItems().size())
                          ? DriveItems()[static_cast<std::size_t>(SelectedDrive())]
                          : std::string(1, letter),
                      DiscType()};
    Tfrm_ExtractAudio rip(Burner(), Services(), std::move(request), m_taskbar.get());
    // The form lives on this stack frame. m_rip is set just for the modal call and cleared before
    // the form is destroyed, so no event handler meets a dangling pointer.
    m_rip = &rip;
    m_view->RunRip(rip);
    m_rip = nullptr;
    // A window closed before the run finished counts as failed, as does a finished run with
    // errors.
    m_lastRunFailed = !rip.Finished() || rip.Failed();
}

void Tfrm_Main::OptionsClicked()
{
    Tfrm_Options options(Services(), m_options);
    m_view->RunOptions(options);
    // Captions depend on the name option, so they are made anew from the rows in memory, without
    // reading the disc again.
    for (TrackRow& row : m_rows)
        row.caption = RowCaption(row, m_options.name);
    ShowRows();
}

} // namespace Ruskelt
