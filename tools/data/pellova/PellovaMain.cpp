/*
 * Copies a disc, either straight from one drive to another or through an image file in a temporary
 * folder. CopyClicked picks the way. The image way runs from ReadToImage over BurnDone, ImageMade,
 * DoBurn and BurnCopy to StartBurn, and both ways end in AllDone or, before a burn has started, in
 * CancelBurn. Engine calls that take long run on a worker, and the engine reports their end by its
 * burn-done event. The stage flags in m_run tell BurnDone which job has ended, so they must be set
 * before a job starts.
 */
#include "tools/data/pellova/PellovaMain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>

#include "tools/data/pellova/PellovaOptions.h"
#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/BurnRunSteps.h"
#include "tools/framework/forms/BurnSwitches.h"
#include "tools/framework/forms/BurnerActions.h"
#include "tools/framework/forms/DiscErasing.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/EngineFailure.h"
#include "tools/framework/forms/NamedTexts.h"
#include "tools/framework/forms/ReadRetry.h"
#include "tools/framework/forms/RunStartLines.h"
#include "tools/framework/forms/RunEvents.h"
#include "tools/framework/forms/RunTexts.h"

namespace Quorvex {

namespace {

constexpr double kMB = 1048576.0;
// An image up to this size fits a CD.
constexpr double kLargestCDImage = 838860800.0;

// True for a regular file; a folder or a path that cannot be read counts as missing.
bool FileExists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A failed stat gives 0, which looks like an empty file, so BurnCopy checks FileExists first.
double FileSize(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) : 0;
}

// Cuts blanks and tabs at both ends; text made of nothing else gives an empty string. For " /tmp/x
// " first is 1 and the last kept index is 6, so six characters remain.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

// The shared run's panel over the copier's own progress view: its bar is
// the disc bar, and it has no buffer, speed or read-back rows.
class PellovaPanelView : public IRunPanelView {
public:
    explicit PellovaPanelView(IPellovaView& view) : m_view(view) {}
    void SetAction(const std::string& text) override { m_view.SetAction(text); }
    void SetDiscProgress(int value, int maximum) override
    {
        // The copier's bar runs from 0 to 100: 512 of 2048 gives 25. A maximum of 0 shows an empty
        // bar and avoids a division by zero.
        m_view.SetDiscProgress(maximum > 0 ? value * 100 / maximum : 0);
    }
    void SetBufferProgress(int, int) override {}
    void SetDiscProgressLabel(const std::string&) override {}
    void SetBufferLabel(const std::string&) override {}
    void SetUsage(const std::string&) override {}
    void SetWritten(const std::string& text) override { m_view.SetDiscWritten(text); }
    void SetElapsed(const std::string& text) override { m_view.SetElapsed(text); }
    void SetRemaining(const std::string&) override {}
    void SetCancel(bool visible, bool enabled) override { m_view.SetCancel(visible, enabled); }
    bool CancelEnabled() const override { return m_view.CancelEnabled(); }
    void SetAdvanceVisible(bool visible) override { m_view.SetAdvanceVisible(visible); }
    void SetOptionsVisible(bool) override {}
    bool VerifyChecked() const override { return false; }
    void SetVerifyChecked(bool) override {}
    bool ShutDownChecked() const override { return m_view.ShutDownChecked(); }
    ILogView& Log() override { return m_view.Log(); }
    void ClearLog() override { m_view.ClearLog(); }

private:
    // Not owned; the view must outlive this adapter.
    IPellovaView& m_view;
};

namespace {

// The copier's end texts: a stopped copy's action line is "Process failed".
ToolRunLayout CopyRunLayout()
{
    ToolRunLayout layout = ToolRunLayout::WithEndSounds();
    layout.succeeded = {"Messages2", "CopySuccess", "Copy process completed successfully"};
    layout.cancelled = layout.failed;
    return layout;
}

} // namespace

// The capacity in bytes for a medium type code. Listed codes have a fixed size, code 0 has none,
// and other codes fall back to the size the engine measured. CopyDirect compares the result for
// exact equality with a disc's free size, so a changed figure changes which discs count as empty.
double NominalCapacity(int code, double mediumSize)
{
    switch (code) {
    case 0: return 0;
    case 5:
    case 7:
    case 8:
    case 9: return 4706074624.0;
    case 6: return 4700307456.0;
    case 10:
    case 11: return 4700372992.0;
    case 15:
    case 16: return 8547991552.0;
    case 17: return 8543666176.0;
    case 18:
    case 19:
    case 20: return 25025314816.0;
    default: return mediumSize;
    }
}

// The panel's clock calls m_now through this at the time it is asked, so it follows the member's
// present value. The timers are created here but stay idle: Shown starts the first one, and the
// run methods start the others.
Pellova::Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IPellovaDialogs& dialogs,
                              std::string programFolder)
    : TToolMainForm(burner, services, forms, std::move(programFolder)), m_forms(forms), m_dialogs(dialogs),
      m_panel(services, [this] { return m_now(); }), m_toolRun(*this, m_panel, CopyRunLayout()), m_now(LocalNow)
{
    BuildActionTable();
    ITimers& timers = services.timers;
    m_startTimer = timers.Create(10, true, [this] { InitializeDrives(); });
    // The run's time is counted in ticks of this timer, so time during which it is stopped is not
    // part of the total.
    m_elapsedTimer = timers.Create(1000, false, [this] {
        ++m_run.seconds;
        if (m_view)
            m_view->SetElapsed(ClockText(m_run.seconds));
    });
    m_progressTimer = timers.Create(100, false, [this] { DrawProgress(); });
    // Burn and end steps go through short timers. The callback that starts one can return before
    // the next step opens a form or uses the engine again.
    m_burnTimer = timers.Create(100, true, [this] { ImageMade(); });
    m_allDoneTimer = timers.Create(100, true, [this] { AllDone(); });
}

// The worker goes first because its callbacks use this object. The engine is held by reference and
// its handlers capture this, so they are unhooked before the members are gone.
Pellova::Tfrm_Main::~Tfrm_Main()
{
    m_worker.reset();
    UnhookRunEvents(Burner().Events(), reProcess | reFinalize | reBurnDone);
}

// Must run before the window is used: it stores the view, wraps it for the shared run panel, hooks
// the engine's events and loads the options.
void Pellova::Tfrm_Main::Attach(IPellovaView& view)
{
    m_view = &view;
    AttachMainView(view);
    m_panelView = std::make_unique<PellovaPanelView>(view);
    AttachRunViews(*this, m_toolRun, m_panel, view, *m_panelView);
    TQuorvexSDK& sdk = Burner();
    // The source may be a drive that cannot burn, so the drive list is not limited to recorders.
    sdk.SetBurningDevicesOnly(false);
    sdk.SetMediaChangeNotification(false);
    sdk.SetInfoTextLevel(ilInfo);
    // Starting values; CopyClicked replaces them with those from the options before it reads a
    // source.
    TReadErrorCorrectionParams read;
    read.ErrorCorrection = true;
    read.HardwareRetryCount = 2;
    read.SoftwareRetryCount = 2;
    sdk.SetReadErrorCorrectionParams(read);
    ConnectEvents();
    LoadOptions();
}

void Pellova::Tfrm_Main::LoadOptions()
{
    LoadSettings();
    Burner().SetTempPath(Utf8ToUtf16(Places().SettingsFolder() + "/"));
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    m_options = ReadDiscCopyOptions(settings, Places().TempFolder());
    // 80 MB, or 83886080 bytes.
    Burner().Options().SetCacheSize(80 * 1024 * 1024);
}

void Pellova::Tfrm_Main::BuildActionTable()
{
    using namespace SharedActions;
    ActionTable& table = Actions();
    table.AddMenu({kFileMenu, {"v3.0", "File", "File"}});
    table.Add(BurnerActions::MainCommandRow("Copy1", {"v2.3.0", "Copy", "Copy"}, "media-optical-copy",
                                            [this] { CopyClicked(); }, "btn_Copy",
                                            {"v3.0", "Pellova2", "Copy disc", " (Ctrl+B)"}));
    table.Add(BurnerActions::OptionsRow([this] { OptionsClicked(); }));
    AddFileMenuEnd();
    AddRecorderMenu();
    BurnerActions::DiscInfoOnToolbar(table);
    table.Add(BurnerActions::EraseRow([this] { EraseClicked(); }));
    AddHelpMenu();
}

// The progress handler just stores the engine's figures. DrawProgress shows them on its own timer,
// so the rate of the events does not set the rate of repainting.
void Pellova::Tfrm_Main::ConnectEvents()
{
    TQuorvexEvents& events = Burner().Events();
    events.OnProcess.Set([this](TQuorvexSDK&, float percent, float, float, double written, double size) {
        m_run.percent = percent;
        m_run.bytesWritten = written;
        m_run.imageSize = size;
    });
    events.OnFinalize.Set([this](TQuorvexSDK&) { Finalized(); });
    events.OnBurnDone.Set([this](TQuorvexSDK&, const SdkString& error) { BurnDone(Utf16ToUtf8(error)); });
}

void Pellova::Tfrm_Main::TimedLine(const std::string& text, std::uint32_t color)
{
    m_panel.TimedLine(text, color);
}

// The name of a drive by its zero-based index, or an empty string when there is no such drive. The
// cast is there to reach the list from a const method, and the list is not changed.
std::string Pellova::Tfrm_Main::DriveItem(int index) const
{
    const auto& items = const_cast<Pellova::Tfrm_Main*>(this)->DriveItems();
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)] : "";
}

// Joins the copier's three captions with the shared tables for the run panel and the source disc.
// Each entry pairs a control's name with its text and the English wording.
std::map<std::string, std::string> Pellova::Tfrm_Main::WindowTexts() const
{
    static constexpr NamedText kTexts[] = {
        {"lbl_Destination", {"Captions", "Destination", "Destination drive:"}},
        {"lbl_ImageProgress", {"Captions", "ImageProgress", "Image progress:"}},
        {"lbl_DiscProgress", {"Captions", "DiscProgress", "Disc progress:"}},
    };
    return TranslatedTexts(Services(), {kTexts, kRunPanelTexts, kSourceDiscTexts});
}

// ---- Start-up and the disc panel

void Pellova::Tfrm_Main::Shown()
{
    m_copyingImage = T("Strings2", "CopyingImage", "Copying to image");
    m_copyingDisc = T("Strings2", "Copying", "Copying to disc");
    m_written = T("Strings", "Written", "MB written");
    m_of = T("Strings", "Of", "of");
    m_closing = T("Messages", "ClosingTrack", "Closing track");
    m_baseCaption = T("v3.0", "Pellova2", "Copy Disc") + " - " + kProductTitle;
    m_copies = 1;
    if (m_view) {
        m_view->ShowProgressPanel(false);
        m_view->SetCaption(m_baseCaption);
        m_view->SetAdvanceVisible(false);
    }
    m_startTimer->Start();
}

// Fills both drive boxes. The first drive is the source; with two or more drives the second is the
// destination, and with one drive it serves as both. Without a drive the window closes.
void Pellova::Tfrm_Main::InitializeDrives()
{
    if (!StartUp())
        return;
    std::vector<std::string>& items = DriveItems();
    if (items.empty()) {
        if (m_view)
            m_view->Close();
        return;
    }
    m_destination = items.size() >= 2 ? 1 : 0;
    if (m_view) {
        m_view->SetDriveItems(items, 0);
        m_view->SetDestinationItems(items, m_destination);
    }
    DriveChanged(0);
}

void Pellova::Tfrm_Main::DriveChanged(int index)
{
    // Dots stand in the panel while the new drive's disc is read, in place of the previous disc's
    // details.
    SourceDiscPanel panel{"...", "...", "...", "..."};
    if (m_view)
        m_view->SetDiscPanel(panel);
    SelectDrive(index);
    ReadDisc();
    ShowDisc();
}

void Pellova::Tfrm_Main::ShowDisc()
{
    if (m_view)
        m_view->SetDiscPanel(DescribeSourceDisc(*this, ""));
}

std::string Pellova::Tfrm_Main::GetVolumeLabel(int driveIndex)
{
    return ReadVolumeLabel(Burner(), driveIndex);
}

double Pellova::Tfrm_Main::GetCapacity()
{
    const TMediumInfo& medium = Burner().MediumInformation();
    return NominalCapacity(medium.MediumTypeCode, medium.MediumSize);
}

// ---- Commands other than the copy

void Pellova::Tfrm_Main::OptionsClicked()
{
    // The number of copies is handed over beside the stored options, since it starts at 1 whenever
    // the window is shown.
    Tfrm_CopyOptions options(Services(), m_options, m_copies, Places().TempFolder());
    m_dialogs.Run(options);
}

void Pellova::Tfrm_Main::EraseClicked()
{
    // The command from the menu dismounts the volume, while the erase inside BurnCopy passes
    // false.
    RunEraseCommand(*this, m_forms, {IsRewritableMedium, [this] { return RunErase(true); }});
}

std::string Pellova::Tfrm_Main::RunErase(bool dismount)
{
    // The erase job ends with a burn-done event of its own, while its form
    // is up or soon after: it is not the end of the copy. After a failed
    // erase no copy runs, and any such event is passed over as such.
    m_run.erasePending = true;
    std::string error = QuickEraseDisc(*this, m_forms, dismount);
    if (!error.empty())
        m_run.erasePending = false;
    return error;
}

// Refuses to close while a run is busy and can still be cancelled. Without a view there is nothing
// to hold the window open for.
bool Pellova::Tfrm_Main::CloseQuery() const
{
    return !(m_run.busy && m_view && m_view->CancelEnabled());
}

// AllDone leaves the image on disk because further copies need it, so it is removed when the
// window closes. The path is empty if no image run has set it.
void Pellova::Tfrm_Main::Closing()
{
    if (!m_run.imagePath.empty())
        unlink(m_run.imagePath.c_str());
}

// Leaves the panel of a finished run for the main view and takes the percentage out of the caption
// and the taskbar. The cancel button is made ready for the next run.
void Pellova::Tfrm_Main::AdvanceClicked()
{
    if (!m_view)
        return;
    m_view->SetAdvanceVisible(false);
    m_view->SetCancel(true, true);
    m_view->SetCaption(m_baseCaption);
    m_view->ShowProgressPanel(false);
    m_toolRun.SetPanelShown(false);
    m_taskbar->SetProgress(0);
    m_taskbar->SetVisible(false);
}

// ---- The copy

void Pellova::Tfrm_Main::CopyClicked()
{
    const int source = SelectedDrive();
    DismountVolume(DriveLetter(source), false);
    if (m_view)
        m_view->ClearLog();
    TQuorvexSDK& sdk = Burner();
    SelectDrive(source);
    ReadDisc();
    sdk.SetReadSpeed(sdk.MaxReadSpeed());
    sdk.SetReadErrorCorrectionParams(ReadRetryParams(m_options));
    if (NoDisc()) {
        Services().messages.Show(T("Messages2", "NoDiscSource", "There is no disc in the source drive."),
                                 MessageKind::Warning, MessageButtons::Ok);
        return;
    }
    const TMediumInfo& medium = sdk.MediumInformation();
    // An ISO image holds the first data track alone: a CD with audio or
    // further tracks beside its data track goes through the raw image.
    m_run.binImage = medium.ExtendedMediumType == emtCD_Audio || medium.LastSession > 1 ||
                     (IsCDMedium(medium.MediumTypeCode) && medium.LastTrack > medium.FirstTrack);
    m_run.discStage = false;
    m_toolRun.Begin(m_baseCaption);
    // Kept now because a later ReadDisc on the destination replaces the details of the current
    // disc.
    m_sourceType = DiscType();
    if (m_options.direct && !SameDrive())
        return CopyDirect();
    if (m_options.direct) {
        const std::string question = T("v14.1", "SameDrive", "Disc will be copied in two stages using drive:") + "\r" +
                                     DriveItem(source) + "\r\r" +
                                     T("v14.1", "OkClose", "Click OK to continue, or Cancel to return.");
        if (Services().messages.Show(question, MessageKind::Information, MessageButtons::OkCancel) != MessageAnswer::Ok)
            return;
        // For the rest of this run of the program; the stored option stays.
        m_options.direct = false;
    }
    ReadToImage();
}

// The medium text brings its own leading blank: " CD-R/RW" gives "empty CD-R/RW".
std::string Pellova::Tfrm_Main::RequiredText(const std::string& medium)
{
    return T("Messages", "Empty", "empty") + medium;
}

// The wait-for-disc form on the destination; true when the user answered OK.
// The blank disc after the source was read into an image is the run's next.
bool Pellova::Tfrm_Main::WaitForDisc(const char* messageKey, const char* message, bool nextDisc)
{
    // The form also shows m_required, so the caller must have set it for the present disc.
    return AskForDisc(*this, m_forms,
                      {T("Messages", messageKey, message),
                       T("v5.2", "InsertEmpty", "Please insert an empty disc to continue."), m_required, m_destination,
                       nextDisc});
}

void Pellova::Tfrm_Main::StartLines()
{
    RecorderStartLines(m_panel, Services(), *m_awake, Common().sleep, m_options.opc);
}

// Waits until the destination holds an empty disc, then starts a drive-to-drive copy on the
// worker. If the user gives up while waiting, CancelBurn ends the run, as no engine job exists
// yet.
void Pellova::Tfrm_Main::CopyDirect()
{
    TQuorvexSDK& sdk = Burner();
    const int source = SelectedDrive();
    // Read now, while the source is the disc last read: a copy the engine
    // refuses says which disc was to go onto which.
    const CopiedDisc from{m_sourceType, RecordedSizeText(*this), DriveItem(source)};
    for (;;) {
        m_run.runError.clear();
        m_required = RequiredText(" " + DiscType());
        // Drive indexes count from 0 here and device numbers from 1 in the engine, so each call
        // adds 1.
        sdk.SetBurnDevice(m_destination + 1);
        ReadDisc();
        sdk.SetReadSpeed(sdk.MaxReadSpeed());
        SetModalOK(false);
        if (NoDisc()) {
            if (!WaitForDisc("NoDisc", "There is no disc in the drive."))
                return CancelBurn();
            continue;
        }
        const TMediumInfo& medium = sdk.MediumInformation();
        // A disc is empty by its status or when nothing on it is used. An overwritable one also
        // passes when its free size equals the full capacity for its type.
        bool empty = medium.MediumStatus == mtEmptyDisk || medium.MediumUsedSize == 0;
        if (IsOverwritableMedium(medium.MediumTypeCode))
            empty = empty || medium.MediumFreeSize == GetCapacity();
        if (empty)
            break;
        if (!WaitForDisc("NotEmpty", "The disc is not empty."))
            return CancelBurn();
    }
    sdk.SetReadDevice(source + 1);
    // Set before the job starts; BurnDone passes over events that arrive outside both stages.
    m_run.discStage = true;
    LogRunHeader(DriveItem(m_destination));
    StartLines();
    TimedLine(m_copyingDisc);

    // A direct copy makes one disc. AllDone counts this down to -1, which is why its test for
    // further copies also looks at the direct option.
    m_run.copiesDone = 0;
    ShowRunPanel(m_copyingDisc, false);
    const TReadMode mode = m_options.readMode == crUserData        ? rmUserData
                           : m_options.readMode == crRawSubchannel ? rmRawSubchannel
                                                                   : rmRaw;
    const CopiedDisc onto{DiscType(), "", DriveItem(m_destination)};
    // Both callbacks share these values and may run after this method has returned, so they live
    // on the heap and not on the stack.
    auto started = std::make_shared<bool>(false);
    auto refusal = std::make_shared<std::string>();
    m_worker = Services().workers.Start(
        [this, &sdk, mode, started, refusal, from, onto] {
            *started = sdk.CopyDisk(wmDAO, mode, false, false, 8, true);
            // The engine's words about a refusal come a moment after the
            // call: the worker waits for them, not the GUI thread.
            if (!*started)
                *refusal = CopyRefusedText(sdk, Services(), from, onto);
        },
        [this, started, refusal] {
            // A copy that started ends through BurnDone. A refused one is brought to AllDone from
            // here, with the engine's text as its error.
            if (!*started) {
                m_run.runError = *refusal;
                m_allDoneTimer->Start();
            }
        });
}

// The third line differs by way: the destination drive for a direct copy, the type of the source
// disc for an image.
void Pellova::Tfrm_Main::LogRunHeader(const std::string& third)
{
    const int source = SelectedDrive();
    AddToLog(m_baseCaption);
    AddToLog(DriveItem(source));
    AddToLog(third);
    AddToLog("");
    TimedLine(T("Strings2", "Source", "Source:") + " " + DriveItem(source));
    TimedLine(T("Strings2", "Destination", "Destination:") + " " + DriveItem(m_destination));
}

// Resets the figures of the last run and starts both run timers. StartBurn restarts the timers but
// leaves the seconds alone, so the total covers the image and all copies, without the waits for a
// disc between them.
void Pellova::Tfrm_Main::ShowRunPanel(const std::string& action, bool imageRow)
{
    m_run.seconds = 0;
    m_run.percent = 0;
    m_run.imageProgress = m_run.discProgress = 0;
    m_run.busy = true;
    m_taskbar->SetStyle(tbpsNormal);
    m_taskbar->SetVisible(true);
    if (m_view) {
        m_view->SetElapsed("...");
        m_view->SetAction(action + "...");
        m_view->ShowProgressPanel(true);
        // The last run's bars stayed as it ended.
        m_view->SetImageProgress(0);
        m_view->SetDiscProgress(0);
        m_toolRun.SetPanelShown(true);
        m_view->SetImageRowEnabled(imageRow);
        m_view->SetCancel(true, true);
        m_view->SetAdvanceVisible(false);
        m_view->SetCopyEnabled(false);
        m_view->SetInfoEnabled(false);
        m_view->SetShutDownVisible(true);
    }
    m_elapsedTimer->Start();
    m_progressTimer->Start();
}

// Puts the buttons into their state after a run: copying is possible again, cancel is hidden, and
// the button that leads back to the main view appears.
void Pellova::Tfrm_Main::ShowRunStopped()
{
    if (!m_view)
        return;
    m_view->SetElapsed("...");
    m_view->SetImageWritten("");
    m_view->SetDiscWritten("");
    m_view->SetCopyEnabled(true);
    m_view->SetCancel(false, false);
    m_view->SetAdvanceVisible(true);
}

// The folder from the options, or the program's own one when the field is empty or blank.
std::string Pellova::Tfrm_Main::TempFolder() const
{
    const std::string chosen = Trimmed(m_options.tempFolder);
    return chosen.empty() ? Places().TempFolder() : chosen;
}

// First stage of a copy through an image: reads the source into a file on the worker. The stage
// ends in BurnDone, whether the engine sends its event or the job never started.
void Pellova::Tfrm_Main::ReadToImage()
{
    const int source = SelectedDrive();
    LogRunHeader(m_sourceType);
    m_taskbar->SetProgress(0);
    // Despite its name this counts the copies still to burn: it starts at the full number and
    // AllDone takes one off after each burn.
    m_run.copiesDone = m_copies;
    ShowRunPanel(m_copyingImage, true);

    const std::string folder = TempFolder();
    MakeFolder(folder);
    StartLines();
    m_run.imagePath = folder + "/" + (m_run.binImage ? "korvane.bin" : "korvane.iso");
    // An image of an earlier run must not pass for this run's.
    unlink(m_run.imagePath.c_str());
    TimedLine(m_copyingImage + " \"" + m_run.imagePath + "\"");
    // Must be set before the worker starts, or BurnDone would pass over the end of the job.
    m_run.imageStage = true;

    TQuorvexSDK& sdk = Burner();
    sdk.SetBurnDevice(source + 1);
    sdk.SetReadDevice(source + 1);
    const SdkString path = Utf8ToUtf16(m_run.imagePath);
    const std::int32_t format = m_run.binImage ? ffBin : ffISO;
    auto started = std::make_shared<bool>(false);
    m_worker = Services().workers.Start(
        [&sdk, path, format, started] { *started = sdk.CreateImage(path, u"", format, TImageTypes{ffISO}, 8, true); },
        [this, &sdk, started] {
            // A job that did not start sends no burn-done event.
            if (!*started)
                BurnDone(Utf16ToUtf8(sdk.LastErrorText()));
        });
}

// Takes the end of an erase, an image or a disc, told apart by the flags in m_run. An erase is
// passed over, a disc goes to AllDone, and an image goes on to the burn.
void Pellova::Tfrm_Main::BurnDone(const std::string& error)
{
    if (m_run.erasePending) {
        m_run.erasePending = false;
        return;
    }
    // Outside both stages no job of the copy runs: the end of an erase
    // that failed comes here.
    if (!m_run.imageStage && !m_run.discStage)
        return;
    if (m_run.imageStage) {
        StopRunTimers();
        m_run.imageStage = false;
        m_run.busy = false;
        if (error.empty() && !m_toolRun.Outcome().Stopped()) {
            TimedLine(T("Messages", "Success", "Process completed successfully"), LogColor::Green);
        } else {
            // A partial image must not look whole to the burn stage or to
            // anyone who finds it later.
            unlink(m_run.imagePath.c_str());
        }
    }
    // CancelClicked sets discStage even while the image is being read. A cancelled image therefore
    // comes through here after its cleanup and ends in AllDone instead of being burned.
    if (m_run.discStage) {
        m_run.runError = error;
        // A cancelled job is a failed copy, whatever the engine's text.
        if (m_run.runError.empty() && m_toolRun.Outcome().Stopped())
            m_run.runError = T("Strings", "Cancelling", "Cancelling");
        m_allDoneTimer->Start();
        return;
    }
    // An image that failed without a cancel also goes this way. Its file was deleted above, so
    // BurnCopy does not find it and ends the run.
    m_run.discStage = true;
    StopRunTimers();
    m_burnTimer->Start();
}

// Also runs before each further copy, because AllDone starts the same timer. The image then counts
// as the finished first half, which puts the taskbar at 50.
void Pellova::Tfrm_Main::ImageMade()
{
    m_run.imageProgress = 100;
    if (m_view) {
        m_view->SetImageProgress(100);
        m_view->SetAction(m_copyingImage + " 100%");
    }
    m_taskbar->SetProgress(50);
    DoBurn();
}

void Pellova::Tfrm_Main::DoBurn()
{
    if (m_view)
        m_view->SetCaption("50% " + m_baseCaption);
    TQuorvexSDK& sdk = Burner();
    // With a single drive the source disc is still inside, so it is released and ejected to make
    // room for the blank one.
    if (SameDrive()) {
        DismountVolume(DriveLetter(m_destination), false);
        sdk.UnlockDevice(m_destination + 1);
        sdk.EjectDevice(m_destination + 1);
    }
    // The engine is emptied, switched off and on, and lists its devices anew before a drive is
    // selected. The source chosen here is replaced by the destination in BurnCopy.
    sdk.ClearAll();
    sdk.SetActive(false);
    sdk.SetActive(true);
    sdk.GetDevices();
    sdk.SetBurnDevice(SelectedDrive() + 1);
    BurnCopy();
}

// Checks the disc in the destination until one can be burned. Each time the user answers the form
// the loop starts over, so a new disc passes the same tests. A refusal, a missing image or a
// failed erase ends the run through CancelBurn.
void Pellova::Tfrm_Main::BurnCopy()
{
    TQuorvexSDK& sdk = Burner();
    for (;;) {
        m_run.runError.clear();
        if (!FileExists(m_run.imagePath)) {
            TimedLine(T("Strings", "NotFound", "File not found"), LogColor::Red);
            return CancelBurn();
        }
        // The image's size decides which disc is asked for: 734003200 bytes is below the limit of
        // 838860800 and asks for a CD, a larger image than the limit for a DVD.
        m_required = RequiredText(FileSize(m_run.imagePath) <= kLargestCDImage ? " CD-R/RW" : " DVD+-R/RW/DL");
        // CopyClicked switches direct off before it takes the image way with one drive, so the
        // destination becomes the burn drive here.
        if (!m_options.direct)
            sdk.SetBurnDevice(m_destination + 1);
        ReadDisc();
        SetModalOK(false);
        if (NoDisc()) {
            if (!WaitForDisc("NoDisc", "There is no disc in the drive.", true))
                return CancelBurn();
            continue;
        }
        // A copy, not a reference: the track query below cannot change the values that the later
        // tests use.
        const TMediumInfo medium = sdk.MediumInformation();
        bool empty = false;
        // An overwritable disc is judged by its file system: it counts as empty when the track
        // information shows neither ISO 9660 nor UDF.
        if (IsOverwritableMedium(medium.MediumTypeCode)) {
            sdk.GetTrackInformation(0, 1);
            const TFileSystemTypes systems = sdk.TrackInformation().FileSystem;
            empty = !systems.Contains(fstISO9660) && !systems.Contains(fstUDF);
        } else {
            empty = medium.MediumStatus == mtEmptyDisk || medium.MediumUsedSize == 0;
        }
        if (empty)
            break;
        if (IsRewritableMedium(medium.MediumTypeCode)) {
            if (!AskToEraseBeforeBurn(Services()) || !RunErase(false).empty())
                return CancelBurn();
            // The disc's details are from before the erase, so they are read again. A successful
            // erase is taken as proof enough, and the loop ends without another test.
            ReadDisc();
            break;
        }
        if (!WaitForDisc("NotEmpty", "The disc is not empty.", true))
            return CancelBurn();
    }
    StartBurn();
}

// Second stage: burns the image once. A raw image goes in as a cue sheet project that has to be
// prepared first, an ISO image is passed to the engine by its path. Both run on the worker and end
// through BurnDone once started.
void Pellova::Tfrm_Main::StartBurn()
{
    TQuorvexSDK& sdk = Burner();
    if (m_view)
        m_view->SetAction(m_copyingDisc + "...");
    m_run.discStage = true;
    m_run.percent = 0;
    m_elapsedTimer->Start();
    m_progressTimer->Start();
    // With 3 copies the counter stands at 3, 2 and 1, which gives the numbers #1, #2 and #3.
    if (m_copies == 1)
        TimedLine(m_copyingDisc);
    else
        TimedLine(m_copyingDisc + " #" + std::to_string(m_copies - m_run.copiesDone + 1));
    sdk.ClearAll();
    m_run.busy = true;
    // Called after the project type is set in both branches. It changes two switches and keeps the
    // others as the engine has them.
    auto applySwitches = [&sdk, this] {
        TBurningOptionSwitches switches = sdk.Options().Switches();
        SetSwitch(switches, osUnderrunProtection, m_options.burnProof);
        SetSwitch(switches, osPerformOPC, m_options.opc);
        sdk.Options().SetSwitches(switches);
    };
    if (m_run.binImage) {
        sdk.SetProjectType(ptCue);
        applySwitches();
        // Both image names end in a dot and three letters, so cutting four characters turns
        // "korvane.bin" into "korvane.cue".
        std::string cue = m_run.imagePath.substr(0, m_run.imagePath.size() - 4) + ".cue";
        const std::string name = cue.substr(cue.rfind('/') + 1);
        sdk.AddFile(Utf8ToUtf16(cue), u"\\", Utf8ToUtf16(name), false, spDontSavePath);
        struct Outcome {
            bool prepared = false, started = false;
            std::int32_t code = 0;
            std::string text;
        };
        // The error is read on the worker right after the call that failed, and the GUI side takes
        // it from this shared record.
        auto outcome = std::make_shared<Outcome>();
        m_worker = Services().workers.Start(
            [&sdk, outcome] {
                outcome->prepared = sdk.Prepare();
                if (!outcome->prepared) {
                    outcome->code = sdk.LastError();
                    outcome->text = Utf16ToUtf8(sdk.LastErrorText());
                    return;
                }
                outcome->started = sdk.Burn();
                if (!outcome->started)
                    outcome->text = Utf16ToUtf8(sdk.LastErrorText());
            },
            [this, outcome] {
                // Neither failure leaves a running job, so AllDone is started by hand. A failed
                // prepare also logs its code; a failed burn leaves its text to AllDone.
                if (!outcome->prepared) {
                    AddToLog(T("v3.0", "PrepareFailed", "Prepare process failed") + " (" +
                                 std::to_string(outcome->code) + " " + outcome->text + ")",
                             LogColor::Red);
                    m_run.runError = outcome->text;
                    m_allDoneTimer->Start();
                } else if (!outcome->started) {
                    m_run.runError = outcome->text;
                    m_allDoneTimer->Start();
                }
            });
        return;
    }
    sdk.SetProjectType(ptUDFDVD);
    applySwitches();
    const SdkString path = Utf8ToUtf16(m_run.imagePath);
    auto started = std::make_shared<bool>(false);
    m_worker = Services().workers.Start([&sdk, path, started] { *started = sdk.BurnISO(path); },
                                        [this, &sdk, started] {
                                            // A burn that did not start sends no burn-done event.
                                            if (!*started) {
                                                m_run.runError = Utf16ToUtf8(sdk.LastErrorText());
                                                m_allDoneTimer->Start();
                                            }
                                        });
}

void Pellova::Tfrm_Main::Finalized()
{
    m_run.discProgress = 100;
    if (m_view)
        m_view->SetDiscProgress(100);
    TimedLine(m_closing);
    // Stopped so that DrawProgress does not overwrite the full bar with an older figure while the
    // track is closed.
    m_progressTimer->Stop();
    if (m_view)
        m_view->SetCancel(true, true);
    m_toolRun.ShowFullSoon();
}

// Whole megabytes, rounded down: 12.9 and 650.4 give "12 of 650 MB written" with the English
// texts.
std::string Pellova::Tfrm_Main::WrittenText(double written, double total) const
{
    return GroupedText(std::floor(written)) + " " + m_of + " " + GroupedText(std::floor(total)) + " " + m_written;
}

// Figures above 100 are shown as 100%. The window is touched just when the text differs from the
// last one, as this is called on each progress tick.
void Pellova::Tfrm_Main::SetCaptionPercent(int percent)
{
    const std::string caption =
        percent >= 100 ? "100% " + m_baseCaption : std::to_string(percent) + "% " + m_baseCaption;
    if (caption != m_run.lastCaption && m_view)
        m_view->SetCaption(caption);
    m_run.lastCaption = caption;
}

// Shows the figures that the progress event stored. Caption and taskbar use the stage values of
// the previous tick, since these are updated further down.
void Pellova::Tfrm_Main::DrawProgress()
{
    const int p = static_cast<int>(std::nearbyint(m_run.percent));
    // A direct copy has no image stage, so its disc value counts in full. Otherwise each stage is
    // one half: image 100 and disc 40 give 70.
    const int overall =
        m_options.direct ? m_run.imageProgress + m_run.discProgress : (m_run.imageProgress + m_run.discProgress) / 2;
    SetCaptionPercent(overall);
    m_taskbar->SetProgress(overall);
    if (!m_view)
        return;
    if (m_run.imageStage) {
        // A figure above 100 leaves the bar where it was, though the action line still shows it.
        if (p <= 100) {
            m_run.imageProgress = p;
            m_view->SetImageProgress(p);
        }
        m_view->SetAction(m_copyingImage + "... " + std::to_string(p) + "%");
        // The engine counts 2048-byte sectors while it reads the image.
        if (m_run.imageSize >= m_run.bytesWritten)
            m_view->SetImageWritten(WrittenText(m_run.bytesWritten * 2048 / kMB, m_run.imageSize * 2048 / kMB));
    } else if (m_run.discStage) {
        if (p <= 100) {
            m_run.discProgress = p;
            m_view->SetDiscProgress(p);
        }
        // Unlike the image stage, the burn's figures are taken as bytes and divided by the
        // megabyte alone.
        m_view->SetAction(m_copyingDisc + "... " + std::to_string(p) + "%");
        if (m_run.imageSize >= m_run.bytesWritten)
            m_view->SetDiscWritten(WrittenText(m_run.bytesWritten / kMB, m_run.imageSize / kMB));
    }
}

void Pellova::Tfrm_Main::StopRunTimers()
{
    m_elapsedTimer->Stop();
    m_progressTimer->Stop();
}

// Ends one burn, good or bad, then either starts the next copy or closes the run. It runs from a
// timer that BurnDone or a refused job has started.
void Pellova::Tfrm_Main::AllDone()
{
    TQuorvexSDK& sdk = Burner();
    if (m_view)
        m_view->SetCancel(true, true);
    // From 3 copies this leaves 2, so two more burns follow; at 0 the run is over.
    --m_run.copiesDone;
    DismountVolume(DriveLetter(m_destination), false);
    StopRunTimers();
    m_toolRun.ShowFullSoon();
    m_taskbar->SetProgress(100);
    sdk.UnlockDevice(SelectedDrive() + 1);
    sdk.UnlockDevice(m_destination + 1);
    if (!m_run.runError.empty()) {
        if (m_view)
            m_view->SetAction(T("Messages", "Failed", "Process failed"));
        TimedLine(m_run.runError, LogColor::Red);
        // The outcome must be recorded before the test below, which reads it, and before End
        // closes the run.
        m_toolRun.Fail(m_run.runError);
    } else {
        const std::string done = T("Messages2", "CopySuccess", "Copy process completed successfully");
        if (m_view)
            m_view->SetAction(done);
        TimedLine(done, LogColor::Green);
        if (m_options.ejectDisc)
            sdk.EjectDevice(m_destination + 1);
    }
    // A cancelled run burns no further copies.
    if (m_run.copiesDone != 0 && !m_options.direct && m_toolRun.Outcome().Result() != RunOutcome::Kind::Cancelled) {
        if (m_view) {
            m_view->SetDiscWritten("");
            m_view->SetDiscProgress(0);
        }
        m_run.discProgress = 0;
        // The image is still on disk, so the next copy goes back to ImageMade and asks for a new
        // disc. Until StartBurn sets busy again, the window may be closed.
        m_burnTimer->Start();
        m_run.busy = false;
        return;
    }
    // The bars stay as the run left them until the user returns.
    m_toolRun.End();
    AddToLog("", LogColor::Blue);
    AddToLog(T("Strings", "TotalTime", "Total time:") + " " + ClockText(m_run.seconds), LogColor::Blue);
    m_run.discStage = false;
    m_run.imageProgress = m_run.discProgress = 0;
    ShowRunStopped();
    if (m_view) {
        m_view->SetInfoEnabled(true);
        m_view->SetShutDownVisible(false);
    }
    if (Common().sleep)
        m_awake->SetIsCritical(false);
    SaveLogFile();
    if (m_view && m_view->ShutDownChecked()) {
        SaveLogFile();
        ShutDownWindows();
        // busy is still set here, but ShowRunStopped has disabled cancel, so CloseQuery lets the
        // window close.
        m_view->Close();
        return;
    }
    m_run.busy = false;
}

// Asks the engine to stop and leaves the cleanup to BurnDone and AllDone, which follow when the
// job has ended.
void Pellova::Tfrm_Main::CancelClicked()
{
    // Stopped first, or the next tick would replace "Cancelling..." with a percentage.
    m_progressTimer->Stop();
    // Leads a job that is still reading the image to AllDone, where BurnDone would otherwise go on
    // to the burn.
    m_run.discStage = true;
    // Comes before Abort: BurnDone asks the outcome whether the run was stopped, and an abort may
    // come without an error text.
    m_toolRun.Cancel();
    const std::string cancelling = T("Strings", "Cancelling", "Cancelling");
    TimedLine(cancelling, LogColor::Red);
    if (m_view) {
        m_view->SetAction(cancelling + "...");
        // Still visible but disabled, so a second click cannot abort again.
        m_view->SetCancel(true, false);
    }
    Burner().Abort();
}

// Ends a run that has no engine job under way, such as when the user declines to insert a disc. No
// burn-done event will follow, so flags, timers, panel and outcome are settled here and AllDone is
// not used.
void Pellova::Tfrm_Main::CancelBurn()
{
    StopRunTimers();
    m_run.discStage = false;
    m_run.imageStage = false;
    m_run.imageProgress = m_run.discProgress = 0;
    m_run.copiesDone = 0;
    ShowRunStopped();
    m_toolRun.Fail(T("Messages2", "CopyCancel", "Copy process failed (operation cancelled by user)"));
    m_toolRun.End();
    m_run.busy = false;
}

} // namespace Quorvex
