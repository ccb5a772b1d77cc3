// Calls handed from any thread to the thread that owns the hand-off
// (normally the GUI thread), run there by its event loop in the order they
// were posted.
//
// Qt's own queued calls pass their functor to the receiving thread under
// Qt's locks; Qt is not built with a race detector, so that order is
// invisible to it and every capture read on the GUI thread looks like a
// race. Here the calls wait in a queue under a mutex of ours: a call, and
// everything its thread did before posting it, comes before the call runs.
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace Quorvex {

class QtHandOff : public QObject {
public:
    // Queues the call and wakes the owner's event loop.
    void Post(std::function<void()> call);

protected:
    bool event(QEvent* event) override;

private:
    void RunQueued();

    std::mutex m_lock;
    std::deque<std::function<void()>> m_calls;
};

} // namespace Quorvex
