// Engine events onto a Qt program's GUI thread: the window tools' stand-in
// for the hidden message window. A call from another thread is queued to
// the GUI thread's event loop and its sender waits until it has run; a call
// from the GUI thread itself runs at once.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "tools/framework/EventDispatcher.h"
#include "tools/framework/qt/QtHandOff.h"

namespace Quorvex {

class QtEventDispatcher : public IEventDispatcher {
public:
    // The owner is the thread that made the hand-off (normally the GUI
    // thread; the program's one hand-off, shared with its workers), or the
    // thread that creates the dispatcher when none is given. A
    // QCoreApplication must exist while calls are sent.
    explicit QtEventDispatcher(std::shared_ptr<QtHandOff> handOff = nullptr);
    ~QtEventDispatcher() override;

    bool Send(const std::function<void()>& call) override;
    void Close() override;
    // Runs the work on a thread of its own while the owner's event loop
    // keeps running, so queued calls (and the window) stay alive.
    void RunWhilePumping(const std::function<void()>& work) override;

    bool IsOwnerThread() const;

private:
    struct Pending;
    // What a queued call needs, kept alive by the call itself: the hand-off
    // may outlive the dispatcher.
    struct Queue {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<std::shared_ptr<Pending>> queued;
        bool closed = false;
    };

    std::shared_ptr<QtHandOff> m_handOff; // lives on the owner thread
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
};

} // namespace Quorvex
