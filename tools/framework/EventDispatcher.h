// Hands engine events to the thread that owns the wrapper. The engine's
// thread waits until the owner has run the call, so handlers may touch the
// owner's state without locks. A window tool plugs its toolkit's event loop
// in through IEventDispatcher; console programs use OwnerThreadDispatcher.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Quorvex {

class IEventDispatcher {
public:
    virtual ~IEventDispatcher() = default;
    // Runs the call on the owner thread and returns after it ran; from the
    // owner thread itself the call runs at once. False when the call did
    // not run because the dispatcher is closed.
    virtual bool Send(const std::function<void()>& call) = 0;
    // From now on nothing runs: waiting and later sends return false.
    virtual void Close() = 0;
    // Owner thread: runs work that may wait for sent calls (the engine's
    // shutdown waits for its event thread) while sent calls keep running.
    virtual void RunWhilePumping(const std::function<void()>& work) = 0;
};

// The owner is the thread that created it. Sent calls run while the owner
// waits in PumpUntil or RunWhilePumping.
class OwnerThreadDispatcher : public IEventDispatcher {
public:
    OwnerThreadDispatcher();
    ~OwnerThreadDispatcher() override;

    bool Send(const std::function<void()>& call) override;
    void Close() override;

    // Owner thread: runs sent calls until done() holds; done() is checked
    // after each call and after each Wake().
    void PumpUntil(const std::function<bool()>& done);
    // Owner thread: runs work on a thread of its own and runs sent calls
    // until the work has ended.
    void RunWhilePumping(const std::function<void()>& work) override;
    // Any thread: makes a waiting PumpUntil look at its condition again.
    void Wake();

    bool IsOwnerThread() const { return std::this_thread::get_id() == m_owner; }

private:
    struct Pending {
        const std::function<void()>* call;
        bool finished = false;
        bool ran = false;
    };

    const std::thread::id m_owner;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Pending*> m_queue;
    bool m_closed = false;
    unsigned m_wakes = 0;
};

} // namespace Quorvex
