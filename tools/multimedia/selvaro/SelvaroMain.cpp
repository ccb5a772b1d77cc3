/*
 * Runs the audio CD window: a track list is filled, edited, saved and burned, by hand or from
 * command-line arguments. After Attach and Shown, a timer calls StartUp, which picks the drive and
 * handles the arguments. A burn passes through BeginRun, BeforeBurn and PrepareAndBurn to a
 * worker; BurnDone then starts the timer for FinishBurn, which returns to BeforeBurn for another
 * copy or ends in EndOfRun. The members m_run and m_copy carry the state between these steps.
 */
#include "tools/multimedia/selvaro/SelvaroMain.h"

#include <algorithm>
#include <filesystem>

#include "tools/framework/forms/EngineFailure.h"
#include "tools/framework/CommandLine.h"
#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/BurnWorker.h"
#include "tools/framework/forms/BurnRunSteps.h"
#include "tools/framework/forms/BurnSwitches.h"
#include "tools/framework/forms/BurnerActions.h"
#include "tools/framework/forms/DiscErasing.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/ItemDialogs.h"
#include "tools/framework/forms/MediumKinds.h"
#include "tools/framework/forms/RunEvents.h"
#include "tools/framework/forms/RunTexts.h"
#include "tools/framework/forms/SaveQuestion.h"

namespace Selvaro {

using namespace Quorvex;

namespace {

constexpr double kMB = 1048576.0;
// The speed of 1x on an audio CD, KB/s.
constexpr int kAudioOneTimes = 150;

constexpr CommandWord kWords[] = {
    {"playlist", WordKind::Path},
    {"drive", WordKind::Upper},
    {"burn", WordKind::Upper},
    {"exit", WordKind::Upper},
};

// The decoder plug-ins asked for at start; names the engine does not know
// fail harmlessly.
constexpr const char16_t* kPlugins[] = {u"bassmix.dll",  u"bass_ape.dll", u"bass_ac3.dll", u"bassalac.dll",
                                        u"bassflac.dll", u"basswv.dll",   u"basswma.dll",  u"tags.dll"};

// 7 becomes "07" and 12 stays "12", the form BuildProject needs for the engine's track names.
std::string TwoDigits(int value)
{
    return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

// Puts the working folder before a relative path and folds "." and ".." by text alone: "../a.m3u"
// in "/music/cd" gives "/music/a.m3u". If the working folder cannot be found, the path comes back
// as given.
std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

} // namespace

SelvaroArguments ParseSelvaroArguments(const std::vector<std::string>& words)
{
    const CommandLine line(kWords, words);
    // The values fill the struct by position, so this order must follow its fields.
    return {line["playlist"], line["drive"], line["burn"], line["exit"]};
}

// The panel gets a lambda that reads m_now at each call instead of a copy of it, so a later change
// of m_now reaches the panel too. The function must be set before the panel first asks for the
// time.
Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, ISelvaroDialogs& dialogs,
                     IClipboard& clipboard, SelvaroArguments arguments, std::string programFolder)
    : TToolMainForm(burner, services, forms, std::move(programFolder)), m_dialogs(dialogs), m_clipboard(clipboard),
      m_arguments(std::move(arguments)), m_panel(services, [this] { return m_now(); }),
      m_toolRun(*this, m_panel, ToolRunLayout::WithEndSounds()), m_now(LocalNow)
{
    BuildActionTable();
    TSettingsFile settings(services.settingsPath);
    settings.Load();
    // Read this early because Attach applies these settings to the view and StartUp takes the
    // saved drive from them.
    m_window = ReadSelvaroWindow(settings);
    ITimers& timers = services.timers;
    // The timers are only created here: BurnDone starts the first and Shown the second. FinishBurn
    // and StartUp thus run after the call that asked for them has returned.
    m_writeDoneTimer = timers.Create(100, true, [this] { FinishBurn(); });
    m_startTimer = timers.Create(10, true, [this] { StartUp(); });
}

Tfrm_Main::~Tfrm_Main()
{
    // The worker goes before the event handlers are unhooked and the members are destroyed,
    // because its callback uses this object.
    m_burnWorker.reset();
    UnhookRunEvents(Burner().Events(), reProcess | reFinalize | reBurnDone);
}

void Tfrm_Main::Attach(ISelvaroView& view)
{
    m_view = &view;
    AttachMainView(view);
    m_panel.Attach(view.RunPanelView());
    m_toolRun.AttachWindow(&view);
    AttachLog(&view.RunPanelView().Log());
    // The handlers write to the run panel, so they are connected after the panel has its view.
    // They capture this, and the destructor unhooks them.
    ConnectEvents();
    LoadSettings();
    view.ApplyWindowSettings(m_window);
}

void Tfrm_Main::BuildActionTable()
{
    using namespace SharedActions;
    ActionTable& table = Actions();
    auto add = [&table](const char* name, const char* menu, TextKey text, const char* key, const char* icon,
                        std::function<void()> handler) {
        table.Add({name, menu, text, key, icon, ActionPlace::MenuOnly, std::move(handler)});
    };
    table.AddMenu({kFileMenu, {"Menus", "Compilation", "Compilation"}});
    table.Add(BurnerActions::BurnRow("BurnCompilation1", [this] { BurnClicked(); }));
    add("NewCompilation1", kFileMenu, {"Menus", "NewCompilation", "New compilation"}, "Ctrl+N", "document-new",
        [this] { NewClicked(); });
    add("OpenPlaylist1", kFileMenu, {"v3.0", "OpenPlayList", "Open playlist..."}, "Ctrl+O", "document-open",
        [this] { OpenClicked(); });
    add("SavePlaylist1", kFileMenu, {"v3.0", "SavePlayList", "Save playlist..."}, "Ctrl+S", "document-save",
        [this] { SaveClicked(); });
    table.Add(BurnerActions::OptionsRow([this] { OptionsClicked(); }, "btn_options"));
    AddFileMenuEnd();

    // The Edit menu; a command with a pop-up name is on the list's pop-up
    // menu too, one with a button on the toolbar, its hint the text with the
    // hint's suffix.
    struct EditCommand {
        const char* name;
        const char* popupName;
        const char* section;
        const char* key;
        const char* text;
        const char* menuSuffix;
        const char* shortcut;
        const char* icon;
        // Called on this form by the lambdas below, so a handler must be a member without
        // parameters.
        void (Tfrm_Main::*clicked)();
        const char* button = "";
        const char* hintSuffix = "";
    };
    // Both the Edit menu and the pop-up menu are built from these rows, which keeps a command's
    // text, icon and handler the same in both.
    static constexpr EditCommand kEditCommands[] = {
        {"AddTracks1", "AddTracks2", "v3.0", "AddTracks", "Add tracks", "...", "Ctrl+D", "list-add",
         &Tfrm_Main::AddTracksClicked, "btn_Add", " (Ctrl+D)"},
        {"Paste1", "Paste2", "Menus", "Paste", "Paste", "", "Ctrl+V", "edit-paste", &Tfrm_Main::PasteClicked,
         "btn_Paste", " (Ctrl+V)"},
        {"SelectAll1", "SelectAll2", "Menus", "SelectAll", "Select all", "", "Ctrl+A", "edit-select-all",
         &Tfrm_Main::SelectAllClicked},
        {"CDText1", "CDText2", "", "", "CD-Text", "", "F2", "document-edit", &Tfrm_Main::CdTextClicked, "btn_Edit",
         " (F2)"},
        {"TrackUp1", "TrackUp2", "Buttons", "Up", "Move up", "", "Ctrl+Up", "go-up", &Tfrm_Main::UpClicked, "btn_Up"},
        {"TrackDown1", "TrackDown2", "Buttons", "Down", "Move down", "", "Ctrl+Down", "go-down",
         &Tfrm_Main::DownClicked, "btn_Down"},
        {"Properties1", "Properties2", "v2.1.2", "Properties2", "Properties", "", "F4", "document-properties",
         &Tfrm_Main::PropertiesClicked},
        {"Copytracklisttoclipboard1", nullptr, "v6.4", "CopyList", "Copy track list to clipboard", "", "Ctrl+C",
         "edit-copy", &Tfrm_Main::CopyListClicked},
        {"Play1", "Play2", "v3.0", "Play", "Play", "", "F9", "media-playback-start", &Tfrm_Main::PlayClicked},
        {"Stop1", "Stop2", "v3.0", "Stop", "Stop", "", "F8", "media-playback-stop", &Tfrm_Main::StopClicked},
        {"Remove1", "Remove2", "Buttons", "Remove", "Remove", "", "Del", "list-remove", &Tfrm_Main::RemoveClicked,
         "btn_Remove", " (Del)"},
    };
    table.AddMenu({"Edit1", {"v3.0", "Edit", "Edit"}});
    for (const EditCommand& c : kEditCommands) {
        const bool onToolbar = *c.button != '\0';
        // The lambda copies the member pointer, not the loop's reference. For "Add tracks" the
        // menu text ends in "..." and the toolbar hint in " (Ctrl+D)".
        table.Add({c.name,
                   "Edit1",
                   {c.section, c.key, c.text, c.menuSuffix},
                   c.shortcut,
                   c.icon,
                   onToolbar ? ActionPlace::Toolbar : ActionPlace::MenuOnly,
                   [this, clicked = c.clicked] { (this->*clicked)(); },
                   c.button,
                   onToolbar ? TextKey{c.section, c.key, c.text, c.hintSuffix} : TextKey{}});
    }

    AddRecorderMenu();
    BurnerActions::DiscInfoOnToolbar(table);
    table.Add(BurnerActions::EraseRow([this] { EraseClicked(); }));
    AddHelpMenu();

    // Pop-up commands have names of their own, such as "Paste2" beside "Paste1", and carry no
    // shortcut, so each key belongs to one action. UpdateCommandStates has to switch both names.
    table.AddMenu({kPopupMenu, {}, true});
    for (const EditCommand& c : kEditCommands)
        if (c.popupName)
            add(c.popupName, kPopupMenu, {c.section, c.key, c.text, c.menuSuffix}, "", c.icon,
                [this, clicked = c.clicked] { (this->*clicked)(); });
}

void Tfrm_Main::ConnectEvents()
{
    TQuorvexEvents& events = Burner().Events();
    events.OnProcess.Set([this](TQuorvexSDK&, float percent, float buffer, float, double written, double size) {
        // Progress that arrives outside a burn must not move the panel or start its estimate.
        if (!m_run.burning)
            return;
        // The first progress event of a copy marks the real start of writing: it logs the size,
        // 734003200 bytes being 700 MB, and starts the estimate of the remaining time. BeforeBurn
        // clears the flag for the next copy.
        if (!m_run.firstProgressSeen) {
            m_run.firstProgressSeen = true;
            m_panel.TimedLine(GroupedText(size / kMB) + " " + T("Strings", "MB", "MB"));
            m_panel.StartEstimate();
            m_panel.TimedLine(T("Strings", "BurnStart", "Burn process started"));
        }
        m_panel.Progress(percent, buffer, written, size);
    });
    events.OnFinalize.Set([this](TQuorvexSDK&) { Finalized(); });
    events.OnBurnDone.Set([this](TQuorvexSDK&, const SdkString& error) { BurnDone(Utf16ToUtf8(error)); });
}

// ---- Start-up

void Tfrm_Main::Shown()
{
    LoadOptions();
    const std::string minutes = T("Messages", "Minutes", "min");
    if (m_view)
        m_view->SetDiscItems({"CD 74 " + minutes, "CD 80 " + minutes, "CD 90 " + minutes}, m_discIndex);
    SetCaption(T("Captions", "Selvaro", "Selvaro") + " - " + kProductTitle);
    ListChanged();
    // Drives, plug-ins and arguments are left to StartUp, so this method returns before that work
    // begins.
    m_startTimer->Start();
}

void Tfrm_Main::LoadOptions()
{
    const std::string settingsFolder = SettingsFolder();
    MakeFolder(settingsFolder);
    Burner().SetTempPath(Utf8ToUtf16(settingsFolder));
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    m_options = ReadSelvaroOptions(settings);
    m_copies = 1;
    // The cache reaches the engine only here: a change takes effect at the next start.
    Burner().Options().SetCacheSize(std::int64_t{m_options.cache} * 1048576);
}

void Tfrm_Main::StartUp()
{
    // When the shared start-up does not succeed, neither the drive nor the command-line arguments
    // are handled.
    if (!TToolMainForm::StartUp())
        return;
    const int count = static_cast<int>(DriveItems().size());
    // The saved index may come from a time with more drives: a saved 2 with two drives present
    // falls back to 0. Without any drive, -1 is passed on.
    int device = m_window.device;
    if (device < 0 || device >= count)
        device = 0;
    if (m_view)
        m_view->SetDriveItems(DriveItems(), count > 0 ? device : -1);
    DriveChanged(count > 0 ? device : -1);
    ApplySettings();
    Burner().SetProjectType(ptAudio);
    UpdateDiscGauge();
    // Asked for before a playlist from the command line is added, so that its files can already
    // use these decoders.
    for (const char16_t* plugin : kPlugins)
        Burner().LoadBassPlugin(plugin);
    // A burn of a list that is not there would end on an empty list.
    if (!m_arguments.playlist.empty() && !IsFile(m_arguments.playlist))
        return RefuseCommandLineRun(MissingPathText(m_arguments.playlist), ExitAfterRun(m_arguments.exit));
    if (!m_arguments.playlist.empty()) {
        EmptyList();
        // A CUE sheet read as lines of paths would name no file at all.
        const std::string path = AbsolutePath(m_arguments.playlist);
        AddPlaylist(LoadPlaylistFile(path, KindOfPlaylist(path)));
    }
    if (!m_arguments.drive.empty()) {
        // A named drive replaces the saved one chosen above; a name that matches no entry leaves
        // that choice in place.
        if (const int named = DriveEntryFor(DriveItems(), m_arguments.drive); named >= 0) {
            if (m_view)
                m_view->SetDriveItems(DriveItems(), named);
            DriveChanged(named);
        }
    }
    // Comes last, when the list and the drive are settled. These are the steps of BurnClicked
    // without its stop of playback.
    if (m_arguments.burn == "-B") {
        m_copy = 0;
        BeginRun();
        BeforeBurn();
    }
}

void Tfrm_Main::SetCaption(const std::string& text)
{
    // Kept apart from the view because a run is begun with this text, the log opens with it, and
    // AdvanceClicked falls back to it.
    m_caption = text;
    if (m_view)
        m_view->SetCaption(text);
}

int Tfrm_Main::ChosenSpeedEntry(const SpeedList& list)
{
    return ChosenSpeedIndex(list, m_options.lowSpeed, m_options.optimal);
}

std::string Tfrm_Main::DiscType() const
{
    std::string type = TMainFormContract::DiscType();
    // Burner() cannot be called on a const object here; the medium information is only read, so
    // the cast changes nothing.
    const TMediumInfo& medium = const_cast<Tfrm_Main*>(this)->Burner().MediumInformation();
    if (medium.MediumTypeCode >= 18 && medium.MediumTypeCode <= 21) {
        if (medium.MediumSize >= 50050629632ULL)
            type += " DL";
        if (medium.MediumSize >= 100103356416ULL)
            type += " XL";
    }
    return type;
}

void Tfrm_Main::ApplySettings()
{
    TQuorvexSDK& sdk = Burner();
    // The current switches are read, changed and set again, so the ones not named here keep their
    // values.
    TBurningOptionSwitches switches = sdk.Options().Switches();
    SetSwitch(switches, osUnderrunProtection, m_options.burnProof);
    SetSwitch(switches, osPerformOPC, m_options.opc);
    SetSwitch(switches, osEjectAfterBurn, m_options.eject);
    sdk.Options().SetSwitches(switches);
    // The order must match the items that Tfrm_Options::Attach gives the view: 0 track-at-once, 1
    // disc-at-once, 2 disc-at-once /96.
    static constexpr TWriteMethod kMethods[] = {wmTAO, wmDAO, wmDAO96};
    // The number comes from the settings file, so it is checked before it indexes the table; one
    // out of range leaves the engine's method as it is.
    if (m_options.method >= 0 && m_options.method <= 2)
        sdk.Options().SetWriteMethod(kMethods[m_options.method]);
}

// ---- The list and the gauge

void Tfrm_Main::ListChanged()
{
    // Rows are renumbered before the view gets them, otherwise it would show the numbers from
    // before a move, sort or removal. Code that changes the rows calls this method afterwards.
    m_list.Renumber();
    UpdateDiscGauge();
    if (m_view)
        m_view->SetRows(m_list.Rows());
    UpdateCommandStates();
}

void Tfrm_Main::UpdateDiscGauge()
{
    const DiscGauge gauge = MeasureDisc(m_list.Rows(), m_discIndex);
    if (!m_view)
        return;
    m_view->SetNoteVisible(m_list.Empty());
    GaugeDisplay shown;
    shown.percent = gauge.percent;
    // A list that does not fit changes both the colour and the wording: the minutes are then those
    // required instead of those still available.
    shown.color = gauge.fits ? m_window.discColor : kFullDiscColor;
    shown.hint = std::to_string(gauge.percent) + "%";
    shown.free =
        std::to_string(gauge.minutes) + " " +
        (gauge.fits ? T("Strings", "MinAvailable", "min available") : T("Strings", "MinRequired", "min required"));
    shown.total = T("Strings", "TotalTime", "Total time:") + " " + FormatPlayTime(gauge.totalSeconds) + " (" +
                  T("Strings", "Tracks", "Tracks:") + " " + std::to_string(m_list.Size()) + ") ";
    m_view->SetGauge(shown);
}

void Tfrm_Main::UpdateCommandStates()
{
    if (!m_view)
        return;
    const int selected = m_list.SelectedCount();
    const bool any = selected > 0;
    // front() and back() are undefined on an empty list. A selected row proves that there is one,
    // so the count is tested first.
    const bool firstSelected = any && m_list.Rows().front().selected;
    const bool lastSelected = any && m_list.Rows().back().selected;
    for (const char* name : {"Remove1", "Remove2", "Properties1", "Properties2", "Play1", "Play2", "Stop1", "Stop2"})
        m_view->SetCommandEnabled(name, any);
    // A block that includes the first row cannot move up as a whole, so the command is off even if
    // further rows are selected. The same holds for the last row and moving down.
    for (const char* name : {"TrackUp1", "TrackUp2"})
        m_view->SetCommandEnabled(name, any && !firstSelected);
    for (const char* name : {"TrackDown1", "TrackDown2"})
        m_view->SetCommandEnabled(name, any && !lastSelected);
    for (const char* name : {"SelectAll1", "SelectAll2", "Copytracklisttoclipboard1"})
        m_view->SetCommandEnabled(name, !m_list.Empty());
    // With no selection an empty text is sent, which removes the summary of the earlier one.
    m_view->SetSelectionSummary(
        any ? T("Strings", "Selected", "Selected:") + " " + std::to_string(selected) + " " +
                  (selected == 1 ? T("Strings", "Track", "track") : T("v8.0", "Tracks2", "tracks")) + ", " +
                  FormatPlayTime(m_list.SelectedSeconds()) + " "
            : std::string());
}

void Tfrm_Main::SelectionChanged(const std::vector<bool>& selected)
{
    std::vector<TrackRow>& rows = m_list.Rows();
    // Rows beyond the end of the given list count as not selected. The rows are not sent back,
    // because the change came from the view.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].selected = i < selected.size() && selected[i];
    UpdateCommandStates();
}

void Tfrm_Main::SelectAllClicked()
{
    m_list.SelectAll();
    // Here the selection changes in the list first, so the view has to be given the rows. Order
    // and total time stay the same, so the full ListChanged is not needed.
    if (m_view)
        m_view->SetRows(m_list.Rows());
    UpdateCommandStates();
}

void Tfrm_Main::UpClicked()
{
    m_list.MoveSelectedUp();
    ListChanged();
}

void Tfrm_Main::DownClicked()
{
    m_list.MoveSelectedDown();
    ListChanged();
}

void Tfrm_Main::RowsDropped(int target)
{
    // A drop without selected rows moves nothing, so the list is not refreshed.
    if (m_list.SelectedCount() == 0)
        return;
    m_list.DropSelectedAt(target);
    ListChanged();
}

void Tfrm_Main::ColumnClicked(int column)
{
    // The column number is used directly as the sort key, so the view's column order and
    // SortColumn must stay in step.
    m_list.SortBy(static_cast<SortColumn>(column));
    ListChanged();
}

void Tfrm_Main::RemoveClicked()
{
    // The view is refreshed only if something was removed.
    if (m_list.RemoveSelected() > 0)
        ListChanged();
}

void Tfrm_Main::PlayClicked()
{
    const int first = m_list.FirstSelected();
    // The index is negative when nothing is selected. Of several selected rows the first is
    // played.
    if (first < 0)
        return;
    if (Burner().AudioPlaying())
        Burner().AudioFileStop();
    // Plays the path a saved playlist would hold; BuildProject gives the engine burnPath instead.
    Burner().PlayAudioFile(Utf8ToUtf16(m_list.Rows()[static_cast<std::size_t>(first)].sourcePath));
}

void Tfrm_Main::StopClicked()
{
    if (Burner().AudioPlaying())
        Burner().AudioFileStop();
}

void Tfrm_Main::PropertiesClicked()
{
    const int first = m_list.FirstSelected();
    if (first < 0)
        return;
    const std::string& path = m_list.Rows()[static_cast<std::size_t>(first)].sourcePath;
    // The file may have been moved or deleted since it was added, in which case nothing opens.
    if (IsFile(path))
        m_dialogs.ShowFileProperties(path);
}

void Tfrm_Main::CopyListClicked()
{
    m_clipboard.SetText(m_list.ClipboardText());
}

void Tfrm_Main::DiscChanged(int index)
{
    // Limits the index to the three disc sizes that Shown offers.
    m_discIndex = std::clamp(index, 0, 2);
    UpdateDiscGauge();
}

void Tfrm_Main::GaugeClicked()
{
    // The dialog works on a copy, so a cancelled choice leaves the gauge's colour alone. Closing
    // stores the accepted colour.
    std::uint32_t color = m_window.discColor;
    if (!m_dialogs.ChooseColor(color))
        return;
    m_window.discColor = color;
    UpdateDiscGauge();
}

void Tfrm_Main::EmptyList()
{
    m_list.Clear();
    ListChanged();
}

bool Tfrm_Main::AskToSave()
{
    return AskToSaveFirst(Services(), [this] { SaveClicked(); });
}

void Tfrm_Main::NewClicked()
{
    // An empty list has nothing to save, so the question is left out; otherwise the answer can
    // stop the command.
    if (!m_list.Empty() && !AskToSave())
        return;
    EmptyList();
}

// ---- Adding

std::vector<int> Tfrm_Main::AddTracks(const std::vector<std::string>& paths)
{
    // Maps each path to the row it made, or to -1 when it made none. With five rows in the list
    // and the second of three paths refused, the result is 5, -1, 6.
    std::vector<int> rowOf(paths.size(), -1);
    AddOptions options;
    options.pause = m_options.pause;
    options.fileNameAsTitle = m_options.fileName;
    options.closeWhenDone = ExitAfterRun(m_arguments.exit);
    {
        Tfrm_Progress progress(Burner(), Services(), paths, options, [this, &rowOf](AddedTrack added) {
            // The size before the append is the index the new row will have, so these two lines
            // must keep their order.
            rowOf[added.entry] = static_cast<int>(m_list.Size());
            m_list.Append(std::move(added.row));
        });
        m_dialogs.Run(progress);
        // The errors are copied out while the dialog object still lives; PrepareAndBurn and
        // EndOfRun use them later.
        m_addErrors = progress.Errors();
    }
    ListChanged();
    return rowOf;
}

void Tfrm_Main::AddTracksClicked()
{
    // Stays open for several batches; each Add goes through AddFiles.
    AddDialogFilter filter;
    for (auto& [name, patterns] : AudioFileTypes(T("v16.0", "AudioFormats", "All audio formats"))) {
        // Names and patterns are matched by position, so both lists grow together.
        filter.texts.push_back(std::move(name));
        filter.masks.push_back(std::move(patterns));
    }
    filter.section = kAddDialogSection;
    filter.caption = T("v3.0", "AddTracks", "Add Tracks");
    filter.ownWindowKeys = true;
    Tfrm_Add add(*this);
    add.SetFilter(std::move(filter));
    Forms().Run(add);
}

void Tfrm_Main::FilesDropped(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    // A playlist is opened as a list only when it was dropped alone.
    if (paths.size() == 1 && HasExtension(paths.front(), {".PLS", ".M3U"}))
        return LoadPlayList(paths.front());
    LoadDropped(paths);
}

void Tfrm_Main::PasteClicked()
{
    const std::vector<std::string> files = m_clipboard.Files();
    if (files.empty())
        return;
    // Unlike a drop, a paste looks at the first file alone: when that is a playlist, the other
    // files are ignored.
    if (HasExtension(files.front(), {".PLS", ".M3U"}))
        return LoadPlayList(files.front());
    LoadDropped(files);
}

// A CUE sheet first is loaded alone; anything else is added as files.
void Tfrm_Main::LoadDropped(const std::vector<std::string>& paths)
{
    // front() needs at least one path; both callers return early on an empty list.
    if (HasExtension(paths.front(), {".CUE"}))
        return LoadCUE(paths.front());
    AddTracks(paths);
}

void Tfrm_Main::LoadPlayList(const std::string& path)
{
    if (!IsFile(path))
        return;
    // Entries are looked up in the folder of this path, and the PLS reader drops paths that begin
    // with "./", so it is made absolute first.
    const std::string absolute = AbsolutePath(path);
    AddPlaylist(LoadPlaylistFile(absolute, KindOfPlaylist(absolute) == PlaylistKind::Pls ? PlaylistKind::Pls
                                                                                         : PlaylistKind::Text));
}

void Tfrm_Main::LoadCUE(const std::string& path)
{
    if (!IsFile(path))
        return;
    AddPlaylist(LoadPlaylistFile(AbsolutePath(path), PlaylistKind::Cue));
}

// The rows made from the playlist's entries take its titles and performers;
// rows already in the list, and entries that gave no row, take none.
void Tfrm_Main::AddPlaylist(const Playlist& list)
{
    // Only texts the list really names replace the disc's; this happens even when no entry was
    // resolved.
    if (list.discTitle)
        m_disc.title = *list.discTitle;
    if (list.discPerformer)
        m_disc.performer = *list.discPerformer;
    if (list.entries.empty())
        return;
    // One path per entry in the same order, so that rows[i] below belongs to list.entries[i].
    std::vector<std::string> paths;
    for (const PlaylistEntry& entry : list.entries)
        paths.push_back(entry.path);
    const std::vector<int> rows = AddTracks(paths);
    std::vector<TrackRow>& tracks = m_list.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] < 0)
            continue;
        TrackRow& row = tracks[static_cast<std::size_t>(rows[i])];
        // A text that is set but empty still overwrites the tag, which is how a PLS entry without
        // a title clears it. An unset one leaves the tag.
        if (list.entries[i].title)
            row.title = *list.entries[i].title;
        if (list.entries[i].performer)
            row.performer = *list.entries[i].performer;
    }
    // AddTracks has already shown the rows with their tags, so they are shown again with the
    // playlist's texts.
    ListChanged();
}

void Tfrm_Main::OpenClicked()
{
    FileRequest request;
    request.filters = {{"All Playlists", {"*.m3u", "*.pls", "*.cue", "*.m3u8"}},
                       {"M3U Playlist", {"*.m3u"}},
                       {"PLS Playlist", {"*.pls"}},
                       {"CUE Playlist", {"*.cue"}},
                       {"M3U8 Playlist", {"*.m3u8"}}};
    const std::string path = Services().FileDialogs().OpenFile(request);
    if (path.empty() || !IsFile(path))
        return;
    // The old list goes only after a file was picked and found; a cancelled dialog leaves it as it
    // was.
    EmptyList();
    if (HasExtension(path, {".PLS", ".M3U", ".M3U8"}))
        LoadPlayList(path);
    else if (HasExtension(path, {".CUE"}))
        LoadCUE(path);
}

// Returns true only when the playlist was written. A cancelled file dialog gives false silently, a
// failed write gives false after an error box.
bool Tfrm_Main::SaveClicked()
{
    FileRequest request;
    request.filters = {{"PLS Playlist", {"*.pls"}}, {"M3U Playlist", {"*.m3u"}}, {"M3U8 Playlist", {"*.m3u8"}}};
    const std::string path = Services().FileDialogs().SaveFile(request);
    if (path.empty())
        return false;
    if (WritePlaylist(path, m_list.Rows()))
        return true;
    Services().messages.Show(T("Messages", "NoSave", "Cannot save the file") + "\r" + path, MessageKind::Error,
                             MessageButtons::Ok);
    return false;
}

// ---- Options and CD-Text

void Tfrm_Main::OptionsClicked()
{
    // The dialog edits m_options in place through a reference, so the old pause is remembered here
    // for the comparison below.
    const int pause = m_options.pause;
    {
        Tfrm_Options options(Services(), m_options, m_copies);
        m_dialogs.Run(options);
    }
    // A changed pause replaces that of each row, including one set in the CD-Text editor. An
    // unchanged one leaves the rows' own pauses alone.
    if (m_options.pause != pause)
        for (TrackRow& row : m_list.Rows())
            row.pause = m_options.pause;
    ApplySettings();
    ListChanged();
}

void Tfrm_Main::CdTextClicked()
{
    const int first = m_list.FirstSelected();
    {
        // The editor holds a pointer into the row vector and writes through it on OK, so no row
        // may be added or removed while it runs. With null it edits just the disc's texts.
        Tfrm_CDText editor(Services(), first < 0 ? nullptr : &m_list.Rows()[static_cast<std::size_t>(first)], m_disc);
        m_dialogs.Run(editor);
    }
    ListChanged();
}

// ---- Burn road

void Tfrm_Main::BurnClicked()
{
    if (Burner().AudioPlaying())
        Burner().AudioFileStop();
    // Copies are counted from zero; the log adds one when it shows the number.
    m_copy = 0;
    BeginRun();
    BeforeBurn();
}

void Tfrm_Main::BeginRun()
{
    // Called once for a whole run: FinishBurn goes back to BeforeBurn, not here, so further copies
    // belong to the same run.
    m_toolRun.Begin(m_caption);
}

// Asks for another disc and, on OK, starts the checks of BeforeBurn again. A second unsuitable
// disc therefore brings the question back, until the user gives up or a disc passes.
void Tfrm_Main::InsertDisc(const char* messageKey, const char* message)
{
    Tfrm_Insert insert(*this);
    insert.SetMessage(T("Messages", messageKey, message));
    insert.SetMedia(T("v5.2", "InsertEmpty", "Please insert an empty disc to continue.") + "\r\r" +
                    T("Messages", "Required", "Disc required for the compilation:") + " " +
                    T("Messages", "Empty", "empty") + " CD-R/RW");
    Forms().Run(insert);
    if (ModalOK())
        return BeforeBurn();
    // The run is marked as cancelled before StopBeforeBurn ends it.
    m_toolRun.Cancel();
    StopBeforeBurn();
}

// Ends a run that did not reach the burn. An unattended one also writes its log and closes the
// window, since nobody would do so.
void Tfrm_Main::StopBeforeBurn()
{
    m_toolRun.End();
    if (ExitAfterRun(m_arguments.exit) && m_view) {
        WriteLogFile();
        m_view->Close();
    }
}

// Checks the list, then that a disc is present, of a usable kind and empty, and only then starts
// the burn. It is entered again for each further copy and each newly inserted disc, so it must not
// rely on an earlier pass.
void Tfrm_Main::BeforeBurn()
{
    if (m_list.Empty()) {
        const std::string oneFile = T("Messages", "OneFile", "Please add at least one file to the list.");
        // Set in advance for the case that the list stays empty; it is cleared below once tracks
        // have been added.
        SetExitCode(1);
        // Nobody is there to answer a dialog: the log says why the run ended.
        if (ExitAfterRun(m_arguments.exit) && m_view) {
            AddToLog(oneFile, LogColor::Red);
            WriteLogFile();
            m_view->Close();
            return;
        }
        AddTracksClicked();
        if (m_list.Empty()) {
            Services().messages.Show(oneFile, MessageKind::Warning, MessageButtons::Ok);
            return;
        }
        SetExitCode(0);
    }
    ReadDisc();
    // Cleared so that an OK from an earlier dialog is not taken for the answer to the insert
    // question.
    SetModalOK(false);
    if (NoDisc())
        return InsertDisc("NoDisc", "There is no disc in the drive.");
    const TMediumInfo medium = Burner().MediumInformation();
    const int code = medium.MediumTypeCode;
    if (code < 1 || code > 3)
        return InsertDisc("WrongKind", "Your compilation cannot be written on this kind of disc.");
    if (medium.MediumStatus != mtEmptyDisk) {
        // A disc with data that cannot be erased has to be exchanged; an erasable one leads to the
        // erase question instead.
        if (!IsErasableMedium(code))
            return InsertDisc("NotEmpty", "The disc is not empty.");
        if (!EraseBeforeBurn())
            return StopBeforeBurn();
        // Erasing changed the disc, so what was read before no longer describes it.
        ReadDisc();
    }
    m_writing = T("Strings", "Writing", "Writing to disc") + "...";
    m_panel.Reset();
    m_run.firstProgressSeen = false;
    StartBurnView();
}

// The question before a rewritable disc with data is erased; true when it
// was erased.
bool Tfrm_Main::EraseBeforeBurn()
{
    if (!AskToEraseBeforeBurn(Services())) {
        // A refused question cancels the run, while a failed erase below marks it as failed with
        // its error. In both cases BeforeBurn ends it through StopBeforeBurn.
        m_toolRun.Cancel();
        return false;
    }
    if (RunErase())
        return true;
    m_toolRun.Fail(m_run.eraseError);
    return false;
}

// A quick erase; false (after its error box) when it failed.
bool Tfrm_Main::RunErase()
{
    // The result is the error text, empty on success. It is kept in m_run because EraseBeforeBurn
    // passes it on to the run.
    m_run.eraseError = EraseDisc(*this, Forms(), true);
    if (!m_run.eraseError.empty()) {
        Services().messages.Show(m_run.eraseError, MessageKind::Error, MessageButtons::Ok);
        SetExitCode(1);
        return false;
    }
    return true;
}

void Tfrm_Main::StartBurnView()
{
    // PrepareAndBurn uses the view without testing it, so a burn must not get past this point
    // without one.
    if (!m_view)
        return;
    m_view->ShowProcessPanel(true);
    m_toolRun.SetPanelShown(true);
    m_panel.Begin(T("Messages", "Prepare", "Preparing compilation") + "...");
    m_view->RunPanelView().SetRemaining(T("v3.0", "Calculation", "Calculation") + "...");
    PrepareAndBurn();
}

void Tfrm_Main::PrepareAndBurn()
{
    TQuorvexSDK& sdk = Burner();
    WriteSpeedChosen();
    IRunPanelView& panel = m_view->RunPanelView();
    // The heading is written only into an empty log. Further copies add their lines below it, and
    // AdvanceClicked clears the log so that the next run gets a new one.
    if (panel.Log().PlainText().empty()) {
        AddToLog(m_caption);
        AddToLog(SelectedDrive() >= 0 ? DriveItems()[static_cast<std::size_t>(SelectedDrive())] : std::string());
        AddToLog(DiscType() + (m_options.cdText ? ", CD-Text, " : ", ") + std::to_string(sdk.BurnSpeed()) + " " +
                 T("Strings", "KBS", "KB/s"));
        AddToLog("");
        // An unattended run's adding dialog did not wait: its errors go here.
        if (ExitAfterRun(m_arguments.exit))
            for (const std::string& error : m_addErrors)
                m_panel.TimedLine(error, LogColor::Red);
    }
    m_taskbar->SetStyle(tbpsNormal);
    m_taskbar->SetVisible(true);
    m_panel.StartClock();
    // m_copy starts at zero, so the first of three copies reads "Disc #1 of 3".
    AddToLog(T("Menus", "Disc", "Disc") + " #" + std::to_string(m_copy + 1) + " " + T("Strings", "Of", "of") + " " +
             std::to_string(m_copies));
    m_panel.TimedLine(T("Messages", "Prepare", "Preparing compilation"));
    m_panel.SetStartSpeed(Utf16ToUtf8(sdk.SpeedToText(sdk.BurnSpeed())));
    BuildProject();
    // Set before Prepare and the worker start, because progress and the end of the burn are
    // ignored while it is false.
    m_run.burning = true;
    if (!sdk.Prepare())
        return PrepareFailed();
    // With 150 KB/s as 1x, a rate of 1200 KB/s is 8x.
    m_panel.StartProgress(m_writing, kAudioOneTimes);
    if (m_options.sleep) {
        m_panel.TimedLine(T("v10.5", "NoSleep", "Anti-sleep mode activated"));
        // The system is kept awake until FinishBurn takes this back.
        m_awake->SetIsCritical(true);
    }
    if (m_options.opc)
        m_panel.TimedLine(T("v17.7", "OPCActive", "OPC activated"));
    m_panel.TimedLine(T("Captions4", "Preparing", "Preparing recorder..."));
    const std::string time = " (" + FormatPlayTime(MeasureDisc(m_list.Rows(), m_discIndex).totalSeconds) + ")";
    m_panel.TimedLine(m_list.Size() == 1 ? "1 " + T("v3.1.2", "Track", "track") + time
                                         : std::to_string(m_list.Size()) + " " + T("v8.0", "Tracks2", "tracks") + time);
    // Comes last, when the panel and the project are ready; the end of the burn is reported later
    // through BurnDone.
    StartBurnThread();
}

// The engine's audio project from the rows: the disc's texts, then each
// track with its texts and pause, addressed by its name in the project.
void Tfrm_Main::BuildProject()
{
    TQuorvexSDK& sdk = Burner();
    sdk.SetProjectType(ptAudio);
    // The project is built anew for each copy, so tracks from an earlier one must be gone first.
    sdk.ClearAll();
    sdk.SetWriteCDTextInUnicode(m_options.unicode);
    if (m_options.cdText)
        sdk.SetAudioFileProperty(u"\\", Utf8ToUtf16(m_disc.title), Utf8ToUtf16(m_disc.performer),
                                 Utf8ToUtf16(m_disc.songwriter), Utf8ToUtf16(m_disc.composer),
                                 Utf8ToUtf16(m_disc.arranger), Utf8ToUtf16(m_disc.message), Utf8ToUtf16(m_disc.ean), 0,
                                 {});
    // Counted afresh with each build, so several copies do not add up the same refused track.
    m_run.refusedTracks = 0;
    // Counts the tracks the engine took, not the rows. If row 2 is refused, row 3 becomes track
    // "\02", while the log still names row 2 as "#2".
    int added = 0;
    const std::vector<TrackRow>& rows = m_list.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TrackRow& row = rows[i];
        const std::string refused = T("v3.1", "UnableTrack", "Unable to add track") + " #" + std::to_string(i + 1);
        if (ShortenedSinceAdded(row)) {
            ++m_run.refusedTracks;
            m_panel.TimedLine(refused + " (" + T("Messages", "Shortened", "shorter than when it was added") + ") " +
                                  row.burnPath,
                              LogColor::Red);
            continue;
        }
        if (!sdk.AddFile(Utf8ToUtf16(row.burnPath), u"\\", u"", false, spDontSavePath)) {
            ++m_run.refusedTracks;
            m_panel.TimedLine(EngineFailureText(sdk, refused, row.burnPath), LogColor::Red);
            continue;
        }
        // The engine names the n-th track of the project "\NN".
        const SdkString name = Utf8ToUtf16("\\" + TwoDigits(++added));
        // The pause is set even without CD-Text, which is why the other branch makes the same call
        // with empty texts.
        if (m_options.cdText)
            sdk.SetAudioFileProperty(name, Utf8ToUtf16(row.title), Utf8ToUtf16(row.performer),
                                     Utf8ToUtf16(row.songwriter), Utf8ToUtf16(row.composer), Utf8ToUtf16(row.arranger),
                                     Utf8ToUtf16(row.message), Utf8ToUtf16(row.isrc), row.pause, {});
        else
            sdk.SetAudioFileProperty(name, u"", u"", u"", u"", u"", u"", u"", row.pause, {});
    }
}

// A file cut short after it was measured would burn as a shorter track
// than the list shows: it is measured again when it changed.
bool Tfrm_Main::ShortenedSinceAdded(const TrackRow& row)
{
    const auto [size, time] = FileStamp(row.burnPath);
    // A negative size means the file could not be examined; it is left to AddFile to refuse it. An
    // unchanged size and time spare the slower measuring.
    if (size < 0 || (size == row.measuredSize && time == row.measuredTime))
        return false;
    // Only a shorter time counts: a row of 200 seconds whose file now plays 150 is refused, one
    // that has grown is not.
    return Burner().GetPlayTime(Utf8ToUtf16(row.burnPath)) < row.seconds;
}

void Tfrm_Main::PrepareFailed()
{
    TQuorvexSDK& sdk = Burner();
    // FinishBurn adds one and compares with m_copies, so this value stops the remaining copies.
    m_copy = m_copies;
    m_run.failed = true;
    m_panel.StopTimers();
    const std::string failed = T("v3.0", "PrepareFailed", "Prepare process failed");
    // Error 145 gets a plain sentence about disc space; other errors show their number and the
    // engine's text.
    const std::string detail = sdk.LastError() == 145
                                   ? T("Messages", "NotEnough", "There is not enough space on the disc")
                                   : std::to_string(sdk.LastError()) + " " + Utf16ToUtf8(sdk.LastErrorText());
    m_panel.TimedLine(failed + " (" + detail + ")", LogColor::Red);
    m_toolRun.Fail(failed + " (" + detail + ")", failed);
    m_view->RunPanelView().SetAction(failed);
    // No worker was started, so no end event will come: the clean-up is called directly.
    FinishBurn();
}

void Tfrm_Main::StartBurnThread()
{
    // The worker is kept in a member so that the destructor can end it. Its callback does nothing
    // once BurnDone has cleared the burning flag.
    m_burnWorker = StartBurnWorker(Services(), Burner(), [this](const std::string& error) {
        if (m_run.burning)
            BurnDone(error);
    });
}

void Tfrm_Main::Finalized()
{
    m_toolRun.ShowFullSoon();
    m_panel.Finalizing();
}

void Tfrm_Main::BurnDone(const std::string& error)
{
    // The engine's event and the worker's callback both lead here. The first one clears the flag,
    // so the end is reported once.
    if (!m_run.burning)
        return;
    m_run.burning = false;
    if (!ReportBurnEnd(m_toolRun, m_panel, *m_taskbar, Services(), error)) {
        m_run.failed = true;
        // After a failed burn no further copy is tried, as FinishBurn then finds the count used
        // up.
        m_copy = m_copies;
    }
    // FinishBurn clears the project and may begin the next copy, which should not happen inside
    // the engine's own event.
    m_writeDoneTimer->Start();
}

void Tfrm_Main::CancelClicked()
{
    const std::string question =
        T("v2.1.5", "Cancel1", "If you stop this disc burn now, your disc will not be readable.") + "\r\r" +
        T("v2.1.5", "Cancel2", "Are you sure you want to cancel?") + "\r";
    if (Services().messages.Show(question, MessageKind::Warning, MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    // The run is marked as cancelled before Abort, so that the end of the burn already finds it
    // so. The burn still ends through BurnDone, not here.
    m_toolRun.Cancel();
    m_panel.Cancelling();
    Burner().Abort();
}

// Cleans up after one copy, whether it was burned, cancelled or failed to prepare, and then
// decides between another copy and the end of the run.
void Tfrm_Main::FinishBurn()
{
    TQuorvexSDK& sdk = Burner();
    sdk.ClearAll();
    DismountVolume(SelectedDriveLetter(), false);
    m_toolRun.ShowFullSoon();
    m_panel.EndOfCopy();
    // After a failed Prepare BurnDone has not run, so the burning flag is still set and must be
    // cleared here.
    m_run.burning = m_run.firstProgressSeen = false;
    // The engine counts devices from 1, the drive list from 0. The drive is unlocked first,
    // because a locked one does not open its tray.
    sdk.UnlockDevice(SelectedDrive() + 1);
    if (m_options.eject)
        sdk.EjectDevice(SelectedDrive() + 1);
    if (m_options.sleep)
        m_awake->SetIsCritical(false);
    if (m_options.saveLog)
        WriteLogFile();
    m_panel.RunEnded();
    ++m_copy;
    // With three copies m_copy goes 0, 1, 2 and the third pass ends with 3. The next copy runs
    // through all disc checks again, so a disc that is still in the drive is found not empty.
    if (m_copy < m_copies) {
        BeforeBurn();
        return;
    }
    // Runs after the last copy. Errors are ignored: a missing folder gives no entries, and a file
    // that cannot be removed stays. Subfolders are left alone.
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator(Services().system.AppDataFolder() + "/Korvane/Temp", ignored))
        if (entry.is_regular_file(ignored))
            std::filesystem::remove(entry.path(), ignored);
    EndOfRun();
}

void Tfrm_Main::EndOfRun()
{
    // Tracks the engine refused or the adding left out are missing from the
    // disc: the run did not do all it was asked.
    if (m_run.refusedTracks > 0)
        m_toolRun.Note(T("v3.1", "UnableTrack", "Unable to add track") + ": " + std::to_string(m_run.refusedTracks));
    // The notes have to be made before End, which finishes the run's report.
    for (const std::string& error : m_addErrors)
        m_toolRun.Note(error);
    m_toolRun.End();
    CloseAfterRun(*this, m_view, m_view->RunPanelView().ShutDownChecked(), ExitAfterRun(m_arguments.exit));
}

void Tfrm_Main::AdvanceClicked()
{
    m_view->RunPanelView().SetAdvanceVisible(false);
    // An empty log is also the sign for PrepareAndBurn to write its heading again.
    m_view->RunPanelView().ClearLog();
    m_view->ShowProcessPanel(false);
    // If the run holds no caption of its own, the window's stored one is used.
    SetCaption(m_toolRun.Caption().empty() ? m_caption : m_toolRun.Caption());
    m_toolRun.SetPanelShown(false);
    m_taskbar->SetProgress(0);
    m_taskbar->SetVisible(false);
    // The window turned every command on again.
    UpdateCommandStates();
}

void Tfrm_Main::EraseClicked()
{
    RunEraseCommand(*this, Forms(), {IsErasableMedium, {}});
}

// ---- Closing

bool Tfrm_Main::CloseQuery()
{
    // Closing during a burn that can be cancelled acts as the cancel button. The window stays open
    // whatever the answer, because an aborted burn still has to come to its end.
    if (m_run.burning && m_view && m_view->RunPanelView().CancelEnabled()) {
        CancelClicked();
        return false;
    }
    // An unattended run is never held up by the question, and an empty list or a switched-off
    // confirmation skips it too.
    if (!ExitAfterRun(m_arguments.exit) && m_options.confirm && !m_list.Empty() && !AskToSave())
        return false;
    return true;
}

void Tfrm_Main::Closing(SelvaroWindow state)
{
    TSettingsFile settings(Services().settingsPath);
    // Loaded first so that the options saved by the options dialog stay in the file.
    settings.Load();
    // With no drive selected the index is -1; 0 is stored, the first drive at the next start.
    state.device = std::max(0, SelectedDrive());
    // The colour lives in m_window, not in the state passed in, and would be lost without this
    // line.
    state.discColor = m_window.discColor;
    MakeFolder(SettingsFolder());
    WriteSelvaroWindow(settings, state);
    settings.Save();
}

} // namespace Selvaro
