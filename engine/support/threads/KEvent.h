#pragma once

#include "engine/support/threads/KRecursiveMutex.h"
#include "engine/support/base/NonCopyableMix.h"

#include <vector>

class KCondition;

// A manual-reset event. Threads wait for it through a KCondition that is
// registered with AddWaiter (see KWaitForAnyEvent); Set wakes them.
class KEvent : public NonCopyableMix {
public:
    KEvent(bool initiallySet, bool setOnDestroy);
    virtual ~KEvent();

    // State := set, then every registered condition is notified with the
    // event's lock released (waiters lock condition, then event).
    void Set();
    void Reset();
    // The state; a manual-reset event stays set.
    virtual bool TryWait();
    // The condition must outlive the event or never see a Set.
    void AddWaiter(KCondition* condition);

protected:
    // Sets or clears the state under the event's lock without notifying;
    // returns the previous state.
    bool ExchangeState(bool state);
    void NotifyWaiters();

private:
    KRecursiveMutex m_lock;
    bool m_state;
    std::vector<KCondition*> m_waiters;
    bool m_setOnDestroy;
};
