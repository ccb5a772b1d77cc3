/*
 * Runs a disc burn as a chain of checks, one worker call and engine callbacks. BeforeBurn gates
 * the image, the disc, its size and its emptiness; StartImageBurn then picks a road by image type,
 * and the road ends in ArmAndGo, which starts the engine on a worker. Engine events feed the panel
 * until BurnDone, which goes on by timer to VerifyDisc or FinishBurn, and FinishBurn returns to
 * BeforeBurn while copies remain. m_run.burning decides whether an engine report still counts, and
 * m_copy against m_copies decides whether another disc follows. m_view is null until Attach, so
 * the methods that touch the window test it first.
 */
#include "tools/image/draviko/DravikoMain.h"

#include <algorithm>
#include <cmath>

#include "tools/framework/forms/EngineFailure.h"
#include "tools/framework/forms/RunTexts.h"
#include "tools/framework/CommandLine.h"
#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/BurnSwitches.h"
#include "tools/framework/forms/BurnRunSteps.h"
#include "tools/framework/forms/BurnerActions.h"
#include "tools/framework/forms/DiscErasing.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/DiscInfoForms.h"
#include "tools/framework/forms/DiscSizes.h"
#include "tools/framework/forms/MediumKinds.h"
#include "tools/framework/forms/NamedTexts.h"
#include "tools/framework/forms/RunEvents.h"
#include "tools/framework/forms/RunStartLines.h"
#include "tools/image/draviko/DravikoOptionsDialog.h"
#include "tools/image/draviko/DravikoPrepare.h"

namespace Quorvex {

namespace {

// Binary units, kept as doubles so that a division keeps its fraction for the rounding or the
// decimals that follow.
constexpr double kMB = 1048576.0;
constexpr double kGB = 1073741824.0;
// The engine's code for a project too large for the disc.
constexpr std::int32_t kTooMuchData = 145;

// Built on the first call and kept for the program's life, so the returned reference stays valid.
const std::vector<FileFilter>& ImageFilters()
{
    static const std::vector<FileFilter> filters = {
        {"Supported Image Files", {"*.iso", "*.cue", "*.bin", "*.nrg", "*.img", "*.dmg"}},
        {"ISO Image", {"*.iso"}},
        {"CUE Image", {"*.cue"}},
        {"BIN Image", {"*.bin"}},
        {"NRG Image", {"*.nrg"}},
        {"IMG Image", {"*.img"}},
        {"DMG Image", {"*.dmg"}},
        {"All Files", {"*"}},
    };
    return filters;
}

// Rounds to the nearest whole megabyte, halves upward for sizes: 1572864 bytes are 1.5 MB and give
// 2.
std::string Megabytes(double bytes)
{
    return GroupThousands(std::llround(bytes / kMB));
}

} // namespace

// The panel's clock lambda reads m_now when it is called, not here. That matters twice: m_now is
// declared after m_panel and so does not exist yet when the panel is built, and a clock set later
// through SetClock takes effect without touching the panel.
Draviko::Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IDravikoDialogs& dialogs,
                              DravikoArguments arguments, std::string programFolder)
    : TToolMainForm(burner, services, forms, std::move(programFolder)), m_forms(forms), m_dialogs(dialogs),
      m_arguments(std::move(arguments)), m_panel(services, [this] { return m_now(); }), m_toolRun(*this, m_panel),
      m_now(LocalNow)
{
    BuildActionTable();
    // Only the window's settings are read here; the burn options wait for Shown, which loads the
    // file again.
    TSettingsFile settings(services.settingsPath);
    settings.Load();
    m_window = ReadDravikoWindowSettings(settings);
    m_discColor = m_window.discColor;
    ITimers& timers = services.timers;
    m_detailsTimer = timers.Create(100, true, [this] { MeasureImage(); });
    RunPanelLayout layout;
    layout.cancelFillsBar = true;
    layout.readBackAgainstTotal = false;
    layout.summaryAfterLines = 8;
    layout.summaryOfFailure = false;
    layout.blankAfterSummary = false;
    m_panel.SetLayout(layout);
    m_verifyTimer = timers.Create(100, true, [this] { VerifyDisc(); });
    m_writeDoneTimer = timers.Create(100, true, [this] { FinishBurn(); });
    m_startTimer = timers.Create(10, true, [this] { StartUp(); });
}

// The worker goes first, while the handlers and members its callbacks use are still in place. The
// three flags match the three handlers ConnectEvents sets; those capture this, and the engine is
// only borrowed and can outlive the form, so one left hooked would call into a destroyed object.
Draviko::Tfrm_Main::~Tfrm_Main()
{
    m_burnWorker.reset();
    UnhookRunEvents(Burner().Events(), reProcess | reFinalize | reBurnDone);
}

void Draviko::Tfrm_Main::SetCaption(const std::string& text)
{
    m_caption = text;
    if (m_view)
        m_view->SetCaption(text);
}

// The limit itself still counts as megabytes: 1073741824 bytes show as 1024 in MB, while
// 1610612736 bytes are divided down to 1.5 and show in GB.
std::string Draviko::Tfrm_Main::SizeText(double bytes)
{
    return bytes <= kGB ? Megabytes(bytes) + " " + T("Strings2", "MB", "MB")
                        : FixedText(bytes / kGB, 2) + " " + T("Strings2", "GB", "GB");
}

std::map<std::string, std::string> Draviko::Tfrm_Main::WindowTexts()
{
    static constexpr NamedText kTexts[] = {
        {"lbl_Verify", {"v6.0", "Nimbrel", "Verify disc"}},
        {"btn_Browse", {"Buttons", "Browse", "Browse"}},
        {"lbl_Path", {"v3.1.2", "ImagePath", "Disc image path:"}},
        {"lbl_DiscProgress", {"Captions", "DiscProgress", "Disc progress:"}},
        {"lbl_TimeRemaining", {"v3.0", "Remaining", "Time remaining:"}},
        {"lbl_Buffer", {"v3.0", "Buffer", "Buffer", ":"}},
    };
    return TranslatedTexts(Services(), {kTexts, kRunPanelTexts});
}

// m_view is set before the shared attach steps and the settings, so whatever they call back in
// this class already finds the window.
void Draviko::Tfrm_Main::Attach(IDravikoView& view)
{
    m_view = &view;
    AttachMainView(view);
    AttachRunViews(*this, m_toolRun, m_panel, view, view.RunPanelView());
    ConnectEvents();
    LoadSettings();
}

void Draviko::Tfrm_Main::BuildActionTable()
{
    using namespace SharedActions;
    ActionTable& table = Actions();
    table.AddMenu({kFileMenu, {"v3.0", "File", "File"}});
    table.Add(BurnerActions::BurnRow("Burn1", [this] { BurnClicked(); }));
    table.Add(BurnerActions::OptionsRow([this] { OptionsClicked(); }, "btn_options"));
    AddFileMenuEnd();
    // The row can be renamed only after AddFileMenuEnd has run, and it is tested because the table
    // may not hold one.
    if (ToolAction* back = table.Row(kReturn))
        back->text.defaultText = "Return to welcome screen";
    AddRecorderMenu();
    BurnerActions::DiscInfoOnToolbar(table);
    table.Add(BurnerActions::EraseRow([this] { EraseClicked(); }));
    AddHelpMenu();
}

void Draviko::Tfrm_Main::ConnectEvents()
{
    TQuorvexEvents& events = Burner().Events();
    // The first progress report of a copy doubles as its start signal: it logs the size and starts
    // the time estimate once, then burnStarted blocks a repeat until StartRun or FinishBurn clears
    // it. Reports that arrive while no burn is running are dropped.
    events.OnProcess.Set([this](TQuorvexSDK&, float percent, float buffer, float, double written, double size) {
        if (m_run.burning && !m_run.burnStarted) {
            m_run.burnStarted = true;
            m_panel.TimedLine(SizeText(size));
            m_panel.StartEstimate();
            m_panel.TimedLine(T("Strings", "BurnStart", "Burn process started"));
        }
        if (m_run.burning)
            m_panel.Progress(percent, buffer, written, size);
    });
    events.OnFinalize.Set([this](TQuorvexSDK&) { Finalized(); });
    events.OnBurnDone.Set([this](TQuorvexSDK&, const SdkString& error) { BurnDone(Utf16ToUtf8(error)); });
}

// ---- Start-up

void Draviko::Tfrm_Main::Shown()
{
    // The folder is created before the engine is told to use it for its temporary files.
    MakeFolder(Places().SettingsFolder());
    Burner().SetTempPath(Utf8ToUtf16(Places().SettingsFolder()));
    // Each session starts at one copy, whatever the settings file holds; OptionsClicked is what
    // changes the count.
    m_copies = 1;
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    m_options = ReadDravikoOptions(settings);
    if (m_view) {
        m_view->SetDiscItems(DiscSizeItems(T("Strings2", "MB", "MB"), T("Strings2", "GB", "GB")));
        m_view->SelectDisc(bdCD);
    }
    SetCaption(T("v4.0", "BurnISO", "Burn ISO") + " - " + kProductTitle);
    UpdateCapacity();
    m_startTimer->Start();
}

// Finishes what Shown began, once the timer fires: drives first, then the disc box, then the
// command line. The order matters because a command-line burn needs a drive chosen and an image
// selected before BeforeBurn checks them.
void Draviko::Tfrm_Main::StartUp()
{
    if (!TToolMainForm::StartUp())
        return;
    const int count = static_cast<int>(DriveItems().size());
    // The remembered drive may be gone. With two drives, a saved index of 3 falls back to 0; with
    // no drives at all, -1 is passed on as "none".
    int device = std::max(0, m_window.device);
    if (device >= count)
        device = 0;
    if (m_view)
        m_view->SetDriveItems(DriveItems(), count > 0 ? device : -1);
    DriveChanged(count > 0 ? device : -1);
    if (!NoDisc() && m_view) {
        const TMediumInfo& medium = Burner().MediumInformation();
        m_view->SelectDisc(DiscSizeFor(medium.MediumTypeCode, medium.MediumSize, bdCD));
    }
    try {
        Burner().SetProjectType(ptUDFDVD);
    } catch (const EQuorvexSDK&) {
        // An engine that did not start leaves the project as it is.
    }
    UpdateCapacity();
    if (m_arguments.path.empty())
        return;
    // A drive named on the command line overrides the remembered one; if no entry matches, the
    // choice made above stands.
    if (const int chosen = DriveEntryFor(DriveItems(), m_arguments.drive); chosen >= 0) {
        if (m_view)
            m_view->SetDriveItems(DriveItems(), chosen);
        DriveChanged(chosen);
    }
    // Nothing to burn: asking for another image would wait on a script.
    if (!RegularFileExists(m_arguments.path))
        return RefuseCommandLineRun(T("Messages2", "NoImage", "The disc image is not found.") + "\r\r" +
                                        m_arguments.path,
                                    m_arguments.ExitAfterRun());
    SelectImage(m_arguments.path);
    if (m_arguments.BurnAtOnce()) {
        // The same three steps as BurnClicked, so a command-line run and a clicked one share every
        // later check.
        m_copy = 0;
        m_toolRun.Begin(m_caption);
        BeforeBurn();
    }
}

// ---- The image

void Draviko::Tfrm_Main::SelectImage(const std::string& path)
{
    // Zero means "not measured yet": BeforeBurn measures for itself when it finds it, so a burn
    // started before the timer fires does not use the previous image's size.
    m_imageSize = 0;
    m_measurePaths.clear();
    try {
        Burner().ClearAll();
        Burner().SetProjectType(ptUDFDVD);
    } catch (const EQuorvexSDK&) {
        // Before the engine starts there is no project to clear.
    }
    if (!RegularFileExists(path))
        return;
    m_imagePath = path;
    if (m_view)
        m_view->SetImagePath(path);
    // The cue road can also be taken by a file that is not the sheet itself. Such a file is
    // measured by its own size below, and CueRoad looks up its sheet when burning.
    if (RoadOf(path) == ImageRoad::Cue && CueSheetOf(path) == path) {
        // The sheet's FILE lines name the data, whatever their names.
        const CueImageFiles files = ReadCueImageFiles(path);
        if (!files.problem.empty()) {
            Services().messages.Show(T("v3.0", "NoCueImage", "Unable to add CUE image.") + " " + files.problem,
                                     MessageKind::Warning, MessageButtons::Ok);
            return;
        }
        m_measurePaths = files.paths;
        m_detailsTimer->Start();
        // A cue image is set against a CD, so the disc box is fixed there; any other image unlocks
        // it again.
        if (m_view) {
            m_view->SelectDisc(bdCD);
            m_view->SetDiscBoxEnabled(false);
        }
        return;
    }
    m_measurePaths = {path};
    m_detailsTimer->Start();
    if (m_view)
        m_view->SetDiscBoxEnabled(true);
}

void Draviko::Tfrm_Main::MeasureImage()
{
    m_imageSize = MeasuredSize();
    UpdateCapacity();
}

// An empty list gives 0. For a cue sheet naming files of 300 MB and 200 MB the result is 500 MB;
// the sheet's own size is not counted unless it is in the list.
std::int64_t Draviko::Tfrm_Main::MeasuredSize() const
{
    std::int64_t size = 0;
    for (const std::string& file : m_measurePaths)
        size += FindFileSize(file);
    return size;
}

std::string Draviko::Tfrm_Main::ChooseImageFile()
{
    FileRequest request;
    request.filters = ImageFilters();
    return Services().FileDialogs().OpenFile(request);
}

void Draviko::Tfrm_Main::BrowseClicked()
{
    const std::string path = ChooseImageFile();
    if (!path.empty())
        SelectImage(path);
}

void Draviko::Tfrm_Main::FilesDropped(const std::vector<std::string>& paths)
{
    if (!paths.empty())
        SelectImage(paths.front());
}

void Draviko::Tfrm_Main::DiscSizeChosen()
{
    UpdateCapacity();
}

// Redraws the wheel and both labels from m_imageSize and the disc chosen in the box, not the disc
// in the drive. It has to be called again whenever the size, the box or the colour changes.
void Draviko::Tfrm_Main::UpdateCapacity()
{
    if (!m_view)
        return;
    const CapacityView capacity = MeasureAgainst(m_imageSize, m_view->SelectedDisc());
    const std::string free = T("Captions3", "Free", "Free space:") + " " + GroupThousands(capacity.freeMegabytes) + " ";
    if (capacity.fits) {
        m_view->SetCapacity(capacity.percent, m_discColor, std::to_string(capacity.percent) + "%");
        m_view->SetFree(free + T("Strings2", "MB", "MB"));
    } else {
        // An image that does not fit pins the wheel at 100 in the warning colour, and the number
        // from MeasureAgainst is then labelled as required space instead of free space.
        m_view->SetCapacity(100, kOverfullColor, "100%");
        m_view->SetFree(free + T("Strings2", "MBRequired", "MB required"));
    }
    m_view->SetTotal(T("v11.1", "TotalSize", "Total size:") + " " + capacity.totalNumber + " " +
                     (capacity.totalInGigabytes ? T("Strings2", "GB", "GB") : T("Strings2", "MB", "MB")));
}

void Draviko::Tfrm_Main::WheelClicked()
{
    if (const std::optional<unsigned> color = m_dialogs.ChooseColor(m_discColor)) {
        m_discColor = *color;
        UpdateCapacity();
    }
}

// ---- Drives and speeds

SpeedList Draviko::Tfrm_Main::SpeedsWithoutDisc()
{
    // Without a view the list is the CD's; a view with nothing selected gives a negative index,
    // which becomes DVD.
    const int disc = m_view ? m_view->SelectedDisc() : bdCD;
    // Any size that is neither the CD nor a Blu-ray lists DVD speeds.
    return FixedSpeedList(disc < 0 ? bdDVD : disc);
}

int Draviko::Tfrm_Main::ChosenSpeedEntry(const SpeedList& list)
{
    return ChosenSpeedIndex(list, m_options.lowSpeed, m_window.optimal);
}

// ---- Readiness

void Draviko::Tfrm_Main::BurnClicked()
{
    // The copy counter is reset here and not in BeforeBurn, because BeforeBurn also runs again for
    // each further copy and after each disc change, where the count must survive.
    m_copy = 0;
    m_toolRun.Begin(m_caption);
    BeforeBurn();
}

// OK goes back to the top of BeforeBurn, so a swapped disc passes every check again and a wrong
// one brings the form back. Otherwise the run is marked cancelled before StopBeforeBurn ends it.
void Draviko::Tfrm_Main::InsertDisc(const std::string& message, const std::string& media, const std::string& required)
{
    if (AskForDisc(*this, m_forms, {message, media, required}))
        return BeforeBurn();
    m_toolRun.Cancel();
    StopBeforeBurn();
}

// For exits where FinishBurn does not run. The log is written before the window closes, and only
// for a run that was told to exit by itself; an interactive run leaves the window open.
void Draviko::Tfrm_Main::StopBeforeBurn()
{
    m_toolRun.End();
    if (m_arguments.ExitAfterRun() && m_view) {
        WriteLogFile();
        m_view->Close();
    }
}

// Overwrite media are judged by content: empty means that track 1 shows neither ISO 9660 nor UDF.
// Other discs are judged by their status or a used size of zero. The medium information must be
// fresh, which BeforeBurn ensures by calling ReadDisc first.
bool Draviko::Tfrm_Main::DiscIsEmpty(int code)
{
    TQuorvexSDK& sdk = Burner();
    if (IsOverwriteMedium(code)) {
        sdk.GetTrackInformation(0, 1);
        const TFileSystemTypes fileSystems = sdk.TrackInformation().FileSystem;
        return !fileSystems.Contains(fstISO9660) && !fileSystems.Contains(fstUDF);
    }
    const TMediumInfo& medium = sdk.MediumInformation();
    return medium.MediumStatus == mtEmptyDisk || medium.MediumUsedSize == 0;
}

// The gate before every copy. Each failed check ends the run or hands over to InsertDisc and
// returns, so StartRun is reached only when all of them have passed for the disc now in the drive.
void Draviko::Tfrm_Main::BeforeBurn()
{
    if (m_imagePath.empty()) {
        const std::string chosen = ChooseImageFile();
        if (!chosen.empty())
            SelectImage(chosen);
    }
    // The path is tested a second time because the dialog may have been cancelled.
    if (m_imagePath.empty()) {
        const std::string select = T("Messages2", "SelectImage", "You must select the disc image before continue.");
        Services().messages.Show(select, MessageKind::Warning, MessageButtons::Ok);
        m_toolRun.Fail(select);
        return StopBeforeBurn();
    }
    if (!RegularFileExists(m_imagePath)) {
        const std::string notFound = T("Messages2", "NoImage", "The disc image is not found.");
        Services().messages.Show(notFound, MessageKind::Warning, MessageButtons::Ok);
        m_toolRun.Fail(notFound + " " + m_imagePath);
        return StopBeforeBurn();
    }
    // An image chosen in this same step has not been measured yet; its size
    // is taken now, so the disc check never passes an image it did not see.
    if (m_imageSize == 0)
        m_imageSize = MeasuredSize();
    const std::int64_t size = m_imageSize;
    const std::string required = T("Messages", "Empty", "empty") + RequiredMediumOf(size);
    ReadDisc();
    SetModalOK(false);
    const std::string insertEmpty = T("v5.2", "InsertEmpty", "Please insert an empty disc to continue.");
    if (NoDisc())
        return InsertDisc(T("Messages", "NoDisc", "There is no disc in the drive."), insertEmpty, required);
    const int code = Burner().MediumInformation().MediumTypeCode;
    // Size is checked before emptiness, so a rewritable disc that is too small is turned down
    // without being erased first.
    const SizeVerdict fits = CheckImageSize(code, size);
    if (fits != SizeVerdict::Fits)
        return InsertDisc(
            T("Messages", "NotEnough", "There is not enough space on the disc.") + "\r" + AvailableMegabytes(fits) +
                " " + T("Messages", "MBAvail", "MB is available") + ", " + Megabytes(static_cast<double>(size)) + " " +
                T("Messages", "MBRequired", "MB is required") + ".",
            T("Messages", "InsertAnother", "Please insert another disc and click OK to continue."), required);
    const bool rewritable = IsRewritableMedium(code);
    m_run.speedFactor = OneTimesSpeedOf(code);
    if (!DiscIsEmpty(code)) {
        if (!rewritable)
            return InsertDisc(T("Messages", "NotEmpty", "The disc is not empty."), insertEmpty, required);
        // A declined erase is recorded as a cancel. A failed one only stops the run here, since
        // EraseBeforeBurn was handed the run object itself.
        switch (EraseBeforeBurn(*this, m_forms, m_toolRun)) {
        case EraseBeforeBurnResult::Declined: m_toolRun.Cancel(); return StopBeforeBurn();
        case EraseBeforeBurnResult::Failed: return StopBeforeBurn();
        case EraseBeforeBurnResult::Erased: break;
        }
    }
    StartRun();
}

void Draviko::Tfrm_Main::StartRun()
{
    m_writing = T("Strings", "Writing", "Writing to disc") + "...";
    m_panel.Reset();
    m_run.burnStarted = false;
    ShowProcessPanel();
}

void Draviko::Tfrm_Main::ShowProcessPanel()
{
    if (m_view) {
        m_view->ShowProcessPanel(true);
        m_toolRun.SetPanelShown(true);
        m_panel.Begin(T("Messages", "Prepare", "Preparing compilation") + "...");
    }
    // Comes before StartImageBurn, which reads the burn speed for the log and for the panel's
    // start speed.
    WriteSpeedChosen();
    StartImageBurn();
}

// ---- The roads

void Draviko::Tfrm_Main::StartImageBurn()
{
    TQuorvexSDK& sdk = Burner();
    m_taskbar->SetProgress(0);
    m_taskbar->SetVisible(false);
    const std::string kbs = T("Strings", "KBS", "KB/s");
    // The heading with caption, drive, disc and image is written only into an empty log. Later
    // copies add to the same log and get just their "Disc #2 of 3" line.
    if (m_view && m_panel.View()->Log().PlainText().empty()) {
        AddToLog(m_caption);
        AddToLog(SelectedDrive() >= 0 ? DriveItems()[static_cast<std::size_t>(SelectedDrive())] : std::string());
        AddToLog(DiscType() + ", " + std::to_string(sdk.BurnSpeed()) + " " + kbs);
        AddToLog(m_imagePath);
    }
    m_taskbar->SetStyle(tbpsNormal);
    m_taskbar->SetVisible(true);
    m_panel.StartClock();
    AddToLog("");
    AddToLog(T("Menus", "Disc", "Disc") + " #" + std::to_string(m_copy + 1) + " " + T("Strings", "Of", "of") + " " +
             std::to_string(m_copies));
    m_panel.TimedLine(T("Messages", "Prepare", "Preparing compilation"));
    // Set before any road starts the engine: the progress handler and BurnDone ignore reports
    // while this is false, so setting it later could lose the first ones.
    m_run.burning = true;
    m_run.failed = false;
    // Drops the previous project type; each road then sets its own, followed by ApplySettings.
    sdk.SetProjectType(ptNone);
    m_panel.SetStartSpeed(Utf16ToUtf8(sdk.SpeedToText(sdk.BurnSpeed())));
    switch (RoadOf(m_imagePath)) {
    case ImageRoad::Iso:
        sdk.SetProjectType(ptUDFDVD);
        ApplySettings();
        ArmAndGo(true);
        break;
    case ImageRoad::Cue: CueRoad(); break;
    case ImageRoad::Raw: RawRoad(); break;
    }
}

void Draviko::Tfrm_Main::ApplySettings()
{
    TQuorvexSDK& sdk = Burner();
    // The option counts megabytes and the engine is given bytes: 8 becomes 8388608.
    sdk.Options().SetCacheSize(m_options.buffer * 1048576);
    // The run ejects by itself at its end, after the read-back and only when asked to.
    ApplyBurnSwitches(sdk, m_options.finalize, m_options.burnProof, m_options.opc);
}

// Starts the burn and returns at once; the end arrives later through BurnDone. With iso set, the
// engine burns the image file directly, otherwise it burns the project the road has laid out.
void Draviko::Tfrm_Main::ArmAndGo(bool iso)
{
    m_panel.StartProgress(m_writing, m_run.speedFactor);
    RecorderStartLines(m_panel, Services(), *m_awake, Common().sleep, m_options.opc);
    if (m_view)
        m_panel.View()->SetVerifyChecked(m_options.verify);
    // Shared between the two lambdas: the worker writes the result and the completion reads it
    // after this method's locals are gone.
    auto started = std::make_shared<bool>(false);
    auto refusal = std::make_shared<std::string>();
    // A copy, so the worker does not read m_imagePath while the form could change it.
    const std::string image = m_imagePath;
    m_burnWorker = Services().workers.Start(
        [this, started, refusal, iso, image] {
            *started = iso ? Burner().BurnISO(Utf8ToUtf16(image)) : Burner().Burn();
            // A job the engine refused at once reports no end of its own;
            // what the engine said about the refusal says why. Its words
            // come a moment after the call: the worker waits for them, not
            // the GUI thread.
            if (!*started)
                *refusal = EngineFailureText(Burner(), {});
        },
        [this, started, refusal] {
            // If the engine has already reported an end, BurnDone has cleared burning and the
            // refusal is not reported a second time.
            if (!*started && m_run.burning)
                BurnDone(*refusal);
        });
}

// Only reports the failure to the log, the run and the panel. The caller still has to end the
// copy, through FinishBurn or StopBeforeBurn.
void Draviko::Tfrm_Main::PrepareFailed(const std::string& detail)
{
    m_run.failed = true;
    m_panel.StopTimers();
    const std::string failed = T("v3.0", "PrepareFailed", "Prepare process failed");
    const std::string reason = EngineFailureText(failed, m_imagePath, 0, {}, detail);
    m_panel.TimedLine(reason, LogColor::Red);
    m_toolRun.Fail(reason, failed);
    if (m_view)
        m_panel.View()->SetAction(failed);
}

std::string Draviko::Tfrm_Main::EngineFailureDetail()
{
    TQuorvexSDK& sdk = Burner();
    if (sdk.LastError() == kTooMuchData)
        return T("Messages", "NotEnough", "There is not enough space on the disc");
    return EngineFailureText(sdk, {});
}

void Draviko::Tfrm_Main::CueRoad()
{
    TQuorvexSDK& sdk = Burner();
    sdk.SetProjectType(ptCue);
    ApplySettings();
    const std::string sheet = CueSheetOf(m_imagePath);
    // Takes the part after the last slash: "/images/disc.cue" gives "disc.cue". Without a slash,
    // find_last_of returns npos, and adding 1 wraps to 0, so the whole name is kept.
    const std::string name = sheet.substr(sheet.find_last_of('/') + 1);
    sdk.AddFile(Utf8ToUtf16(sheet), u"\\", Utf8ToUtf16(name), false, spDontSavePath);
    if (sdk.LastError() != 0) {
        PrepareFailed(EngineFailureDetail());
        // This exit skips FinishBurn, so the run flags and the panel are put back here before the
        // run is stopped.
        m_run.burning = m_run.burnStarted = false;
        m_panel.Reset();
        m_panel.RunEnded();
        return StopBeforeBurn();
    }
    PrepareAndBurn();
}

// Rebuilds the disc track by track: the engine opens the image as if it were a disc, the layout of
// every session is collected into one list, PlanRawTracks turns it into entries, and those are
// handed to the engine. Any step that fails ends the run before something is written.
void Draviko::Tfrm_Main::RawRoad()
{
    TQuorvexSDK& sdk = Burner();
    sdk.SetProjectType(ptRaw);
    ApplySettings();
    const SdkString image = Utf8ToUtf16(m_imagePath);
    auto unknownFormat = [this] {
        PrepareFailed(T("v6.5", "UnknownFormat", "Unknown format of the disc image"));
        // FinishBurn adds one and compares. With three copies, m_copy becomes 3, then 4, which is
        // not below 3, so no further disc is asked for.
        m_copy = m_copies;
        FinishBurn();
    };
    // The image itself is the read device while its layout is read.
    constexpr std::int32_t device = TQuorvexSDK::kImageReadDevice;
    if (!sdk.SetImageFilePath(image) || !sdk.SetRawDataFile(image) || !sdk.SelectImageReadDevice() ||
        !sdk.GetMediumInformation(device))
        return unknownFormat();
    std::vector<ImageTrack> tracks;
    // The medium here and the session below are copies, so the loop bounds stay fixed while
    // further engine calls refill its own records.
    const TMediumInfo medium = sdk.MediumInformation();
    for (int s = medium.FirstSession; s <= medium.LastSession; ++s) {
        // A layout that cannot be read whole would burn tracks twice or not at all.
        if (!sdk.GetSessionInformation(device, s))
            return unknownFormat();
        const TSessionInfo session = sdk.SessionInformation();
        for (std::uint32_t t = session.FirstTrack; t <= session.LastTrack; ++t) {
            if (!sdk.GetTrackInformation(device, static_cast<std::int32_t>(t)) ||
                !sdk.GetTrackStorage(device, static_cast<std::int32_t>(t)))
                return unknownFormat();
            const TTrackInfo& track = sdk.TrackInformation();
            const TTrackStorage& kept = sdk.TrackStorage();
            tracks.push_back({track.StartLBA, track.Size, track.FormatEx, kept.FileOffset, kept.SectorBytes,
                              kept.DataMask, kept.PregapSectors});
        }
    }
    const std::vector<RawTrackEntry> plan = PlanRawTracks(tracks);
    // Sectors the file does not hold would be burned as whatever lies past its end.
    if (plan.empty() || PlannedBytes(plan) > FindFileSize(m_imagePath))
        return unknownFormat();
    // Entries of an earlier copy or image would otherwise stay in front of the new ones.
    sdk.ClearRawTracks();
    for (const RawTrackEntry& entry : plan) {
        // A refused entry leaves the engine the list before it: burned, that
        // would be a disc without the image's later tracks.
        if (!sdk.AddRawTrack(entry.number, entry.index, static_cast<TRawwriteTrackFormat>(entry.format), entry.dataMask,
                             0, entry.start, entry.length, entry.offset)) {
            PrepareFailed(EngineFailureDetail());
            m_copy = m_copies;
            return FinishBurn();
        }
    }
    m_panel.StartProgress(m_writing, m_run.speedFactor);
    sdk.SetImageFilePath(u"");
    PrepareAndBurn();
}

// The preparing window, then the burn; a project the engine could not lay
// out ends the run without further copies.
void Draviko::Tfrm_Main::PrepareAndBurn()
{
    {
        Tfrm_ImagePrepare prepare(*this);
        m_dialogs.Run(prepare);
    }
    // The dialog hands back no result; the engine's last error is what tells whether the project
    // was laid out, so no other engine call may come between.
    if (Burner().LastError() != 0) {
        PrepareFailed(EngineFailureDetail());
        m_copy = m_copies;
        return FinishBurn();
    }
    ArmAndGo(false);
}

// ---- Progress

void Draviko::Tfrm_Main::Finalized()
{
    m_toolRun.ShowFullSoon();
    m_panel.Finalizing();
}

// Ends the writing part of a copy, called by the engine's event or by ArmAndGo for a refused
// start. Whichever comes first clears burning, and the other then returns at once.
void Draviko::Tfrm_Main::BurnDone(const std::string& error)
{
    if (!m_run.burning)
        return;
    m_run.burning = false;
    const bool verify = m_view && m_panel.View()->VerifyChecked();
    const std::string failureLine =
        error.empty()
            ? std::string()
            : EngineFailureText(T("Messages", "BurnFailed", "Burn process failed"), m_imagePath, 0, {}, error);
    m_run.failed = !ReportBurnEnd(m_toolRun, m_panel, *m_taskbar, Services(), error, failureLine);
    // A failed disc cancels the remaining copies, by the same count as in RawRoad.
    if (m_run.failed)
        m_copy = m_copies;
    // The next step runs from a timer, after this callback has returned, because FinishBurn clears
    // the engine's project and may begin another copy. A failed burn is not read back.
    if (verify && !m_run.failed)
        m_verifyTimer->Start();
    else
        m_writeDoneTimer->Start();
}

// Leaves m_run alone: burning stays set until the run's own end clears it.
void Draviko::Tfrm_Main::CancelClicked()
{
    CancelBurnRun(Burner(), m_panel, m_toolRun, Services());
}

// ---- Read-back

void Draviko::Tfrm_Main::VerifyDisc()
{
    m_run.readBackFailed = false;
    ReadBackLastSession(*this, m_panel, m_toolRun, -1, [this](bool good) {
        // The copy still ends as burned (summary, eject); the program's exit
        // code tells a command-line caller the read-back failed.
        m_run.readBackFailed = !good;
        m_writeDoneTimer->Start();
    });
}

// ---- End of a copy

void Draviko::Tfrm_Main::FinishBurn()
{
    TQuorvexSDK& sdk = Burner();
    sdk.ClearAll();
    DismountVolume(SelectedDriveLetter(), false);
    if (m_panel.EndOfCopy(m_run.failed))
        m_toolRun.ShowFullSoon();
    m_run.burning = m_run.burnStarted = false;
    m_panel.Reset();
    // The drive is unlocked before the eject, as a locked drive keeps its tray shut. Device
    // numbers here are one above the list index: entry 0 is device 1.
    sdk.UnlockDevice(SelectedDrive() + 1);
    if (m_options.eject && !m_run.failed)
        sdk.EjectDevice(SelectedDrive() + 1);
    if (Common().sleep)
        m_awake->SetIsCritical(false);
    SaveLogFile();
    m_panel.RunEnded();
    ++m_copy;
    if (m_copy < m_copies) {
        AddToLog("");
        if (m_view)
            m_view->SetCaption(m_toolRun.Caption());
        // The disc is checked anew. If the finished one is still in the drive and not rewritable,
        // it is no longer empty and the user is asked for another.
        BeforeBurn();
        return;
    }
    m_toolRun.End();
    CloseAfterRun(*this, m_view, m_view && m_panel.View()->ShutDownChecked(), m_arguments.ExitAfterRun());
}

// Leaves the progress view for the image view. It resets only what is shown; the chosen image and
// options stay ready for another burn.
void Draviko::Tfrm_Main::AdvanceClicked()
{
    if (!m_view)
        return;
    m_panel.View()->SetAdvanceVisible(false);
    m_panel.View()->SetOptionsVisible(true);
    m_panel.View()->ClearLog();
    m_view->ShowProcessPanel(false);
    m_toolRun.SetPanelShown(false);
    SetCaption(m_toolRun.Caption().empty() ? m_caption : m_toolRun.Caption());
    m_taskbar->SetProgress(0);
    m_taskbar->SetVisible(false);
}

// ---- Commands

void Draviko::Tfrm_Main::OptionsClicked()
{
    // The run counts with m_copies, so the number is lent to the options for the dialog and taken
    // back afterwards.
    m_options.copies = m_copies;
    Tfrm_DravikoOptions options(Services(), m_options);
    m_dialogs.Run(options);
    m_copies = m_options.copies;
}

void Draviko::Tfrm_Main::EraseClicked()
{
    RunEraseCommand(*this, m_forms);
}

// ---- Closing

bool Draviko::Tfrm_Main::CloseQuery()
{
    // While a burn can still be cancelled, closing turns into a cancel request and the window
    // stays open.
    if (m_run.burning && m_view && m_panel.View()->CancelEnabled()) {
        CancelClicked();
        return false;
    }
    return true;
}

void Draviko::Tfrm_Main::Closing(const DravikoWindowState& state)
{
    TSettingsFile settings(Services().settingsPath);
    // The file is loaded before it is written, so the window's values are laid over its current
    // contents.
    settings.Load();
    DravikoWindowState saved = state;
    // Drive and colour come from the presenter, not from the state passed in. No drive (-1) is
    // stored as 0, matching the floor StartUp applies when reading it.
    saved.device = std::max(0, SelectedDrive());
    saved.discColor = m_discColor;
    WriteDravikoWindowState(settings, saved);
    settings.Save();
}

} // namespace Quorvex
