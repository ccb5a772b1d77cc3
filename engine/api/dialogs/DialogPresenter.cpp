#include "engine/api/dialogs/DialogView.h"

#include <utility>

namespace RavIZA::Dialogs {

DialogPresenter::~DialogPresenter() = default;

void DialogPresenter::Attach(IDialogView* view)
{
    m_view = view;
}

void DialogPresenter::SetWaker(std::function<void()> wake)
{
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_wake = std::move(wake);
        pending = m_wake && !m_queue.empty();
    }
    if (pending)
        m_wake();
}

void DialogPresenter::Post(std::function<void()> event)
{
    // The waker is called under the lock so a view that detaches waits for
    // a wake in progress instead of being woken after it is gone.
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.push_back(std::move(event));
    if (m_wake)
        m_wake();
}

void DialogPresenter::DeliverEvents()
{
    for (;;) {
        std::function<void()> event;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            if (m_queue.empty())
                return;
            event = std::move(m_queue.front());
            m_queue.pop_front();
        }
        event();
    }
}

void DialogPresenter::CloseWith(int result)
{
    m_result = result;
    if (m_view)
        m_view->Close(result);
}

} // namespace RavIZA::Dialogs
