// One drive as a transport sees it: SCSI address, drive string and the
// INQUIRY identification, blanks as the drive pads them.
#pragma once

#include <cstdint>

#include "engine/support/text/KString.h"

namespace DrvLib {

struct DeviceDescriptor {
    uint8_t hostAdapter = 0;
    uint8_t target = 0;
    uint8_t lun = 0;
    KString driveString; // "E:"; "#:" for the image device
    char vendor[9] = {};
    char product[17] = {};
    char revision[5] = {};

    // Drive string, then " [host adapter:target:LUN] vendor product revision".
    KString& ToLogText(KString& out) const;
};

} // namespace DrvLib
