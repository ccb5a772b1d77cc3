// The write-parameters mode page (05h) as each medium and write method
// needs it before a track or session is written.
#pragma once

#include "engine/drive/device/MMDevice.h"
#include "engine/support/text/KString.h"

namespace DrvLib {

// Reads page 05h, sets it for the medium and writes it back; false when
// the page or (for CDs) the capability mask cannot be read, else the
// result of MODE SELECT. A catalogue number or ISRC of the wrong length
// throws KException 4.
bool SetupWriteParameters(MMDevice& device, bool testWrite, bool underrunProtection, bool keepOpen,
                          MediumType mediumType, uint8_t dataBlockType, const KString& catalogNumber,
                          const KString& isrc);

} // namespace DrvLib
