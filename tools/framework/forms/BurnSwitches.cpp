#include "tools/framework/forms/BurnSwitches.h"

#include "tools/framework/QuorvexSDK.h"

namespace Quorvex {

void ApplyBurnSwitches(TQuorvexSDK& sdk, bool finalize, bool burnProof, bool opc)
{
    TBurningOptionSwitches switches = sdk.Options().Switches();
    auto set = [&switches](TBurningOptionSwitch which, bool on) {
        if (on)
            switches.Include(which);
        else
            switches.Exclude(which);
    };
    set(osFinalize, finalize);
    set(osUnderrunProtection, burnProof);
    set(osPerformOPC, opc);
    set(osEjectAfterBurn, false);
    sdk.Options().SetSwitches(switches);
}

} // namespace Quorvex
