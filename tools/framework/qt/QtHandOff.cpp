#include "tools/framework/qt/QtHandOff.h"

#include <QCoreApplication>
#include <QEvent>

namespace Quorvex {

void QtHandOff::Post(std::function<void()> call)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(std::move(call));
    }
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

bool QtHandOff::event(QEvent* event)
{
    // Only wake-ups of Post reach this object. The event is not read
    // here: its fields were written inside Qt, out of the detector's sight.
    RunQueued();
    return QObject::event(event);
}

void QtHandOff::RunQueued()
{
    // One call at a time and unlocked while it runs: a call may post
    // again or spin a nested event loop that comes back here.
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_calls.empty())
                return;
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        call();
    }
}

} // namespace Quorvex
