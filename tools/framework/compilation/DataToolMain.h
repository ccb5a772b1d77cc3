// What the data tools' main windows do alike: start-up with its command
// line, the engine's events, the menus and toolbar, the disc label, the
// progress panel of a run with its log, read-back and end, and closing.
// Each tool adds its own run (copies or discs) and disc handling.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/compilation/CompilationDialogs.h"
#include "tools/framework/compilation/CompilationToolForm.h"
#include "tools/framework/compilation/DataToolCommandLine.h"
#include "tools/framework/compilation/DataToolSettings.h"
#include "tools/framework/compilation/OptionsDialog.h"
#include "tools/framework/compilation/PrepareDialog.h"
#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/FormRunner.h"

namespace Quorvex {

class TSettingsFile;

// The object name of the file list's pop-up menu.
inline constexpr const char* kDataToolPopupMenu = "mnu_Popup";

class IDataToolView : public ICompilationToolView {};

// The state of a run that both tools keep.
struct DataToolRun {
    bool burning = false;
    bool firstProgressSeen = false;
    bool prepareCancelled = false;
    // This copy or disc failed.
    bool failed = false;
    int oneTimesSpeed = 1385;
};

// Texts that differ between the tools' logs (key, English default).
struct DataToolLogKeys {
    TextKey speedUnit;
    TextKey disc;
    TextKey of;
};

class TDataToolMainForm : public CompilationToolForm {
public:
    TDataToolMainForm(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, ICompilationDialogs& dialogs,
                      DataToolArguments arguments, std::string programFolder, DataTool tool);
    ~TDataToolMainForm() override;

    const DataToolArguments& Arguments() const { return m_arguments; }
    const DataToolWindowSettings& WindowSettings() const { return m_window; }
    DataToolOptions& Options() { return m_options; }
    int Copies() const { return m_copies; }
    // The run: its caption and outcome.
    const ToolRun& CurrentRun() const { return m_toolRun; }

    // First showing: the options, the boxes and the caption, then the start timer.
    virtual void Shown() = 0;
    // The start timer's work: the drive box, then the command line's
    // compilation and run.
    void StartUp();

    virtual void BurnClicked() = 0;
    virtual void NewClicked() = 0;
    // The options dialog, then the options into the engine's.
    virtual void OptionsClicked();
    void EraseClicked();

    // Closing: false refuses; Closing saves the window's state.
    bool CloseQuery();
    void Closing(const DataToolWindowState& state);

    void AddFiles(const std::vector<std::string>& paths) override;

    // The options into the engine's, and the longest name the preparation allows.
    virtual void ApplySettings() = 0;
    // The disc check before a copy or disc; the run starts when it passes.
    virtual void BeforeBurn() = 0;

protected:
    // The view of the tool's window: its events, progress panel and log.
    void AttachDataView(IDataToolView& view);
    // The File, Edit, Recorder and Help menus and the pop-up menu; the
    // tool's own rows follow Burn in the File menu and Erase in Recorder.
    void BuildDataToolActions(std::vector<ToolAction> fileRows, std::vector<ToolAction> recorderRows,
                              const char* popupMenu);
    void LoadOptions();
    // A quick erase; the error (after its box) when it failed, else empty.
    std::string RunErase();

    // The insert form for another disc; BeforeBurn again when one came.
    void InsertDisc(const char* messageKey, const char* message, const char* mediaKey, const char* media);
    void ResetProgressPanel();
    void ShowProcessPanel();
    // The first lines of a run's log and the disc number line.
    void LogRunStart(const std::string& fileSystemText, const DataToolLogKeys& keys);
    PrepareSettings PrepareSettingsFor(int fileSystem);
    // The engine's error after a failed preparation, logged; the run ends.
    void PrepareFailedLine();
    void StartBurnThread();
    // The run starts from the window's caption, with the sources the
    // compilation left out as its notes.
    void BeginRun();
    // A failed or cancelled copy ends the run: no further copy or disc.
    void EndRun(const std::string& action);
    // The preparation was cancelled: logged, and the run ends.
    void PrepareCancelled();
    // The run's end as its outcome shows it, and the exit code from it.
    void EndOfRun() { m_toolRun.End(); }
    void BurnDone(const std::string& error);
    void VerifyDisc();

    // The tool's steps and differences.
    virtual void ResetCompilation() = 0;
    // The preparation and burn of the current copy or disc.
    virtual void StartBurn() = 0;
    // The end of the current copy or disc; the next one or the run's end.
    virtual void FinishCopy() = 0;
    // The files the current copy or disc holds.
    virtual std::int64_t FilesOnDisc() = 0;
    // The command line names a compilation of this file system.
    virtual void ShowCommandLineMedium(int fileSystem) = 0;
    // The disc in the named drive was read: disc size, settings, session.
    virtual void CommandLineDiscRead(int fileSystem) = 0;
    // The command line asks for a burn.
    virtual bool BurnsFromCommandLine() const = 0;
    virtual void StartCommandLineRun() = 0;
    virtual void Finalized() { m_panel.Finalizing(); }
    // The engine reported the burn's end; before its texts.
    virtual void BurnEnding() {}
    virtual void CopyFailed() { m_run.failed = true; }
    virtual void ReadBackStarting() {}
    virtual void ReadBackFailed() { m_run.failed = true; }
    // The run stops before its next copy or disc burned (nobody inserted
    // the disc, the erase was declined or failed): it ends as its outcome
    // says, and a run that closes by itself closes.
    void StopBeforeBurn();
    // Notes of what a run that stopped left undone.
    virtual void NoteUndone() {}
    // After the Recorder menu's erase.
    virtual void Erased() {}
    virtual void SaveOwnWindowState(TSettingsFile&, const DataToolWindowState&) {}

    int ChosenSpeedEntry(const SpeedList& list) override;
    bool AlwaysLowestSpeed() const override;

    IFormRunner& m_forms;
    ICompilationDialogs& m_dialogs;
    DataToolArguments m_arguments;
    DataTool m_tool;
    IDataToolView* m_dataView = nullptr;
    DataToolWindowSettings m_window;
    DataToolOptions m_options;
    int m_copies = 1;
    int m_maxChars = 0;
    bool m_driveJustRead = false;
    DataToolRun m_run;
    std::unique_ptr<ITimer> m_verifyTimer, m_finishTimer, m_startTimer;

private:
    void ConnectEvents();
};

} // namespace Quorvex
