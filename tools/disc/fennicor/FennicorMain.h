// Fennicor's main window: copies the disc in the chosen drive into an image
// file, an ISO image of a data disc or a BIN image with its CUE sheet of an
// audio CD. The presenter holds the start-up with the command line, the
// disc's description, erase, the options and the backup run with its
// progress panel; the window is a thin view over it.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/disc/fennicor/BackupOptions.h"
#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/PathParts.h"
#include "tools/framework/forms/RunPanel.h"
#include "tools/framework/forms/SourceDiscPanel.h"
#include "tools/framework/forms/ToolMainForm.h"
#include "tools/framework/forms/ToolRun.h"

namespace Quorvex {

// Fennicor's own dialog, shown modally.
class IFennicorDialogs : public IFormsRunner<Tfrm_BackupOptions> {};

class IFennicorView : public IToolMainView {
public:
    virtual void SetDiscPanel(const SourceDiscPanel& panel) = 0;
    virtual std::string ImagePath() const = 0;
    virtual void SetImagePath(const std::string& path) = 0;
    // The progress view instead of the main view; menus off while shown.
    virtual void ShowProgressView(bool shown) = 0;
    virtual void SetCopyEnabled(bool enabled) = 0;
    virtual IRunPanelView& Panel() = 0;
};

// The command line: drive letter (case matters), image path, "-X".
struct FennicorArguments {
    std::string drive, image, exit;
};
FennicorArguments ParseFennicorArguments(const std::vector<std::string>& words);

// An audio CD, and any image named ".bin" (in any case), becomes a BIN
// image; everything else an ISO image.
bool IsBinImage(bool audioCd, const std::string& imagePath);
// The path with its extension replaced by ".bin" (appended when it has none).
std::string WithBinExtension(const std::string& imagePath);

// The state of one backup run.
struct BackupRun {
    std::string imagePath, error;
    bool running = false, audioCd = false, binImage = false, started = false, burnDone = false;
    std::time_t startedAt = 0;
};

namespace Fennicor {

class Tfrm_Main : public TToolMainForm {
public:
    Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IFennicorDialogs& dialogs,
              FennicorArguments arguments, std::string programFolder);
    ~Tfrm_Main() override;

    void Attach(IFennicorView& view);
    // First showing: caption, texts; arms the start timer.
    void Shown();
    // The start timer: engine start, the drive box, the command line.
    void InitializeDrives();

    BackupOptions& Options() { return m_options; }
    const BackupRun& Run() const { return m_run; }
    const std::string& BaseCaption() const { return m_baseCaption; }
    RunPanel& Panel() { return m_panel; }

    void DriveChanged(int index) override;
    void CopyClicked();
    void OptionsClicked();
    void BrowseClicked();
    void EraseClicked();
    void CancelClicked();
    void AdvanceClicked();
    // Closing: false refuses while a run goes on and Cancel is still offered.
    bool CloseQuery() const;

    // The window's own texts by object name; the commands' texts come from
    // the action table.
    std::map<std::string, std::string> WindowTexts() const;

    void SetClock(std::function<std::tm()> now);

private:
    void BuildActionTable();
    void ConnectEvents();
    void ShowDisc() override;
    void TimedLine(const std::string& text, std::uint32_t color = LogColor::Default);
    void Warn(const std::string& text);
    bool ChooseImagePath();
    bool FitsOnTarget(const std::string& imagePath);
    void StartBackup();
    void BurnDone(const std::string& error);
    void JobDone();
    // A run whose job never started: no engine event will end it.
    void RunEnded(const std::string& error);
    void AllDone();
    void LogBlankedSectors();
    void InsertCdTextIntoCue();
    void RemoveIncompleteImage();
    std::string BadSectorList() const;

    IFennicorDialogs& m_dialogs;
    IFennicorView* m_view = nullptr;
    FennicorArguments m_arguments;
    BackupOptions m_options;
    BackupRun m_run;
    std::string m_baseCaption, m_copyingText;
    RunPanel m_panel;
    ToolRun m_toolRun;
    std::unique_ptr<ITimer> m_startTimer;
    std::unique_ptr<IWorker> m_worker;
    std::function<std::tm()> m_now;
    bool m_firstProgress = false;
};

} // namespace Fennicor

} // namespace Quorvex
