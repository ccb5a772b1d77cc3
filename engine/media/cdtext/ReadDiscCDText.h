#pragma once

#include "engine/drive/device/MMDevice.h"
#include "engine/media/cdtext/CDTextEntry.h"

namespace Media {

// Reads the CD-Text of the disc in the drive (READ TOC/PMA/ATIP format 5).
// 0 with the entries replaced, or left as they are when the disc has no
// CD-Text; 176 when the packs do not make a complete set; else the code of
// the drive's sense data.
int ReadDiscCDText(DrvLib::MMDevice& device, CDTextEntryList& entries);

} // namespace Media
