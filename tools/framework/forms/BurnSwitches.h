// The burn switches every burner sets from its options before a burn.
#pragma once

#include "tools/framework/QuorvexOptions.h"

namespace Quorvex {

class TQuorvexSDK;

// Includes or excludes one switch of the set.
void SetSwitch(TBurningOptionSwitches& switches, TBurningOptionSwitch which, bool on);

// Finalize, underrun protection and power calibration as asked; never the
// engine's own eject, since each run ejects by itself at its end.
void ApplyBurnSwitches(TQuorvexSDK& sdk, bool finalize, bool burnProof, bool opc);

} // namespace Quorvex
