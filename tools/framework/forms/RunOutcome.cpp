/*
 * Keeps the first stop of a run and derives the result from it.
 */
#include "tools/framework/forms/RunOutcome.h"

namespace Quorvex {

void RunOutcome::Fail(std::string reason)
{
    if (m_stop != Stop::None)
        return;
    m_stop = Stop::Failed;
    m_reason = std::move(reason);
}

void RunOutcome::Cancel()
{
    if (m_stop == Stop::None)
        m_stop = Stop::Cancelled;
}

void RunOutcome::Note(std::string note)
{
    m_notes.push_back(std::move(note));
}

RunOutcome::Kind RunOutcome::Result() const
{
    switch (m_stop) {
    case Stop::Failed: return Kind::Failed;
    case Stop::Cancelled: return Kind::Cancelled;
    case Stop::None: break;
    }
    // Notes count only when nothing stopped the run; after a failure they stay readable but do not
    // change the kind.
    return m_notes.empty() ? Kind::Succeeded : Kind::CompletedWithNotes;
}

} // namespace Quorvex
