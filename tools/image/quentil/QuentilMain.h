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
#include "tools/framework/compilation/CompilationToolForm.h"
#include "tools/framework/compilation/CompilationWindow.h"
#include "tools/framework/compilation/OptionsDialog.h"
#include "tools/framework/CommandLine.h"
#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/FormRunner.h"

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

// The build's progress panel has no buffer bar and no verify box.
class IQuentilView : public ICompilationToolView {
public:
    // A bootable compilation hides the file-system box.
    virtual void SetBootTool(bool boot) = 0;
};

// The state of one build.
struct Run {
    bool building = false, firstProgressSeen = false, failed = false;
    std::string imageFile;
};

class Tfrm_Main : public CompilationToolForm {
public:
    Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, ICompilationDialogs& dialogs,
              Arguments arguments, std::string programFolder);
    ~Tfrm_Main() override;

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
    void OptionsClicked();
    // No read-back to stop: the question, then the build stops.
    void CancelClicked() override;

    bool CloseQuery();
    void Closing(const WindowState& state);

    void AddFiles(const std::vector<std::string>& paths) override;

    // Exposed for the events and timers.
    void ApplySettings();
    void FinishBurn();

private:
    void BuildActionTable();
    void ConnectEvents();
    void ResetCompilation(bool emptyProject = true);
    bool StartImage(const std::string& imageFile);
    void ShowProcessPanel();
    void StartBurn();
    void EndRun(const std::string& action);
    std::string FileSystemText();
    void BurnDone(const std::string& error);
    int FileSystem() const;

    ICompilationDialogs& m_dialogs;
    Arguments m_arguments;
    IQuentilView* m_view = nullptr;
    WindowSettings m_window;
    DataToolOptions m_options;
    int m_maxChars = 127;
    bool m_confirm = true;
    Run m_run;
    std::unique_ptr<ITimer> m_writeDoneTimer, m_startTimer;
};

} // namespace Quorvex::Quentil
