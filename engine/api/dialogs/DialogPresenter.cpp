#include "engine/api/dialogs/DialogView.h"

#include <utility>

namespace RavIZA::Dialogs {

void DialogPresenter::Post(std::function<void()> event)
{
    // The waker is called under the lock so a view that detaches waits for
    // a wake in progress instead of being woken after it is gone.
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.push_back(std::move(event));
    if (m_wake)
        m_wake();
}

void DialogPresenter::CloseWith(int result)
{
    m_result = result;
    if (m_view)
        m_view->Close(result);
}

} // namespace RavIZA::Dialogs
