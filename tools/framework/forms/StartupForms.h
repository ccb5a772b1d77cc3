// The start-up forms: Tfrm_Init brings the engine up on a worker and fills
// the drive list; Tfrm_InitFix explains a failed start.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/MainFormContract.h"

namespace Quorvex {

class Tfrm_Init {
public:
    explicit Tfrm_Init(TMainFormContract& main);
    ~Tfrm_Init();

    // Creation: the wait text.
    void Attach(IWaitPanelView& view);
    // Show: the failure texts are translated here, on the GUI thread, and
    // the 10 ms timer is armed so the form is painted first.
    void Shown();

private:
    void StartWorker();
    // Worker thread: the only user of the wrapper while the form is shown.
    void Work();
    void Finished();
    void ListDrives();

    TMainFormContract& m_main;
    IWaitPanelView* m_view = nullptr;
    std::unique_ptr<ITimer> m_timer;
    std::unique_ptr<IWorker> m_worker;
    std::string m_activationFailure, m_listFailure;
    // Written by the worker, read on the GUI thread after it ended.
    std::string m_message;
    std::vector<std::string> m_items;
};

class IInitFixView : public ICaptionedView {
public:
    virtual void SetMessage(const std::string& text) = 0;
    virtual void SetCloseText(const std::string& text) = 0;
    virtual ILogView& Log() = 0;
    virtual void Close() = 0;
};

class Tfrm_InitFix {
public:
    explicit Tfrm_InitFix(TMainFormContract& main);

    // The creator sets the caption to the failure text before showing.
    void SetCaption(std::string caption) { m_caption = std::move(caption); }
    const std::string& Caption() const { return m_caption; }

    void Attach(IInitFixView& view);
    void Shown();
    void CloseClicked();
    // The failure in one line, for a run nobody can answer.
    std::string Summary() const;

private:
    std::string DriveProblem() const;
    void AddToLog(const std::string& line, std::uint32_t color);

    TMainFormContract& m_main;
    IInitFixView* m_view = nullptr;
    std::string m_caption;
};

} // namespace Quorvex
