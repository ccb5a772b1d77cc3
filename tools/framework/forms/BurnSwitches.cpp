/*
 * Sets the burn switches in the engine's options by changing a copy of the current set and storing
 * it back.
 */
#include "tools/framework/forms/BurnSwitches.h"

#include "tools/framework/QuorvexSDK.h"

namespace Quorvex {

void SetSwitch(TBurningOptionSwitches& switches, TBurningOptionSwitch which, bool on)
{
    if (on)
        switches.Include(which);
    else
        switches.Exclude(which);
}

void ApplyBurnSwitches(TQuorvexSDK& sdk, bool finalize, bool burnProof, bool opc)
{
    // Starting from the current set keeps every switch not named below as it was.
    TBurningOptionSwitches switches = sdk.Options().Switches();
    SetSwitch(switches, osFinalize, finalize);
    SetSwitch(switches, osUnderrunProtection, burnProof);
    SetSwitch(switches, osPerformOPC, opc);
    SetSwitch(switches, osEjectAfterBurn, false);
    sdk.Options().SetSwitches(switches);
}

} // namespace Quorvex
