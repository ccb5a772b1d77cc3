/*
 * Copies the disc in the selected drive to an ISO or BIN image and reports the run in the window.
 * The Backup command and the command line both lead to CopyClicked, which checks path, disc, space
 * and format before StartBackup hands the copy to a worker. Engine events then drive the run:
 * progress feeds the panel, BurnDone keeps the outcome and JobDone calls AllDone, which logs the
 * result, tidies the files and readies the window. m_run carries the state between these steps,
 * and its running flag turns away events that arrive outside a run.
 */
#include "tools/disc/fennicor/FennicorMain.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "tools/framework/CommandLine.h"
#include "tools/framework/CueSheetFiles.h"
#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/BurnRunSteps.h"
#include "tools/framework/forms/BurnerActions.h"
#include "tools/framework/forms/DiscErasing.h"
#include "tools/framework/forms/FileDialogs.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/MediumKinds.h"
#include "tools/framework/forms/NamedTexts.h"
#include "tools/framework/forms/ReadRetry.h"
#include "tools/framework/forms/RunEvents.h"
#include "tools/framework/forms/RunStartLines.h"
#include "tools/framework/forms/RunTexts.h"

namespace Quorvex {

namespace {

constexpr double kMB = 1048576.0;
// The engine reports progress in sectors; these sizes turn it into bytes, 2048 of user data or the
// full 2352 of an audio sector.
constexpr int kDataSectorBytes = 2048;
constexpr int kRawSectorBytes = 2352;
// The run's log names at most this many unreadable places.
constexpr int kMostBadSectorLines = 1000;

constexpr CommandWord kWords[] = {{"drive", WordKind::Text}, {"image", WordKind::Path}, {"exit", WordKind::Upper}};

struct stat StatOf(const std::string& path, bool& exists)
{
    // Zeroed first, so a failed stat leaves zeros instead of garbage; callers still have to look
    // at exists.
    struct stat info {};
    exists = stat(path.c_str(), &info) == 0;
    return info;
}

// A folder of that name counts as existing too.
bool FileExists(const std::string& path)
{
    bool exists = false;
    StatOf(path, exists);
    return exists;
}

} // namespace

FennicorArguments ParseFennicorArguments(const std::vector<std::string>& words)
{
    const CommandLine line(kWords, words);
    return {line["drive"], line["image"], line["exit"]};
}

bool IsBinImage(bool audioCd, const std::string& imagePath)
{
    // An audio CD is BIN whatever the name says, while a data disc follows the extension:
    // "disc.iso" is BIN for audio and ISO for data.
    return audioCd || LowerExtension(imagePath) == ".bin";
}

std::string WithBinExtension(const std::string& imagePath)
{
    return WithExtension(imagePath, ".bin");
}

namespace {

// A copy ends "Copy process completed successfully", and only a failed one
// sounds.
ToolRunLayout CopyRunLayout()
{
    ToolRunLayout layout;
    layout.succeeded = {"Messages2", "CopySuccess", "Copy process completed successfully"};
    layout.errorSound = true;
    return layout;
}

} // namespace

// The panel gets a lambda that looks up m_now at each call, so a clock set later through SetClock
// reaches it as well.
Fennicor::Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms,
                               IFennicorDialogs& dialogs, FennicorArguments arguments, std::string programFolder)
    : TToolMainForm(burner, services, forms, std::move(programFolder)), m_dialogs(dialogs),
      m_arguments(std::move(arguments)), m_panel(services, [this] { return m_now(); }),
      m_toolRun(*this, m_panel, CopyRunLayout()), m_now(LocalNow)
{
    BuildActionTable();
    // Shown starts this timer, so the drives are searched once the window is up and not during
    // construction.
    m_startTimer = services.timers.Create(10, true, [this] { InitializeDrives(); });
}

Fennicor::Tfrm_Main::~Tfrm_Main()
{
    // The worker is let go before the events are unhooked: its job holds the engine by reference
    // and its end step holds this window.
    m_worker.reset();
    UnhookRunEvents(Burner().Events(), reProcess | reBurnDone | reJobDone);
}

void Fennicor::Tfrm_Main::SetClock(std::function<std::tm()> now)
{
    m_now = std::move(now);
}

void Fennicor::Tfrm_Main::Attach(IFennicorView& view)
{
    m_view = &view;
    AttachMainView(view);
    AttachRunViews(*this, m_toolRun, m_panel, view, view.Panel());
    TQuorvexSDK& sdk = Burner();
    // Copying only reads, so a drive that cannot burn is a valid source and belongs in the list.
    sdk.SetBurningDevicesOnly(false);
    // These values hold until CopyClicked applies the user's options. The counts of 2 agree with
    // the default option index 1, since a count is the index + 1.
    TReadErrorCorrectionParams read;
    read.ErrorCorrection = true;
    read.BlankBadSectors = false;
    read.HardwareRetryCount = 2;
    read.SoftwareRetryCount = 2;
    sdk.SetReadErrorCorrectionParams(read);
    ConnectEvents();
    LoadSettings();
    sdk.SetTempPath(Utf8ToUtf16(Places().SettingsFolder() + "/"));
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    m_options = ReadBackupOptions(settings);
}

void Fennicor::Tfrm_Main::BuildActionTable()
{
    using namespace SharedActions;
    ActionTable& table = Actions();
    table.AddMenu({kFileMenu, {"v3.0", "File", "File"}});
    table.Add(BurnerActions::MainCommandRow("Burn1", {"v17.5", "Backup", "Backup"}, "media-optical",
                                            [this] { CopyClicked(); }, "btn_Copy",
                                            {"v17.5", "Backup", "Backup", " (Ctrl+B)"}));
    table.Add(BurnerActions::OptionsRow([this] { OptionsClicked(); }));
    AddFileMenuEnd();
    AddRecorderMenu();
    if (ToolAction* info = BurnerActions::DiscInfoOnToolbar(table, "Disc Information")) {
        info->text.defaultText = "Disc Information";
        // The window's disc labels are read again with it, so they never
        // disagree with the information shown.
        info->handler = [this] {
            DriveChanged(SelectedDrive());
            ShowDiscInformation();
        };
    }
    if (ToolAction* eject = table.Row(kEject))
        eject->text.defaultText = "Eject Disc";
    table.Add(BurnerActions::EraseRow([this] { EraseClicked(); }, "Erase Disc"));
    AddHelpMenu();
}

void Fennicor::Tfrm_Main::ConnectEvents()
{
    TQuorvexEvents& events = Burner().Events();
    events.OnProcess.Set([this](TQuorvexSDK&, float percent, float, float, double sectors, double imageSectors) {
        if (!m_run.running)
            return;
        // The estimate starts with the first progress event and not with the clock in StartBackup,
        // so the wait before data flows does not distort it.
        if (m_firstProgress) {
            m_firstProgress = false;
            m_panel.StartEstimate();
        }
        // The same sector count means different amounts: 1000 sectors are 2048000 bytes of data
        // but 2352000 bytes of audio.
        const double sectorBytes = m_run.audioCd ? kRawSectorBytes : kDataSectorBytes;
        m_panel.Progress(percent, 0, sectors * sectorBytes, imageSectors * sectorBytes);
    });
    events.OnBurnDone.Set([this](TQuorvexSDK&, const SdkString& error) { BurnDone(Utf16ToUtf8(error)); });
    events.OnJobDone.Set([this](TQuorvexSDK&) { JobDone(); });
}

std::map<std::string, std::string> Fennicor::Tfrm_Main::WindowTexts() const
{
    static constexpr NamedText kTexts[] = {
        {"btn_Browse", {"Buttons", "Browse", "Browse"}},
        {"lbl_Destination", {"v3.1.2", "ImagePath", "Disc image path:"}},
        {"lbl_TimeRemaining", {"v3.0", "Remaining", "Time remaining:"}},
        {"lbl_DiscProgress", {"Captions", "ImageProgress", "Image progress:"}},
    };
    return TranslatedTexts(Services(), {kTexts, kRunPanelTexts, kSourceDiscTexts});
}

void Fennicor::Tfrm_Main::TimedLine(const std::string& text, std::uint32_t color)
{
    m_panel.TimedLine(text, color);
}

void Fennicor::Tfrm_Main::Warn(const std::string& text)
{
    Services().messages.Show(text, MessageKind::Warning, MessageButtons::Ok);
}

// ---- Start-up and the disc's description

void Fennicor::Tfrm_Main::Shown()
{
    // Kept as members because AllDone and AdvanceClicked put the caption back, and StartBackup
    // uses the copying text in several places.
    m_baseCaption = T("v17.5", "BackupDisc", "Fennicor") + " - " + kProductTitle;
    m_copyingText = T("Strings2", "CopyingImage", "Copying to image");
    if (m_view) {
        m_view->ShowProgressView(false);
        m_view->SetCaption(m_baseCaption);
        m_view->Panel().SetAdvanceVisible(false);
    }
    m_startTimer->Start();
}

void Fennicor::Tfrm_Main::InitializeDrives()
{
    if (!StartUp())
        return;
    const std::vector<std::string>& items = DriveItems();
    // -1 stands for no drive at all. Otherwise the first entry is the default, and the drive
    // argument replaces it only when it matches an entry.
    int selected = items.empty() ? -1 : 0;
    if (!m_arguments.drive.empty()) {
        const int named = DriveEntryFor(items, m_arguments.drive);
        if (named >= 0)
            selected = named;
    }
    if (m_view)
        m_view->SetDriveItems(items, selected);
    // The disc is read before a command-line run starts, so the run is the
    // only one using the drive.
    DriveChanged(selected);
    if (!m_arguments.image.empty()) {
        if (m_view)
            m_view->SetImagePath(m_arguments.image);
        CopyClicked();
        // A run refused before it started has nothing left to wait for.
        if (!m_run.running) {
            // The exit code tells the calling program that nothing was copied; the window still
            // closes only if the exit argument asks for it.
            SetExitCode(1);
            if (ExitAfterRun(m_arguments.exit) && m_view)
                m_view->Close();
        }
    }
}

void Fennicor::Tfrm_Main::DriveChanged(int index)
{
    // The dots go up before the drive is changed, so the old disc's description never stands
    // beside the new drive.
    if (m_view)
        m_view->SetDiscPanel({"...", "...", "...", "..."});
    TToolMainForm::DriveChanged(index);
}

void Fennicor::Tfrm_Main::ShowDisc()
{
    if (m_view)
        m_view->SetDiscPanel(DescribeSourceDisc(*this, "..."));
}

// ---- Commands other than the backup

void Fennicor::Tfrm_Main::OptionsClicked()
{
    // The dialog edits m_options in place, so the next CopyClicked uses the new values without
    // reading the settings again.
    Tfrm_BackupOptions options(Services(), m_options);
    m_dialogs.Run(options);
}

bool Fennicor::Tfrm_Main::ChooseImagePath()
{
    FileRequest request;
    request.filters = {{"ISO Image File", {"*.iso"}}, {"BIN Image File", {"*.bin"}}};
    request.fileName = m_view ? m_view->ImagePath() : std::string();
    const std::string chosen = Services().FileDialogs().SaveFile(request);
    // An empty answer means no file was chosen and the field keeps its text. CopyClicked ignores
    // the result and looks at the field again.
    if (chosen.empty())
        return false;
    if (m_view)
        m_view->SetImagePath(chosen);
    return true;
}

void Fennicor::Tfrm_Main::BrowseClicked()
{
    ChooseImagePath();
}

void Fennicor::Tfrm_Main::EraseClicked()
{
    // The backup tool's erase leaves the volume mounted.
    RunEraseCommand(*this, Forms(), {IsRewritableMedium, [this] { return QuickEraseDisc(*this, Forms(), false); }});
}

// Closing is refused only while a run is going and its Cancel button is enabled; without a view it
// is allowed.
bool Fennicor::Tfrm_Main::CloseQuery() const
{
    return !(m_run.running && m_view && m_view->Panel().CancelEnabled());
}

void Fennicor::Tfrm_Main::AdvanceClicked()
{
    if (!m_view)
        return;
    m_view->Panel().SetAdvanceVisible(false);
    m_view->Panel().SetCancel(true, true);
    m_view->SetCaption(m_baseCaption);
    m_view->ShowProgressView(false);
    m_toolRun.SetPanelShown(false);
}

// ---- The backup run

bool Fennicor::Tfrm_Main::FitsOnTarget(const std::string& imagePath)
{
    const std::string folder = FolderOf(imagePath);
    const std::int64_t free = Services().system.FreeBytes(folder);
    // An unknown figure skips the check.
    if (free <= 0 || Burner().MediumInformation().MediumUsedSize <= static_cast<double>(free))
        return true;
    Warn(T("Messages", "NotEnough", "There is not enough space on the disc.") + "\r" +
         T("Captions3", "Letter", "Drive letter:") + " " + folder);
    return false;
}

// Every refusal returns while m_run.running is still false, which is how InitializeDrives learns
// that a command-line run never began. The order counts: the space and audio checks use the medium
// information, so they follow ReadDisc.
void Fennicor::Tfrm_Main::CopyClicked()
{
    if (m_run.running || !m_view)
        return;
    m_view->Panel().ClearLog();
    if (m_view->ImagePath().empty())
        ChooseImagePath();
    std::string path = m_view->ImagePath();
    if (path.empty()) {
        Warn(T("Messages2", "SpecifyImage", "Please specify the image file."));
        return;
    }
    TQuorvexSDK& sdk = Burner();
    // The disc may have been changed since the drive was chosen, so it is selected and read again.
    SelectDrive(SelectedDrive());
    ReadDisc();
    // The reading options are applied at each start, so a change made in the options dialog counts
    // from the next copy.
    sdk.SetReadSpeed(m_options.lowestSpeed ? 1 : sdk.MaxReadSpeed());
    sdk.Options().SetCacheSize(CacheBytes(m_options.cacheMB));
    sdk.SetReadErrorCorrectionParams(ReadRetryParams(m_options));
    if (NoDisc()) {
        // With no drive selected the index is negative, and the drive's name is left out of the
        // message instead of being read from outside the list.
        const int drive = SelectedDrive();
        Warn(T("Messages2", "NoDiscSource", "There is no disc in the source drive.") +
             (drive >= 0 ? "\r" + DriveItems()[static_cast<std::size_t>(drive)] : std::string()));
        return;
    }
    if (!FitsOnTarget(path))
        return;
    const bool audioCd = sdk.MediumInformation().ExtendedMediumType == emtCD_Audio;
    // OK here agrees to BIN, and the next step changes the path; another answer ends the command
    // with nothing altered.
    if (audioCd && LowerExtension(path) == ".iso" &&
        Services().messages.Show(T("v11.1", "AudioInfo", "Audio CD can be saved into BIN format only."),
                                 MessageKind::Information, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    // This covers any other extension, not just .iso. The field is updated at the end, so that it
    // shows the path really written.
    if (audioCd && WithBinExtension(path) != path) {
        path = WithBinExtension(path);
        // The save dialog asked about the name chosen, not this one.
        if (FileExists(path) &&
            Services().messages.Show(T("Messages2", "FileExists", "File with following name already exists:") +
                                         "\r\r\"" + path + "\"\r\r" + T("v8.0", "Overwrite", "Overwrite?"),
                                     MessageKind::Warning, MessageButtons::YesNo) != MessageAnswer::Yes)
            return;
        m_view->SetImagePath(path);
    }
    // A fresh record drops what the last run left. An old burnDone, for example, would let the
    // first JobDone end this run before its own BurnDone had come.
    m_run = BackupRun{};
    m_toolRun.Begin(m_baseCaption);
    m_run.imagePath = path;
    m_run.audioCd = audioCd;
    m_run.binImage = IsBinImage(audioCd, path);
    StartBackup();
}

// One fixed name serves the whole run: the engine gets it in StartBackup, and LogBlankedSectors
// reads the file and removes it.
std::string Fennicor::Tfrm_Main::BadSectorList() const
{
    return Places().TempFolder() + "/fennicor-bad-sectors.txt";
}

// Relies on what CopyClicked has settled: there is a view, and m_run holds the path and the
// format. The window is switched to the progress view before the engine starts, so the first
// events find the panel ready.
void Fennicor::Tfrm_Main::StartBackup()
{
    const int drive = SelectedDrive();
    const std::vector<std::string>& items = DriveItems();
    AddToLog(m_baseCaption);
    AddToLog(drive >= 0 && drive < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(drive)] : "");
    AddToLog(DiscType());
    AddToLog("");
    TimedLine(T("Strings2", "Destination", "Destination:") + " " + m_run.imagePath);
    if (m_options.retry || m_options.blank)
        TimedLine(T("v18.0", "Correction", "Error correction activated"));
    if (m_options.fullCapacity)
        TimedLine(T("v18.0", "FullCapacity", "Backup full capacity"));

    m_panel.Begin(m_copyingText + "...");
    m_view->ShowProgressView(true);
    m_toolRun.SetPanelShown(true);
    m_view->SetCopyEnabled(false);
    m_panel.StartClock();
    m_panel.StartProgress(m_copyingText + "...", 0);
    m_firstProgress = true;
    m_taskbar->SetStyle(tbpsNormal);
    m_taskbar->SetVisible(true);
    m_taskbar->SetProgress(0);
    KeepAwakeForRun(m_panel, Services(), *m_awake, Common().sleep);
    TimedLine(m_copyingText);
    // Both fields must be set before the worker starts. The event handlers drop everything while
    // running is false, and RemoveIncompleteImage compares file times with startedAt.
    m_run.running = true;
    m_run.startedAt = std::time(nullptr);

    TQuorvexSDK& sdk = Burner();
    // The engine counts drives from 1 and the list from 0, so entry 0 is device 1.
    sdk.SetReadDevice(drive + 1);
    const std::string badSectors = BadSectorList();
    MakeFolder(FolderOf(badSectors));
    // A list left over from an interrupted run would be logged as this disc's unreadable sectors.
    // If there is none, the call fails and that does not matter.
    std::remove(badSectors.c_str());
    const SdkString path = Utf8ToUtf16(m_run.imagePath);
    const SdkString badSectorPath = Utf8ToUtf16(badSectors);
    const std::int32_t format = m_run.binImage ? ffBin : ffISO;
    const bool fullCapacity = m_options.fullCapacity;
    // Shared because the job writes it and the end step reads it after this method has returned
    // and its locals are gone.
    auto started = std::make_shared<bool>(false);
    // The job takes its values by copy and touches no member of the window, apart from the engine
    // it is given; m_run is left to the end step.
    m_worker = Services().workers.Start(
        [&sdk, path, badSectorPath, format, fullCapacity, started] {
            *started = sdk.CreateImage(path, badSectorPath, format, TImageTypes{ffISO}, 8, fullCapacity);
        },
        [this, &sdk, started] {
            m_run.started = *started;
            // A job that did not start sends no end event.
            if (!*started) {
                // The text must not stay empty, because AllDone takes an empty error for success;
                // the error number fills in when the engine has no words.
                std::string error = Utf16ToUtf8(sdk.LastErrorText());
                if (error.empty())
                    error = "Error " + std::to_string(sdk.LastError());
                RunEnded(error);
            }
        });
}

void Fennicor::Tfrm_Main::CancelClicked()
{
    if (!m_run.running)
        return;
    m_toolRun.Cancel();
    m_panel.Cancelling();
    // This only asks the engine to stop. The run is still marked as running, and AllDone readies
    // the window once the end events arrive.
    Burner().Abort();
}

// The engine reports the copy's end before it lets go of the drive, and
// refuses the drive queries of the end step (CD-Text, sessions, unlocking)
// until then: the run ends with the job.
void Fennicor::Tfrm_Main::BurnDone(const std::string& error)
{
    if (!m_run.running)
        return;
    m_run.error = error;
    m_run.burnDone = true;
}

void Fennicor::Tfrm_Main::JobDone()
{
    // Both events are needed: a job end with no BurnDone before it is ignored, so AllDone always
    // finds the outcome stored.
    if (m_run.running && m_run.burnDone)
        AllDone();
}

// Ends a run that gets no end events from the engine. The running test keeps AllDone from being
// entered for a run already finished.
void Fennicor::Tfrm_Main::RunEnded(const std::string& error)
{
    if (!m_run.running)
        return;
    m_run.error = error;
    AllDone();
}

void Fennicor::Tfrm_Main::LogBlankedSectors()
{
    // If there is no list, the stream fails to open, the loop is never entered and nothing is
    // logged.
    std::ifstream list(BadSectorList());
    int lines = 0;
    for (std::string line; std::getline(list, line);) {
        // getline takes off only the line feed, so the carriage return of a CR LF ending is
        // removed here; otherwise a blank line would look filled.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (++lines > kMostBadSectorLines)
            break;
        TimedLine(T("Strings2", "BadSector", "Unreadable sector:") + " " + line, LogColor::Red);
    }
    list.close();
    std::remove(BadSectorList().c_str());
}

void Fennicor::Tfrm_Main::InsertCdTextIntoCue()
{
    TimedLine(T("v6.5", "GeneratingCue", "Generating CUE file"));
    TQuorvexSDK& sdk = Burner();
    // A failed query leaves the wrapper's previous session values.
    sdk.GetSessionInformation(0, 1);
    const TSessionInfo session = sdk.SessionInformation();
    // Entry 0 describes the whole disc and entry t describes track t, so a disc of 12 tracks with
    // full CD-Text has 13 entries.
    const bool cdText = sdk.GetCDTextTags(0) && sdk.CDTextTagsCount() > 0;
    std::string title, performer;
    if (cdText) {
        title = Utf16ToUtf8(sdk.CDTextTags(0).Title);
        performer = Utf16ToUtf8(sdk.CDTextTags(0).Performer);
    }
    std::vector<CueTrack> tracks;
    // 99 is the highest track number a CD can have, so the loop stays short even when the session
    // values are stale. A first track above the last gives no tracks.
    for (std::uint32_t t = session.FirstTrack; t <= session.LastTrack && t <= 99; ++t) {
        CueTrack track;
        track.number = static_cast<int>(t);
        // A track past the last entry keeps an empty title and performer but still goes into the
        // list.
        if (cdText && static_cast<std::int32_t>(t) < sdk.CDTextTagsCount()) {
            track.title = Utf16ToUtf8(sdk.CDTextTags(static_cast<std::int32_t>(t)).Title);
            track.performer = Utf16ToUtf8(sdk.CDTextTags(static_cast<std::int32_t>(t)).Performer);
        }
        tracks.push_back(track);
    }
    const std::string cue = ImageCuePath(m_run.imagePath);
    // The engine's sheet stays when it cannot be rewritten; the run goes on.
    if (!InsertCdText(cue, title, performer, tracks))
        TimedLine(T("Messages", "CueFailed", "Unable to write the CUE file:") + " " + cue, LogColor::Red);
}

void Fennicor::Tfrm_Main::RemoveIncompleteImage()
{
    // Times are compared in whole seconds: with a start at 500, a file last changed at 499 stays
    // and one changed at 500 goes. The message appears only if something was really deleted.
    bool removed = false;
    const auto removeWritten = [this, &removed](const std::string& path) {
        bool exists = false;
        const struct stat info = StatOf(path, exists);
        // Only what this run wrote: an older file of that name stays.
        if (exists && S_ISREG(info.st_mode) && info.st_mtime >= m_run.startedAt && std::remove(path.c_str()) == 0)
            removed = true;
    };
    removeWritten(m_run.imagePath);
    // The sheet is considered only for a BIN run; beside an ISO, a CUE file of the same name is
    // left alone.
    if (m_run.binImage)
        removeWritten(ImageCuePath(m_run.imagePath));
    if (removed)
        TimedLine(T("Messages2", "ImageRemoved", "Incomplete image removed:") + " " + m_run.imagePath, LogColor::Red);
}

// Finishes a run of either outcome, told apart by m_run.error being empty. It needs the view and a
// run still marked as running, and it leaves the window ready for another copy.
void Fennicor::Tfrm_Main::AllDone()
{
    TQuorvexSDK& sdk = Burner();
    m_panel.StopTimers();
    IRunPanelView& panel = m_view->Panel();
    panel.SetDiscProgress(100, 100);
    m_taskbar->SetProgress(100);
    sdk.UnlockDevice(SelectedDrive() + 1);

    LogBlankedSectors();
    // Done ahead of the success lines. A CUE file that cannot be rewritten is logged in red but
    // leaves m_run.error empty, so the copy still counts as successful.
    if (m_run.audioCd && m_run.error.empty())
        InsertCdTextIntoCue();
    if (!m_run.error.empty()) {
        panel.SetAction(T("Messages", "Failed", "Process failed"));
        m_taskbar->SetStyle(tbpsError);
        TimedLine(m_run.error, LogColor::Red);
        m_toolRun.Fail(m_run.error);
        RemoveIncompleteImage();
    } else {
        const std::string done = T("Messages2", "CopySuccess", "Copy process completed successfully");
        panel.SetAction(done);
        TimedLine(done, LogColor::Green);
        AddToLog("");
        bool exists = false;
        // The size is taken from the file itself and cut to whole megabytes: 734500000 bytes show
        // as 700. A file that cannot be found shows as 0.
        const struct stat image = StatOf(m_run.imagePath, exists);
        const double bytes = exists ? static_cast<double>(image.st_size) : 0;
        AddToLog(T("Captions4", "ImageSize", "Image file size:") + " " + GroupedText(std::floor(bytes / kMB)) + " " +
                     T("Strings2", "MB", "MB"),
                 LogColor::Blue);
        AddToLog(T("Strings", "TotalTime", "Total time:") + " " + ClockText(m_panel.ElapsedSeconds()), LogColor::Blue);
    }

    // The figures are cleared for the next run, while the action text and the log keep the outcome
    // on view.
    panel.SetElapsed("...");
    panel.SetRemaining("...");
    panel.SetWritten("");
    panel.SetDiscProgress(0, 100);
    m_taskbar->SetProgress(0);
    m_taskbar->SetVisible(false);
    m_view->SetCaption(m_baseCaption);
    m_view->SetCopyEnabled(true);
    m_panel.RunEnded();
    // Ready for the next run, still hidden.
    panel.SetCancel(false, true);
    m_toolRun.End();
    // From here on a late end event is ignored and CopyClicked accepts a new run.
    m_run.running = false;
    if (Common().sleep)
        m_awake->SetIsCritical(false);
    // Saved before the last call, which may close the window or shut the computer down. The
    // shut-down box is read only now, so a choice made during the run counts.
    SaveLogFile();
    CloseAfterRun(*this, m_view, panel.ShutDownChecked(), ExitAfterRun(m_arguments.exit));
}

} // namespace Quorvex
