#include "tools/data/brasko/BraskoMain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "tools/data/compilation/AddingDialog.h"
#include "tools/data/compilation/DataToolTexts.h"
#include "tools/data/compilation/EditorActions.h"
#include "tools/data/compilation/EngineOptions.h"
#include "tools/data/compilation/PrepareDialog.h"
#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/RunTexts.h"
#include "tools/framework/forms/DiscInfoForms.h"
#include "tools/framework/forms/ReadBackVerifier.h"

namespace Quorvex {

namespace {

constexpr double kMB = 1048576.0;
constexpr double kGB = 1073741824.0;

bool FileExists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

DiscFacts FactsOf(const TMediumInfo& medium, const TTrackInfo& track)
{
    DiscFacts disc;
    disc.code = medium.MediumTypeCode;
    disc.status = medium.MediumStatus == mtEmptyDisk ? 0 : medium.MediumStatus == mtCompleteDisk ? 2 : 1;
    disc.usedSize = medium.MediumUsedSize;
    disc.freeSize = medium.MediumFreeSize;
    disc.iso9660 = track.FileSystem.Contains(fstISO9660);
    disc.joliet = track.FileSystem.Contains(fstJoliet);
    disc.udf = track.FileSystem.Contains(fstUDF);
    return disc;
}

} // namespace

Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IBraskoDialogs& dialogs,
                     ISessionImporter& sessions, DataToolArguments arguments, std::string programFolder)
    : TToolMainForm(burner, services, forms, std::move(programFolder)), m_forms(forms), m_dialogs(dialogs),
      m_sessions(sessions), m_arguments(std::move(arguments)), m_panel(services, [this] { return m_now(); }),
      m_now(LocalNow)
{
    m_editor = std::make_unique<CompilationEditor>(*this, m_compilation, forms,
                                                   [this](const std::vector<std::string>& paths) { AddFiles(paths); });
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
    m_hundredTimer = timers.Create(100, true, [this] {
        if (m_view)
            m_view->SetCaption("100% " + m_run.caption);
    });
    m_verifyTimer = timers.Create(100, true, [this] { VerifyDisc(); });
    m_writeDoneTimer = timers.Create(100, true, [this] { FinishBurn(); });
    m_startTimer = timers.Create(10, true, [this] { StartUp(); });
}

Tfrm_Main::~Tfrm_Main()
{
    m_burnWorker.reset();
    TQuorvexEvents& events = Burner().Events();
    events.OnProcess.Set(nullptr);
    events.OnFinalize.Set(nullptr);
    events.OnBurnDone.Set(nullptr);
    events.OnCompareFilesForArrangement.Set(nullptr);
}

void Tfrm_Main::SetDesktop(std::unique_ptr<ITaskbarList> taskbar, std::unique_ptr<IKeepAwake> keepAwake)
{
    m_taskbar = std::make_unique<TWin7TaskProgressBar>(1, std::move(taskbar));
    m_awake = std::make_unique<TSystemCritical>(std::move(keepAwake));
}

void Tfrm_Main::Attach(IBraskoView& view)
{
    m_view = &view;
    AttachMainView(view);
    m_panel.Attach(view.RunPanelView());
    AttachLog(&view.RunPanelView().Log());
    ConnectEvents();
    LoadSettings();
}

// The menus, toolbar and pop-up menu: the data tools' commands with the
// skeleton's shared ones between them.
void Tfrm_Main::BuildActionTable()
{
    using namespace SharedActions;
    ActionTable& table = Actions();
    auto text = [](const char* target) { return DataToolText(target); };
    table.AddMenu({kFileMenu, text(kFileMenu)});
    table.Add({"Burn1", kFileMenu, text("Burn1"), "Ctrl+B", "media-optical-burn", ActionPlace::ToolbarWithText,
               [this] { BurnClicked(); }, "btn_Burn", text("btn_Burn.Hint")});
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
    table.Add({"Closesession1",
               kRecorderMenu,
               {"v14.1", "CloseSession", "Close session"},
               "",
               "",
               ActionPlace::MenuOnly,
               [this] { CloseSessionClicked(); }});
    AddHelpMenu();

    AddEditorPopupMenu(table, *m_editor, kBraskoPopupMenu);
}

void Tfrm_Main::ConnectEvents()
{
    TQuorvexEvents& events = Burner().Events();
    events.OnProcess.Set([this](TQuorvexSDK&, float percent, float buffer, float, double written, double size) {
        if (!m_run.burning)
            return;
        if (!m_run.firstProgressSeen) {
            m_run.firstProgressSeen = true;
            const std::string files = T("v8.0", "files", "files");
            const std::string sizeText = size <= kGB ? GroupedText(size / kMB) + " " + T("Strings2", "MB", "MB")
                                                     : FixedText(size / kGB, 2) + " " + T("Strings2", "GB", "GB");
            m_panel.TimedLine(std::to_string(m_compilation.Totals().files) + " " + files + " (" + sizeText + ")");
            m_panel.StartEstimate();
            m_panel.TimedLine(T("Strings", "BurnStart", "Burn process started"));
        }
        m_panel.Progress(percent, buffer, written, size);
    });
    events.OnFinalize.Set([this](TQuorvexSDK&) { Finalized(); });
    events.OnBurnDone.Set([this](TQuorvexSDK&, const SdkString& error) { BurnDone(Utf16ToUtf8(error)); });
    events.OnCompareFilesForArrangement.Set(
        [](TQuorvexSDK&, const TFileEntry& a, const TFileEntry& b, bool& first) { first = a.UserParam > b.UserParam; });
}

// ---- Start-up

void Tfrm_Main::Shown()
{
    LoadOptions();
    const bool boot = m_arguments.BootDisc();
    if (m_view) {
        m_view->SetBootTool(boot);
        const std::string mb = T("Strings2", "MB", "MB");
        const std::string gb = T("Strings2", "GB", "GB");
        m_view->SetDiscItems(DiscSizeItems(mb, gb));
    }
    SetCaption((boot ? T("v3.0", "BootDisc2", "Boot Disc") : T("v3.0", "Brasko", "Data Disc")) + " - " + kProductTitle);
    ShowMedium(boot ? bdCD : bdDVD, m_window.fileSystem);
    m_startTimer->Start();
}

void Tfrm_Main::LoadOptions()
{
    const std::string settingsFolder = SettingsFolder();
    MakeFolder(settingsFolder);
    MakeFolder(Services().system.AppDataFolder() + "/Korvane/Temp");
    Burner().SetTempPath(Utf8ToUtf16(settingsFolder));
    m_copies = 1;
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    m_options = ReadDataToolOptions(settings, DataTool::Brasko, Places().programFolder);
    m_discTitle = m_options.discTitle;
    PrepareDiscLabel();
}

void Tfrm_Main::StartUp()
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
    ShowMedium(m_editor->DiscIndex(), fileSystem);
    m_compilation.Changes().clear();
    m_usedOnDisc = 0;
    m_compilation.New();
    m_editor->FillList("\\");
    PrepareDiscLabel();
    if (const int named = DriveEntryFor(DriveItems(), m_arguments.drive); named >= 0)
        device = named;
    if (m_view)
        m_view->SetDriveItems(DriveItems(), count > 0 ? device : -1);
    DriveChanged(count > 0 ? device : -1);
    if (!NoDisc())
        ShowMedium(DiscSizeFor(Burner().MediumInformation().MediumTypeCode, Burner().MediumInformation().MediumSize,
                               m_editor->DiscIndex()),
                   fileSystem);
    ApplySettings();
    if (m_arguments.ContinueDisc()) {
        m_sessionToImport = Burner().MediumInformation().LastSession;
        const SessionImport imported = m_sessions.Import(*this, m_compilation, m_sessionToImport, fileSystem, false);
        m_successImport = imported.succeeded;
        m_multiLabel = imported.label;
        m_multisession = imported.succeeded;
        if (!imported.succeeded)
            Burner().SetSessionToContinue(-1);
        ShowMedium(m_editor->DiscIndex(), imported.succeeded ? imported.fileSystem : fileSystem);
        m_editor->FillList("\\");
    }
    std::vector<std::string> dropped;
    const std::string& path = m_arguments.path;
    switch (ClassifyCommandPath(path)) {
    case CommandPathKind::FolderContents: dropped = FolderEntries(path); break;
    case CommandPathKind::TempList: dropped = LoadTempList(SettingsFolder()); break;
    case CommandPathKind::Folder:
    case CommandPathKind::File: dropped.push_back(path); break;
    case CommandPathKind::CompilationFile:
        if (!m_editor->LoadCompilation(path)) {
            // Burning what did not load would close an empty session on the disc.
            if (m_arguments.BurnAtOnce()) {
                SetExitCode(1);
                if (m_arguments.ExitAfterBurn() && m_view)
                    m_view->Close();
                return;
            }
        }
        break;
    }
    if (!dropped.empty())
        AddFiles(dropped);
    if (!m_arguments.name.empty()) {
        m_discTitle = m_arguments.name;
        PrepareDiscLabel();
    }
    if (m_arguments.BurnAtOnce()) {
        m_copy = 0;
        m_run.caption = m_caption;
        ApplySettings();
        BeforeBurn();
    }
}

void Tfrm_Main::SetCaption(const std::string& text)
{
    m_caption = text;
    if (m_view)
        m_view->SetCaption(text);
}

void Tfrm_Main::ShowMedium(int disc, int fileSystem)
{
    m_editor->ChooseMedium(disc, fileSystem, m_usedOnDisc, !m_multisession);
}

// ---- Label and settings

void Tfrm_Main::PrepareDiscLabel()
{
    m_lastLabel = ExpandDiscLabel(m_discTitle, m_now(), m_copy + 1);
    m_editor->ShowDiscName(m_lastLabel);
}

void Tfrm_Main::DiscNameEdited(const std::string& text)
{
    m_editor->DiscNameEdited(text);
    if (text != m_lastLabel)
        m_discTitle = text;
}

void Tfrm_Main::ApplySettings()
{
    const bool boot = m_arguments.BootDisc();
    PushDataToolOptions(Burner(), m_options, boot, OptionsTarget::Disc);
    // A boot disc is ISO whatever the hidden box says; Romeo names are
    // long, and the level-3 limit keeps them within it.
    m_maxChars = NameLengthLimit(Burner(), boot ? cfsISO : m_editor->FileSystemIndex()).value_or(127);
}

std::string Tfrm_Main::FileSystemText()
{
    return FileSystemLogText(Burner(), m_arguments.BootDisc() ? cfsISO : m_editor->FileSystemIndex());
}

// ---- Drives and speeds

SpeedList Tfrm_Main::SpeedsWithoutDisc()
{
    return FixedSpeedList(m_editor->DiscIndex());
}

int Tfrm_Main::ChosenSpeedEntry(const SpeedList& list)
{
    return ChosenSpeedIndex(list, m_options.lowSpeed, m_window.optimal);
}

bool Tfrm_Main::AlwaysLowestSpeed() const
{
    return m_options.lowSpeed || m_window.lowSpeed;
}

void Tfrm_Main::ResetCompilation()
{
    TQuorvexSDK& sdk = Burner();
    sdk.ClearAll();
    m_compilation.Changes().clear();
    m_multiLabel.clear();
    m_multiDVD = m_multisession = m_successImport = m_newSession = false;
    m_usedOnDisc = 0;
    m_editor->NewCompilation();
    // A new compilation keeps the label the template gives, not "MyISO".
    PrepareDiscLabel();
    if (m_driveJustRead)
        m_driveJustRead = false;
    else
        DriveChanged(SelectedDrive());
    const TMediumInfo medium = sdk.MediumInformation();
    if (!NoDisc()) {
        const int code = medium.MediumTypeCode;
        // Session media: the last session and track; overwrite media: the first.
        const bool sessionMedium = IsSessionMedium(code);
        sdk.GetSessionInformation(0, sessionMedium ? medium.LastSession : 1);
        sdk.GetTrackInformation(0, sessionMedium ? medium.LastTrack : 1);
        const DiscFacts disc = FactsOf(medium, sdk.TrackInformation());
        const std::string question = T("v4.1", "Data", "The inserted disc contains data, which can be updated.") +
                                     "\r\r" +
                                     T("v4.1", "Update", "Would you like to update existing data on the disc?");
        bool answerYes = false;
        switch (OfferToContinue(disc, medium.LastSession, m_arguments.BootDisc())) {
        case ContinueOffer::None: break;
        case ContinueOffer::Ask:
            answerYes =
                Services().messages.Show(question, MessageKind::Question, MessageButtons::YesNo) == MessageAnswer::Yes;
            m_sessionToImport = 0;
            // Declined on a session medium, the burn adds a session after the data.
            m_newSession = !answerYes && sessionMedium;
            break;
        case ContinueOffer::ChooseSession:
            m_sessionToImport = m_sessions.ChooseSession(*this);
            answerYes = m_sessionToImport > 0;
            m_newSession = !answerYes;
            break;
        }
        if (answerYes) {
            const SessionImport imported =
                m_sessions.Import(*this, m_compilation, m_sessionToImport, m_editor->FileSystemIndex(), false);
            m_successImport = imported.succeeded;
            m_multiLabel = imported.label;
            m_multisession = imported.succeeded;
            m_multiDVD = imported.succeeded && !sessionMedium;
            if (imported.succeeded)
                ShowMedium(m_editor->DiscIndex(), imported.fileSystem);
            if (!imported.succeeded) {
                Services().messages.Show(
                    T("v4.1", "Session", "The file system of the disc is not compatible with current compilation."),
                    MessageKind::Warning, MessageButtons::Ok);
                sdk.SetSessionToContinue(-1);
            }
        }
    }
    sdk.ClearAll();
    m_editor->FillList("\\");
    int disc = m_editor->DiscIndex();
    if (!NoDisc()) {
        if (m_successImport || m_newSession)
            m_usedOnDisc = static_cast<std::int64_t>(medium.MediumSize - medium.MediumFreeSize);
        disc = DiscSizeFor(medium.MediumTypeCode, medium.MediumSize, disc);
    }
    ShowMedium(disc, m_editor->FileSystemIndex());
    ApplySettings();
}

// ---- Burn flow

void Tfrm_Main::BurnClicked()
{
    if (m_editor->Rows().empty() &&
        Services().messages.Show(T("v14.0", "EmptyProject", "Are you sure you want to burn an empty session?"),
                                 MessageKind::Question, MessageButtons::YesNo) == MessageAnswer::No)
        return;
    m_copy = 0;
    m_run.caption = m_caption;
    ApplySettings();
    BeforeBurn();
}

void Tfrm_Main::InsertDisc(const char* messageKey, const char* message, const char* mediaKey, const char* media)
{
    const std::string required = T("Messages", "Required", "Disc required for the compilation:") + " " +
                                 RequiredMediumName(m_editor->DiscIndex());
    Tfrm_Insert insert(*this);
    insert.SetMessage(T("Messages", messageKey, message));
    insert.SetMedia(T("v5.2", mediaKey, media) + "\r\r" + required);
    m_forms.Run(insert);
    if (ModalOK())
        BeforeBurn();
}

void Tfrm_Main::BeforeBurn()
{
    TQuorvexSDK& sdk = Burner();
    if (m_options.multiLabel && !m_multiLabel.empty()) {
        sdk.Options().SetVolumeLabel(Utf8ToUtf16(m_multiLabel));
    } else {
        PrepareDiscLabel();
        sdk.Options().SetVolumeLabel(Utf8ToUtf16(m_compilation.DiscName()));
    }
    ReadDisc();
    SetModalOK(false);
    if (NoDisc())
        return InsertDisc("NoDisc", "There is no disc in the drive.", "InsertDisc",
                          "Please insert a writable disc to continue.");
    if (m_arguments.BootDisc() && (m_options.bootImage.empty() || !FileExists(m_options.bootImage))) {
        Services().messages.Show(T("v3.0", "NoBoot", "Please specify boot image file in Options > Boot."),
                                 MessageKind::Warning, MessageButtons::Ok);
        return;
    }
    const TMediumInfo medium = sdk.MediumInformation();
    m_run.oneTimesSpeed = OneTimesSpeedOf(medium.MediumTypeCode);
    sdk.GetTrackInformation(0, 1);
    switch (CheckDiscForBurn(FactsOf(medium, sdk.TrackInformation()), m_arguments.BootDisc(), m_multiDVD)) {
    case DiscVerdict::Burn: break;
    case DiscVerdict::AskErase:
        // A boot disc's later copy whose erase is declined is skipped.
        if (!EraseQuestion() && m_arguments.BootDisc() && m_copy > 0)
            FinishBurn();
        return;
    case DiscVerdict::InsertEmpty:
        return InsertDisc("NotEmpty", "The disc is not empty.", "InsertEmpty",
                          "Please insert an empty disc to continue.");
    case DiscVerdict::InsertAnother:
        return InsertDisc("NotWritable", "The disc is not writable.", "InsertAnother",
                          "Please insert another disc to continue.");
    }
    m_writing = T("Strings", "Writing", "Writing to disc") + "...";
    ResetProgressPanel();
    m_run.firstProgressSeen = false;
    ShowProcessPanel();
}

// The erase question before a burn: true when the disc was erased and the
// run went on.
bool Tfrm_Main::EraseQuestion()
{
    const std::string text = T("Messages", "RWErase", "The rewritable disc you inserted is not empty.") + "\r" +
                             T("v4.1", "EraseBefore", "All data on the disc will be erased.") + "\r\r" +
                             T("v4.1", "ClickOK", "Click OK, to erase the disc and continue recording.");
    if (Services().messages.Show(text, MessageKind::Warning, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return false;
    if (!RunErase())
        return true;
    ReadDisc();
    m_writing = T("Strings", "Writing", "Writing to disc") + "...";
    ResetProgressPanel();
    m_run.firstProgressSeen = false;
    ShowProcessPanel();
    return true;
}

// A quick erase; false (after its error box) when it failed.
bool Tfrm_Main::RunErase()
{
    m_run.eraseError = EraseDisc(*this, m_forms, true);
    DismountVolume(SelectedDriveLetter(), false);
    if (!m_run.eraseError.empty()) {
        Services().messages.Show(m_run.eraseError, MessageKind::Error, MessageButtons::Ok);
        return false;
    }
    return true;
}

void Tfrm_Main::ShowProcessPanel()
{
    if (!m_view)
        return;
    m_view->ShowProcessPanel(true);
    m_panel.Begin(T("Messages", "Prepare", "Preparing compilation") + "...");
    WriteSpeedChosen();
    StartBurn();
}

void Tfrm_Main::StartBurn()
{
    TQuorvexSDK& sdk = Burner();
    const int fileSystem = m_editor->FileSystemIndex();
    sdk.SetProjectType(m_arguments.BootDisc() ? ptData
                       : fileSystem == cfsUDF ? ptUDFDVD
                       : fileSystem == cfsISO ? ptData
                                              : ptISOUDF);
    m_run.prepareCancelled = false;
    m_run.failed = false;
    m_taskbar->SetProgress(0);
    m_taskbar->SetVisible(false);
    ApplySettings();
    IRunPanelView& panel = m_view->RunPanelView();
    if (panel.Log().PlainText().empty()) {
        AddToLog(m_caption);
        AddToLog(SelectedDrive() >= 0 ? DriveItems()[static_cast<std::size_t>(SelectedDrive())] : std::string());
        AddToLog(DiscType() + ", " + FileSystemText() + ", " + std::to_string(sdk.BurnSpeed()) + " " +
                 T("Strings", "KBs", "KB/s"));
    }
    m_panel.SetStartSpeed(Utf16ToUtf8(sdk.SpeedToText(sdk.BurnSpeed())));
    m_taskbar->SetStyle(tbpsNormal);
    m_taskbar->SetVisible(true);
    m_panel.StartClock();
    AddToLog("");
    AddToLog(T("Captions", "Disc", "Disc") + " #" + std::to_string(m_copy + 1) + " " + T("Strings", "of", "of") + " " +
             std::to_string(m_copies));
    m_panel.TimedLine(T("v8.0", "ApplySettings", "Applying settings"));
    m_run.burning = true;
    sdk.ClearAll();
    if (m_successImport) {
        m_panel.TimedLine(T("Captions2", "LoadSession", "Loading session"));
        m_sessions.Import(*this, m_compilation, m_sessionToImport, fileSystem, true);
        ReplaySessionChanges();
    }
    PrepareSettings settings;
    settings.maxChars = m_maxChars;
    settings.dates = m_options.dates;
    settings.customCreated = m_options.created;
    settings.customModified = m_options.modified;
    settings.customAccessed = m_options.accessed;
    settings.fileSystem = fileSystem;
    settings.totalFiles = m_compilation.Totals().files;
    int errors = 0;
    {
        Tfrm_Prepare prepare(*this, m_compilation.Root(), settings);
        prepare.AddData = true;
        m_dialogs.Run(prepare);
        m_run.prepareCancelled = prepare.CancelPrepare();
        errors = prepare.PrepareErrors();
    }
    if (m_run.prepareCancelled) {
        m_panel.StopTimers();
        const std::string text = T("Captions4", "Cancelled", "Operation cancelled by user");
        m_panel.TimedLine(text, LogColor::Red);
        return EndRun(text);
    }
    const std::string failed = T("v3.0", "PrepareFailed", "Prepare process failed");
    // The prepare dialog counts the engine's layout failure as one of its
    // errors too; a compilation too big for the disc, or a file too big for
    // ISO 9660, still gets its explanation.
    const bool explained = sdk.LastError() == 145 || sdk.LastError() == 175;
    if (errors >= 1 && !explained) {
        m_panel.StopTimers();
        m_panel.TimedLine(failed, LogColor::Red);
        return EndRun(failed);
    }
    if (sdk.LastError() != 0) {
        m_run.failed = true;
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
        m_panel.TimedLine(failed + " (" + detail + ")", LogColor::Red);
        return EndRun(failed);
    }
    m_panel.StartProgress(m_writing, m_run.oneTimesSpeed);
    if (m_window.sleep) {
        m_panel.TimedLine(T("v10.5", "NoSleep", "Anti-sleep mode activated"));
        m_awake->SetIsCritical(true);
    }
    if (m_options.opc)
        m_panel.TimedLine(T("v17.7", "OPCActive", "OPC activated"));
    m_panel.TimedLine(T("Captions4", "Preparing", "Preparing recorder..."));
    panel.SetVerifyChecked(m_options.verify);
    StartBurnThread();
}

void Tfrm_Main::StartBurnThread()
{
    auto started = std::make_shared<bool>(false);
    m_burnWorker = Services().workers.Start([this, started] { *started = Burner().Burn(); },
                                            [this, started] {
                                                // A job that never started reports no end of its own.
                                                if (!*started && m_run.burning)
                                                    BurnDone(Utf16ToUtf8(Burner().LastErrorText()));
                                            });
}

void Tfrm_Main::ReplaySessionChanges()
{
    TQuorvexSDK& sdk = Burner();
    for (const SessionChange& change : m_compilation.Changes()) {
        if (change.kind == SessionChangeKind::kRemoveFile) {
            const std::string file = change.value.substr(change.value.rfind('\\') + 1);
            sdk.RemoveFile(Utf8ToUtf16(file), Utf8ToUtf16(change.path.substr(0, change.path.rfind('\\') + 1)));
        } else if (change.kind == SessionChangeKind::kRemoveFolder) {
            sdk.RemoveDir(Utf8ToUtf16(change.path));
        } else if (change.kind == SessionChangeKind::kRenameFile) {
            sdk.RenameFile(Utf8ToUtf16(change.path), Utf8ToUtf16(change.value));
        } else if (change.kind == SessionChangeKind::kRenameFolder) {
            sdk.RenameDir(Utf8ToUtf16(change.path), Utf8ToUtf16(change.value));
        }
    }
}

void Tfrm_Main::EndRun(const std::string& action)
{
    m_run.failed = true;
    m_view->RunPanelView().SetAction(action);
    m_copy = m_copies;
    FinishBurn();
}

// ---- Run progress

void Tfrm_Main::Finalized()
{
    m_hundredTimer->Start();
    m_panel.Finalizing();
}

void Tfrm_Main::BurnDone(const std::string& error)
{
    if (!m_run.burning)
        return;
    m_run.burning = false;
    m_hundredTimer->Start();
    m_taskbar->SetProgress(100);
    const bool verify = m_view && m_view->RunPanelView().VerifyChecked();
    if (!error.empty()) {
        m_run.failed = true;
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
    if (verify && !m_run.failed)
        m_verifyTimer->Start();
    else
        m_writeDoneTimer->Start();
}

void Tfrm_Main::CancelClicked()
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
    // The bar stays where the burn stopped: the disc was not written in full.
    Burner().Abort();
}

// ---- Read-back

void Tfrm_Main::VerifyDisc()
{
    DismountVolume(SelectedDriveLetter(), false);
    m_hundredTimer->Start();
    Burner().ClearAll();
    m_panel.ReadBack(Burner(), ReadBackVerifier::ListLastSession(Burner(), SelectedDrive() + 1),
                     m_compilation.Totals().files, [this](bool good) {
                         if (!good)
                             m_run.failed = true;
                         m_writeDoneTimer->Start();
                     });
}

// ---- End of a copy

void Tfrm_Main::ResetProgressPanel()
{
    if (!m_view)
        return;
    m_panel.Reset();
    Burner().ClearAll();
}

void Tfrm_Main::FinishBurn()
{
    TQuorvexSDK& sdk = Burner();
    sdk.ClearAll();
    DismountVolume(SelectedDriveLetter(), false);
    m_panel.EndOfCopy();
    m_run.burning = m_run.firstProgressSeen = false;
    sdk.ClearAll();
    if (!m_run.prepareCancelled) {
        sdk.UnlockDevice(SelectedDrive() + 1);
        if (m_options.eject)
            sdk.EjectDevice(SelectedDrive() + 1);
    }
    if (m_window.sleep)
        m_awake->SetIsCritical(false);
    SaveLogFile();
    m_panel.RunEnded();
    ++m_copy;
    if (m_copy < m_copies) {
        BeforeBurn();
        return;
    }
    SetExitCode(m_run.failed ? 1 : 0);
    if (m_view->RunPanelView().ShutDownChecked()) {
        WriteLogFile();
        ShutDownWindows();
        m_view->Close();
    } else if (m_arguments.ExitAfterBurn()) {
        WriteLogFile();
        m_view->Close();
    }
}

void Tfrm_Main::WriteLogFile()
{
    const std::string path = LogFilePath();
    MakeFolder(path.substr(0, path.rfind('/')));
    WriteFileAtomically(path, m_view->RunPanelView().Log().PlainText());
}

void Tfrm_Main::AdvanceClicked()
{
    m_view->RunPanelView().SetAdvanceVisible(false);
    m_view->RunPanelView().SetOptionsVisible(true);
    ShowProject();
}

void Tfrm_Main::ShowProject()
{
    m_view->ShowProcessPanel(false);
    SetCaption(m_run.caption.empty() ? m_caption : m_run.caption);
    m_taskbar->SetProgress(0);
    m_taskbar->SetVisible(false);
    m_view->RunPanelView().ClearLog();
}

// ---- Menus

bool Tfrm_Main::AskToSave()
{
    const MessageAnswer answer = Services().messages.Show(T("v9.4", "Confirm", "Do you want to save your compilation?"),
                                                          MessageKind::Question, MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::Cancel)
        return false;
    if (answer == MessageAnswer::Yes)
        SaveClicked();
    return true;
}

void Tfrm_Main::NewClicked()
{
    if (!m_editor->Rows().empty() && !AskToSave())
        return;
    ResetCompilation();
}

void Tfrm_Main::OpenClicked()
{
    const std::string path = Services().FileDialogs().OpenFile(CompilationFileRequest());
    if (!path.empty())
        m_editor->LoadCompilation(path);
}

void Tfrm_Main::SaveClicked()
{
    const std::string path = Services().FileDialogs().SaveFile(CompilationFileRequest());
    if (!path.empty())
        m_editor->SaveCompilation(path);
}

void Tfrm_Main::OptionsClicked()
{
    Tfrm_Options options(Services(), DataTool::Brasko, m_options, m_editor->FileSystemIndex(),
                         m_arguments.compilationType, [this] {
                             m_discTitle = m_options.discTitle;
                             PrepareDiscLabel();
                         });
    m_copies = std::max(1, m_options.copies);
    m_dialogs.Run(options);
    m_copies = std::max(1, m_options.copies);
    ApplySettings();
}

void Tfrm_Main::EraseClicked()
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
    if (!AskToEraseDisc())
        return;
    if (RunErase())
        Services().messages.Show(T("Messages", "EraseSuccess", "Disc erased successfully."), MessageKind::Information,
                                 MessageButtons::Ok);
    if (m_newSession) {
        m_multiDVD = m_multisession = m_successImport = m_newSession = false;
        m_usedOnDisc = 0;
        ShowMedium(m_editor->DiscIndex(), m_editor->FileSystemIndex());
    } else if (m_multisession) {
        ResetCompilation();
    }
}

void Tfrm_Main::CloseSessionClicked()
{
    ReadDisc();
    const std::string question = T("v14.1", "CloseTip", "Last session will be finalized.") + "\r\r" +
                                 T("v14.1", "OkClose", "Click OK to continue, or Cancel to return.");
    if (Services().messages.Show(question, MessageKind::Warning, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    if (Burner().CloseSession(Burner().BurnDevice()))
        Services().messages.Show(T("v14.1", "SessionClosed", "Session closed successfully."), MessageKind::Information,
                                 MessageButtons::Ok);
    else
        Services().messages.Show(T("v14.1", "NoClose", "Cannot close last session.") + "\r" +
                                     Utf16ToUtf8(Burner().LastErrorText()),
                                 MessageKind::Error, MessageButtons::Ok);
}

void Tfrm_Main::AddFiles(const std::vector<std::string>& paths)
{
    {
        Tfrm_Adding adding(*this, m_compilation, paths);
        m_dialogs.Run(adding);
    }
    m_editor->FilesAdded();
}

// ---- Closing

bool Tfrm_Main::CloseQuery()
{
    if (m_run.burning && m_view && m_view->RunPanelView().CancelEnabled()) {
        CancelClicked();
        return false;
    }
    if (!m_arguments.ExitAfterBurn() && m_window.confirm && !m_editor->Rows().empty() && !AskToSave())
        return false;
    return true;
}

void Tfrm_Main::Closing(const DataToolWindowState& state)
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
    settings.Save();
}

} // namespace Quorvex
