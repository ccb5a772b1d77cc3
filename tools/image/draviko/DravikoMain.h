// Draviko's main window: the image burner. The presenter chooses and
// measures the image, checks the disc against it, hands the image to the
// engine by one of three roads, follows the burn's progress, reads the
// disc back and ends each copy; the window is a thin view over it.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/RunPanel.h"
#include "tools/framework/forms/ToolRun.h"
#include "tools/framework/forms/ToolMainForm.h"
#include "tools/image/draviko/DravikoImage.h"
#include "tools/image/draviko/DravikoSettings.h"

namespace Quorvex {

class Tfrm_DravikoOptions;
class Tfrm_ImagePrepare;

// Draviko's own dialogs, shown modally.
class IDravikoDialogs : public IFormsRunner<Tfrm_DravikoOptions, Tfrm_ImagePrepare> {
public:
    // A colour of the capacity wheel (0x00BBGGRR); none when cancelled.
    virtual std::optional<unsigned> ChooseColor(unsigned current) = 0;
};

class IDravikoView : public IToolMainView {
public:
    // The progress view instead of the image view; menus off, toolbar hidden.
    virtual void ShowProcessPanel(bool shown) = 0;
    virtual void SetImagePath(const std::string& path) = 0;
    virtual void SetDiscItems(const std::vector<std::string>& items) = 0;
    virtual void SelectDisc(int index) = 0;
    virtual int SelectedDisc() const = 0;
    virtual void SetDiscBoxEnabled(bool enabled) = 0;
    // The capacity wheel: position, finished colour (0x00BBGGRR), hint.
    virtual void SetCapacity(int percent, unsigned color, const std::string& hint) = 0;
    virtual void SetTotal(const std::string& text) = 0;
    virtual void SetFree(const std::string& text) = 0;
    // The burn's progress panel, with the buffer bar and the verify box.
    virtual IRunPanelView& RunPanelView() = 0;
};

// The state of a run.
struct DravikoRun {
    bool burning = false, burnStarted = false, failed = false;
    bool readBackFailed = false;
    int speedFactor = 1385;
};

// The capacity wheel's colour when the image does not fit.
inline constexpr unsigned kOverfullColor = 4147676;

namespace Draviko {

class Tfrm_Main : public TToolMainForm {
public:
    Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IDravikoDialogs& dialogs,
              DravikoArguments arguments, std::string programFolder);
    ~Tfrm_Main() override;

    const DravikoArguments& Arguments() const { return m_arguments; }
    const DravikoWindowSettings& WindowSettings() const { return m_window; }
    DravikoOptions& Options() { return m_options; }
    const DravikoRun& Run() const { return m_run; }
    const std::string& ImagePath() const { return m_imagePath; }
    std::int64_t ImageSize() const { return m_imageSize; }
    const std::string& Caption() const { return m_caption; }

    // The window's own labels and buttons, translated, by object name.
    std::map<std::string, std::string> WindowTexts();

    void Attach(IDravikoView& view);
    void Shown();
    void StartUp();

    // The image view.
    void SelectImage(const std::string& path);
    void BrowseClicked();
    void FilesDropped(const std::vector<std::string>& paths);
    void DiscSizeChosen();
    // The open dialog for an image; empty when cancelled.
    std::string ChooseImageFile();
    void WheelClicked();

    // Menus and toolbar (the shared commands are the skeleton's).
    void BurnClicked();
    void OptionsClicked();
    void EraseClicked();

    // The progress view's buttons.
    void CancelClicked();
    void AdvanceClicked();

    // Closing: false refuses. Closing saves the window's state.
    bool CloseQuery();
    void Closing(const DravikoWindowState& state);

    void SetClock(std::function<std::tm()> now) { m_now = std::move(now); }

    // Exposed for the events, timers and the next copy.
    void BeforeBurn();
    void FinishBurn();
    void MeasureImage();
    void UpdateCapacity();

protected:
    void ShowDisc() override {}
    SpeedList SpeedsWithoutDisc() override;
    int ChosenSpeedEntry(const SpeedList& list) override;
    bool AlwaysLowestSpeed() const override { return m_options.lowSpeed; }

private:
    // The sizes of the files the chosen image is made of, added up.
    std::int64_t MeasuredSize() const;
    void BuildActionTable();
    void ConnectEvents();
    void SetCaption(const std::string& text);
    // The insert form; OK checks the disc again, Cancel ends the run.
    void InsertDisc(const std::string& message, const std::string& media, const std::string& required);
    bool DiscIsEmpty(int code);
    void StartRun();
    // The run stops before its next copy burned; it ends as its outcome
    // says, and a run that closes by itself closes.
    void StopBeforeBurn();
    void ShowProcessPanel();
    void StartImageBurn();
    void ApplySettings();
    void ArmAndGo(bool iso);
    void PrepareFailed(const std::string& detail);
    std::string EngineFailureDetail();
    void CueRoad();
    void RawRoad();
    void PrepareAndBurn();
    void Finalized();
    void BurnDone(const std::string& error);
    void VerifyDisc();
    std::string SizeText(double bytes);

    IFormRunner& m_forms;
    IDravikoDialogs& m_dialogs;
    DravikoArguments m_arguments;
    IDravikoView* m_view = nullptr;
    DravikoWindowSettings m_window;
    DravikoOptions m_options;
    unsigned m_discColor = 0x00ABA601;
    int m_copies = 1, m_copy = 0;
    std::string m_imagePath;
    std::vector<std::string> m_measurePaths; // the files whose sizes make the image's
    std::int64_t m_imageSize = 0;
    std::string m_caption;
    std::string m_writing;
    DravikoRun m_run;
    RunPanel m_panel;
    ToolRun m_toolRun;
    std::unique_ptr<ITimer> m_detailsTimer, m_verifyTimer, m_writeDoneTimer, m_startTimer;
    std::unique_ptr<IWorker> m_burnWorker;
    std::function<std::tm()> m_now;
};

} // namespace Draviko

} // namespace Quorvex
