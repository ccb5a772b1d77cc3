/*
 * Runs the main window of the disc-spanning tool, from choosing a disc size to burning or checking
 * each disc in turn. Changes to the compilation or the disc size lead to UpdateSpanInfo, whose
 * m_span is what StartRun works from. A run then goes through BeforeBurn, StartBurn and FinishDisc
 * once per disc, with m_copy as the disc index, and FinishDisc calls BeforeBurn again until m_copy
 * reaches m_copies. The file placement in m_spanRun passes from disc to disc, so discs must be
 * prepared in order and even an unchosen one goes through the prepare step.
 */
#include "tools/data/tollinda/TollindaMain.h"

#include <algorithm>

#include "tools/framework/compilation/EngineOptions.h"
#include "tools/data/tollinda/DiscsDialog.h"
#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/DiscSizes.h"
#include "tools/framework/forms/MediumKinds.h"
#include "tools/framework/forms/RunStartLines.h"

namespace Quorvex {

namespace {

// The colour of the "Disc skipped" line: dark red.
constexpr std::uint32_t kSkippedColor = 128;

} // namespace

// A plain "-B" gives no size here, so StartCommandLineRun keeps the size already selected; "-B50"
// replaces it.
std::optional<int> DiscSizeOfBurnFlag(const std::string& flag)
{
    if (flag == "-B25")
        return bdBD25;
    if (flag == "-B50")
        return bdBD50;
    if (flag == "-B100")
        return bdBD100;
    return std::nullopt;
}

bool IsSpanBurnFlag(const std::string& flag)
{
    return flag == "-B" || DiscSizeOfBurnFlag(flag).has_value();
}

Tollinda::Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms,
                               ITollindaDialogs& dialogs, DataToolArguments arguments, std::string programFolder)
    : TDataToolMainForm(burner, services, forms, dialogs, std::move(arguments), std::move(programFolder),
                        DataTool::Tollinda),
      m_spanDialogs(dialogs)
{
    // The editor calls back into this form whenever its size panel is due, so the division follows
    // the compilation without the editor knowing about discs.
    m_editor->SetSizePanel([this] { UpdateSpanInfo(); });
    const TextKey check{"v17.7", "FileCheck", "Check files before burn"};
    BuildDataToolActions({{"Checkfiles1", SharedActions::kFileMenu, check, "", "edit-find", ActionPlace::Toolbar,
                           [this] { CheckClicked(); }, "btn_Check", check}},
                         {}, kTollindaPopupMenu);
}

Tollinda::Tfrm_Main::~Tfrm_Main() = default;

void Tollinda::Tfrm_Main::Attach(ITollindaView& view)
{
    m_view = &view;
    AttachDataView(view);
}

// ---- Start-up

void Tollinda::Tfrm_Main::Shown()
{
    LoadOptions();
    if (m_view)
        m_view->SetDiscItems(DiscSizeItems(T("Strings2", "MB", "MB"), T("Strings2", "GB", "GB")));
    SetCaption(T("v8.0", "Tollinda", "Span Disc") + " - " + kProductTitle);
    m_editor->ChooseMedium(bdDVD, m_window.fileSystem, 0, true);
    m_startTimer->Start();
}

void Tollinda::Tfrm_Main::ShowCommandLineMedium(int fileSystem)
{
    // Only the file system changes; the disc size is handed back as it stands.
    m_editor->ChooseMedium(m_editor->DiscIndex(), fileSystem, 0, true);
}

void Tollinda::Tfrm_Main::CommandLineDiscRead(int)
{
    // Without a disc there is no medium to take a size from, so the selected size and its division
    // stay.
    if (!NoDisc()) {
        SelectDiscSizeFromMedium();
        UpdateSpanInfo();
    }
    ApplySettings();
}

void Tollinda::Tfrm_Main::StartCommandLineRun()
{
    if (const std::optional<int> size = DiscSizeOfBurnFlag(m_arguments.burn)) {
        m_editor->ChooseMedium(*size, m_editor->FileSystemIndex(), 0, true);
        // StartRun reads m_span as it finds it, so the division has to match the flag's disc size
        // before BurnClicked.
        UpdateSpanInfo();
    }
    if (IsSpanBurnFlag(m_arguments.burn))
        BurnClicked();
}

void Tollinda::Tfrm_Main::ResetCompilation()
{
    Burner().ClearAll();
    m_editor->NewCompilation();
    PrepareDiscLabel();
    // The flag spares one second reading of a drive that has just been read, and is used up here;
    // the next reset reads the drive again.
    if (m_driveJustRead)
        m_driveJustRead = false;
    else
        DriveChanged(SelectedDrive());
    SelectDiscSizeFromMedium();
    ApplySettings();
    // Comes last because the division depends on the emptied compilation and on the disc size
    // chosen above.
    UpdateSpanInfo();
}

void Tollinda::Tfrm_Main::SelectDiscSizeFromMedium()
{
    if (NoDisc())
        return;
    const TMediumInfo medium = Burner().MediumInformation();
    m_editor->ChooseMedium(DiscSizeFor(medium.MediumTypeCode, medium.MediumSize, m_editor->DiscIndex()),
                           m_editor->FileSystemIndex(), 0, true);
}

void Tollinda::Tfrm_Main::UpdateSpanInfo()
{
    const CompilationElement* root = &m_compilation.Root();
    m_span =
        ComputeSpanInfo(root, m_compilation.Totals(), m_editor->DiscIndex(), m_editor->FileSystemIndex(), Services());
    // Keeps the run's disc count equal to the division's; StartRun copies it again when a run
    // begins.
    m_copies = m_span.copies;
    if (m_view)
        m_view->SetRequired(m_span.required);
    m_editor->ShowSizeDisplay(m_span.percent, m_span.hint, m_span.total, m_span.free);
}

// This and FileSystemChosen each pass the other box's current index, so that one choice leaves the
// other alone.
void Tollinda::Tfrm_Main::DiscSizeChosen(int index)
{
    m_editor->MediumChosen(index, m_editor->FileSystemIndex());
}

void Tollinda::Tfrm_Main::FileSystemChosen(int index)
{
    m_editor->MediumChosen(m_editor->DiscIndex(), index);
}

std::string Tollinda::Tfrm_Main::DiscBoxText() const
{
    const std::vector<std::string> items = DiscSizeItems(T("Strings2", "MB", "MB"), T("Strings2", "GB", "GB"));
    // The clamp keeps the lookup inside the list when nothing is selected: an index of -1 gives
    // the first item.
    return items[static_cast<std::size_t>(std::clamp(m_editor->DiscIndex(), 0, kDiscSizeCount - 1))];
}

void Tollinda::Tfrm_Main::ApplySettings()
{
    PushDataToolOptions(Burner(), m_options, m_arguments.BootDisc(), OptionsTarget::Disc);
    // Romeo names without Joliet keep the limit they had.
    m_maxChars = NameLengthLimit(Burner(), m_editor->FileSystemIndex()).value_or(m_maxChars);
}

// ---- Drives and speeds

SpeedList Tollinda::Tfrm_Main::SpeedsWithoutDisc()
{
    return NoDiscSpeedList();
}

// ---- The run over the discs

void Tollinda::Tfrm_Main::BurnClicked()
{
    StartRun(false);
}

void Tollinda::Tfrm_Main::CheckClicked()
{
    StartRun(true);
}

// Burn and check share this path and differ in checkMode. It returns before any run state changes
// if a file fits no disc, and before BeginRun if no disc is chosen.
void Tollinda::Tfrm_Main::StartRun(bool checkMode)
{
    const std::string unfit = UnfitFilesMessage(m_span.unfit, DiscBoxText(), Services());
    if (!unfit.empty()) {
        if (m_arguments.ExitAfterBurn() && IsSpanBurnFlag(m_arguments.burn)) {
            // A run that closes by itself has nobody to read a box: the
            // reason goes to its log file, and the run has failed.
            std::string line = unfit;
            // The message breaks its lines with \r for the box; the log gets \n instead.
            std::replace(line.begin(), line.end(), '\r', '\n');
            AddToLog(line, LogColor::Red);
            WriteLogFile();
            SetExitCode(1);
            if (m_view)
                m_view->Close();
            return;
        }
        Services().messages.Show(unfit, MessageKind::Error, MessageButtons::Ok);
        // A burn asked for on the command line reports failure through the exit code even when the
        // box was shown.
        if (IsSpanBurnFlag(m_arguments.burn))
            SetExitCode(1);
        return;
    }
    m_spanRun.checkMode = checkMode;
    m_spanRun.anyFailed = false;
    m_copy = 0;
    m_copies = m_span.copies;
    // Placement starts afresh once per run, not once per disc: StartBurn hands it on from one disc
    // to the next.
    m_spanRun.placement = {};
    m_spanRun.placement.dataSize = m_span.dataSize;
    ApplySettings();
    if (IsSpanBurnFlag(m_arguments.burn) && m_arguments.ExitAfterBurn()) {
        // A run that closes by itself has nobody to answer the disc choice.
        ChooseAllDiscs();
    } else {
        // The dialog holds a reference to m_chosen, clears it when constructed and fills it on OK,
        // so the answer is already in place when Run returns.
        Tfrm_Discs discs(Services(), DiscChoiceLines(m_span.discs, Services()), m_chosen);
        m_spanDialogs.Run(discs);
        if (!discs.Accepted())
            m_chosen.clear();
    }
    if (m_chosen.empty())
        return;
    BeginRun();
    ToolRunLayout layout;
    if (checkMode) {
        // A check burns nothing: it ends "Done." under the plain caption.
        layout.succeeded = {"Captions", "Done", "Done."};
        layout.percentInCaption = false;
    }
    m_toolRun.SetLayout(layout);
    BeforeBurn();
}

void Tollinda::Tfrm_Main::ChooseAllDiscs()
{
    m_chosen.clear();
    // Writes the indexes in the same decimal text as the dialog: three discs give "0", "1", "2".
    for (int i = 0; i < m_copies; ++i)
        m_chosen.push_back(std::to_string(i));
}

// The chosen discs a run that stopped did not burn: from the disc it
// waited for, or after the disc that failed.
void Tollinda::Tfrm_Main::NoteUndone()
{
    // While m_copy is below m_copies it names the disc the run was waiting for, which counts as
    // not burned. Once it has reached m_copies it no longer shows where the run stopped, so the
    // list starts after m_spanRun.disc. With four chosen discs, m_copy 1 lists 2, 3, 4; m_copy 4
    // with disc 1 lists 3, 4.
    const bool started = m_copy >= m_copies;
    std::string discs;
    for (int disc = started ? m_spanRun.disc + 1 : m_copy; disc < m_copies; ++disc)
        if (IsDiscSelected(m_chosen, disc))
            discs += (discs.empty() ? " " : ", ") + std::to_string(disc + 1);
    if (!discs.empty())
        m_toolRun.Note(T("v8.0", "NotBurned", "Discs not burned:") + discs);
}

bool Tollinda::Tfrm_Main::DiscIsEmpty()
{
    TQuorvexSDK& sdk = Burner();
    const TMediumInfo medium = sdk.MediumInformation();
    // Overwritable media are judged by the file systems found on their first track, not by status
    // or used size; one without ISO 9660, UDF or Joliet counts as empty.
    if (IsOverwriteMedium(medium.MediumTypeCode)) {
        sdk.GetTrackInformation(0, 1);
        const auto& systems = sdk.TrackInformation().FileSystem;
        return !systems.Contains(fstISO9660) && !systems.Contains(fstUDF) && !systems.Contains(fstJoliet);
    }
    return medium.MediumStatus == mtEmptyDisk || medium.MediumUsedSize == 0;
}

// Gets one disc ready: label, medium and skip state. A missing or non-empty disc ends this call in
// InsertDisc, before the process panel is shown.
void Tollinda::Tfrm_Main::BeforeBurn()
{
    PrepareDiscLabel();
    Burner().Options().SetVolumeLabel(Utf8ToUtf16(m_compilation.DiscName()));
    ReadDisc();
    SetModalOK(false);
    // Recorded apart from m_copy, because NoteUndone needs the disc last begun after m_copy has
    // moved on.
    m_spanRun.disc = m_copy;
    m_spanRun.discSkipped = !IsDiscSelected(m_chosen, m_copy);
    // A skipped disc needs no medium, so nobody is asked to insert one, but it still goes on to
    // the process panel.
    if (!m_spanRun.discSkipped) {
        if (NoDisc())
            return InsertDisc("NoDisc", "There is no disc in the drive.", "InsertDisc",
                              "Please insert a writable disc to continue.");
        m_run.oneTimesSpeed = OneTimesSpeedOf(Burner().MediumInformation().MediumTypeCode);
        if (!DiscIsEmpty())
            return InsertDisc("NotEmpty", "The disc is not empty.", "InsertEmpty",
                              "Please insert an empty disc to continue.");
    }
    m_writing = T("Strings", "Writing", "Writing to disc") + "...";
    ResetProgressPanel();
    ShowProcessPanel();
}

// Prepares the files of disc m_copy and then ends in one of three ways: a failure or cancel path,
// FinishDisc for a skipped or checked disc, or the burn thread. The outcome tests after the
// prepare step depend on their order.
void Tollinda::Tfrm_Main::StartBurn()
{
    TQuorvexSDK& sdk = Burner();
    const int fileSystem = m_editor->FileSystemIndex();
    sdk.SetProjectType(fileSystem == cfsUDF ? ptUDFDVD : fileSystem == cfsISO ? ptData : ptISOUDF);
    m_run.failed = false;
    m_run.prepareCancelled = false;
    m_taskbar->SetProgress(0);
    m_taskbar->SetVisible(false);
    // Only the per-disc counters, this and spanFiles below, go back to zero; the rest of the
    // placement carries on from the previous disc.
    m_spanRun.placement.currentSize = 0;
    ApplySettings();
    LogRunStart(FileSystemLogText(sdk, fileSystem),
                {{"Strings", "KBS", "KB/s"}, {"Menus", "Disc", "Disc"}, {"Strings", "Of", "of"}});
    m_run.burning = true;
    m_run.firstProgressSeen = false;
    sdk.ClearAll();
    m_spanRun.placement.spanFiles = 0;

    PrepareSettings settings = PrepareSettingsFor(fileSystem);
    SpanState span;
    // Copies just the placement part into the wider state the prepare step works on; the other
    // fields are set for this disc alone.
    static_cast<DiscPlacement&>(span) = m_spanRun.placement;
    span.skip = m_spanRun.discSkipped;
    span.saveList = m_options.logFile;
    span.copy = m_copy;
    int errors = 0;
    {
        Tfrm_Prepare prepare(*this, m_compilation.Root(), settings, &span);
        prepare.AddData = true;
        m_dialogs.Run(prepare);
        m_run.prepareCancelled = prepare.CancelPrepare();
        errors = prepare.PrepareErrors();
    }
    // Copied back before any of the returns below, so that the next disc continues from what this
    // one reached, even if this one is skipped.
    m_spanRun.placement = span;
    // Comes after the prepare step, which has to run for a skipped disc too so that its placement
    // moves on. Prepare errors on such a disc do not fail the run, but a cancel falls through to
    // the tests below.
    if (m_spanRun.discSkipped && !m_run.prepareCancelled) {
        m_run.failed = false;
        m_panel.StopTimers();
        AddToLog(T("v9.5", "Skipped", "Disc skipped"), kSkippedColor);
        return FinishDisc();
    }
    if (span.prepareFailed)
        return PrepareFailedLine();
    if (m_run.prepareCancelled)
        return PrepareCancelled();
    if (errors >= 1) {
        m_panel.StopTimers();
        const std::string failed = T("v3.0", "PrepareFailed", "Prepare process failed");
        m_panel.TimedLine(failed, LogColor::Red);
        m_toolRun.Fail(failed, failed);
        return EndRun(failed);
    }
    if (sdk.LastError() != 0)
        return PrepareFailedLine();
    if (m_spanRun.checkMode) {
        // A check run burns nothing: no keep-awake lock, no calibration.
        m_panel.TimedLine(std::to_string(m_spanRun.placement.spanFiles) + " " + T("v8.0", "files", "files"));
        RecorderStartLines(m_panel, Services(), *m_awake, false, false);
    } else {
        m_panel.StartProgress(m_writing, m_run.oneTimesSpeed);
        RecorderStartLines(m_panel, Services(), *m_awake, m_window.sleep, m_options.opc);
    }
    if (m_view)
        m_view->RunPanelView().SetVerifyChecked(m_options.verify);
    // A check ends here, with the files prepared and no burn thread started.
    if (m_spanRun.checkMode)
        return FinishDisc();
    StartBurnThread();
}

// Marks the failure twice: StartBurn clears m_run.failed for each disc, while anyFailed stays set
// until StartRun begins another run.
void Tollinda::Tfrm_Main::CopyFailed()
{
    m_run.failed = true;
    m_spanRun.anyFailed = true;
}

void Tollinda::Tfrm_Main::ShowFinishedCheck()
{
    if (!m_view)
        return;
    IRunPanelView& panel = m_view->RunPanelView();
    // No burn has moved the bars in a check, so they are set to their finished state by hand.
    panel.SetDiscProgress(100, 100);
    panel.SetBufferProgress(0, 100);
    panel.SetUsage("0%");
    panel.SetElapsed("...");
    panel.SetRemaining("...");
    m_view->SetCaption(m_toolRun.Caption());
    const std::string done = T("Captions", "Done", "Done.");
    panel.SetAction(done);
    m_panel.TimedLine(done);
}

// Closes one disc and either starts the next or ends the run. Skipped, checked and cancelled discs
// come through here as well, so each step that touches the drive or the summary tests for them.
void Tollinda::Tfrm_Main::FinishDisc()
{
    TQuorvexSDK& sdk = Burner();
    const bool skipped = m_spanRun.discSkipped;
    if (m_spanRun.checkMode && !skipped && !m_run.failed)
        ShowFinishedCheck();
    sdk.ClearAll();
    if (!skipped)
        DismountVolume(SelectedDriveLetter(), false);
    m_panel.StopTimers();
    // The time and speed summary belongs to a disc that was written.
    if (!skipped && !m_spanRun.checkMode)
        m_panel.EndOfCopy();
    m_run.burning = false;
    ResetProgressPanel();
    if (m_view)
        m_view->RunPanelView().SetCancel(true, false);
    // The drive is released and the disc ejected only after a real burn; a skipped, cancelled or
    // checked disc stays where it is.
    if (!skipped && !m_run.prepareCancelled && !m_spanRun.checkMode) {
        sdk.UnlockDevice(SelectedDrive() + 1);
        if (m_options.eject)
            sdk.EjectDevice(SelectedDrive() + 1);
    }
    m_panel.RunEnded();
    // With three discs m_copy goes 0, 1, 2, and the third call makes it 3, which is no longer
    // below m_copies and ends the run.
    ++m_copy;
    if (m_copy < m_copies) {
        if (m_view)
            m_view->SetCaption(m_toolRun.Caption());
        BeforeBurn();
        return;
    }
    // Reached only after the last disc, so the computer is kept awake across disc changes too.
    if (m_window.sleep)
        m_awake->SetIsCritical(false);
    if (m_toolRun.Outcome().Stopped())
        NoteUndone();
    EndOfRun();
    if (m_window.saveLog)
        WriteLogFile();
    if (m_arguments.ExitAfterBurn()) {
        // A run that closes by itself writes its log whatever the saveLog setting says, before the
        // window closes.
        WriteLogFile();
        if (m_view)
            m_view->Close();
    }
}

void Tollinda::Tfrm_Main::NewClicked()
{
    // An empty compilation is replaced without asking; otherwise, with confirmation on, a false
    // answer from AskToSave keeps everything as it is.
    if (m_window.confirm && !m_editor->Rows().empty() && !AskToSave())
        return;
    ResetCompilation();
}

// ---- Closing

// The current size, maximized or not.
void Tollinda::Tfrm_Main::SaveOwnWindowState(TSettingsFile& settings, const DataToolWindowState& state)
{
    settings.WriteInteger(kWindowSection, "Width2", state.width);
    settings.WriteInteger(kWindowSection, "Height2", state.height);
}

} // namespace Quorvex
