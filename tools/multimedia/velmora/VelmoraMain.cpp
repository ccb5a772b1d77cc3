/*
 * Runs the media disc tool's main window from start-up to closing: it fills a compilation from the
 * command line, dialogs or playlists and burns it in the wanted number of copies. Shown starts a
 * timer for StartUp, which picks the drive, makes a new compilation and may burn at once. A burn
 * goes from BurnClicked through BeforeBurn and PrepareAndBurn to a worker. BurnDone then leads by
 * timer to VerifyDisc or FinishBurn, which returns to BeforeBurn while copies remain. m_copy
 * counts finished copies, and m_burning marks a burn whose end is still to be handled.
 */
#include "tools/multimedia/velmora/VelmoraMain.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tools/framework/compilation/AddingDialog.h"
#include "tools/framework/compilation/CommandPath.h"
#include "tools/framework/compilation/CompilationWindow.h"
#include "tools/framework/compilation/PrepareDialog.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/BurnRunSteps.h"
#include "tools/framework/forms/BurnSwitches.h"
#include "tools/framework/forms/DiscErasing.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/BurnWorker.h"
#include "tools/framework/forms/DiscSizes.h"
#include "tools/framework/forms/MediumKinds.h"
#include "tools/framework/forms/ReadBackVerifier.h"
#include "tools/framework/forms/RunTexts.h"
#include "tools/multimedia/velmora/MediaPlaylist.h"
#include "tools/multimedia/velmora/dvd/TvSystems.h"

namespace Velmora {

using namespace Quorvex;

namespace {

// Every "file" element below the node whose name the conversion takes.
void CollectVideos(const CompilationElement& node, std::vector<std::string>& sources)
{
    // Walks depth first in the order of the tree, so the sources come out in the order the
    // compilation shows. The test looks at the element's name, but the path collected is its
    // source.
    for (int i = 0; i < node.ChildCount(); ++i) {
        const CompilationElement& child = node.Child(i);
        if (child.IsFolder())
            CollectVideos(child, sources);
        else if (child.IsFile() && IsConvertibleVideo(child.Attribute(CompilationXml::kName)))
            sources.push_back(child.Attribute(CompilationXml::kSource));
    }
}

// Files of a folder that match the mask's extension ("*" for every file);
// single failures are left alone.
void DeleteFilesByMask(const std::string& folder, const std::string& extension)
{
    // Goes no deeper than the folder itself and leaves subfolders standing, which is why callers
    // clean VIDEO_TS with a call of its own. A folder that cannot be opened ends the loop before
    // its first turn. The extension is compared with its case, so ".mpg" does not match a file
    // ending in ".MPG".
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (!it->is_regular_file(ignored))
            continue;
        if (extension.empty() || it->path().extension() == extension)
            std::filesystem::remove(it->path(), ignored);
    }
}

} // namespace

VelmoraArguments ParseVelmoraArguments(const std::vector<std::string>& words)
{
    return ParseDataToolArguments(words, kVideoDvd);
}

// The kind is copied out of the arguments before m_arguments takes them by move. Members are
// initialised in the order the class declares them, so m_type has to stay declared ahead of
// m_arguments.
Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IMediaDialogs& dialogs,
                     IVideoDvdDialogs& video, VelmoraArguments arguments, std::string programFolder)
    : CompilationToolForm(burner, services, forms, std::move(programFolder), ToolRunLayout::WithEndSounds()),
      m_type(arguments.compilationType), m_forms(forms), m_dialogs(dialogs), m_videoDialogs(video),
      m_arguments(std::move(arguments))
{
    const MediaTypeRules& rules = RulesFor(m_type);
    m_editor->SetDiscBox(rules.discSizes, rules.entryCost);
    AddDialogFilter filter;
    filter.section = AddDialogSection(m_type);
    for (MediaFilterItem& item : MediaFilterItems(m_type, services)) {
        filter.texts.push_back(std::move(item.text));
        filter.masks.push_back(std::move(item.masks));
    }
    m_editor->SetAddFilter(std::move(filter));
    // The handler is set for MP3 alone, the one kind whose rules allow playlists.
    if (rules.playlistDrop)
        m_editor->SetDropHandler([this](const std::vector<std::string>& paths) { return DroppedPlaylist(paths); });
    BuildActionTable();
    TSettingsFile settings(services.settingsPath);
    settings.Load();
    // Read once here: StartUp uses the stored drive, PrepareAndBurn the dates and CloseQuery the
    // confirmation.
    m_window = ReadMediaWindowSettings(settings);
    m_video.pal = m_window.palIndex;
    m_editor->SetDoneColor(m_window.discColor);
    ApplyEngineDefaults(burner);
    ITimers& timers = services.timers;
    // The timers are only made here. Shown starts the start-up timer, and BurnDone or VerifyDisc
    // starts the other two.
    m_verifyTimer = timers.Create(100, true, [this] { VerifyDisc(); });
    m_writeDoneTimer = timers.Create(100, true, [this] { FinishBurn(); });
    m_startTimer = timers.Create(10, true, [this] { StartUp(); });
}

Tfrm_Main::~Tfrm_Main()
{
    // The connected handlers capture this, and the engine is held by reference and can outlive the
    // window, so they must be gone before the members are.
    DisconnectBurnEvents();
}

// Until this call m_view is null, which is why several methods test it. The view belongs to the
// caller and has to stay alive while the window uses it.
void Tfrm_Main::Attach(IVelmoraView& view)
{
    m_view = &view;
    AttachCompilationView(view);
    ConnectEvents();
    LoadSettings();
}

void Tfrm_Main::BuildActionTable()
{
    AddCompilationActions(
        {[this] { BurnClicked(); }, [this] { NewClicked(); }, [this] { OptionsClicked(); }, [this] { EraseClicked(); }},
        {}, {}, "mnu_Popup");
}

void Tfrm_Main::ConnectEvents()
{
    // The end of a burn can be reported through this handler and through the worker's callback as
    // well; BurnDone lets the first one through and ignores the second.
    ConnectBurnEvents({[this] { return m_burning; }, [this] { return m_compilation.Totals().files; },
                       [this] { Finalized(); }, [this](const std::string& error) { BurnDone(error); }},
                      m_firstProgressSeen);
}

// ---- Start-up

void Tfrm_Main::Shown()
{
    // The options come first because they also prepare the disc label. The box gets its texts
    // before entry 0 is chosen, and the drive work waits for the timer.
    LoadOptions();
    if (m_view)
        m_view->SetDiscItems(DiscBoxItems(m_type, T("Strings2", "MB", "MB"), T("Strings2", "GB", "GB")));
    SetCaption(CaptionFor(m_type, Services()));
    m_editor->ChooseMedium(0, 0, 0, false);
    m_startTimer->Start();
}

void Tfrm_Main::LoadOptions()
{
    const std::string settingsFolder = SettingsFolder();
    MakeFolder(settingsFolder);
    Burner().SetTempPath(Utf8ToUtf16(settingsFolder));
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    // The copy count is not in the settings file, so it is saved around the reload; otherwise it
    // would fall back to 1.
    const int copies = m_options.copies;
    m_options = ReadMediaOptions(settings, RulesFor(m_type).labelKey);
    m_options.copies = copies;
    // The compilation date of the file-date mode, the same for every copy.
    m_compilationDate = Now();
    m_discTitle = m_options.discTitle;
    PrepareDiscLabel();
}

// The order counts: the drive is chosen, then the empty compilation is made, then the path from
// the command line is added to it, and last the burn may start.
void Tfrm_Main::StartUp()
{
    if (!TToolMainForm::StartUp())
        return;
    m_driveJustRead = true;
    const int count = static_cast<int>(DriveItems().size());
    int device = m_window.device;
    // The stored index may come from a time with more drives: 3 with two drives present becomes 0.
    // A drive named on the command line wins over it, and without any drive the choice is -1.
    if (device < 0 || device >= count)
        device = 0;
    if (const int named = DriveEntryFor(DriveItems(), m_arguments.drive); named >= 0)
        device = named;
    if (m_view)
        m_view->SetDriveItems(DriveItems(), count > 0 ? device : -1);
    DriveChanged(count > 0 ? device : -1);
    // Has to come before AddCommandLinePath, as it empties the list and also sets the convertDvd
    // flag that BurnsVideoTsFolder reads.
    NewCompilation();
    if (m_arguments.path.empty())
        return;
    AddCommandLinePath();
    // Replaces the title from the options. It is reached only when a path was given, because the
    // method returns earlier without one.
    if (!m_arguments.name.empty()) {
        m_discTitle = m_arguments.name;
        PrepareDiscLabel();
    }
    // A path that was refused or did not load has already emptied m_arguments.burn, which keeps
    // this from burning.
    if (m_arguments.BurnAtOnce())
        BurnClicked();
}

// True when a VIDEO_TS folder is burned as it stands in a run that closes itself. It holds after
// NewCompilation has switched the conversion off for such a run.
bool Tfrm_Main::BurnsVideoTsFolder() const
{
    return m_type == kVideoDvd && !m_video.convertDvd && m_arguments.ExitAfterBurn();
}

// Gives the path to add, or an empty string when no valid VIDEO_TS is found. "/films/a" becomes
// "/films/a/VIDEO_TS" if that folder is valid, and "/films/a/VIDEO_TS/" is returned unchanged
// because the closing slash is dropped for the test only.
std::string Tfrm_Main::VideoTsSource(const std::string& path)
{
    TQuorvexSDK& sdk = Burner();
    const auto valid = [&sdk](const std::string& folder) { return sdk.IsValidVideoTSFolder(Utf8ToUtf16(folder)); };
    switch (ClassifyCommandPath(path)) {
    case CommandPathKind::Folder: {
        // A folder is added under its own name: only one named VIDEO_TS
        // fills the disc's VIDEO_TS, any other would leave it empty.
        const std::string folder = path.substr(0, path.find_last_not_of('/') + 1);
        if (folder.substr(folder.find_last_of('/') + 1) == "VIDEO_TS")
            return valid(folder) ? path : std::string();
        return valid(folder + "/VIDEO_TS") ? folder + "/VIDEO_TS" : std::string();
    }
    case CommandPathKind::FolderContents:
        return valid(path.substr(0, path.size() - 1) + "VIDEO_TS") ? path : std::string();
    default: return {};
    }
}

// A path can end in three ways: refused with a text, read as a playlist, or handed to
// AddCommandPath. Both failing ways empty m_arguments.burn, since StartUp asks about burning right
// after this call.
void Tfrm_Main::AddCommandLinePath()
{
    std::string path = m_arguments.path;
    std::string refused;
    if (CommandPathMissing(path))
        refused = MissingPathText(path);
    else if (BurnsVideoTsFolder()) {
        path = VideoTsSource(path);
        if (path.empty())
            refused = "Not a video DVD folder (VIDEO_TS with its IFO, BUP and VOB files):\r\r" + m_arguments.path;
    }
    if (!refused.empty()) {
        // A burn of what is not there, or of a file as a video DVD, would
        // write a disc that does not play.
        m_arguments.burn.clear();
        return RefuseCommandLineRun(refused, m_arguments.ExitAfterBurn());
    }
    if (RulesFor(m_type).playlistDrop && IsPlaylistFile(path)) {
        // AddFiles runs the adding dialog before it returns, so the entries are in the compilation
        // when StartUp goes on to burn. A playlist without usable entries adds nothing, and
        // BeforeBurn then stops at the empty list.
        if (const std::vector<std::string> entries = ReadPlaylistEntries(path); !entries.empty())
            AddFiles(entries);
    } else if (!AddCommandPath(path, SettingsFolder())) {
        SetExitCode(1);
        // A burn of what did not load would write an empty disc.
        m_arguments.burn.clear();
        if (m_arguments.ExitAfterBurn() && m_view)
            m_view->Close();
    }
}

// Empties the engine and the editor, sets the project up for the kind, fits the disc box to the
// medium in the drive and sends the options to the engine again.
void Tfrm_Main::NewCompilation()
{
    TQuorvexSDK& sdk = Burner();
    sdk.ClearAll();
    m_editor->NewCompilation();
    PrepareDiscLabel();
    const ProjectSetup setup = SetupFor(m_type);
    if (setup == ProjectSetup::VideoDvdDialog && m_arguments.ExitAfterBurn()) {
        // Nobody answers a dialog in a run that closes by itself: the
        // folder on the command line is burned as a VIDEO_TS folder.
        m_video.convertDvd = false;
        sdk.SetProjectType(ptVideoDVD);
    } else if (setup == ProjectSetup::VideoDvdDialog) {
        // Emptied before the dialog so that paths from an earlier compilation are not added again;
        // whatever is there after the dialog gets queued at the end.
        m_video.droppedPaths.clear();
        m_videoDialogs.ChooseMode(m_video, sdk);
    } else {
        ApplyProjectSetup(sdk, setup);
    }
    m_editor->FillList("\\");
    int disc = m_editor->DiscIndex();
    // With a disc in the drive the box follows it, if the kind offers that size. Without one the
    // present entry stays.
    if (!NoDisc()) {
        const TMediumInfo medium = sdk.MediumInformation();
        disc = DiscBoxIndexFor(m_type, medium.MediumTypeCode, medium.MediumSize, disc);
    }
    m_editor->ChooseMedium(disc, 0, 0, false);
    ApplySettings();
    // Queued last, when the project type, the disc size and the options are already in place.
    if (!m_video.droppedPaths.empty()) {
        m_editor->QueueAdd(m_video.droppedPaths);
        m_video.droppedPaths.clear();
    }
}

void Tfrm_Main::DiscSizeChosen(int index)
{
    m_editor->MediumChosen(index, 0);
    // Without a disc the speed list for MP3 depends on the box entry, so the drive is chosen again
    // to bring the speeds in line. With a disc inserted the box has no say in them.
    if (NoDisc())
        DriveChanged(SelectedDrive());
}

// ---- Settings

void Tfrm_Main::ApplySettings()
{
    TQuorvexSDK& sdk = Burner();
    // The option counts in megabytes and the shift turns it into bytes: 128 becomes 134217728.
    sdk.Options().SetCacheSize(m_options.cache << 20);
    ApplyBurnSwitches(sdk, true, m_options.burnProof, m_options.opc);
    const std::pair<TISOInfo::Identifier, const std::string*> texts[] = {
        {TISOInfo::AbstractFileIdentifier, &m_options.abstr},    {TISOInfo::ApplicationIdentifier, &m_options.app},
        {TISOInfo::BiblioIdentifier, &m_options.bibl},           {TISOInfo::CopyrightFileIdentifier, &m_options.copyr},
        {TISOInfo::DataPreparerIdentifier, &m_options.dataPrep}, {TISOInfo::PublisherIdentifier, &m_options.publisher},
        {TISOInfo::SetIdentifier, &m_options.volumeSet},         {TISOInfo::SystemIdentifier, &m_options.systemId},
    };
    // Empty texts are not sent, so the engine keeps what it holds for that identifier.
    for (const auto& [key, value] : texts)
        if (!value->empty())
            sdk.ISOInfo().SetIdentifierText(key, Utf8ToUtf16(*value));
}

// ---- Drives and speeds

SpeedList Tfrm_Main::SpeedsWithoutDisc()
{
    return MediaSpeedsWithoutDisc(m_type, m_editor->DiscIndex());
}

int Tfrm_Main::ChosenSpeedEntry(const SpeedList& list)
{
    return ChosenSpeedIndex(list, m_options.lowSpeed, m_window.optimal);
}

bool Tfrm_Main::AlwaysLowestSpeed() const
{
    return m_options.lowSpeed;
}

// ---- Burn road

void Tfrm_Main::BurnClicked()
{
    m_copy = 0;
    m_video.convertErr = false;
    m_toolRun.Begin(m_caption);
    ApplySettings();
    BeforeBurn();
}

void Tfrm_Main::InsertDisc(const char* messageKey, const char* message, const char* mediaKey, const char* media)
{
    const std::string required = T("Messages", "Required", "Disc required for the compilation:") + " " +
                                 RequiredDiscName(m_type, m_editor->DiscIndex());
    Tfrm_Insert insert(*this);
    insert.SetMessage(T("Messages", messageKey, message));
    insert.SetMedia(T("v5.2", mediaKey, media) + "\r\r" + required);
    m_forms.Run(insert);
    // OK goes through all of BeforeBurn again, so the new disc is read and judged from the start.
    // This can repeat until a disc fits or the user cancels.
    if (ModalOK())
        return BeforeBurn();
    m_toolRun.Cancel();
    StopBeforeBurn();
}

void Tfrm_Main::StopBeforeBurn()
{
    m_toolRun.End();
    // Closes the window only in a run that both started and ends by itself. The log is written
    // first, because FinishBurn, which normally saves it, is not reached on this way.
    if (m_arguments.BurnAtOnce() && m_arguments.ExitAfterBurn() && m_view) {
        WriteLogFile();
        m_view->Close();
    }
}

// Runs once for every copy and again after each disc change: label, empty list, disc present, disc
// blank, then the burn. Each check that fails leaves the method on its own way.
void Tfrm_Main::BeforeBurn()
{
    TQuorvexSDK& sdk = Burner();
    PrepareDiscLabel();
    sdk.Options().SetVolumeLabel(Utf8ToUtf16(m_compilation.DiscName()));
    if (m_compilation.Root().ChildCount() == 0) {
        Services().messages.Show(T("Messages", "OneFile", "Please add at least one file to the list."),
                                 MessageKind::Warning, MessageButtons::Ok);
        if (m_arguments.ExitAfterBurn())
            FinishAfterRefusal();
        return;
    }
    ReadDisc();
    // Cleared before any question, so a dialog closed without OK counts as a cancel in InsertDisc.
    SetModalOK(false);
    if (NoDisc())
        return InsertDisc("NoDisc", "There is no disc in the drive.", "InsertDisc",
                          "Please insert a writable disc to continue.");
    const TMediumInfo medium = sdk.MediumInformation();
    m_oneTimesSpeed = OneTimesSpeedOf(medium.MediumTypeCode);
    // Track 1 has to be queried before TrackInformation is read, as its file systems decide
    // whether an overwritable medium is blank.
    sdk.GetTrackInformation(0, 1);
    const TTrackInfo track = sdk.TrackInformation();
    MediumState state;
    state.code = medium.MediumTypeCode;
    // Reduces the engine's status to what IsBlankForBurn expects, 0 for an empty disc and 1 for
    // anything else.
    state.status = medium.MediumStatus == mtEmptyDisk ? 0 : 1;
    state.usedSize = medium.MediumUsedSize;
    state.iso9660 = track.FileSystem.Contains(fstISO9660);
    state.joliet = track.FileSystem.Contains(fstJoliet);
    state.udf = track.FileSystem.Contains(fstUDF);
    if (!IsBlankForBurn(state)) {
        if (IsRewritableMedium(state.code)) {
            // True means the run was already carried on or stopped inside EraseQuestion, so
            // nothing may follow here. False means the user declined.
            if (EraseQuestion())
                return;
            m_toolRun.Cancel();
            return StopBeforeBurn();
        }
        return InsertDisc("NotWritable", "The disc is not writable.", "InsertAnother",
                          "Please insert another disc to continue.");
    }
    m_writing = T("Strings", "Writing", "Writing to disc") + "...";
    ResetProgressPanel();
    m_firstProgressSeen = false;
    StartBurnView();
}

// Returns true both after an erase, when the burn has been started, and after a failed erase, when
// the run has been stopped. Only a refusal returns false and leaves the ending to BeforeBurn.
bool Tfrm_Main::EraseQuestion()
{
    switch (EraseBeforeBurn(*this, m_forms, m_toolRun)) {
    case EraseBeforeBurnResult::Declined: return false;
    case EraseBeforeBurnResult::Failed: StopBeforeBurn(); return true;
    case EraseBeforeBurnResult::Erased: break;
    }
    m_writing = T("Strings", "Writing", "Writing to disc") + "...";
    ResetProgressPanel();
    m_firstProgressSeen = false;
    StartBurnView();
    return true;
}

void Tfrm_Main::StartBurnView()
{
    if (!m_view)
        return;
    ShowRunPanel();
    // Comes before PrepareAndBurn, which writes the engine's burn speed to the log and the panel.
    WriteSpeedChosen();
    PrepareAndBurn();
}

// The two parts are joined without a slash between them, and callers add their own slash before a
// file or folder name.
std::string Tfrm_Main::ConversionFolder()
{
    return Services().system.AppDataFolder() + kConversionFolder;
}

// The video files converted and authored into the conversion folder's
// VIDEO_TS; false when that folder did not come out valid.
bool Tfrm_Main::ConvertVideos()
{
    m_video.sources.clear();
    CollectVideos(m_compilation.Root(), m_video.sources);
    if (m_video.sources.empty())
        return true;
    AddToLog("");
    const std::string folder = ConversionFolder();
    const std::string videoTs = folder + "/VIDEO_TS";
    // The old result has to go first, or a leftover VIDEO_TS could pass the check below after a
    // failed conversion. The files are deleted before the folder, because remove takes a folder
    // only when it is empty.
    DeleteFilesByMask(folder, {});
    DeleteFilesByMask(videoTs, {});
    std::error_code ignored;
    std::filesystem::remove(videoTs, ignored);
    MakeFolder(folder);
    m_videoDialogs.ConvertAndAuthor(m_video, folder + "/", m_view->RunPanelView().Log());
    // Drops the .mpg files left beside VIDEO_TS, which are not part of the disc; the authored
    // folder itself stays for the burn and for later copies.
    DeleteFilesByMask(folder, ".mpg");
    // The test can set convertErr but not clear it, so an error already noted there stands even if
    // the folder looks valid.
    struct stat info {};
    if (stat(videoTs.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        !Burner().IsValidVideoTSFolder(Utf8ToUtf16(videoTs)))
        m_video.convertErr = true;
    return !m_video.convertErr;
}

void Tfrm_Main::FailPrepare(const std::string& line)
{
    m_failed = true;
    m_panel.StopTimers();
    m_panel.TimedLine(line, LogColor::Red);
    const std::string failed = T("v3.0", "PrepareFailed", "Prepare process failed");
    m_toolRun.Fail(line, failed);
    m_view->RunPanelView().SetAction(failed);
    // Stops the remaining copies: with 3 copies m_copy becomes 3, FinishBurn raises it to 4, and 4
    // < 3 fails, so the run ends.
    m_copy = m_options.copies;
    FinishBurn();
}

// Builds the disc's content anew for each copy and hands it to the worker. Every failure on the
// way goes through FailPrepare, which also cleans up and ends the run.
void Tfrm_Main::PrepareAndBurn()
{
    TQuorvexSDK& sdk = Burner();
    const std::string failed = T("v3.0", "PrepareFailed", "Prepare process failed");
    m_failed = false;
    m_taskbar->SetProgress(0);
    m_taskbar->SetVisible(false);
    IRunPanelView& panel = m_view->RunPanelView();
    // The heading is written when the log is empty, so later copies add their own lines below it
    // instead of repeating it.
    if (panel.Log().PlainText().empty()) {
        AddToLog(m_toolRun.Caption().empty() ? m_caption : m_toolRun.Caption());
        AddToLog(SelectedDrive() >= 0 ? DriveItems()[static_cast<std::size_t>(SelectedDrive())] : std::string());
        AddToLog(DiscType() + ", " + std::to_string(sdk.BurnSpeed()) + " " + T("Strings", "KBS", "KB/s"));
    }
    const bool converting = m_type == kVideoDvd && m_video.convertDvd;
    // Conversion happens for the first copy alone; the others burn the same authored folder again.
    if (converting && m_copy == 0 && !ConvertVideos())
        return FailPrepare(failed);
    if (m_video.convertErr)
        return FailPrepare(failed);
    m_panel.SetStartSpeed(Utf16ToUtf8(sdk.SpeedToText(sdk.BurnSpeed())));
    m_taskbar->SetStyle(tbpsNormal);
    m_taskbar->SetVisible(true);
    m_panel.StartClock();
    AddToLog("");
    AddToLog(T("Menus", "Disc", "Disc") + " #" + std::to_string(m_copy + 1) + " " + T("Strings", "Of", "of") + " " +
             std::to_string(m_options.copies));
    ApplySettings();
    m_panel.TimedLine(T("v8.0", "ApplySettings", "Applying settings"));
    // Set before the content is prepared, so a close request is already judged as one during a
    // burn. BurnDone ignores any end reported while this is false.
    m_burning = true;
    // The engine still holds the files of the previous copy, and the prepare step adds them again.
    sdk.ClearAll();
    PrepareSettings settings;
    settings.maxChars = RulesFor(m_type).maxChars;
    settings.dates = m_window.dates;
    settings.compilationDate = m_compilationDate;
    settings.customCreated = m_window.created;
    settings.customModified = m_window.modified;
    settings.customAccessed = m_window.accessed;
    // No file system is chosen in this tool's box, so dates always move.
    settings.fileSystem = -1;
    settings.totalFiles = m_compilation.Totals().files;
    settings.shiftBothWays = true;
    int errors = 0;
    {
        // The dialog lives in a block of its own and is gone before the result is judged, so its
        // error count is copied out first.
        Tfrm_Prepare prepare(*this, m_compilation.Root(), settings);
        // A converted disc gets its content from the authored folder here, so the dialog is told
        // not to add the compilation's own files, which are the unconverted sources.
        if (converting) {
            TFileAttributes all;
            all.Include(ftAll);
            sdk.AddDir(Utf8ToUtf16(ConversionFolder() + "/VIDEO_TS"), u"\\VIDEO_TS", u"*.*", all, false,
                       spDontSavePath);
            prepare.AddData = false;
        } else {
            prepare.AddData = true;
        }
        m_dialogs.Run(prepare);
        errors = prepare.PrepareErrors();
    }
    const std::int32_t code = sdk.LastError();
    // The prepare dialog counts a failed layout among its errors; a disc too
    // small still gets its explanation. A run from the command line names
    // what it was given.
    if (errors > 0 && code != 145)
        return FailPrepare(m_arguments.path.empty() ? failed : failed + " " + m_arguments.path);
    // Code 145 gives the text about missing space even when the dialog counted errors. With no
    // errors counted, any other code is shown as its number and the engine's text.
    if (code != 0) {
        const std::string detail = code == 145 ? T("Messages", "NotEnough", "There is not enough space on the disc")
                                               : std::to_string(code) + " " + Utf16ToUtf8(sdk.LastErrorText());
        return FailPrepare(failed + " (" + detail + ")");
    }
    m_panel.StartProgress(m_writing, m_oneTimesSpeed);
    if (Common().sleep) {
        m_panel.TimedLine(T("v10.5", "NoSleep", "Anti-sleep mode activated"));
        // Holds until FinishBurn takes it back at the end of the copy.
        m_awake->SetIsCritical(true);
    }
    if (m_options.opc)
        m_panel.TimedLine(T("v17.7", "OPCActive", "OPC activated"));
    m_panel.TimedLine(T("Captions4", "Preparing", "Preparing recorder..."));
    // The option only presets the box. BurnDone reads the box itself, so a change made while
    // burning still counts.
    panel.SetVerifyChecked(m_options.verify);
    StartBurnThread();
}

void Tfrm_Main::StartBurnThread()
{
    m_burnWorker = StartBurnWorker(Services(), Burner(), [this](const std::string& error) {
        // The end may already have been handled through the burn events, and then there is nothing
        // left to do.
        if (m_burning)
            BurnDone(error);
    });
}

void Tfrm_Main::Finalized()
{
    m_toolRun.ShowFullSoon();
    m_panel.Finalizing();
}

// Settles the result of one copy and picks the next step by timer, so neither the read-back nor
// the finish runs inside the report of the burn's end.
void Tfrm_Main::BurnDone(const std::string& error)
{
    if (!m_burning)
        return;
    m_burning = false;
    const bool verify = m_view && m_view->RunPanelView().VerifyChecked();
    if (!ReportBurnEnd(m_toolRun, m_panel, *m_taskbar, Services(), error)) {
        m_failed = true;
        // Makes the check in FinishBurn fail, so no further copy is tried after a burn error.
        // Verification is skipped as well.
        m_copy = m_options.copies;
    }
    if (verify && !m_failed)
        m_verifyTimer->Start();
    else
        m_writeDoneTimer->Start();
}

void Tfrm_Main::VerifyDisc()
{
    // A bad read-back marks this copy as failed but leaves m_copy alone, so the copies still to
    // come are burned.
    ReadBackLastSession(*this, m_panel, m_toolRun, m_compilation.Totals().files, [this](bool good) {
        if (!good)
            m_failed = true;
        m_writeDoneTimer->Start();
    });
}

void Tfrm_Main::ResetProgressPanel()
{
    if (!m_view)
        return;
    m_panel.Reset();
}

// Reached from the timer after a burn or a read-back, and directly from FailPrepare. It releases
// the disc, saves the log and then starts the next copy or ends the run.
void Tfrm_Main::FinishBurn()
{
    TQuorvexSDK& sdk = Burner();
    DismountVolume(SelectedDriveLetter(), false);
    m_panel.EndOfCopy();
    m_burning = m_firstProgressSeen = false;
    // The engine counts devices from 1 and the drive list from 0, so entry 0 is device 1. The
    // drive is unlocked before it is asked to eject.
    sdk.UnlockDevice(SelectedDrive() + 1);
    if (m_options.eject)
        sdk.EjectDevice(SelectedDrive() + 1);
    if (Common().sleep)
        m_awake->SetIsCritical(false);
    SaveLogFile();
    m_panel.RunEnded();
    // With 2 copies, m_copy goes from 0 to 1 and BeforeBurn runs again; after the second it is 2
    // and the run ends.
    ++m_copy;
    if (m_copy < m_options.copies) {
        AddToLog("");
        if (m_view)
            m_view->SetCaption(m_toolRun.Caption());
        BeforeBurn();
        return;
    }
    m_toolRun.End();
    CloseAfterRun(*this, m_view, m_view->RunPanelView().ShutDownChecked(), m_arguments.ExitAfterBurn());
}

void Tfrm_Main::FinishAfterRefusal()
{
    SetExitCode(1);
    if (m_view)
        m_view->Close();
}

// ---- Menus

void Tfrm_Main::NewClicked()
{
    // An empty compilation is replaced without a question. Otherwise a false answer from AskToSave
    // keeps the present one.
    if (m_compilation.Root().ChildCount() > 0 && !AskToSave())
        return;
    NewCompilation();
}

namespace {

FileRequest OpenRequest(bool playlists)
{
    FileRequest request = CompilationFileRequest();
    if (playlists) {
        request.filters.push_back({"M3U Playlist", {"*.m3u"}});
        request.filters.push_back({"PLS Playlist", {"*.pls"}});
        request.filters.push_back({"M3U8 Playlist", {"*.m3u8"}});
    }
    return request;
}

} // namespace

void Tfrm_Main::OpenClicked()
{
    const std::string path = Services().FileDialogs().OpenFile(OpenRequest(RulesFor(m_type).playlistDrop));
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return;
    if (IsPlaylistFile(path)) {
        // An opened playlist starts a fresh compilation, while a dropped one is added to what is
        // there. The list has to be emptied before the entries are queued.
        NewCompilation();
        LoadPlayList(path);
        return;
    }
    m_editor->LoadCompilation(path);
}

// True tells the editor that the drop is dealt with, even if the playlist named no usable file.
// Several paths at once, or one that is no playlist, give false.
bool Tfrm_Main::DroppedPlaylist(const std::vector<std::string>& paths)
{
    if (paths.size() != 1 || !IsPlaylistFile(paths.front()))
        return false;
    LoadPlayList(paths.front());
    return true;
}

void Tfrm_Main::LoadPlayList(const std::string& path)
{
    const std::vector<std::string> entries = ReadPlaylistEntries(path);
    if (!entries.empty())
        m_editor->QueueAdd(entries);
}

void Tfrm_Main::OptionsClicked()
{
    MediaOptionsForm options(Services(), m_options, m_type == kVideoDvd && m_video.convertDvd,
                             RulesFor(m_type).labelKey, [this] {
                                 // Brings the title and the label up to date with the options the
                                 // form has changed.
                                 m_discTitle = m_options.discTitle;
                                 PrepareDiscLabel();
                             });
    m_dialogs.Run(options);
    // The TV system the window stores at close follows the PAL/NTSC choice.
    m_video.pal = TvSystemOfStandard(m_video.pal, m_options.pal);
    // At least one copy: a count of 0 becomes 1.
    m_options.copies = std::max(1, m_options.copies);
    ApplySettings();
}

void Tfrm_Main::EraseClicked()
{
    RunEraseCommand(*this, m_forms);
}

void Tfrm_Main::AddFiles(const std::vector<std::string>& paths)
{
    {
        // The dialog is gone before the editor is told about the new files.
        Tfrm_Adding adding(*this, m_compilation, paths, AddingVariant::Spanning);
        m_dialogs.Run(adding);
    }
    m_editor->FilesAdded();
}

// ---- Closing

bool Tfrm_Main::CloseQuery()
{
    // A run that closes by itself is never asked for confirmation, as nobody may be there to
    // answer. Otherwise the question needs both the setting and a list that is not empty.
    return AllowClose(m_burning,
                      !m_arguments.ExitAfterBurn() && m_window.confirm && m_compilation.Root().ChildCount() > 0);
}

void Tfrm_Main::Closing(bool maximized, int height, int width, const std::array<int, 4>& columns)
{
    const std::string folder = ConversionFolder();
    // The converted files are of no use after the window closes. The folders themselves remain.
    DeleteFilesByMask(folder, {});
    DeleteFilesByMask(folder + "/VIDEO_TS", {});
    TSettingsFile settings(Services().settingsPath);
    // Loaded afresh so that keys saved since start-up, such as those of the options form, are kept
    // when the file is written.
    settings.Load();
    WriteWindowGeometry(settings, maximized, height, width, columns);
    // Without a drive the selection is -1, which is stored as 0, the first entry.
    settings.WriteInteger("Korvane", "Device", std::max(0, SelectedDrive()));
    settings.WriteInteger("Korvane", "PAL", m_video.pal);
    settings.WriteString("Korvane", "DiscColor", FormatSettingsColor(m_editor->DoneColor()));
    settings.Save();
}

} // namespace Velmora
