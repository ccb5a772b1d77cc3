// Pellova's main window: the disc copier. The presenter holds the start-up,
// the two drive boxes, the source disc's panel, the direct copy (drive to
// drive) and the two-stage copy through an image file, with its progress
// panel; the window is a thin view over it.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/DiscCopySettings.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/RunPanel.h"
#include "tools/framework/forms/SourceDiscPanel.h"
#include "tools/framework/forms/ToolMainForm.h"
#include "tools/framework/forms/ToolRun.h"

namespace Quorvex {

class Tfrm_CopyOptions;
class PellovaPanelView;

// Pellova's own dialog, shown modally.
class IPellovaDialogs : public IFormsRunner<Tfrm_CopyOptions> {};

class IPellovaView : public IToolMainView {
public:
    virtual void SetDestinationItems(const std::vector<std::string>& items, int selected) = 0;
    virtual void SetDiscPanel(const SourceDiscPanel& panel) = 0;
    // The progress panel instead of the toolbar and disc panel; menus off.
    virtual void ShowProgressPanel(bool shown) = 0;
    virtual void SetAction(const std::string& text) = 0;
    virtual void SetImageProgress(int value) = 0;
    virtual void SetDiscProgress(int value) = 0;
    virtual void SetImageWritten(const std::string& text) = 0;
    virtual void SetDiscWritten(const std::string& text) = 0;
    // The image row is greyed during a direct copy.
    virtual void SetImageRowEnabled(bool enabled) = 0;
    virtual void SetElapsed(const std::string& text) = 0;
    virtual void SetCancel(bool visible, bool enabled) = 0;
    virtual bool CancelEnabled() const = 0;
    virtual void SetAdvanceVisible(bool visible) = 0;
    virtual void SetCopyEnabled(bool enabled) = 0;
    virtual void SetInfoEnabled(bool enabled) = 0;
    virtual void SetShutDownVisible(bool visible) = 0;
    virtual bool ShutDownChecked() const = 0;
    virtual ILogView& Log() = 0;
    virtual void ClearLog() = 0;
};

// Nominal capacity in bytes of a medium type code; others their reported size.
double NominalCapacity(int mediumTypeCode, double mediumSize);

// The state of one copy run.
struct PellovaRun {
    std::string imagePath, runError;
    // erasePending: the erase job's own burn-done event is still to come.
    bool binImage = false, imageStage = false, discStage = false, erasePending = false, busy = false;
    float percent = 0;
    double bytesWritten = 0, imageSize = 0;
    int seconds = 0;
    int imageProgress = 0, discProgress = 0;
    int copiesDone = 0;
    std::string lastCaption;
};

namespace Pellova {

class Tfrm_Main : public TToolMainForm {
public:
    Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IPellovaDialogs& dialogs,
              std::string programFolder);
    ~Tfrm_Main() override;

    void Attach(IPellovaView& view);
    // First showing: caption, texts; arms the start timer.
    void Shown();
    // The start timer: engine start, both drive boxes, the disc panel.
    void InitializeDrives();

    DiscCopyOptions& Options() { return m_options; }
    int Copies() const { return m_copies; }
    void SetCopies(int copies) { m_copies = copies; }
    const PellovaRun& Run() const { return m_run; }
    const std::string& BaseCaption() const { return m_baseCaption; }
    int Destination() const { return m_destination; }

    // The drive boxes.
    void DriveChanged(int index) override;
    void DestinationChanged(int index) { m_destination = index; }

    // Commands.
    void CopyClicked();
    void OptionsClicked();
    void EraseClicked();
    void CancelClicked();
    void AdvanceClicked();
    // Closing: false refuses; Closing deletes the last image.
    bool CloseQuery() const;
    void Closing();

    // The source disc's volume label from its last session's UDF or ISO
    // volume; empty when it has none.
    std::string GetVolumeLabel(int driveIndex);
    double GetCapacity();

    // The window's own texts by object name (labels and buttons); the
    // commands' texts come from the action table.
    std::map<std::string, std::string> WindowTexts() const;

    void SetClock(std::function<std::tm()> now) { m_now = std::move(now); }

private:
    void BuildActionTable();
    void ConnectEvents();
    void LoadOptions();
    void ShowDisc() override;
    void TimedLine(const std::string& text, std::uint32_t color = LogColor::Default);
    bool SameDrive() const { return SelectedDrive() == m_destination; }
    std::string DriveItem(int index) const;
    // The empty disc the copy needs, for the insert form.
    std::string RequiredText(const std::string& medium);
    bool WaitForDisc(const char* messageKey, const char* message, bool nextDisc = false);
    void StartLines();
    // The log's first lines: the window, the source drive, then third (the
    // destination drive or the source disc's type), and where it goes.
    void LogRunHeader(const std::string& third);
    // The progress panel for a new run, its image row greyed or not.
    void ShowRunPanel(const std::string& action, bool imageRow);
    // The panel's rows blank and Copy back on when a run stopped.
    void ShowRunStopped();
    // A quick erase of the selected drive with its form; the erase error,
    // shown by then.
    std::string RunErase(bool dismount);

    void CopyDirect();
    void ReadToImage();
    void BurnDone(const std::string& error);
    void ImageMade();
    void DoBurn();
    void BurnCopy();
    void StartBurn();
    void Finalized();
    void DrawProgress();
    void AllDone();
    void CancelBurn();
    void StopRunTimers();
    void SetCaptionPercent(int percent);
    std::string WrittenText(double written, double total) const;
    std::string TempFolder() const;

    IFormRunner& m_forms;
    IPellovaDialogs& m_dialogs;
    IPellovaView* m_view = nullptr;
    DiscCopyOptions m_options;
    int m_copies = 1;
    int m_destination = -1;
    std::string m_baseCaption;
    std::string m_sourceType, m_required;
    std::string m_copyingImage, m_copyingDisc, m_written, m_of, m_closing;
    PellovaRun m_run;
    // The run's end goes through the shared run; its panel speaks to the
    // copier's own progress view.
    std::unique_ptr<PellovaPanelView> m_panelView;
    RunPanel m_panel;
    ToolRun m_toolRun;
    std::unique_ptr<ITimer> m_startTimer, m_elapsedTimer, m_progressTimer, m_burnTimer, m_allDoneTimer;
    std::unique_ptr<IWorker> m_worker;
    std::function<std::tm()> m_now;
};

} // namespace Pellova

} // namespace Quorvex
