/*
 * Works through a mask of RunEvent bits, testing each on its own: hooked = 5 (reProcess |
 * reBurnDone) empties OnProcess and OnBurnDone, and a mask of 0 touches no slot at all.
 */
#include "tools/framework/forms/RunEvents.h"

#include "tools/framework/QuorvexEvents.h"

namespace Quorvex {

namespace {

template <class Handler>
void ClearIfHooked(unsigned hooked, RunEvent event, EventSlot<Handler>& slot)
{
    if (hooked & event)
        slot.Set(nullptr);
}

} // namespace

void UnhookRunEvents(TQuorvexEvents& events, unsigned hooked)
{
    ClearIfHooked(hooked, reProcess, events.OnProcess);
    ClearIfHooked(hooked, reFinalize, events.OnFinalize);
    ClearIfHooked(hooked, reBurnDone, events.OnBurnDone);
    ClearIfHooked(hooked, reEraseDone, events.OnEraseDone);
    ClearIfHooked(hooked, reFileOrder, events.OnCompareFilesForArrangement);
    ClearIfHooked(hooked, reJobDone, events.OnJobDone);
}

} // namespace Quorvex
