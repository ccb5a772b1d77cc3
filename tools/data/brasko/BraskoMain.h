// Brasko's main window: the data and boot disc burner. The presenter
// holds the start-up, the command line, the menus, the burn run with its
// progress panel, the drives and speeds and the Recorder menu; the window
// is a thin view over it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/data/brasko/BraskoCommandLine.h"
#include "tools/data/brasko/BraskoMedia.h"
#include "tools/data/brasko/BraskoSettings.h"
#include "tools/data/brasko/SessionImporter.h"
#include "tools/data/compilation/CompilationEditor.h"
#include "tools/data/compilation/CompilationState.h"
#include "tools/data/compilation/OptionsDialog.h"
#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/RunPanel.h"
#include "tools/framework/forms/ToolMainForm.h"

namespace Quorvex {

class Tfrm_Adding;
class Tfrm_Prepare;
class Tfrm_Options;

// The compilation tools' own dialogs, shown modally.
class IBraskoDialogs {
public:
    virtual ~IBraskoDialogs() = default;
    virtual void Run(Tfrm_Adding& form) = 0;
    virtual void Run(Tfrm_Prepare& form) = 0;
    virtual void Run(Tfrm_Options& form) = 0;
};

// The object name of the file list's pop-up menu.
inline constexpr const char* kBraskoPopupMenu = "mnu_Popup";

class IBraskoView : public IToolMainView {
public:
    // The progress panel instead of the editor; menus off, toolbar hidden.
    virtual void ShowProcessPanel(bool shown) = 0;
    virtual void SetBootTool(bool boot) = 0;
    // The disc box's sizes with their units.
    virtual void SetDiscItems(const std::vector<std::string>& items) = 0;
    virtual IRunPanelView& RunPanelView() = 0;
};

// The state of a burn run.
struct BraskoRun {
    bool burning = false, firstProgressSeen = false, failed = false;
    bool prepareCancelled = false;
    int oneTimesSpeed = 1385;
    std::string eraseError;
    std::string caption;
};

class Tfrm_Main : public TToolMainForm {
public:
    Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IBraskoDialogs& dialogs,
              ISessionImporter& sessions, BraskoArguments arguments, std::string programFolder);
    ~Tfrm_Main() override;

    // The editor panel's presenter; the window attaches its view.
    CompilationEditor& Editor() { return *m_editor; }
    CompilationState& Compilation() { return m_compilation; }
    const BraskoArguments& Arguments() const { return m_arguments; }
    const BraskoWindowSettings& WindowSettings() const { return m_window; }
    DataToolOptions& Options() { return m_options; }
    const BraskoRun& Run() const { return m_run; }
    int Copies() const { return m_copies; }
    void SetCopies(int copies) { m_copies = copies; }

    // Creation (the window settings), first showing, then the start timer.
    void Attach(IBraskoView& view);
    void Shown();
    void StartUp();

    // Menus and toolbar (the shared commands are the skeleton's).
    void BurnClicked();
    void NewClicked();
    void OpenClicked();
    void SaveClicked();
    void OptionsClicked();
    void EraseClicked();
    void CloseSessionClicked();

    // The disc-name box.
    void DiscNameEdited(const std::string& text);

    // The progress panel's buttons.
    void CancelClicked();
    void AdvanceClicked();

    // Closing: false refuses. Closing runs the closing steps after that
    // with the window's state to save.
    bool CloseQuery();
    void Closing(const BraskoWindowState& state);

    // Main form contract: the adding dialog over the shown folder.
    void AddFiles(const std::vector<std::string>& paths) override;
    ICompilationNode* GlobalNode() override { return &m_compilation.GlobalNode(); }

    // The compilation continues the disc: its file system stays the disc's.
    bool FileSystemLocked() const { return m_multisession; }
    const std::string& Caption() const { return m_caption; }

    // The desktop's progress entry and keep-awake; without them both do nothing.
    void SetDesktop(std::unique_ptr<ITaskbarList> taskbar, std::unique_ptr<IKeepAwake> keepAwake);
    void SetClock(std::function<std::tm()> now) { m_now = std::move(now); }

    // Exposed for the events and timers.
    void BeforeBurn();
    void FinishBurn();

protected:
    SpeedList SpeedsWithoutDisc() override;
    int ChosenSpeedEntry(const SpeedList& list) override;
    bool AlwaysLowestSpeed() const override;

private:
    void BuildActionTable();
    void LoadOptions();
    void PrepareDiscLabel();
    void ApplySettings();
    void ShowProcessPanel();
    void StartBurn();
    void StartBurnThread();
    void EndRun(const std::string& action);
    bool EraseQuestion();
    bool RunErase();
    void ResetProgressPanel();
    void ResetCompilation();
    void SetCaption(const std::string& text);
    void ShowMedium(int disc, int fileSystem);
    void WriteLogFile();
    void ConnectEvents();
    std::string FileSystemText();
    void Finalized();
    void BurnDone(const std::string& error);
    void VerifyDisc();
    void ShowProject();
    void ReplaySessionChanges();
    bool AskToSave();
    void InsertDisc(const char* messageKey, const char* message, const char* mediaKey, const char* media);

    CompilationState m_compilation;
    std::unique_ptr<CompilationEditor> m_editor;
    IFormRunner& m_forms;
    IBraskoDialogs& m_dialogs;
    ISessionImporter& m_sessions;
    BraskoArguments m_arguments;
    IBraskoView* m_view = nullptr;
    BraskoWindowSettings m_window;
    DataToolOptions m_options;
    int m_copies = 1, m_copy = 0;
    std::string m_caption;
    std::string m_discTitle, m_lastLabel, m_multiLabel;
    int m_maxChars = 0;
    bool m_multisession = false, m_multiDVD = false, m_successImport = false, m_newSession = false;
    int m_sessionToImport = 0;
    std::int64_t m_usedOnDisc = 0;
    bool m_driveJustRead = false;
    std::string m_writing;
    BraskoRun m_run;
    RunPanel m_panel;
    std::unique_ptr<ITimer> m_hundredTimer, m_verifyTimer, m_writeDoneTimer, m_startTimer;
    std::unique_ptr<IWorker> m_burnWorker;
    std::unique_ptr<TWin7TaskProgressBar> m_taskbar = std::make_unique<TWin7TaskProgressBar>(0, nullptr);
    std::unique_ptr<TSystemCritical> m_awake = std::make_unique<TSystemCritical>(nullptr);
    std::function<std::tm()> m_now;
};

} // namespace Quorvex
