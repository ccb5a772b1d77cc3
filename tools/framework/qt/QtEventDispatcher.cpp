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

QtEventDispatcher::QtEventDispatcher() : m_handOff(std::make_unique<QtHandOff>()) {}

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
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_closed)
                return false;
        }
        call();
        return true;
    }

    auto pending = std::make_shared<Pending>();
    pending->call = &call;
    std::unique_lock<std::mutex> guard(m_lock);
    if (m_closed)
        return false;
    m_queued.push_back(pending);
    m_handOff->Post([this, pending] {
        {
            std::lock_guard<std::mutex> runGuard(m_lock);
            if (pending->state != Pending::State::Queued)
                return;
            pending->state = Pending::State::Running;
            m_queued.erase(std::remove(m_queued.begin(), m_queued.end(), pending), m_queued.end());
        }
        (*pending->call)();
        std::lock_guard<std::mutex> runGuard(m_lock);
        pending->state = Pending::State::Ran;
        m_changed.notify_all();
    });
    m_changed.wait(guard,
                   [&] { return pending->state == Pending::State::Ran || pending->state == Pending::State::Dropped; });
    return pending->state == Pending::State::Ran;
}

void QtEventDispatcher::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = true;
    for (const auto& pending : m_queued)
        pending->state = Pending::State::Dropped;
    m_queued.clear();
    m_changed.notify_all();
}

void QtEventDispatcher::RunWhilePumping(const std::function<void()>& work)
{
    QEventLoop loop;
    std::thread worker([&] {
        work();
        m_handOff->Post([&loop] { loop.quit(); });
    });
    loop.exec();
    worker.join();
}

} // namespace Quorvex
