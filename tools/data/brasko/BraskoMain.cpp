/*
 * Takes a data or boot disc compilation from start-up to the last burned copy. BurnClicked and
 * StartCommandLineRun set m_copy to 0 and enter BeforeBurn, which checks the disc and shows the
 * process panel; StartBurn fills the engine and starts the burn thread; FinishBurn closes the copy
 * and re-enters BeforeBurn until m_copies is reached. ResetCompilation and CommandLineDiscRead
 * settle whether the disc's data is continued, and the flags they leave steer the later disc
 * check, the session reload and the handling of an erase.
 */
#include "tools/data/brasko/BraskoMain.h"

#include <sys/stat.h>

#include <algorithm>

#include "tools/framework/compilation/CommandPath.h"
#include "tools/framework/compilation/EngineOptions.h"
#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/BurnRunSteps.h"
#include "tools/framework/forms/DiscErasing.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/DiscSizes.h"
#include "tools/framework/forms/EngineFailure.h"
#include "tools/framework/forms/MediumKinds.h"
#include "tools/framework/forms/RunStartLines.h"

namespace Quorvex {

namespace {

// Follows links and accepts regular files only, so a folder given as the boot image counts as
// absent.
bool FileExists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The track must be the one the caller has just had the engine read, because the file system flags
// come from it and not from the medium.
DiscFacts FactsOf(const TMediumInfo& medium, const TTrackInfo& track)
{
    DiscFacts disc;
    disc.code = medium.MediumTypeCode;
    // Two states are matched by name and all others become 1, so an unrecognised status is treated
    // as appendable.
    disc.status = medium.MediumStatus == mtEmptyDisk ? 0 : medium.MediumStatus == mtCompleteDisk ? 2 : 1;
    disc.usedSize = medium.MediumUsedSize;
    disc.freeSize = medium.MediumFreeSize;
    disc.iso9660 = track.FileSystem.Contains(fstISO9660);
    disc.joliet = track.FileSystem.Contains(fstJoliet);
    disc.udf = track.FileSystem.Contains(fstUDF);
    return disc;
}

} // namespace

Brasko::Tfrm_Main::Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IBraskoDialogs& dialogs,
                             ISessionImporter& sessions, DataToolArguments arguments, std::string programFolder)
    : TDataToolMainForm(burner, services, forms, dialogs, std::move(arguments), std::move(programFolder),
                        DataTool::Brasko),
      m_sessions(sessions)
{
    BuildDataToolActions({},
                         {{"Closesession1",
                           SharedActions::kRecorderMenu,
                           {"v14.1", "CloseSession", "Close session"},
                           "",
                           "",
                           ActionPlace::MenuOnly,
                           [this] { CloseSessionClicked(); }}},
                         kBraskoPopupMenu);
    m_toolRun.SetLayout(ToolRunLayout::WithEndSounds());
}

Brasko::Tfrm_Main::~Tfrm_Main() = default;

void Brasko::Tfrm_Main::Attach(IBraskoView& view)
{
    m_view = &view;
    AttachDataView(view);
}

// ---- Start-up

void Brasko::Tfrm_Main::Shown()
{
    m_copies = 1;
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

// Shows the same disc size under another file system and drops recorded session changes and used
// space, so nothing from an earlier disc carries over.
void Brasko::Tfrm_Main::ShowCommandLineMedium(int fileSystem)
{
    ShowMedium(m_editor->DiscIndex(), fileSystem);
    m_compilation.Changes().clear();
    m_usedOnDisc = 0;
}

void Brasko::Tfrm_Main::CommandLineDiscRead(int fileSystem)
{
    if (!NoDisc())
        ShowMedium(DiscSizeFor(Burner().MediumInformation().MediumTypeCode, Burner().MediumInformation().MediumSize,
                               m_editor->DiscIndex()),
                   fileSystem);
    // Applied before the early return, so a command line that doesn't continue the disc still gets
    // its options and name limit.
    ApplySettings();
    if (!m_arguments.ContinueDisc())
        return;
    // Kept in a member because StartBurn imports the same session a second time, then into the
    // engine only.
    m_sessionToImport = Burner().MediumInformation().LastSession;
    const SessionImport imported = m_sessions.Import(*this, m_compilation, m_sessionToImport, fileSystem, false);
    m_successImport = imported.succeeded;
    m_multiLabel = imported.label;
    m_multisession = imported.succeeded;
    if (!imported.succeeded)
        Burner().SetSessionToContinue(-1);
    // Comes after m_multisession is set, since ShowMedium reads it. A successful import also
    // replaces the requested file system with the one the import reports.
    ShowMedium(m_editor->DiscIndex(), imported.succeeded ? imported.fileSystem : fileSystem);
    m_editor->FillList("\\");
}

void Brasko::Tfrm_Main::StartCommandLineRun()
{
    if (!m_arguments.BurnAtOnce())
        return;
    // The counter must be zero before BeforeBurn, which reads it to tell a first copy from a later
    // one, and FinishBurn raises it after each copy.
    m_copy = 0;
    BeginRun();
    ApplySettings();
    BeforeBurn();
}

// Reads m_usedOnDisc and m_multisession rather than taking them as arguments, so callers update
// both first. The last argument is false while a session is continued, the state in which
// FileSystemLocked is true.
void Brasko::Tfrm_Main::ShowMedium(int disc, int fileSystem)
{
    m_editor->ChooseMedium(disc, fileSystem, m_usedOnDisc, !m_multisession);
}

// ---- Settings

void Brasko::Tfrm_Main::ApplySettings()
{
    const bool boot = m_arguments.BootDisc();
    PushDataToolOptions(Burner(), m_options, boot, OptionsTarget::Disc);
    // A boot disc is ISO whatever the hidden box says; Romeo names are
    // long, and the level-3 limit keeps them within it.
    m_maxChars = NameLengthLimit(Burner(), boot ? cfsISO : m_editor->FileSystemIndex()).value_or(127);
}

std::string Brasko::Tfrm_Main::FileSystemText()
{
    return FileSystemLogText(Burner(), m_arguments.BootDisc() ? cfsISO : m_editor->FileSystemIndex());
}

// ---- Drives and speeds

SpeedList Brasko::Tfrm_Main::SpeedsWithoutDisc()
{
    return FixedSpeedList(m_editor->DiscIndex());
}

// Starts an empty compilation, then decides whether it continues the inserted disc. The flags are
// cleared first because each is set again only on the path that needs it; a leftover
// m_successImport would make StartBurn load an old session.
void Brasko::Tfrm_Main::ResetCompilation()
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
    // The flag saves one repeated drive reading and is used up here, so the next reset goes
    // through DriveChanged again.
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
        // The facts use the track requested just above; fetching them before GetTrackInformation
        // would describe whichever track was read last.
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
            // No session has been picked in this case, so 0 goes to the import; a number left from
            // an earlier choice must not.
            m_sessionToImport = 0;
            // Declined on a session medium, the burn adds a session after the data.
            m_newSession = !answerYes && sessionMedium;
            break;
        case ContinueOffer::ChooseSession:
            m_sessionToImport = m_sessions.ChooseSession(*this);
            // The dialog returns 0 when declined, so 2 imports session 2, while 0 leaves the old
            // data alone and marks the burn as a new session.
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
            // True only for a continued medium without sessions. BeforeBurn passes it to
            // CheckDiscForBurn, which then accepts a disc with a file system on it as long as it
            // has free space.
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
    // Empties the engine's project after the import too. The compilation keeps the imported
    // entries, and StartBurn loads the session into the engine again before adding files.
    sdk.ClearAll();
    m_editor->FillList("\\");
    int disc = m_editor->DiscIndex();
    if (!NoDisc()) {
        // Counts only when old data stays on the disc: with a size of 700 and 400 free, 300 is
        // shown as used. Otherwise it stays 0.
        if (m_successImport || m_newSession)
            m_usedOnDisc = static_cast<std::int64_t>(medium.MediumSize - medium.MediumFreeSize);
        disc = DiscSizeFor(medium.MediumTypeCode, medium.MediumSize, disc);
    }
    ShowMedium(disc, m_editor->FileSystemIndex());
    ApplySettings();
}

// ---- Burn flow

void Brasko::Tfrm_Main::BurnClicked()
{
    // The question is asked only for an empty list, and only an answer of No stops the burn.
    if (m_editor->Rows().empty() &&
        Services().messages.Show(T("v14.0", "EmptyProject", "Are you sure you want to burn an empty session?"),
                                 MessageKind::Question, MessageButtons::YesNo) == MessageAnswer::No)
        return;
    m_copy = 0;
    BeginRun();
    ApplySettings();
    BeforeBurn();
}

// Runs once per copy, so label, disc and boot image are checked anew each time. It ends by showing
// the process panel or by leaving through one of the stops.
void Brasko::Tfrm_Main::BeforeBurn()
{
    TQuorvexSDK& sdk = Burner();
    // The continued session's label wins only when the option is on and the session had one;
    // otherwise the compilation's own label is prepared and used.
    if (m_options.multiLabel && !m_multiLabel.empty()) {
        sdk.Options().SetVolumeLabel(Utf8ToUtf16(m_multiLabel));
    } else {
        PrepareDiscLabel();
        sdk.Options().SetVolumeLabel(Utf8ToUtf16(m_compilation.DiscName()));
    }
    // Must precede NoDisc and the medium facts, because a different disc may lie in the drive for
    // each copy.
    ReadDisc();
    SetModalOK(false);
    if (NoDisc())
        return InsertDisc("NoDisc", "There is no disc in the drive.", "InsertDisc",
                          "Please insert a writable disc to continue.");
    if (m_arguments.BootDisc() && (m_options.bootImage.empty() || !FileExists(m_options.bootImage))) {
        const std::string noBoot = T("v3.0", "NoBoot", "Please specify boot image file in Options > Boot.");
        Services().messages.Show(noBoot, MessageKind::Warning, MessageButtons::Ok);
        m_toolRun.Fail(noBoot + " " + m_options.bootImage);
        return StopBeforeBurn();
    }
    const TMediumInfo medium = sdk.MediumInformation();
    m_run.oneTimesSpeed = OneTimesSpeedOf(medium.MediumTypeCode);
    sdk.GetTrackInformation(0, 1);
    // Burn and a completed erase both leave the switch and go on to the panel; each other outcome
    // returns from inside it.
    switch (CheckDiscForBurn(FactsOf(medium, sdk.TrackInformation()), m_arguments.BootDisc(), m_multiDVD)) {
    case DiscVerdict::Burn: break;
    case DiscVerdict::AskErase:
        switch (EraseBeforeBurn(*this, Forms(), m_toolRun)) {
        case EraseBeforeBurnResult::Erased: break;
        case EraseBeforeBurnResult::Failed: return StopBeforeBurn();
        case EraseBeforeBurnResult::Declined:
            // A boot disc's later copy whose erase is declined is skipped.
            if (m_arguments.BootDisc() && m_copy > 0) {
                m_toolRun.Note(T("Menus", "Disc", "Disc") + " #" + std::to_string(m_copy + 1) + ": " +
                               T("v9.5", "Skipped", "Disc skipped"));
                // FinishBurn counts the skipped copy and moves on: with m_copy 1 of 3 copies it
                // becomes 2, and BeforeBurn runs for the third disc.
                FinishBurn();
                return;
            }
            m_toolRun.Cancel();
            return StopBeforeBurn();
        }
        break;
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

void Brasko::Tfrm_Main::StartBurn()
{
    TQuorvexSDK& sdk = Burner();
    const int fileSystem = m_editor->FileSystemIndex();
    // A boot disc is ptData whatever the box says; otherwise UDF and ISO have their own types and
    // the remaining choice is the combined one.
    sdk.SetProjectType(m_arguments.BootDisc() ? ptData
                       : fileSystem == cfsUDF ? ptUDFDVD
                       : fileSystem == cfsISO ? ptData
                                              : ptISOUDF);
    m_run.prepareCancelled = false;
    m_run.failed = false;
    m_taskbar->SetProgress(0);
    m_taskbar->SetVisible(false);
    ApplySettings();
    LogRunStart(FileSystemText(), {{"Strings", "KBS", "KB/s"}, {"Menus", "Disc", "Disc"}, {"Strings", "Of", "of"}});
    m_run.burning = true;
    // The engine is filled in a fixed order: emptied, the old session loaded, its recorded changes
    // replayed, then the new files added by the prepare dialog. Replaying before the load would
    // find no entries to change.
    sdk.ClearAll();
    if (m_successImport) {
        m_panel.TimedLine(T("Captions2", "LoadSession", "Loading session"));
        m_sessions.Import(*this, m_compilation, m_sessionToImport, fileSystem, true);
        ReplaySessionChanges();
    }
    PrepareSettings settings = PrepareSettingsFor(fileSystem);
    int errors = 0;
    {
        Tfrm_Prepare prepare(*this, m_compilation.Root(), settings);
        prepare.AddData = true;
        m_dialogs.Run(prepare);
        m_run.prepareCancelled = prepare.CancelPrepare();
        errors = prepare.PrepareErrors();
    }
    // Tested before the errors, so a cancelled preparation is never reported as a failed one.
    if (m_run.prepareCancelled)
        return PrepareCancelled();
    const std::string failed = T("v3.0", "PrepareFailed", "Prepare process failed");
    // The prepare dialog counts the engine's layout failure as one of its
    // errors too; a compilation too big for the disc, or a file too big for
    // ISO 9660, still gets its explanation.
    const bool explained = PrepareFailureExplained(sdk.LastError());
    if (errors >= 1 && !explained) {
        m_panel.StopTimers();
        m_panel.TimedLine(failed, LogColor::Red);
        m_toolRun.Fail(failed, failed);
        return EndRun(failed);
    }
    // Reached with no counted errors or with an explained one; a nonzero engine error still stops
    // the burn here.
    if (sdk.LastError() != 0)
        return PrepareFailedLine();
    m_panel.StartProgress(m_writing, m_run.oneTimesSpeed);
    RecorderStartLines(m_panel, Services(), *m_awake, m_window.sleep, m_options.opc);
    if (m_view)
        m_view->RunPanelView().SetVerifyChecked(m_options.verify);
    StartBurnThread();
}

// Goes through the changes in list order, since a later one may name a path that an earlier rename
// created.
void Brasko::Tfrm_Main::ReplaySessionChanges()
{
    TQuorvexSDK& sdk = Burner();
    for (const SessionChange& change : m_compilation.Changes()) {
        if (change.kind == SessionChangeKind::kRemoveFile) {
            // A value of "\docs\b.txt" gives "b.txt", and a path of "\docs\b.txt" gives "\docs\"
            // with its backslash. With no backslash, rfind's npos plus one wraps to 0: the value
            // is kept whole and the folder is empty.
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

// ---- Run progress

void Brasko::Tfrm_Main::Finalized()
{
    m_toolRun.ShowFullSoon();
    m_panel.Finalizing();
}

void Brasko::Tfrm_Main::BurnEnding()
{
    m_run.burning = false;
    m_toolRun.ShowFullSoon();
}

// ---- End of a copy

void Brasko::Tfrm_Main::FinishBurn()
{
    TQuorvexSDK& sdk = Burner();
    sdk.ClearAll();
    DismountVolume(SelectedDriveLetter(), false);
    m_panel.EndOfCopy();
    m_run.burning = m_run.firstProgressSeen = false;
    sdk.ClearAll();
    // A copy cancelled during preparation skips the unlock and the eject. Both calls take the
    // selected index plus one.
    if (!m_run.prepareCancelled) {
        sdk.UnlockDevice(SelectedDrive() + 1);
        if (m_options.eject)
            sdk.EjectDevice(SelectedDrive() + 1);
    }
    if (m_window.sleep)
        m_awake->SetIsCritical(false);
    SaveLogFile();
    m_panel.RunEnded();
    // With m_copies 2, the first pass raises the counter to 1 and starts over, and the second
    // raises it to 2 and ends the run.
    ++m_copy;
    if (m_copy < m_copies) {
        BeforeBurn();
        return;
    }
    EndOfRun();
    CloseAfterRun(*this, m_view, m_view->RunPanelView().ShutDownChecked(), m_arguments.ExitAfterBurn());
}

// ---- Menus

void Brasko::Tfrm_Main::NewClicked()
{
    if (!m_editor->Rows().empty() && !AskToSave())
        return;
    ResetCompilation();
}

void Brasko::Tfrm_Main::OptionsClicked()
{
    m_copies = std::max(1, m_options.copies);
    TDataToolMainForm::OptionsClicked();
    // Taken again because the options may have changed in the call above; zero or a negative count
    // becomes one copy.
    m_copies = std::max(1, m_options.copies);
}

// A continued disc that was erased is a blank disc now.
void Brasko::Tfrm_Main::Erased()
{
    // A declined continuation imported nothing, so the file list stays and only flags and used
    // space are cleared. An imported compilation lists entries the erased disc no longer has, so
    // it's reset as a whole.
    if (m_newSession) {
        m_multiDVD = m_multisession = m_successImport = m_newSession = false;
        m_usedOnDisc = 0;
        ShowMedium(m_editor->DiscIndex(), m_editor->FileSystemIndex());
    } else if (m_multisession) {
        ResetCompilation();
    }
}

void Brasko::Tfrm_Main::CloseSessionClicked()
{
    ReadDisc();
    const std::string question = T("v14.1", "CloseTip", "Last session will be finalized.") + "\r\r" +
                                 T("v14.1", "OkClose", "Click OK to continue, or Cancel to return.");
    // Closing the question any other way than with OK leaves the session open.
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

} // namespace Quorvex
