/*
 * Builds an image file from the files gathered in the editor or named on the command line. A build
 * passes from BuildClicked or StartUp through the space check in StartImage to StartBurn, which
 * runs the modal prepare step and then the burn worker. BurnDone reports the result and starts a
 * timer that leads to FinishBurn, where the log is completed and the window may close; a run that
 * stops during preparation gets there through EndRun. m_run carries the image path and the
 * building flag through these steps, and BurnDone ignores calls while that flag is off.
 */
#include "tools/image/quentil/QuentilMain.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tools/framework/compilation/AddingDialog.h"
#include "tools/framework/compilation/CommandPath.h"
#include "tools/framework/compilation/DataToolTexts.h"
#include "tools/framework/compilation/EngineOptions.h"
#include "tools/framework/compilation/PrepareDialog.h"
#include "tools/framework/CommandLine.h"
#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/BurnWorker.h"
#include "tools/framework/forms/BurnRunSteps.h"
#include "tools/framework/forms/DiscSizes.h"
#include "tools/framework/forms/EngineFailure.h"
#include "tools/framework/forms/RunEvents.h"
#include "tools/framework/forms/RunTexts.h"

namespace Quorvex::Quentil {

namespace {

// A binary megabyte, so 734003200 bytes are logged as 700.
constexpr double kMB = 1048576.0;
constexpr const char* kMain = SettingsKeys::kMainSection;
constexpr const char* kMediaSection = "ISO";
// Bounds the stored medium index: 0 to 6 are accepted and 7 falls back to 0. It has to follow the
// list that Shown hands to the view.
constexpr int kDiscItems = 7;

bool IsFile(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts as a file.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::int64_t FileSize64(const std::string& path)
{
    struct stat info {};
    // A missing file counts as 0 bytes, which lets FinishBurn log a size even after a failed
    // build.
    return stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

std::string Trimmed(const std::string& text)
{
    // Only spaces and tabs are cut, and inner ones stay: " /a b " has its first kept character at
    // 1 and its last at 4, giving the four characters "/a b". Blank text returns early, so the
    // second search is sure to find something.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The folder the image file goes into; its volume is the one asked for free space.
std::string FolderOf(const std::string& path)
{
    // "/iso/a.iso" gives "/iso", "/a.iso" gives "/" and a bare "a.iso" gives the current folder.
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

Arguments ParseArguments(const std::vector<std::string>& words)
{
    static constexpr CommandWord kWords[] = {
        {"type", WordKind::Upper, "DATA"},
        {"path", WordKind::Path},
        {"destination", WordKind::Path},
        {"exit", WordKind::Upper},
    };
    const CommandLine line(kWords, words);
    // The braces fill Arguments by position, so this order has to match the order of its fields.
    return {line["type"], line["path"], line["destination"], line["exit"]};
}

WindowSettings ReadWindowSettings(const TSettingsFile& settings)
{
    WindowSettings window;
    window.geometry = ReadWindowGeometry(settings);
    window.fileSystem = settings.ReadInteger(kMain, "FS", 0);
    // A damaged or hand-edited setting falls back to 0, so the index is valid for the code that
    // uses it later.
    if (window.fileSystem < 0 || window.fileSystem > 2)
        window.fileSystem = 0;
    window.discColor = ReadDiscColor(settings);
    window.media = settings.ReadInteger(kMediaSection, "Media", 0);
    if (window.media < 0 || window.media >= kDiscItems)
        window.media = 0;
    return window;
}

Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, ICompilationDialogs& dialogs,
                     Arguments arguments, std::string programFolder)
    : CompilationToolForm(burner, services, forms, std::move(programFolder), ToolRunLayout::WithEndSounds()),
      m_dialogs(dialogs), m_arguments(std::move(arguments))
{
    m_compilation.SetContinuesDiscs(false);
    m_numberedLabel = false;
    m_editor->SetTotalTextEnd("  ");
    // The wrapper's base for the options: the image device, no drive events.
    burner.SetEnableImageDevice(true);
    burner.SetMediaChangeNotification(false);
    burner.SetAutoGetDeviceInfo(false);
    burner.SetBurningDevicesOnly(false);
    BuildActionTable();
    // Only the window's state is taken from the settings here; Shown loads the file again for the
    // tool options.
    TSettingsFile settings(services.settingsPath);
    settings.Load();
    m_window = ReadWindowSettings(settings);
    m_editor->SetDoneColor(m_window.discColor);
    ITimers& timers = services.timers;
    m_panel.SetLayout({{"Captions", "ImageProgress", "Image progress:"}, true});
    // BurnDone starts this timer instead of calling FinishBurn itself, so the engine's callback
    // can return before FinishBurn clears the project on that same engine.
    m_writeDoneTimer = timers.Create(100, true, [this] { FinishBurn(); });
    m_startTimer = timers.Create(10, true, [this] { StartUp(); });
}

Tfrm_Main::~Tfrm_Main()
{
    // The worker's callback and the event handlers both capture this, so neither may remain once
    // the form is gone. The worker is released first, then the events are unhooked.
    m_burnWorker.reset();
    UnhookRunEvents(Burner().Events(), reProcess | reBurnDone);
}

void Tfrm_Main::Attach(IQuentilView& view)
{
    m_view = &view;
    AttachCompilationView(view);
    // The events are hooked up after the view is attached, because their handlers write to the run
    // panel.
    ConnectEvents();
    LoadSettings();
}

// The menus, toolbar and pop-up menu: the data tools' commands without a
// recorder menu; Build is "Make".
void Tfrm_Main::BuildActionTable()
{
    ActionTable& table = Actions();
    auto text = [](const char* target) { return DataToolText(target); };
    AddCompilationFileMenu(
        {"Burn1",
         SharedActions::kFileMenu,
         {"v3.0", "Make", "Make"},
         "Ctrl+B",
         "media-optical-burn",
         ActionPlace::ToolbarWithText,
         [this] { BuildClicked(); },
         "btn_Burn",
         {"v3.0", "Make", "Make", " (Ctrl+B)"}},
        [this] { NewClicked(); }, [this] { OptionsClicked(); });

    CompilationEditor& editor = *m_editor;
    // One row describes a command for both the Edit menu and the pop-up menu. The handler is a
    // pointer to an editor method, so the editor has to live as long as the action table.
    struct EditRow {
        const char* name;
        const char* shortcut;
        const char* icon;
        void (CompilationEditor::*handler)();
    };
    static const EditRow kEdit[] = {
        {"AddFiles", "Ctrl+D", "list-add", &CompilationEditor::AddClicked},
        {"Paste", "Ctrl+V", "edit-paste", &CompilationEditor::PasteClicked},
        {"SelectAll", "Ctrl+A", "edit-select-all", &CompilationEditor::SelectAllClicked},
        {"NewFolder", "Ins", "folder-new", &CompilationEditor::NewFolderClicked},
        {"Rename", "F2", "edit-rename", &CompilationEditor::RenameClicked},
        {"Properties", "F4", "document-properties", &CompilationEditor::PropertiesClicked},
        {"Remove", "Del", "edit-delete", &CompilationEditor::RemoveClicked},
    };
    table.AddMenu({"Edit1", text("Edit1")});
    for (const EditRow& row : kEdit) {
        // AddFiles is numbered the other way round from its neighbours: the menu bar holds
        // AddFiles2 and Paste1, the pop-up menu AddFiles1 and Paste2. The text lookup uses the
        // numbered name too.
        const std::string name = std::string(row.name) + (std::string(row.name) == "AddFiles" ? "2" : "1");
        table.Add({name, "Edit1", text(name.c_str()), row.shortcut, row.icon, ActionPlace::MenuOnly,
                   [&editor, handler = row.handler] { (editor.*handler)(); }});
    }
    // Only the menu bar's row gets this default text; the pop-up row keeps the one from the
    // lookup.
    if (ToolAction* add = table.Row("AddFiles2"))
        add->text.defaultText = "Add Files";
    AddHelpMenu();

    // The pop-up menu repeats the Edit commands; the keys stay with the menu bar.
    table.AddMenu({"mnu_Popup", {}, true});
    for (const EditRow& row : kEdit) {
        const std::string name = std::string(row.name) + (std::string(row.name) == "AddFiles" ? "1" : "2");
        table.Add({name, "mnu_Popup", text(name.c_str()), "", row.icon, ActionPlace::MenuOnly,
                   [&editor, handler = row.handler] { (editor.*handler)(); }});
    }
}

void Tfrm_Main::ConnectEvents()
{
    TQuorvexEvents& events = Burner().Events();
    events.OnProcess.Set([this](TQuorvexSDK&, float percent, float, float, double written, double size) {
        // The panel takes every progress report, but the two log lines below are written once per
        // build, at its first report, which brings the size they need. StartBurn resets
        // firstProgressSeen for the next run.
        m_panel.Progress(percent, 0, written, size);
        if (!m_run.building || m_run.firstProgressSeen)
            return;
        m_run.firstProgressSeen = true;
        m_panel.TimedLine(FilesAndSizeText(m_compilation.Totals().files, size));
        m_panel.TimedLine(T("Strings", "BuildStart", "Build process started"));
    });
    events.OnBurnDone.Set([this](TQuorvexSDK&, const SdkString& error) { BurnDone(Utf16ToUtf8(error)); });
}

// ---- Start-up

void Tfrm_Main::Shown()
{
    const std::string settingsFolder = Places().SettingsFolder();
    MakeFolder(settingsFolder);
    // The folders are made before the engine is given its temporary path.
    MakeFolder(TempFolder());
    Burner().SetTempPath(Utf8ToUtf16(settingsFolder));
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    m_options = ReadDataToolOptions(settings, DataTool::Quentil, Places().programFolder);
    m_discTitle = m_options.discTitle;
    m_confirm = settings.ReadBool(kMain, SettingsKeys::kConfirm, true);
    const bool boot = m_arguments.Boot();
    if (m_view) {
        m_view->SetBootTool(boot);
        m_view->SetDiscItems(DiscSizeItems(T("Strings2", "MB", "MB"), T("Strings2", "GB", "GB")));
    }
    // The view receives its list of media above, so the stored index has an item to select.
    m_editor->ChooseMedium(m_window.media, m_window.fileSystem, 0, true);
    SetCaption((boot ? T("v3.0", "MakeBootISO", "Make Boot ISO") : T("v3.0", "Quentil2", "Make ISO")) + " - " +
               kProductTitle);
    PrepareDiscLabel();
    // StartUp is left to the timer so that this handler returns to the event loop before the
    // engine is started.
    m_startTimer->Start();
}

void Tfrm_Main::StartUp()
{
    TQuorvexSDK& sdk = Burner();
    sdk.SetActive(true);
    if (!EngineStarted(*this, m_view))
        return;
    // Device 1 is the engine's image device.
    sdk.GetDevices();
    sdk.SetBurnDevice(1);
    // Without a path the tool opens on an empty project. What follows belongs to a command-line
    // run.
    if (m_arguments.path.empty()) {
        ResetCompilation();
        return;
    }
    SetCaption(T("v3.0", "Quentil2", "Make ISO") + " - " + kProductTitle);
    const std::string& type = m_arguments.compilationType;
    // UDF and ISO pick their own file system; any other word, the default DATA included, picks the
    // two combined.
    m_editor->ChooseMedium(m_editor->DiscIndex(), type == "UDF" ? cfsUDF : type == "ISO" ? cfsISO : cfsISOUDF, 0, true);
    ResetCompilation(false);
    // The options and the name-length limit are set before the files are added.
    ApplySettings();
    const std::string& path = m_arguments.path;
    if (CommandPathMissing(path))
        return RefuseCommandLineRun(MissingPathText(path), m_arguments.ExitAfterBuild());
    // A failed add ends the run only when a destination was given. Without one the window stays
    // open with whatever was loaded, and the user can carry on.
    if (!AddCommandPath(path, Places().SettingsFolder()) && !m_arguments.destination.empty()) {
        // An image of what did not load would be an empty image.
        SetExitCode(1);
        if (m_arguments.ExitAfterBuild() && m_view)
            m_view->Close();
        return;
    }
    if (!m_arguments.destination.empty()) {
        // This path does not pass through BuildClicked, so the run is begun here. A false from
        // StartImage means that the space check refused it.
        m_toolRun.Begin(m_caption);
        if (!StartImage(m_arguments.destination))
            SetExitCode(1);
    }
}

int Tfrm_Main::FileSystem() const
{
    return m_editor->FileSystemIndex();
}

// With emptyProject the engine's project is cleared and the editor starts anew. Without it, as in
// a command-line start, the engine is left alone and only the compilation is renewed and its root
// listed.
void Tfrm_Main::ResetCompilation(bool emptyProject)
{
    if (emptyProject)
        Burner().ClearAll();
    m_compilation.Changes().clear();
    if (emptyProject) {
        m_editor->NewCompilation();
        if (!m_arguments.Boot())
            SetCaption(T("v3.0", "Quentil2", "Make ISO") + " - " + kProductTitle);
    } else {
        m_compilation.New();
        m_editor->FillList("\\");
    }
    PrepareDiscLabel();
}

// ---- Options

void Tfrm_Main::ApplySettings()
{
    // StartBurn calls this again for each build, so options changed after the files were added
    // still reach the engine.
    PushDataToolOptions(Burner(), m_options, m_arguments.Boot(), OptionsTarget::ImageFile);
    // By the file-system box alone; Romeo names keep the last limit.
    m_maxChars = NameLengthLimit(Burner(), FileSystem()).value_or(m_maxChars);
}

void Tfrm_Main::OptionsClicked()
{
    {
        // The dialog edits m_options, and its callback carries a changed title to the disc label
        // while the dialog is still open. The block ends the dialog before the options are pushed
        // to the engine.
        Tfrm_Options options(Services(), DataTool::Quentil, m_options, FileSystem(), m_arguments.compilationType,
                             [this] {
                                 m_discTitle = m_options.discTitle;
                                 PrepareDiscLabel();
                             });
        m_dialogs.Run(options);
    }
    ApplySettings();
}

std::string Tfrm_Main::FileSystemText()
{
    // A boot image is logged as ISO whatever the file-system box says, in line with the project
    // type StartBurn picks for it.
    return FileSystemLogText(Burner(), m_arguments.Boot() ? cfsISO : FileSystem());
}

// ---- Build

void Tfrm_Main::BuildClicked()
{
    m_toolRun.Begin(m_caption);
    Burner().Options().SetVolumeLabel(Utf8ToUtf16(m_compilation.DiscName()));
    IMessageBoxes& messages = Services().messages;
    // A boot image name made of blanks counts as missing. The test comes before the save dialog,
    // so the user is not asked for a file name in vain.
    if (m_arguments.Boot() && (Trimmed(m_options.bootImage).empty() || !IsFile(Trimmed(m_options.bootImage)))) {
        messages.Show(T("v3.0", "NoBoot", "Please specify boot image file in Options > Boot."), MessageKind::Warning,
                      MessageButtons::Ok);
        return;
    }
    // An empty list opens the add dialog once; if nothing was added there, the build is refused.
    if (m_editor->Rows().empty()) {
        m_editor->AddClicked();
        if (m_editor->Rows().empty()) {
            messages.Show(T("Messages", "OneFile", "Please add at least one file to the list."), MessageKind::Warning,
                          MessageButtons::Ok);
            return;
        }
    }
    const std::string imageFile = Services().FileDialogs().SaveFile({{}, {{"ISO Image File", {"*.iso"}}}, {}, {}});
    if (imageFile.empty())
        return;
    StartImage(imageFile);
}

// From the free-space check on: false when the build did not start.
bool Tfrm_Main::StartImage(const std::string& imageFile)
{
    const std::string folder = FolderOf(imageFile);
    const std::int64_t free = Services().system.FreeBytes(folder);
    // A free figure of zero or below skips the check. An exact fit passes: 4000 bytes go into 4000
    // free, 4001 do not. An existing image still takes up its space at this point and is not
    // counted as free.
    if (free > 0 && m_compilation.Totals().size > free) {
        Services().messages.Show(T("Messages", "NotEnough", "There is not enough space on the disc.") + "\r" +
                                     T("Captions3", "Letter", "Drive letter:") + " " + folder,
                                 MessageKind::Warning, MessageButtons::Ok);
        return false;
    }
    std::error_code ignored;
    // The former image is removed only after the space check, so a refused build leaves it in
    // place.
    std::filesystem::remove(imageFile, ignored);
    m_run.imageFile = imageFile;
    Burner().SetImageFilePath(Utf8ToUtf16(imageFile));
    m_writing = T("v3.0", "WritingImage", "Writing to image") + "...";
    m_panel.Reset();
    ShowProcessPanel();
    // True says only that the run was begun. The prepare step has already run by now, and a cancel
    // or failure in it was reported through m_toolRun.
    return true;
}

void Tfrm_Main::ShowProcessPanel()
{
    if (!m_view)
        return;
    ShowRunPanel();
    StartBurn();
}

void Tfrm_Main::StartBurn()
{
    TQuorvexSDK& sdk = Burner();
    m_run.firstProgressSeen = false;
    m_run.failed = false;
    const int fileSystem = FileSystem();
    // A boot image is a plain data project whatever the box says. Otherwise UDF, ISO and the
    // combination each map to their own project type.
    sdk.SetProjectType(m_arguments.Boot()     ? ptData
                       : fileSystem == cfsUDF ? ptUDFDVD
                       : fileSystem == cfsISO ? ptData
                                              : ptISOUDF);
    ApplySettings();
    AddToLog(m_caption);
    AddToLog(m_run.imageFile);
    AddToLog(FileSystemText());
    AddToLog("");
    m_taskbar->SetStyle(tbpsNormal);
    m_taskbar->SetVisible(true);
    m_panel.View()->SetElapsed("00:00:00");
    m_panel.StartClock();
    // An image has no 1x speed: no average speed is estimated.
    m_panel.StartProgress(m_writing, 0);
    m_panel.StartEstimate();
    m_panel.TimedLine(T("v8.0", "ApplySettings", "Applying settings"));
    // This follows ApplySettings because that call refreshes m_maxChars for the chosen file
    // system. Boot images are prepared under ISO here as well.
    PrepareSettings settings = DataToolPrepareSettings(m_options, m_maxChars, m_arguments.Boot() ? cfsISO : fileSystem,
                                                       m_compilation.Totals().files);
    bool cancelled = false;
    int errors = 0;
    {
        // The dialog is modal, and its results are copied out before the block destroys it.
        Tfrm_Prepare prepare(*this, m_compilation.Root(), settings);
        prepare.AddData = true;
        m_dialogs.Run(prepare);
        cancelled = prepare.CancelPrepare();
        errors = prepare.PrepareErrors();
    }
    // Cancelling is tested before the error count, so a cancelled run is not reported as a failed
    // one.
    if (cancelled) {
        m_panel.StopTimers();
        const std::string text = T("Captions4", "Cancelled", "Operation cancelled by user");
        m_panel.TimedLine(text, LogColor::Red);
        m_toolRun.Cancel();
        return EndRun(text);
    }
    const std::string failed = T("v3.0", "PrepareFailed", "Prepare process failed");
    // The prepare dialog counts the engine's layout failure as one of its
    // errors too; too much data or a file too big for ISO 9660 still gets
    // its explanation.
    const bool explained = PrepareFailureExplained(sdk.LastError());
    // Errors the engine can explain fall through to the next test, which logs the reason in
    // brackets; the others end here with the plain text.
    if (errors > 0 && !explained) {
        m_panel.StopTimers();
        m_panel.TimedLine(failed, LogColor::Red);
        m_toolRun.Fail(failed, failed);
        return EndRun(failed);
    }
    // Also catches an engine error that the dialog did not count.
    if (sdk.LastError() != 0) {
        m_panel.StopTimers();
        const std::string detail = PrepareFailureReason(sdk, Services());
        m_panel.TimedLine(failed + " (" + detail + ")", LogColor::Red);
        m_toolRun.Fail(failed + " (" + detail + ")", failed);
        return EndRun(failed);
    }
    // Set only now that preparation has succeeded: until then progress reports write no
    // build-start lines and BurnDone does nothing.
    m_run.building = true;
    if (Common().sleep) {
        m_panel.TimedLine(T("v10.5", "NoSleep", "Anti-sleep mode activated"));
        m_awake->SetIsCritical(true);
    }
    // An error handed to this callback is treated like one reported by the engine's own event. The
    // flag drops it if FinishBurn has already closed the run.
    m_burnWorker = StartBurnWorker(Services(), Burner(), [this](const std::string& error) {
        if (m_run.building)
            BurnDone(error);
    });
}

void Tfrm_Main::EndRun(const std::string& action)
{
    // For runs that stop before the worker starts. No engine callback is waiting to return, so
    // FinishBurn is called directly and not through the timer.
    m_run.failed = true;
    m_panel.View()->SetAction(action);
    FinishBurn();
}

void Tfrm_Main::BurnDone(const std::string& error)
{
    // Both the engine's event and the worker's callback lead here; outside a build there is
    // nothing to end.
    if (!m_run.building)
        return;
    m_panel.StopTimers();
    m_taskbar->SetProgress(100);
    if (IRunPanelView* panel = m_panel.View()) {
        panel->SetDiscProgress(100, 100);
        panel->SetRemaining("...");
        panel->SetWritten("");
    }
    if (!error.empty()) {
        m_run.failed = true;
        // What the failed or cancelled job left is no whole image.
        std::error_code ignored;
        // Removal comes before FinishBurn reads the file size, so the log then shows 0 for a
        // failed build.
        std::filesystem::remove(m_run.imageFile, ignored);
        m_taskbar->SetStyle(tbpsError);
        const std::string failed =
            EngineFailureText(T("v3.0", "WriteFailed", "Build process failed"), m_run.imageFile, 0, {}, error);
        m_panel.TimedLine(failed, LogColor::Red);
        m_toolRun.Fail(failed);
        if (m_view)
            m_panel.View()->SetAction(T("Messages", "Failed", "Process failed"));
    } else {
        if (m_view)
            m_panel.View()->SetAction(T("Messages", "Success", "Process completed successfully"));
        m_panel.TimedLine(T("v3.0", "WriteProcess", "Build process completed successfully"), LogColor::Green);
    }
    m_writeDoneTimer->Start();
}

void Tfrm_Main::FinishBurn()
{
    // Cleared first, because CloseAfterRun below may close the window and CloseQuery passes this
    // flag to AllowClose.
    m_run.building = false;
    // Only the engine's project is emptied. The compilation stays, and the prepare step adds its
    // data again for the next build.
    Burner().ClearAll();
    m_panel.StopTimers();
    m_toolRun.ShowFullSoon();
    AddToLog("");
    AddToLog(T("Captions4", "ImageSize", "Image file size:") + " " +
                 GroupedText(static_cast<double>(FileSize64(m_run.imageFile)) / kMB) + " " + T("Strings2", "MB", "MB"),
             LogColor::Blue);
    // The elapsed time is read before the panel is reset.
    AddToLog(T("Strings", "TotalTime", "Total time:") + " " + ClockText(m_panel.ElapsedSeconds()), LogColor::Blue);
    m_panel.Reset();
    m_panel.RunEnded();
    if (Common().sleep)
        m_awake->SetIsCritical(false);
    // The log is saved after its last lines are in and before the window may close.
    SaveLogFile();
    m_toolRun.End();
    CloseAfterRun(*this, m_view, m_panel.View()->ShutDownChecked(), m_arguments.ExitAfterBuild());
}

void Tfrm_Main::CancelClicked()
{
    if (Services().messages.Show(T("v2.1.5", "Cancel2", "Are you sure you want to cancel?"), MessageKind::Warning,
                                 MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    // The run is marked as cancelled before the abort, so the mark is already there when the
    // engine reports the end. BurnDone then closes the run.
    m_toolRun.Cancel();
    m_panel.Cancelling();
    Burner().Abort();
}

// ---- Compilation commands

void Tfrm_Main::NewClicked()
{
    // The question comes only for a filled list with confirmation switched on, and a refusal keeps
    // the project as it is.
    if (!m_editor->Rows().empty() && m_confirm && !AskToSave())
        return;
    ResetCompilation();
}

void Tfrm_Main::AddFiles(const std::vector<std::string>& paths)
{
    {
        Tfrm_Adding adding(*this, m_compilation, paths);
        m_dialogs.Run(adding);
    }
    // The list is refreshed once the adding dialog is gone, so it shows what was really added.
    m_editor->FilesAdded();
}

// ---- Closing

bool Tfrm_Main::CloseQuery()
{
    // Saving is offered only for a filled list with confirmation on, and not when the command line
    // asked to exit, since that run has to end unattended.
    return AllowClose(m_run.building, !m_arguments.ExitAfterBuild() && m_confirm && !m_editor->Rows().empty());
}

void Tfrm_Main::Closing(const WindowState& state)
{
    std::error_code ignored;
    // Errors are ignored so that a leftover temporary file cannot keep the window from closing.
    std::filesystem::remove_all(TempFolder(), ignored);
    TSettingsFile settings(Services().settingsPath);
    // The file is loaded afresh before writing, so keys changed since start-up and not written
    // here keep their values.
    settings.Load();
    WriteWindowGeometry(settings, state.maximized, state.height, state.width, state.columns);
    settings.WriteInteger(kMediaSection, "Media", m_editor->DiscIndex());
    settings.WriteInteger(kMain, "FS", FileSystem());
    settings.WriteString(kMain, SettingsKeys::kDiscColor, FormatSettingsColor(m_editor->DoneColor()));
    settings.Save();
}

} // namespace Quorvex::Quentil
