// The preparing window of the CUE and raw roads: it runs the engine's
// Prepare on a worker while it shows, and closes when that returns. The
// result stays in the wrapper's LastError for the caller.
#pragma once

#include <memory>
#include <string>

#include "tools/framework/forms/FormRunner.h"

namespace Quorvex {

class TMainFormContract;
class ITimer;
class IWorker;

class Tfrm_ImagePrepare {
public:
    explicit Tfrm_ImagePrepare(TMainFormContract& main);
    ~Tfrm_ImagePrepare();

    void Attach(IWaitPanelView& view);
    void Shown();

private:
    void Finished();

    TMainFormContract& m_main;
    IWaitPanelView* m_view = nullptr;
    std::unique_ptr<ITimer> m_timer;
    std::unique_ptr<IWorker> m_worker;
    // The wrapper's refusal when it was not active, logged on the GUI thread.
    std::string m_failure;
};

} // namespace Quorvex
