#include "tools/data/tollinda/TollindaMain.h"

#include "tools/framework/forms/RunTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/data/compilation/AddingDialog.h"
#include "tools/data/compilation/DataToolTexts.h"
#include "tools/data/compilation/EditorActions.h"
#include "tools/data/compilation/EngineOptions.h"
#include "tools/data/tollinda/DiscsDialog.h"
#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/DiscInfoForms.h"
#include "tools/framework/forms/DiscSizes.h"
#include "tools/framework/forms/MediumKinds.h"
#include "tools/framework/forms/ReadBackVerifier.h"

namespace Quorvex {

namespace {

constexpr double kMB = 1048576.0;
constexpr double kGB = 1073741824.0;
// The colour of the "Disc skipped" line: dark red.
constexpr std::uint32_t kSkippedColor = 128;

std::string TwoDecimals(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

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

TollindaMain::TollindaMain(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, ITollindaDialogs& dialogs,
                           DataToolArguments arguments, std::string programFolder)
    : TToolMainForm(burner, services, forms, std::move(programFolder)), m_forms(forms), m_dialogs(dialogs),
      m_arguments(std::move(arguments)), m_panel(services, [this] { return m_now(); }), m_now(LocalNow)
{
    m_editor = std::make_unique<CompilationEditor>(*this, m_compilation, forms,
                                                   [this](const std::vector<std::string>& paths) { AddFiles(paths); });
    m_editor->SetSizePanel([this] { UpdateSpanInfo(); });
    BuildActionTable();
    TSettingsFile settings(services.settingsPath);
    settings.Load();
    m_window = ReadDataToolWindowSettings(settings);
    m_editor->SetDoneColor(m_window.discColor);
    ITimers& timers = services.timers;
    m_panel.OnPercent([this](int percent) {
        if (m_view)
            m_view->SetCaption(std::to_string(percent) + "% " + m_run.caption);
        m_taskbar->SetProgress(percent);
    });
    m_verifyTimer = timers.Create(100, true, [this] { VerifyDisc(); });
    m_finishTimer = timers.Create(100, true, [this] { FinishDisc(); });
    m_startTimer = timers.Create(10, true, [this] { StartUp(); });
}

TollindaMain::~TollindaMain()
{
    m_burnWorker.reset();
    TQuorvexEvents& events = Burner().Events();
    events.OnProcess.Set(nullptr);
    events.OnFinalize.Set(nullptr);
    events.OnBurnDone.Set(nullptr);
    events.OnCompareFilesForArrangement.Set(nullptr);
}

void TollindaMain::SetDesktop(std::unique_ptr<ITaskbarList> taskbar, std::unique_ptr<IKeepAwake> keepAwake)
{
    m_taskbar = std::make_unique<TWin7TaskProgressBar>(1, std::move(taskbar));
    m_awake = std::make_unique<TSystemCritical>(std::move(keepAwake));
}

void TollindaMain::Attach(ITollindaView& view)
{
    m_view = &view;
    AttachMainView(view);
    m_panel.Attach(view.RunPanelView());
    AttachLog(&view.RunPanelView().Log());
    ConnectEvents();
    LoadSettings();
}

void TollindaMain::BuildActionTable()
{
    using namespace SharedActions;
    ActionTable& table = Actions();
    auto text = [](const char* target) { return DataToolText(target); };
    const TextKey check{"v17.7", "FileCheck", "Check files before burn"};
    table.AddMenu({kFileMenu, text(kFileMenu)});
    table.Add({"Burn1", kFileMenu, text("Burn1"), "Ctrl+B", "media-optical-burn", ActionPlace::ToolbarWithText,
               [this] { BurnClicked(); }, "btn_Burn", text("btn_Burn.Hint")});
    table.Add({"Checkfiles1", kFileMenu, check, "", "edit-find", ActionPlace::Toolbar, [this] { CheckClicked(); },
               "btn_Check", check});
    table.Add(
        {"New1", kFileMenu, text("New1"), "Ctrl+N", "document-new", ActionPlace::MenuOnly, [this] { NewClicked(); }});
    table.Add({"Open1", kFileMenu, text("Open1"), "Ctrl+O", "document-open", ActionPlace::MenuOnly,
               [this] { OpenClicked(); }});
    table.Add({"Save1", kFileMenu, text("Save1"), "Ctrl+S", "document-save", ActionPlace::MenuOnly,
               [this] { SaveClicked(); }});
    table.Add({"Options1", kFileMenu, text("Options1"), "F10", "preferences-system", ActionPlace::Toolbar,
               [this] { OptionsClicked(); }, "btn_options", text("btn_options.Hint")});
    AddFileMenuEnd();
    AddEditMenu(table, *m_editor);
    AddRecorderMenu();
    if (ToolAction* info = table.Row(kDiscInfo)) {
        info->place = ActionPlace::Toolbar;
        info->button = "btn_Info";
        info->hint = text("btn_Info.Hint");
    }
    table.Add({kErase, kRecorderMenu, text(kErase), "Ctrl+Del", "edit-clear", ActionPlace::Toolbar,
               [this] { EraseClicked(); }, "btn_Erase", text("btn_Erase.Hint")});
    AddHelpMenu();
    AddEditorPopupMenu(table, *m_editor, kTollindaPopupMenu);
}

void TollindaMain::ConnectEvents()
{
    TQuorvexEvents& events = Burner().Events();
    events.OnProcess.Set([this](TQuorvexSDK&, float percent, float buffer, float, double written, double size) {
        if (!m_run.burning)
            return;
        if (!m_run.firstProgressSeen) {
            m_run.firstProgressSeen = true;
            const std::string sizeText =
                size <= kGB ? GroupThousands(std::llround(size / kMB)) + " " + T("Strings2", "MB", "MB")
                            : TwoDecimals(size / kGB) + " " + T("Strings2", "GB", "GB");
            m_panel.TimedLine(std::to_string(m_run.placement.spanFiles) + " " + T("v8.0", "files", "files") + " (" +
                              sizeText + ")");
            m_panel.StartEstimate();
            m_panel.TimedLine(T("Strings", "BurnStart", "Burn process started"));
        }
        m_panel.Progress(percent, buffer, written, size);
    });
    events.OnFinalize.Set([this](TQuorvexSDK&) { m_panel.Finalizing(); });
    events.OnBurnDone.Set([this](TQuorvexSDK&, const SdkString& error) { BurnDone(Utf16ToUtf8(error)); });
    events.OnCompareFilesForArrangement.Set(
        [](TQuorvexSDK&, const TFileEntry& a, const TFileEntry& b, bool& first) { first = a.UserParam > b.UserParam; });
}

// ---- Start-up

void TollindaMain::Shown()
{
    LoadOptions();
    if (m_view)
        m_view->SetDiscItems(DiscSizeItems(T("Strings2", "MB", "MB"), T("Strings2", "GB", "GB")));
    SetCaption(T("v8.0", "Tollinda", "Span Disc") + " - " + kProductTitle);
    m_editor->ChooseMedium(bdDVD, m_window.fileSystem, 0, true);
    m_startTimer->Start();
}

void TollindaMain::LoadOptions()
{
    const std::string settingsFolder = SettingsFolder();
    MakeFolder(settingsFolder);
    MakeFolder(Services().system.AppDataFolder() + "/Korvane/Temp");
    Burner().SetTempPath(Utf8ToUtf16(settingsFolder));
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    m_options = ReadDataToolOptions(settings, DataTool::Tollinda, Places().programFolder);
    m_discTitle = m_options.discTitle;
    PrepareDiscLabel();
}

void TollindaMain::StartUp()
{
    if (!TToolMainForm::StartUp())
        return;
    m_driveJustRead = true;
    const int count = static_cast<int>(DriveItems().size());
    int device = m_window.device;
    if (device < 0 || device >= count)
        device = 0;
    if (m_view)
        m_view->SetDriveItems(DriveItems(), count > 0 ? device : -1);
    if (m_arguments.path.empty()) {
        DriveChanged(count > 0 ? device : -1);
        ResetCompilation();
        return;
    }
    const int fileSystem = m_arguments.compilationType == "UDF"   ? cfsUDF
                           : m_arguments.compilationType == "ISO" ? cfsISO
                                                                  : cfsISOUDF;
    m_editor->ChooseMedium(m_editor->DiscIndex(), fileSystem, 0, true);
    m_compilation.New();
    m_editor->FillList("\\");
    PrepareDiscLabel();
    if (const int named = DriveEntryFor(DriveItems(), m_arguments.drive); named >= 0)
        device = named;
    if (m_view)
        m_view->SetDriveItems(DriveItems(), count > 0 ? device : -1);
    DriveChanged(count > 0 ? device : -1);
    if (!NoDisc()) {
        SelectDiscSizeFromMedium();
        UpdateSpanInfo();
    }
    ApplySettings();
    std::vector<std::string> dropped;
    const std::string& path = m_arguments.path;
    switch (ClassifyCommandPath(path)) {
    case CommandPathKind::FolderContents: dropped = FolderEntries(path); break;
    case CommandPathKind::TempList: dropped = LoadTempList(SettingsFolder()); break;
    case CommandPathKind::Folder:
    case CommandPathKind::File: dropped.push_back(path); break;
    case CommandPathKind::CompilationFile:
        if (!m_editor->LoadCompilation(path) && IsSpanBurnFlag(m_arguments.burn)) {
            // Burning what did not load would write empty discs.
            SetExitCode(1);
            if (m_arguments.ExitAfterBurn() && m_view)
                m_view->Close();
            return;
        }
        break;
    }
    if (!dropped.empty())
        AddFiles(dropped);
    if (!m_arguments.name.empty()) {
        m_discTitle = m_arguments.name;
        PrepareDiscLabel();
    }
    if (const std::optional<int> size = DiscSizeOfBurnFlag(m_arguments.burn)) {
        m_editor->ChooseMedium(*size, m_editor->FileSystemIndex(), 0, true);
        UpdateSpanInfo();
    }
    if (IsSpanBurnFlag(m_arguments.burn))
        BurnClicked();
}

void TollindaMain::SetCaption(const std::string& text)
{
    m_caption = text;
    if (m_view)
        m_view->SetCaption(text);
}

void TollindaMain::ResetCompilation()
{
    Burner().ClearAll();
    m_editor->NewCompilation();
    PrepareDiscLabel();
    if (m_driveJustRead)
        m_driveJustRead = false;
    else
        DriveChanged(SelectedDrive());
    SelectDiscSizeFromMedium();
    ApplySettings();
    UpdateSpanInfo();
}

void TollindaMain::SelectDiscSizeFromMedium()
{
    if (NoDisc())
        return;
    const TMediumInfo medium = Burner().MediumInformation();
    m_editor->ChooseMedium(DiscSizeFor(medium.MediumTypeCode, medium.MediumSize, m_editor->DiscIndex()),
                           m_editor->FileSystemIndex(), 0, true);
}

void TollindaMain::UpdateSpanInfo()
{
    const CompilationElement* root = &m_compilation.Root();
    m_span =
        ComputeSpanInfo(root, m_compilation.Totals(), m_editor->DiscIndex(), m_editor->FileSystemIndex(), Services());
    m_copies = m_span.copies;
    if (m_view)
        m_view->SetRequired(m_span.required);
    m_editor->ShowSizeDisplay(m_span.percent, m_span.hint, m_span.total, m_span.free);
}

void TollindaMain::DiscSizeChosen(int index)
{
    m_editor->MediumChosen(index, m_editor->FileSystemIndex());
}

void TollindaMain::FileSystemChosen(int index)
{
    m_editor->MediumChosen(m_editor->DiscIndex(), index);
}

std::string TollindaMain::DiscBoxText() const
{
    const std::vector<std::string> items = DiscSizeItems(T("Strings2", "MB", "MB"), T("Strings2", "GB", "GB"));
    return items[static_cast<std::size_t>(std::clamp(m_editor->DiscIndex(), 0, kDiscSizeCount - 1))];
}

// ---- Label and settings

void TollindaMain::PrepareDiscLabel()
{
    m_lastLabel = ExpandDiscLabel(m_discTitle, m_now(), m_copy + 1);
    m_editor->ShowDiscName(m_lastLabel);
}

void TollindaMain::DiscNameEdited(const std::string& text)
{
    m_editor->DiscNameEdited(text);
    if (text != m_lastLabel)
        m_discTitle = text;
}

void TollindaMain::ApplySettings()
{
    PushDataToolOptions(Burner(), m_options, m_arguments.BootDisc(), OptionsTarget::Disc);
    // Romeo names without Joliet keep the limit they had.
    m_maxChars = NameLengthLimit(Burner(), m_editor->FileSystemIndex()).value_or(m_maxChars);
}

// ---- Drives and speeds

SpeedList TollindaMain::SpeedsWithoutDisc()
{
    return NoDiscSpeedList();
}

int TollindaMain::ChosenSpeedEntry(const SpeedList& list)
{
    return ChosenSpeedIndex(list, m_options.lowSpeed, m_window.optimal);
}

bool TollindaMain::AlwaysLowestSpeed() const
{
    return m_options.lowSpeed || m_window.lowSpeed;
}

// ---- The run over the discs

void TollindaMain::BurnClicked()
{
    StartRun(false);
}

void TollindaMain::CheckClicked()
{
    StartRun(true);
}

void TollindaMain::StartRun(bool checkMode)
{
    const std::string unfit = UnfitFilesMessage(m_span.unfit, DiscBoxText(), Services());
    if (!unfit.empty()) {
        if (m_arguments.ExitAfterBurn() && IsSpanBurnFlag(m_arguments.burn)) {
            // A run that closes by itself has nobody to read a box: the
            // reason goes to its log file, and the run has failed.
            std::string line = unfit;
            std::replace(line.begin(), line.end(), '\r', '\n');
            AddToLog(line, LogColor::Red);
            WriteLogFile();
            SetExitCode(1);
            if (m_view)
                m_view->Close();
            return;
        }
        Services().messages.Show(unfit, MessageKind::Error, MessageButtons::Ok);
        if (IsSpanBurnFlag(m_arguments.burn))
            SetExitCode(1);
        return;
    }
    m_run.checkMode = checkMode;
    m_run.anyFailed = false;
    m_copy = 0;
    m_copies = m_span.copies;
    m_run.placement = {};
    m_run.placement.dataSize = m_span.dataSize;
    m_run.caption = m_caption;
    ApplySettings();
    if (IsSpanBurnFlag(m_arguments.burn) && m_arguments.ExitAfterBurn()) {
        // A run that closes by itself has nobody to answer the disc choice.
        ChooseAllDiscs();
    } else {
        Tfrm_Discs discs(Services(), DiscChoiceLines(m_span.discs, Services()), m_chosen);
        m_dialogs.Run(discs);
        if (!discs.Accepted())
            m_chosen.clear();
    }
    if (m_chosen.empty())
        return;
    BeforeBurn();
}

void TollindaMain::ChooseAllDiscs()
{
    m_chosen.clear();
    for (int i = 0; i < m_copies; ++i)
        m_chosen.push_back(std::to_string(i));
}

void TollindaMain::InsertDisc(const char* messageKey, const char* message, const char* mediaKey, const char* media)
{
    const std::string required = T("Messages", "Required", "Disc required for the compilation:") + " " +
                                 RequiredMediumName(m_editor->DiscIndex());
    {
        // Gone before the next disc starts, so nothing of it acts during that disc.
        Tfrm_Insert insert(*this);
        insert.SetMessage(T("Messages", messageKey, message));
        insert.SetMedia(T("v5.2", mediaKey, media) + "\r\r" + required);
        m_forms.Run(insert);
    }
    if (ModalOK()) {
        BeforeBurn();
        return;
    }
    // Nobody inserted the disc: the run stops where it stands.
    if (m_copy > 0 || m_run.anyFailed)
        SetExitCode(1);
    if (IsSpanBurnFlag(m_arguments.burn)) {
        SetExitCode(1);
        if (m_arguments.ExitAfterBurn() && m_view)
            m_view->Close();
    }
}

bool TollindaMain::DiscIsEmpty()
{
    TQuorvexSDK& sdk = Burner();
    const TMediumInfo medium = sdk.MediumInformation();
    if (IsOverwriteMedium(medium.MediumTypeCode)) {
        sdk.GetTrackInformation(0, 1);
        const auto& systems = sdk.TrackInformation().FileSystem;
        return !systems.Contains(fstISO9660) && !systems.Contains(fstUDF) && !systems.Contains(fstJoliet);
    }
    return medium.MediumStatus == mtEmptyDisk || medium.MediumUsedSize == 0;
}

void TollindaMain::BeforeBurn()
{
    PrepareDiscLabel();
    Burner().Options().SetVolumeLabel(Utf8ToUtf16(m_compilation.DiscName()));
    ReadDisc();
    SetModalOK(false);
    m_run.discSkipped = !IsDiscSelected(m_chosen, m_copy);
    if (!m_run.discSkipped) {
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

void TollindaMain::ResetProgressPanel()
{
    Burner().ClearAll();
    m_panel.Reset();
}

void TollindaMain::ShowProcessPanel()
{
    if (m_view)
        m_view->ShowProcessPanel(true);
    m_panel.Begin(T("Messages", "Prepare", "Preparing compilation") + "...");
    WriteSpeedChosen();
    StartDisc();
}

void TollindaMain::StartDisc()
{
    TQuorvexSDK& sdk = Burner();
    const int fileSystem = m_editor->FileSystemIndex();
    sdk.SetProjectType(fileSystem == cfsUDF ? ptUDFDVD : fileSystem == cfsISO ? ptData : ptISOUDF);
    m_run.runFailed = false;
    m_run.prepareCancelled = false;
    m_taskbar->SetProgress(0);
    m_taskbar->SetVisible(false);
    m_run.placement.currentSize = 0;
    ApplySettings();
    if (m_view && m_view->RunPanelView().Log().PlainText().empty()) {
        AddToLog(m_caption);
        AddToLog(SelectedDrive() >= 0 ? DriveItems()[static_cast<std::size_t>(SelectedDrive())] : std::string());
        AddToLog(DiscType() + ", " + FileSystemLogText(sdk, fileSystem) + ", " + std::to_string(sdk.BurnSpeed()) + " " +
                 T("Strings", "KBS", "KB/s"));
    }
    m_panel.SetStartSpeed(Utf16ToUtf8(sdk.SpeedToText(sdk.BurnSpeed())));
    m_taskbar->SetStyle(tbpsNormal);
    m_taskbar->SetVisible(true);
    m_panel.StartClock();
    AddToLog("");
    AddToLog(T("Menus", "Disc", "Disc") + " #" + std::to_string(m_copy + 1) + " " + T("Strings", "Of", "of") + " " +
             std::to_string(m_copies));
    m_panel.TimedLine(T("v8.0", "ApplySettings", "Applying settings"));
    m_run.burning = true;
    m_run.firstProgressSeen = false;
    sdk.ClearAll();
    m_run.placement.spanFiles = 0;

    PrepareSettings settings;
    settings.maxChars = m_maxChars;
    settings.dates = m_options.dates;
    settings.customCreated = m_options.created;
    settings.customModified = m_options.modified;
    settings.customAccessed = m_options.accessed;
    settings.fileSystem = fileSystem;
    settings.totalFiles = m_compilation.Totals().files;
    SpanState span;
    static_cast<DiscPlacement&>(span) = m_run.placement;
    span.skip = m_run.discSkipped;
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
    m_run.placement = span;
    if (m_run.discSkipped && !m_run.prepareCancelled) {
        m_run.runFailed = false;
        m_panel.StopTimers();
        AddToLog(T("v9.5", "Skipped", "Disc skipped"), kSkippedColor);
        return FinishDisc();
    }
    if (span.prepareFailed)
        return PrepareFailedLine();
    if (m_run.prepareCancelled) {
        m_panel.StopTimers();
        const std::string text = T("Captions4", "Cancelled", "Operation cancelled by user");
        m_panel.TimedLine(text, LogColor::Red);
        return EndRun(text);
    }
    if (errors >= 1) {
        m_panel.StopTimers();
        const std::string failed = T("v3.0", "PrepareFailed", "Prepare process failed");
        m_panel.TimedLine(failed, LogColor::Red);
        return EndRun(failed);
    }
    if (sdk.LastError() != 0)
        return PrepareFailedLine();
    if (!m_run.checkMode)
        m_panel.StartProgress(m_writing, m_run.oneTimesSpeed);
    if (!m_run.checkMode && m_window.sleep) {
        m_panel.TimedLine(T("v10.5", "NoSleep", "Anti-sleep mode activated"));
        m_awake->SetIsCritical(true);
    }
    if (m_run.checkMode)
        m_panel.TimedLine(std::to_string(m_run.placement.spanFiles) + " " + T("v8.0", "files", "files"));
    else if (m_options.opc)
        m_panel.TimedLine(T("v17.7", "OPCActive", "OPC activated"));
    m_panel.TimedLine(T("Captions4", "Preparing", "Preparing recorder..."));
    if (m_view)
        m_view->RunPanelView().SetVerifyChecked(m_options.verify);
    if (m_run.checkMode)
        return FinishDisc();
    StartBurnThread();
}

void TollindaMain::PrepareFailedLine()
{
    TQuorvexSDK& sdk = Burner();
    m_panel.StopTimers();
    std::string detail;
    if (sdk.LastError() == 175)
        detail = T("v17.7", "BigSize",
                   "ISO file system cannot handle any file with size more than 2GB. Switch to UDF only (without "
                   "ISO9660).");
    else if (sdk.LastError() == 145)
        detail = T("Messages", "NotEnough", "There is not enough space on the disc");
    else
        detail = std::to_string(sdk.LastError()) + " " + Utf16ToUtf8(sdk.LastErrorText());
    const std::string failed = T("v3.0", "PrepareFailed", "Prepare process failed");
    m_panel.TimedLine(failed + " (" + detail + ")", LogColor::Red);
    EndRun(failed);
}

void TollindaMain::StartBurnThread()
{
    auto started = std::make_shared<bool>(false);
    m_burnWorker = Services().workers.Start([this, started] { *started = Burner().Burn(); },
                                            [this, started] {
                                                // A job that never started reports no end of its own.
                                                if (!*started && m_run.burning)
                                                    BurnDone(Utf16ToUtf8(Burner().LastErrorText()));
                                            });
}

// A failed or cancelled disc ends the run: no further disc is asked for.
void TollindaMain::EndRun(const std::string& action)
{
    m_run.runFailed = true;
    m_run.anyFailed = true;
    if (m_view)
        m_view->RunPanelView().SetAction(action);
    m_copy = m_copies;
    FinishDisc();
}

void TollindaMain::BurnDone(const std::string& error)
{
    if (!m_run.burning)
        return;
    m_taskbar->SetProgress(100);
    const bool verify = m_view && m_view->RunPanelView().VerifyChecked();
    if (!error.empty()) {
        m_run.runFailed = true;
        m_run.anyFailed = true;
        m_copy = m_copies;
        m_taskbar->SetStyle(tbpsError);
        m_panel.TimedLine(T("Messages", "BurnFailed", "Burn process failed") + " (" + error + ")", LogColor::Red);
        if (m_view)
            m_view->RunPanelView().SetAction(T("Messages", "Failed", "Process failed"));
    } else {
        if (m_view)
            m_view->RunPanelView().SetAction(T("Messages", "Success", "Process completed successfully"));
        m_panel.TimedLine(T("Messages", "BurnSuccess", "Burn process completed successfully"), LogColor::Green);
    }
    if (verify && !m_run.runFailed)
        m_verifyTimer->Start();
    else
        m_finishTimer->Start();
}

// Reads back the files of this disc; a failure is only logged, the run
// goes on with the next disc.
void TollindaMain::VerifyDisc()
{
    DismountVolume(SelectedDriveLetter(), false);
    Burner().ClearAll();
    m_panel.ReadBack(Burner(), ReadBackVerifier::ListLastSession(Burner(), SelectedDrive() + 1),
                     m_run.placement.spanFiles, [this](bool good) {
                         if (!good)
                             m_run.anyFailed = true;
                         m_finishTimer->Start();
                     });
}

void TollindaMain::ShowFinishedCheck()
{
    if (!m_view)
        return;
    IRunPanelView& panel = m_view->RunPanelView();
    panel.SetDiscProgress(100, 100);
    panel.SetBufferProgress(0, 100);
    panel.SetUsage("0%");
    panel.SetElapsed("...");
    panel.SetRemaining("...");
    m_view->SetCaption(m_run.caption);
    const std::string done = T("Captions", "Done", "Done.");
    panel.SetAction(done);
    m_panel.TimedLine(done);
}

void TollindaMain::FinishDisc()
{
    TQuorvexSDK& sdk = Burner();
    const bool skipped = m_run.discSkipped;
    if (m_run.checkMode && !skipped && !m_run.runFailed)
        ShowFinishedCheck();
    sdk.ClearAll();
    if (!skipped)
        DismountVolume(SelectedDriveLetter(), false);
    m_panel.StopTimers();
    // The time and speed summary belongs to a disc that was written.
    if (!skipped && !m_run.checkMode)
        m_panel.EndOfCopy();
    m_run.burning = false;
    ResetProgressPanel();
    if (m_view)
        m_view->RunPanelView().SetCancel(true, false);
    if (!skipped && !m_run.prepareCancelled && !m_run.checkMode) {
        sdk.UnlockDevice(SelectedDrive() + 1);
        if (m_options.eject)
            sdk.EjectDevice(SelectedDrive() + 1);
    }
    m_panel.RunEnded();
    ++m_copy;
    if (m_copy < m_copies) {
        if (m_view)
            m_view->SetCaption(m_run.caption);
        BeforeBurn();
        return;
    }
    if (m_window.sleep)
        m_awake->SetIsCritical(false);
    SetExitCode(m_run.anyFailed ? 1 : 0);
    if (m_window.saveLog)
        WriteLogFile();
    if (m_arguments.ExitAfterBurn()) {
        WriteLogFile();
        if (m_view)
            m_view->Close();
    }
}

void TollindaMain::WriteLogFile()
{
    if (!m_view)
        return;
    const std::string path = LogFilePath();
    MakeFolder(path.substr(0, path.rfind('/')));
    WriteFileAtomically(path, m_view->RunPanelView().Log().PlainText());
}

void TollindaMain::CancelClicked()
{
    if (m_panel.ReadingBack()) {
        m_panel.StopReadBack();
        return;
    }
    const std::string question =
        T("v2.1.5", "Cancel1", "If you stop this disc burn now, your disc will not be readable.") + "\r\r" +
        T("v2.1.5", "Cancel2", "Are you sure you want to cancel?") + "\r";
    if (Services().messages.Show(question, MessageKind::Warning, MessageButtons::YesNo) == MessageAnswer::No)
        return;
    m_panel.Cancelling();
    Burner().Abort();
}

void TollindaMain::AdvanceClicked()
{
    if (!m_view)
        return;
    m_view->RunPanelView().SetAdvanceVisible(false);
    m_view->RunPanelView().SetOptionsVisible(true);
    m_view->ShowProcessPanel(false);
    SetCaption(m_run.caption.empty() ? m_caption : m_run.caption);
    m_taskbar->SetProgress(0);
    m_taskbar->SetVisible(false);
    m_view->RunPanelView().ClearLog();
}

// ---- Menus

bool TollindaMain::AskToSave()
{
    const MessageAnswer answer = Services().messages.Show(T("v9.4", "Confirm", "Do you want to save your compilation?"),
                                                          MessageKind::Question, MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::Cancel)
        return false;
    if (answer == MessageAnswer::Yes)
        SaveClicked();
    return true;
}

void TollindaMain::NewClicked()
{
    if (m_window.confirm && !m_editor->Rows().empty() && !AskToSave())
        return;
    ResetCompilation();
}

void TollindaMain::OpenClicked()
{
    const std::string path = Services().FileDialogs().OpenFile(CompilationFileRequest());
    if (!path.empty())
        m_editor->LoadCompilation(path);
}

void TollindaMain::SaveClicked()
{
    const std::string path = Services().FileDialogs().SaveFile(CompilationFileRequest());
    if (!path.empty())
        m_editor->SaveCompilation(path);
}

void TollindaMain::OptionsClicked()
{
    Tfrm_Options options(Services(), DataTool::Tollinda, m_options, m_editor->FileSystemIndex(),
                         m_arguments.compilationType, [this] {
                             m_discTitle = m_options.discTitle;
                             PrepareDiscLabel();
                         });
    m_dialogs.Run(options);
    ApplySettings();
}

// A quick erase on request; the volume is dismounted before the result shows.
void TollindaMain::EraseClicked()
{
    if (!ReadDisc()) {
        Services().messages.Show(T("Messages", "NoDisc", "There is no disc in the drive."), MessageKind::Error,
                                 MessageButtons::Ok);
        return;
    }
    if (!IsErasableMedium(Burner().MediumInformation().MediumTypeCode)) {
        Services().messages.Show(T("Messages", "NoErase", "The disc is not erasable."), MessageKind::Error,
                                 MessageButtons::Ok);
        return;
    }
    const std::string letter(1, SelectedDriveLetter());
    const std::string question = T("Messages", "InDrive", "The disc in the drive") + " \"" + letter + ":\" " +
                                 T("Messages", "WillErase", "will be erased.") + "\r" +
                                 T("Messages", "EraseNote", "Erasing the disc will cause all data on it to be lost.") +
                                 "\r\r" + T("Messages", "OkErase", "Click OK to erase the disc, or Cancel to return.");
    if (Services().messages.Show(question, MessageKind::Warning, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    std::string error;
    Burner().Events().OnEraseDone.Set([&error](TQuorvexSDK&, const SdkString& text) { error = Utf16ToUtf8(text); });
    {
        Tfrm_Erase erase(*this);
        erase.SetQuickErase(true);
        m_forms.Run(erase);
    }
    Burner().Events().OnEraseDone.Set(nullptr);
    DismountVolume(SelectedDriveLetter(), false);
    if (!error.empty())
        Services().messages.Show(error, MessageKind::Error, MessageButtons::Ok);
    else
        Services().messages.Show(T("Messages", "EraseSuccess", "Disc erased successfully."), MessageKind::Information,
                                 MessageButtons::Ok);
}

void TollindaMain::AddFiles(const std::vector<std::string>& paths)
{
    {
        Tfrm_Adding adding(*this, m_compilation, paths, AddingVariant::Spanning);
        m_dialogs.Run(adding);
    }
    m_editor->FilesAdded();
}

// ---- Closing

bool TollindaMain::CloseQuery()
{
    if (m_run.burning && m_view && m_view->RunPanelView().CancelEnabled()) {
        CancelClicked();
        return false;
    }
    if (!m_arguments.ExitAfterBurn() && m_window.confirm && !m_editor->Rows().empty() && !AskToSave())
        return false;
    return true;
}

void TollindaMain::Closing(const DataToolWindowState& state)
{
    std::error_code ignored;
    std::filesystem::remove_all(Services().system.AppDataFolder() + "/Korvane/Temp", ignored);
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    DataToolWindowState saved = state;
    saved.device = std::max(0, SelectedDrive());
    saved.fileSystem = m_editor->FileSystemIndex();
    saved.discColor = m_editor->DoneColor();
    WriteDataToolWindowState(settings, saved);
    // The current size, maximized or not.
    settings.WriteInteger(kWindowSection, "Width2", state.width);
    settings.WriteInteger(kWindowSection, "Height2", state.height);
    settings.Save();
}

} // namespace Quorvex
