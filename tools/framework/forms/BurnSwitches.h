// The burn switches every burner sets from its options before a burn.
#pragma once

#include "tools/framework/QuorvexOptions.h"
#include "tools/framework/forms/NamedTexts.h"

namespace Quorvex {

class TQuorvexSDK;

// The Burn page of a burner's options dialog: its tab, the switches every
// burner offers and the engine cache.
inline constexpr NamedText kBurnPageTexts[] = {
    {"tab_Burn", {"Settings", "Burn", "Burn"}},
    {"chk_Lowest", {"v7.1", "LowSpeed", "Use lowest write speed"}},
    {"chk_Eject", {"Settings", "Eject", "Eject disc after burn process is complete"}},
    {"chk_Verify", {"Settings", "Verify", "Verify data on disc after burning"}},
    {"chk_BurnProof", {"Settings", "Buffer", "Buffer underrun protection (BurnProof, JustLink etc.)"}},
    {"chk_OPC", {"v3.0", "UseOPC", "Use optimum power calibration (OPC)"}},
    {"lbl_Cache", {"v6.0", "CacheMB", "Cache size (MB):"}},
};

// Includes or excludes one switch of the set.
void SetSwitch(TBurningOptionSwitches& switches, TBurningOptionSwitch which, bool on);

// Finalize, underrun protection and power calibration as asked; never the
// engine's own eject, since each run ejects by itself at its end.
void ApplyBurnSwitches(TQuorvexSDK& sdk, bool finalize, bool burnProof, bool opc);

} // namespace Quorvex
