// The engine events a main window hooks for its runs, and their unhooking
// when the window closes, so no late event reaches a presenter that is gone.
#pragma once

namespace Quorvex {

struct TQuorvexEvents;

enum RunEvent : unsigned {
    reProcess = 1U << 0,
    reFinalize = 1U << 1,
    reBurnDone = 1U << 2,
    reEraseDone = 1U << 3,
    // OnCompareFilesForArrangement: the file order of a data disc.
    reFileOrder = 1U << 4,
    reJobDone = 1U << 5,
};

// Clears the handlers of the events named (RunEvent bits) and leaves the
// others alone: setting the file-order slot reaches the engine every time.
void UnhookRunEvents(TQuorvexEvents& events, unsigned hooked);

} // namespace Quorvex
