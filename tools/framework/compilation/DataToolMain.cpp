/*
 * Drives a data disc tool from start-up through its burns to closing. StartUp either opens an
 * empty editor or fills the compilation from the command line and hands over to the command line
 * run. During a run, the engine's events and the burn worker both report to BurnDone, which starts
 * a timer leading to VerifyDisc or straight to FinishCopy, and a finished read-back leads to
 * FinishCopy as well. m_copy and m_copies track the progress through the copies, and m_run holds
 * the flags of the current one. Failures before the burn go through EndRun, which skips the copies
 * left.
 */
#include "tools/framework/compilation/DataToolMain.h"

#include <algorithm>
#include <filesystem>

#include "tools/framework/compilation/AddingDialog.h"
#include "tools/framework/compilation/CommandPath.h"
#include "tools/framework/compilation/CompilationDocument.h"
#include "tools/framework/compilation/CompilationWindow.h"
#include "tools/framework/compilation/DataToolTexts.h"
#include "tools/framework/compilation/EditorActions.h"
#include "tools/framework/CommandLine.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/DiscErasing.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/BurnWorker.h"
#include "tools/framework/forms/DiscSizes.h"
#include "tools/framework/forms/EngineFailure.h"
#include "tools/framework/forms/MediumKinds.h"
#include "tools/framework/forms/ReadBackVerifier.h"
#include "tools/framework/forms/RunTexts.h"
#include "tools/framework/forms/WriteSpeedList.h"

namespace Quorvex {

TDataToolMainForm::TDataToolMainForm(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms,
                                     ICompilationDialogs& dialogs, DataToolArguments arguments,
                                     std::string programFolder, DataTool tool)
    : CompilationToolForm(burner, services, forms, std::move(programFolder)), m_forms(forms), m_dialogs(dialogs),
      m_arguments(std::move(arguments)), m_tool(tool)
{
    TSettingsFile settings(services.settingsPath);
    settings.Load();
    // Read before a view is attached, because StartUp needs the stored drive and the editor its
    // colour.
    m_window = ReadDataToolWindowSettings(settings);
    m_editor->SetDoneColor(m_window.discColor);
    ITimers& timers = services.timers;
    m_verifyTimer = timers.Create(100, true, [this] { VerifyDisc(); });
    m_finishTimer = timers.Create(100, true, [this] { FinishCopy(); });
    m_startTimer = timers.Create(10, true, [this] { StartUp(); });
}

TDataToolMainForm::~TDataToolMainForm()
{
    // Has to happen in this body: the hooks use m_run and other members of this class, which are
    // already gone when the base class destructor runs.
    DisconnectBurnEvents();
}

void TDataToolMainForm::AttachDataView(IDataToolView& view)
{
    m_dataView = &view;
    AttachCompilationView(view);
    ConnectEvents();
    LoadSettings();
}

void TDataToolMainForm::BuildDataToolActions(std::vector<ToolAction> fileRows, std::vector<ToolAction> recorderRows,
                                             const char* popupMenu)
{
    AddCompilationActions(
        {[this] { BurnClicked(); }, [this] { NewClicked(); }, [this] { OptionsClicked(); }, [this] { EraseClicked(); }},
        std::move(fileRows), std::move(recorderRows), popupMenu);
}

void TDataToolMainForm::ConnectEvents()
{
    // The functions read m_run when an event arrives, so one connection serves all copies of a
    // run.
    ConnectBurnEvents({[this] { return m_run.burning; }, [this] { return FilesOnDisc(); }, [this] { Finalized(); },
                       [this](const std::string& error) { BurnDone(error); }},
                      m_run.firstProgressSeen);
}

// ---- Start-up

void TDataToolMainForm::LoadOptions()
{
    const std::string settingsFolder = SettingsFolder();
    MakeFolder(settingsFolder);
    MakeFolder(TempFolder());
    Burner().SetTempPath(Utf8ToUtf16(settingsFolder));
    TSettingsFile settings(Services().settingsPath);
    settings.Load();
    m_options = ReadDataToolOptions(settings, m_tool, Places().programFolder);
    // The unexpanded template is what m_discTitle holds; PrepareDiscLabel expands it for the
    // current date and copy.
    m_discTitle = m_options.discTitle;
    PrepareDiscLabel();
}

void TDataToolMainForm::StartUp()
{
    if (!TToolMainForm::StartUp())
        return;
    m_driveJustRead = true;
    const int count = static_cast<int>(DriveItems().size());
    int device = m_window.device;
    // The stored drive may no longer exist: a saved index of 3 with two drives falls back to 0.
    // With no drives at all, -1 is passed on below instead.
    if (device < 0 || device >= count)
        device = 0;
    if (m_dataView)
        m_dataView->SetDriveItems(DriveItems(), count > 0 ? device : -1);
    if (m_arguments.path.empty()) {
        DriveChanged(count > 0 ? device : -1);
        ResetCompilation();
        return;
    }
    // Any type other than "UDF" and "ISO", "DATA" and "BOOT" included, gets the combined file
    // system.
    const int fileSystem = m_arguments.compilationType == "UDF"   ? cfsUDF
                           : m_arguments.compilationType == "ISO" ? cfsISO
                                                                  : cfsISOUDF;
    ShowCommandLineMedium(fileSystem);
    m_compilation.New();
    m_editor->FillList("\\");
    PrepareDiscLabel();
    // A drive named on the command line wins over the stored one, but only if it is found in the
    // list; the list is then set again so that it shows the choice.
    if (const int named = DriveEntryFor(DriveItems(), m_arguments.drive); named >= 0)
        device = named;
    if (m_dataView)
        m_dataView->SetDriveItems(DriveItems(), count > 0 ? device : -1);
    DriveChanged(count > 0 ? device : -1);
    CommandLineDiscRead(fileSystem);
    const std::string& path = m_arguments.path;
    if (CommandPathMissing(path))
        return RefuseCommandLineRun(MissingPathText(path), m_arguments.ExitAfterBurn());
    // False means a compilation file did not load. Without a burn request the start simply carries
    // on, leaving the user in the editor.
    if (!AddCommandPath(path, SettingsFolder()) && BurnsFromCommandLine()) {
        // Burning what did not load would write an empty session or disc.
        SetExitCode(1);
        if (m_arguments.ExitAfterBurn() && m_dataView)
            m_dataView->Close();
        return;
    }
    // Applied after the path is added, so the given name replaces any disc name that a loaded
    // compilation file brings along.
    if (!m_arguments.name.empty()) {
        m_discTitle = m_arguments.name;
        PrepareDiscLabel();
    }
    StartCommandLineRun();
}

// ---- Speeds

int TDataToolMainForm::ChosenSpeedEntry(const SpeedList& list)
{
    return ChosenSpeedIndex(list, m_options.lowSpeed, m_window.optimal);
}

bool TDataToolMainForm::AlwaysLowestSpeed() const
{
    // Either setting is enough: the one from the options or the one kept with the window.
    return m_options.lowSpeed || m_window.lowSpeed;
}

// ---- The run

void TDataToolMainForm::InsertDisc(const char* messageKey, const char* message, const char* mediaKey, const char* media)
{
    const std::string required = T("Messages", "Required", "Disc required for the compilation:") + " " +
                                 RequiredMediumName(m_editor->DiscIndex());
    {
        // Gone before the next disc starts, so nothing of it acts during that disc.
        Tfrm_Insert insert(*this);
        // m_copy counts from 0, so anything above it means that an earlier copy was already dealt
        // with.
        insert.SetNextDisc(m_copy > 0);
        insert.SetMessage(T("Messages", messageKey, message));
        insert.SetMedia(T("v5.2", mediaKey, media) + "\r\r" + required);
        m_forms.Run(insert);
    }
    // Accepting goes back through BeforeBurn instead of straight to the burn. Refusing marks the
    // run as cancelled before it is closed down.
    if (ModalOK()) {
        BeforeBurn();
        return;
    }
    m_toolRun.Cancel();
    StopBeforeBurn();
}

void TDataToolMainForm::StopBeforeBurn()
{
    NoteUndone();
    EndOfRun();
    // The window closes by itself only for a command line burn that also asked to exit; otherwise
    // it stays open.
    if (BurnsFromCommandLine() && m_arguments.ExitAfterBurn() && m_dataView)
        m_dataView->Close();
}

void TDataToolMainForm::ResetProgressPanel()
{
    Burner().ClearAll();
    m_panel.Reset();
}

void TDataToolMainForm::ShowProcessPanel()
{
    ShowRunPanel();
    WriteSpeedChosen();
    StartBurn();
}

void TDataToolMainForm::LogRunStart(const std::string& fileSystemText, const DataToolLogKeys& keys)
{
    TQuorvexSDK& sdk = Burner();
    // The heading is written only into an empty log, so later copies add their lines below the
    // same heading. With no drive selected the index is -1, and an empty line is logged instead of
    // reading outside the list.
    if (m_dataView && m_dataView->RunPanelView().Log().PlainText().empty()) {
        AddToLog(m_caption);
        AddToLog(SelectedDrive() >= 0 ? DriveItems()[static_cast<std::size_t>(SelectedDrive())] : std::string());
        AddToLog(DiscType() + ", " + fileSystemText + ", " + std::to_string(sdk.BurnSpeed()) + " " +
                 keys.speedUnit.Translated(Services()));
    }
    m_panel.SetStartSpeed(Utf16ToUtf8(sdk.SpeedToText(sdk.BurnSpeed())));
    m_taskbar->SetStyle(tbpsNormal);
    m_taskbar->SetVisible(true);
    m_panel.StartClock();
    AddToLog("");
    // m_copy is zero-based: with m_copy 1 and m_copies 3 the line gives #2 and 3.
    AddToLog(keys.disc.Translated(Services()) + " #" + std::to_string(m_copy + 1) + " " +
             keys.of.Translated(Services()) + " " + std::to_string(m_copies));
    m_panel.TimedLine(T("v8.0", "ApplySettings", "Applying settings"));
}

PrepareSettings TDataToolMainForm::PrepareSettingsFor(int fileSystem)
{
    return DataToolPrepareSettings(m_options, m_maxChars, fileSystem, m_compilation.Totals().files);
}

void TDataToolMainForm::PrepareFailedLine()
{
    m_panel.StopTimers();
    // The reason is fetched from the engine before EndRun moves the run on. The log gets the text
    // with this detail, the panel's action line only the short one.
    const std::string detail = PrepareFailureReason(Burner(), Services());
    const std::string failed = T("v3.0", "PrepareFailed", "Prepare process failed");
    m_panel.TimedLine(failed + " (" + detail + ")", LogColor::Red);
    m_toolRun.Fail(failed + " (" + detail + ")", failed);
    EndRun(failed);
}

void TDataToolMainForm::PrepareCancelled()
{
    m_panel.StopTimers();
    const std::string text = T("Captions4", "Cancelled", "Operation cancelled by user");
    m_panel.TimedLine(text, LogColor::Red);
    // Recorded as a cancel, not a failure, although both finish through EndRun.
    m_toolRun.Cancel();
    EndRun(text);
}

void TDataToolMainForm::StartBurnThread()
{
    // BurnDone has two callers, this callback and the engine's burn-done event. The burning flag
    // drops a report that arrives when no burn is under way.
    m_burnWorker = StartBurnWorker(Services(), Burner(), [this](const std::string& error) {
        if (m_run.burning)
            BurnDone(error);
    });
}

void TDataToolMainForm::BeginRun()
{
    m_toolRun.Begin(m_caption);
    const std::string notAdded = T("Messages2", "NotAddedFile", "Not added:");
    // These are the sources AddFiles could not take in. Noting them at the beginning makes the run
    // name them even when its burn succeeds.
    for (const std::string& source : m_compilation.NotAdded())
        m_toolRun.Note(notAdded + " " + source);
}

void TDataToolMainForm::EndRun(const std::string& action)
{
    CopyFailed();
    if (m_dataView)
        m_dataView->RunPanelView().SetAction(action);
    // Moves past the last copy: with three copies the valid numbers are 0 to 2, so 3 leaves none
    // to burn when FinishCopy runs.
    m_copy = m_copies;
    FinishCopy();
}

void TDataToolMainForm::BurnDone(const std::string& error)
{
    if (!m_run.burning)
        return;
    BurnEnding();
    m_taskbar->SetProgress(100);
    const bool verify = m_dataView && m_dataView->RunPanelView().VerifyChecked();
    if (!error.empty()) {
        m_toolRun.Fail(T("Messages", "BurnFailed", "Burn process failed") + " (" + error + ")");
        CopyFailed();
        // A failed burn gives up the remaining copies too, in the same way as EndRun.
        m_copy = m_copies;
        m_taskbar->SetStyle(tbpsError);
        m_panel.TimedLine(T("Messages", "BurnFailed", "Burn process failed") + " (" + error + ")", LogColor::Red);
        if (m_dataView)
            m_dataView->RunPanelView().SetAction(T("Messages", "Failed", "Process failed"));
    } else {
        if (m_dataView)
            m_dataView->RunPanelView().SetAction(T("Messages", "Success", "Process completed successfully"));
        m_panel.TimedLine(T("Messages", "BurnSuccess", "Burn process completed successfully"), LogColor::Green);
    }
    // Only a copy that has not failed is read back. Both ways go on from a timer, so BurnDone
    // returns to the engine or worker callback that called it before the next step begins.
    if (verify && !m_run.failed)
        m_verifyTimer->Start();
    else
        m_finishTimer->Start();
}

void TDataToolMainForm::VerifyDisc()
{
    DismountVolume(SelectedDriveLetter(), false);
    ReadBackStarting();
    // Empties the engine's project, which still holds the files just burned, before the disc's
    // last session is listed for comparison.
    Burner().ClearAll();
    // The drive is passed as the selected index plus one, so the first entry goes in as 1. Good or
    // bad, the result ends in the finish timer; a bad one is recorded first and, unlike a failed
    // burn, does not move m_copy here.
    m_panel.ReadBack(Burner(), ReadBackVerifier::ListLastSession(Burner(), SelectedDrive() + 1), FilesOnDisc(),
                     [this](bool good) {
                         if (!good) {
                             m_toolRun.Fail(T("Messages2", "VerifyFailed", "Verify process failed"));
                             ReadBackFailed();
                         }
                         m_finishTimer->Start();
                     });
}

// ---- Menus

void TDataToolMainForm::OptionsClicked()
{
    {
        Tfrm_Options options(Services(), m_tool, m_options, m_editor->FileSystemIndex(), m_arguments.compilationType,
                             [this] {
                                 // The options hold the label template, so it is copied to
                                 // m_discTitle and expanded again to bring the editor's disc name
                                 // up to date.
                                 m_discTitle = m_options.discTitle;
                                 PrepareDiscLabel();
                             });
        m_dialogs.Run(options);
    }
    // Runs once the dialog is destroyed, however it was closed.
    ApplySettings();
}

// A quick erase on request; the volume is dismounted before the result shows.
void TDataToolMainForm::EraseClicked()
{
    // Set only when the erase itself is started, so Erased is skipped if the command ends earlier.
    // An erase that was started and then failed still counts as tried.
    bool tried = false;
    RunEraseCommand(*this, m_forms, {IsErasableMedium, [this, &tried] {
                                         tried = true;
                                         return RunErase();
                                     }});
    if (tried)
        Erased();
}

std::string TDataToolMainForm::RunErase()
{
    return QuickEraseDisc(*this, m_forms);
}

void TDataToolMainForm::AddFiles(const std::vector<std::string>& paths)
{
    {
        Tfrm_Adding adding(*this, m_compilation, paths,
                           m_tool == DataTool::Tollinda ? AddingVariant::Spanning : AddingVariant::DataDisc);
        m_dialogs.Run(adding);
        // Left out of the compilation: the run that burns it says so.
        std::vector<std::string>& notAdded = m_compilation.NotAdded();
        // Appended, not assigned, so the warnings of earlier additions remain until the
        // compilation is reset. They are copied while the dialog that owns them still exists.
        notAdded.insert(notAdded.end(), adding.Warnings().begin(), adding.Warnings().end());
    }
    m_editor->FilesAdded();
}

// ---- Closing

bool TDataToolMainForm::CloseQuery()
{
    // Saving is offered only if the tool is not set to exit after its burn, the confirm setting is
    // on and the editor has rows to lose.
    return AllowClose(m_run.burning, !m_arguments.ExitAfterBurn() && m_window.confirm && !m_editor->Rows().empty());
}

void TDataToolMainForm::Closing(const DataToolWindowState& state)
{
    std::error_code ignored;
    // The error code overload does not throw on a file system error, so a file still in use cannot
    // keep the settings below from being saved.
    std::filesystem::remove_all(TempFolder(), ignored);
    TSettingsFile settings(Services().settingsPath);
    // Loaded afresh, so the new values are laid over what the settings file holds now, not over
    // what it held at start-up.
    settings.Load();
    DataToolWindowState saved = state;
    // No selection is -1 and is stored as 0, the first drive.
    saved.device = std::max(0, SelectedDrive());
    saved.fileSystem = m_editor->FileSystemIndex();
    saved.discColor = m_editor->DoneColor();
    WriteDataToolWindowState(settings, saved);
    SaveOwnWindowState(settings, state);
    settings.Save();
}

} // namespace Quorvex
