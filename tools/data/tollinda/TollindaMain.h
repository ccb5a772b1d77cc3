// Tollinda's main window: the disc-spanning burner. The presenter holds
// the start-up, the command line, the menus, the division's size panel and
// the run over the discs (burn or check only); the window is a thin view.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/data/compilation/CompilationEditor.h"
#include "tools/data/compilation/CompilationState.h"
#include "tools/data/compilation/DataToolCommandLine.h"
#include "tools/data/compilation/DataToolSettings.h"
#include "tools/data/compilation/OptionsDialog.h"
#include "tools/data/compilation/PrepareDialog.h"
#include "tools/data/tollinda/SpanDivision.h"
#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/RunPanel.h"
#include "tools/framework/forms/ToolMainForm.h"

namespace Quorvex {

class Tfrm_Adding;
class Tfrm_Options;
class Tfrm_Discs;

// The spanning tool's own dialogs, shown modally.
class ITollindaDialogs {
public:
    virtual ~ITollindaDialogs() = default;
    virtual void Run(Tfrm_Adding& form) = 0;
    virtual void Run(Tfrm_Prepare& form) = 0;
    virtual void Run(Tfrm_Options& form) = 0;
    virtual void Run(Tfrm_Discs& form) = 0;
};

inline constexpr const char* kTollindaPopupMenu = "mnu_Popup";

class ITollindaView : public IToolMainView {
public:
    // The progress panel instead of the editor; menus off, toolbar hidden.
    virtual void ShowProcessPanel(bool shown) = 0;
    // The disc box's sizes with their units.
    virtual void SetDiscItems(const std::vector<std::string>& items) = 0;
    // lbl_Required: "x3".
    virtual void SetRequired(const std::string& text) = 0;
    // The run's progress panel.
    virtual IRunPanelView& RunPanelView() = 0;
};

// The state of a run over the discs.
struct SpanRun {
    bool checkMode = false;
    bool discSkipped = false;
    bool runFailed = false;
    bool burning = false;
    bool firstProgressSeen = false;
    bool prepareCancelled = false;
    // Any disc of the run failed (burn, prepare or read-back).
    bool anyFailed = false;
    int oneTimesSpeed = 1385;
    std::string caption;
    // Where the next disc starts and what the current one holds.
    DiscPlacement placement;
};

class TollindaMain : public TToolMainForm {
public:
    TollindaMain(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, ITollindaDialogs& dialogs,
                 DataToolArguments arguments, std::string programFolder);
    ~TollindaMain() override;

    CompilationEditor& Editor() { return *m_editor; }
    CompilationState& Compilation() { return m_compilation; }
    const DataToolArguments& Arguments() const { return m_arguments; }
    const DataToolWindowSettings& WindowSettings() const { return m_window; }
    DataToolOptions& Options() { return m_options; }
    const SpanInfo& Span() const { return m_span; }
    const SpanRun& Run() const { return m_run; }
    const std::vector<std::string>& ChosenDiscs() const { return m_chosen; }
    int Copy() const { return m_copy; }
    int Copies() const { return m_copies; }
    int MaxChars() const { return m_maxChars; }
    const std::string& Caption() const { return m_caption; }

    // Creation (the window settings), first showing, then the start timer.
    void Attach(ITollindaView& view);
    void Shown();
    void StartUp();

    // Menus and toolbar (the shared commands are the skeleton's).
    void BurnClicked();
    void CheckClicked();
    void NewClicked();
    void OpenClicked();
    void SaveClicked();
    void OptionsClicked();
    void EraseClicked();
    // The disc and file-system boxes.
    void DiscSizeChosen(int index);
    void FileSystemChosen(int index);
    void DiscNameEdited(const std::string& text);

    // The progress panel's buttons.
    void CancelClicked();
    void AdvanceClicked();

    // Closing: false refuses; Closing saves the window's state.
    bool CloseQuery();
    void Closing(const DataToolWindowState& state);

    void AddFiles(const std::vector<std::string>& paths) override;
    ICompilationNode* GlobalNode() override { return &m_compilation.GlobalNode(); }

    // The division, the disc count and the size panel, recomputed.
    void UpdateSpanInfo();
    // The disc box from the medium last read; unchanged without a disc.
    void SelectDiscSizeFromMedium();
    // The options into the engine's, and the longest name the preparation
    // allows; before every disc, after the options dialog and at start.
    void ApplySettings();

    void SetDesktop(std::unique_ptr<ITaskbarList> taskbar, std::unique_ptr<IKeepAwake> keepAwake);
    void SetClock(std::function<std::tm()> now) { m_now = std::move(now); }

    // The steps of a disc, exposed for the events and timers.
    void BeforeBurn();
    void FinishDisc();

protected:
    SpeedList SpeedsWithoutDisc() override;
    int ChosenSpeedEntry(const SpeedList& list) override;
    bool AlwaysLowestSpeed() const override;

private:
    void BuildActionTable();
    void ConnectEvents();
    void LoadOptions();
    void ResetCompilation();
    void PrepareDiscLabel();
    void SetCaption(const std::string& text);
    void StartRun(bool checkMode);
    // Every disc of the division chosen, as a command-line run burns them.
    void ChooseAllDiscs();
    bool DiscIsEmpty();
    void InsertDisc(const char* messageKey, const char* message, const char* mediaKey, const char* media);
    void ResetProgressPanel();
    void ShowProcessPanel();
    void StartDisc();
    void StartBurnThread();
    void EndRun(const std::string& action);
    void PrepareFailedLine();
    void BurnDone(const std::string& error);
    void VerifyDisc();
    void ShowFinishedCheck();
    void WriteLogFile();
    bool AskToSave();
    std::string DiscBoxText() const;

    CompilationState m_compilation;
    std::unique_ptr<CompilationEditor> m_editor;
    IFormRunner& m_forms;
    ITollindaDialogs& m_dialogs;
    DataToolArguments m_arguments;
    ITollindaView* m_view = nullptr;
    DataToolWindowSettings m_window;
    DataToolOptions m_options;
    SpanInfo m_span;
    std::vector<std::string> m_chosen;
    int m_copies = 1, m_copy = 0;
    int m_maxChars = 0;
    std::string m_caption;
    std::string m_discTitle, m_lastLabel;
    std::string m_writing;
    bool m_driveJustRead = false;
    SpanRun m_run;
    RunPanel m_panel;
    std::unique_ptr<ITimer> m_verifyTimer, m_finishTimer, m_startTimer;
    std::unique_ptr<IWorker> m_burnWorker;
    std::unique_ptr<TWin7TaskProgressBar> m_taskbar = std::make_unique<TWin7TaskProgressBar>(0, nullptr);
    std::unique_ptr<TSystemCritical> m_awake = std::make_unique<TSystemCritical>(nullptr);
    std::function<std::tm()> m_now;
};

// The disc box index a command-line burn flag chooses: "-B25", "-B50" and
// "-B100" the Blu-ray sizes; none for "-B" and anything else.
std::optional<int> DiscSizeOfBurnFlag(const std::string& flag);
// The flags that start a burn: "-B" and the three size flags.
bool IsSpanBurnFlag(const std::string& flag);

} // namespace Quorvex
