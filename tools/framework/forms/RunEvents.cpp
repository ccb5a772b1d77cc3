#include "tools/framework/forms/RunEvents.h"

#include "tools/framework/QuorvexEvents.h"

namespace Quorvex {

void UnhookRunEvents(TQuorvexEvents& events, unsigned hooked)
{
    if (hooked & reProcess)
        events.OnProcess.Set(nullptr);
    if (hooked & reFinalize)
        events.OnFinalize.Set(nullptr);
    if (hooked & reBurnDone)
        events.OnBurnDone.Set(nullptr);
    if (hooked & reEraseDone)
        events.OnEraseDone.Set(nullptr);
    if (hooked & reFileOrder)
        events.OnCompareFilesForArrangement.Set(nullptr);
    if (hooked & reJobDone)
        events.OnJobDone.Set(nullptr);
}

} // namespace Quorvex
