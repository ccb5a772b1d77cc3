// Opening the tray with START STOP UNIT (LoEj set, Start clear): what both
// backends fall back on or use to eject.
#pragma once

#include "platform/ScsiTarget.h"

namespace Platform {

PassThroughResult SendEjectCommand(IScsiTarget& target);

} // namespace Platform
