/*
 * Carries calls from other threads to the owner thread and blocks each sender until its call ran
 * or was dropped. Send puts a Pending in the shared queue and posts a closure to the hand-off;
 * that closure, Close and the waiting sender agree on the outcome through the state, under the
 * queue's lock.
 */
#include "tools/framework/qt/QtEventDispatcher.h"

#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <thread>

namespace Quorvex {

// A queued call: its sender waits until it ran or was dropped. A dropped
// call never runs later, as its sender's stack is gone by then.
struct QtEventDispatcher::Pending {
    enum class State { Queued, Running, Ran, Dropped };
    const std::function<void()>* call;
    State state = State::Queued;
};

QtEventDispatcher::QtEventDispatcher(std::shared_ptr<QtHandOff> handOff)
    : m_handOff(handOff ? std::move(handOff) : std::make_shared<QtHandOff>())
{
}

QtEventDispatcher::~QtEventDispatcher()
{
    Close();
}

bool QtEventDispatcher::IsOwnerThread() const
{
    return QThread::currentThread() == m_handOff->thread();
}

bool QtEventDispatcher::Send(const std::function<void()>& call)
{
    if (IsOwnerThread()) {
        {
            // The lock is released before the call, which may itself use Send or Close; the mutex
            // is not recursive.
            std::lock_guard<std::mutex> guard(m_queue->lock);
            if (m_queue->closed)
                return false;
        }
        call();
        return true;
    }

    auto pending = std::make_shared<Pending>();
    pending->call = &call;
    const std::shared_ptr<Queue> queue = m_queue;
    std::unique_lock<std::mutex> guard(queue->lock);
    if (queue->closed)
        return false;
    queue->queued.push_back(pending);
    // The lock is held from the check of closed until the wait releases it, so neither Close nor
    // the closure can slip in between and leave the sender waiting.
    m_handOff->Post([queue, pending] {
        {
            std::lock_guard<std::mutex> runGuard(queue->lock);
            if (pending->state != Pending::State::Queued)
                return;
            pending->state = Pending::State::Running;
            queue->queued.erase(std::remove(queue->queued.begin(), queue->queued.end(), pending), queue->queued.end());
        }
        (*pending->call)();
        std::lock_guard<std::mutex> runGuard(queue->lock);
        pending->state = Pending::State::Ran;
        queue->changed.notify_all();
    });
    // A running call has left the queue, so Close cannot drop it and the sender waits for its end.
    queue->changed.wait(
        guard, [&] { return pending->state == Pending::State::Ran || pending->state == Pending::State::Dropped; });
    return pending->state == Pending::State::Ran;
}

void QtEventDispatcher::Close()
{
    std::lock_guard<std::mutex> guard(m_queue->lock);
    m_queue->closed = true;
    for (const auto& pending : m_queue->queued)
        pending->state = Pending::State::Dropped;
    m_queue->queued.clear();
    m_queue->changed.notify_all();
}

void QtEventDispatcher::RunWhilePumping(const std::function<void()>& work)
{
    QEventLoop loop;
    std::thread worker([&] {
        work();
        // Posted rather than called, so the quit runs inside exec even when the work ends first,
        // and after the calls posted before it.
        m_handOff->Post([&loop] { loop.quit(); });
    });
    loop.exec();
    worker.join();
}

} // namespace Quorvex
