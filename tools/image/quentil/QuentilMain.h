// Quentil's main window: the image maker. It edits a compilation and
// writes it into an ISO, UDF or ISO+UDF image file through the engine's
// image device; it never drives a recorder. The presenter holds the
// start-up, the command line, the build run with its progress panel and
// the options; the window is a thin view over it.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/compilation/CompilationDialogs.h"
#include "tools/framework/compilation/CompilationEditor.h"
#include "tools/framework/compilation/CompilationState.h"
#include "tools/framework/compilation/CompilationWindow.h"
#include "tools/framework/compilation/OptionsDialog.h"
#include "tools/framework/CommandLine.h"
#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/RunPanel.h"
#include "tools/framework/forms/ToolMainForm.h"
#include "tools/framework/forms/ToolRun.h"

namespace Quorvex::Quentil {

// The words after the program's name: type, source, image file, exit flag.
struct Arguments {
    // "DATA" without arguments; else the first word upper-cased.
    std::string compilationType = "DATA";
    std::string path;
    std::string destination;
    // "-X": close after the build.
    std::string exit;

    bool Boot() const { return compilationType == "BOOT"; }
    bool ExitAfterBuild() const { return ExitAfterRun(exit); }
};

Arguments ParseArguments(const std::vector<std::string>& words);

// What the window keeps in korvane.ini beside the options.
struct WindowSettings {
    WindowGeometry geometry;
    int fileSystem = 0;
    std::uint32_t discColor = kDefaultDiscColor;
    // Item of the disc-size box, section "ISO".
    int media = 0;
};

WindowSettings ReadWindowSettings(const TSettingsFile& settings);

struct WindowState {
    bool maximized = false;
    int height = 0, width = 0;
    std::array<int, 4> columns{};
};

class IQuentilView : public IToolMainView {
public:
    // The progress panel instead of the editor; menus off, toolbar hidden.
    virtual void ShowProcessPanel(bool shown) = 0;
    // A bootable compilation hides the file-system box.
    virtual void SetBootTool(bool boot) = 0;
    virtual void SetDiscItems(const std::vector<std::string>& items) = 0;
    // The build's progress panel: no buffer bar and no verify box.
    virtual IRunPanelView& RunPanelView() = 0;
};

// The state of one build.
struct Run {
    bool building = false, firstProgressSeen = false, failed = false;
    std::string imageFile;
};

class Tfrm_Main : public TToolMainForm {
public:
    Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, ICompilationDialogs& dialogs,
              Arguments arguments, std::string programFolder);
    ~Tfrm_Main() override;

    CompilationEditor& Editor() { return *m_editor; }
    CompilationState& Compilation() { return m_compilation; }
    const Arguments& Args() const { return m_arguments; }
    const WindowSettings& Window() const { return m_window; }
    DataToolOptions& Options() { return m_options; }
    const Run& CurrentRun() const { return m_run; }
    int MaxChars() const { return m_maxChars; }

    void Attach(IQuentilView& view);
    void Shown();
    void StartUp();

    void BuildClicked();
    void NewClicked();
    void OpenClicked();
    void SaveClicked();
    void OptionsClicked();
    void DiscNameEdited(const std::string& text);
    void CancelClicked();
    void AdvanceClicked();

    bool CloseQuery();
    void Closing(const WindowState& state);

    void AddFiles(const std::vector<std::string>& paths) override;
    ICompilationNode* GlobalNode() override { return &m_compilation.GlobalNode(); }

    void SetClock(std::function<std::tm()> now) { m_now = std::move(now); }

    // Exposed for the events and timers.
    void ApplySettings();
    void FinishBurn();

private:
    void BuildActionTable();
    void ConnectEvents();
    void SetCaption(const std::string& text);
    void PrepareDiscLabel();
    void ResetCompilation(bool emptyProject = true);
    bool StartImage(const std::string& imageFile);
    void ShowProcessPanel();
    void StartBurn();
    void EndRun(const std::string& action);
    std::string FileSystemText();
    void BurnDone(const std::string& error);
    void ShowProject();
    bool AskToSave();
    int FileSystem() const;

    CompilationState m_compilation;
    std::unique_ptr<CompilationEditor> m_editor;
    ICompilationDialogs& m_dialogs;
    Arguments m_arguments;
    IQuentilView* m_view = nullptr;
    WindowSettings m_window;
    DataToolOptions m_options;
    std::string m_caption, m_discTitle, m_lastLabel, m_writing;
    int m_maxChars = 127;
    bool m_confirm = true;
    Run m_run;
    RunPanel m_panel;
    ToolRun m_toolRun;
    std::unique_ptr<ITimer> m_writeDoneTimer, m_startTimer;
    std::unique_ptr<IWorker> m_burnWorker;
    std::function<std::tm()> m_now;
};

} // namespace Quorvex::Quentil
