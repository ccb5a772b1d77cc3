// A closing main window clears the engine events it hooked and no other.
#include <gtest/gtest.h>

#include "tools/framework/QuorvexEvents.h"
#include "tools/framework/forms/RunEvents.h"

namespace RunEventsTests {

using namespace Quorvex;

// Checks that UnhookRunEvents removes the handlers named in a bit mask and leaves the others
// assigned. Each case assigns all six events, unhooks some of them and compares a snapshot from
// AssignedSlots with the expected one. A listener on the file-order event counts its changes,
// which may happen only when that event is in the mask.
struct HookedSlots {
    bool process, finalize, burnDone, eraseDone, fileOrder, jobDone;
    bool operator==(const HookedSlots&) const = default;
};

// The values are matched to HookedSlots by position. All of them are bool, so a swapped pair would
// still compile and must be avoided by hand.
HookedSlots AssignedSlots(const TQuorvexEvents& events)
{
    return {events.OnProcess.Assigned(),
            events.OnFinalize.Assigned(),
            events.OnBurnDone.Assigned(),
            events.OnEraseDone.Assigned(),
            events.OnCompareFilesForArrangement.Assigned(),
            events.OnJobDone.Assigned()};
}

TEST(RunEventsTest, ClearsTheHookedEventsOnlyAndTellsTheEngineOnlyOfAHookedFileOrder)
{
    struct Case {
        const char* name;
        unsigned hooked;
        // True means that the handler must still be assigned after the unhooking.
        HookedSlots left;
        int fileOrderChanges;
    };
    // The image maker, for example, hooks process and burnDone, so the first and third flags turn
    // false and the other four stay true.
    const Case cases[] = {
        {"image maker", reProcess | reBurnDone, {false, true, false, true, true, true}, 0},
        {"image burner",
         reProcess | reFinalize | reBurnDone | reEraseDone,
         {false, false, false, false, true, true},
         0},
        {"data burner", reProcess | reFinalize | reBurnDone | reFileOrder, {false, false, false, true, false, true}, 1},
        {"ripper", reProcess | reBurnDone | reJobDone, {false, true, false, true, true, false}, 0},
        {"nothing", 0, {true, true, true, true, true, true}, 0},
    };
    for (const Case& c : cases) {
        TQuorvexEvents events;
        events.OnProcess.Set([](TQuorvexSDK&, float, float, float, double, double) {});
        events.OnFinalize.Set([](TQuorvexSDK&) {});
        events.OnBurnDone.Set([](TQuorvexSDK&, const SdkString&) {});
        events.OnEraseDone.Set([](TQuorvexSDK&, const SdkString&) {});
        events.OnCompareFilesForArrangement.Set([](TQuorvexSDK&, const TFileEntry&, const TFileEntry&, bool&) {});
        events.OnJobDone.Set([](TQuorvexSDK&) {});
        int fileOrderChanges = 0;
        // The listener is added after the handlers are assigned, so the count starts at 0 and
        // covers only what UnhookRunEvents does.
        events.OnCompareFilesForArrangement.SetListener([&] { ++fileOrderChanges; });

        UnhookRunEvents(events, c.hooked);
        EXPECT_EQ(AssignedSlots(events), c.left) << c.name;
        EXPECT_EQ(fileOrderChanges, c.fileOrderChanges) << c.name;
    }
}

} // namespace RunEventsTests
