// Emptying the rewritable disc in the selected recorder on a thread of its
// own: media that can be blanked get BLANK; DVD+RW, DVD-RAM and BD-RE are
// formatted and/or overwritten at their start with zeros.
#pragma once

#include "tools/multidrive/CDFiles.h"
#include "tools/multidrive/ScsiDevice.h"

namespace Multidrive {

// The whole erase (TEraseThread); reports its end through f.ReportEraseDone.
void RunEraseThread(TCDFiles& f, TSCSIDevice& d);

// FORMAT UNIT parameter lists: header (options valid, immediate,
// descriptor length 8) and one format descriptor.
inline constexpr uint8_t kDvdPlusRwFormatList[12] = {0x00, 0x82, 0x00, 0x08, 0x00, 0x23,
                                                     0x05, 0x40, 0x98, 0x00, 0x00, 0x00};
inline constexpr uint8_t kDvdRamFullFormatList[12] = {0x00, 0x82, 0x00, 0x08, 0x00, 0x22,
                                                      0x21, 0x20, 0x00, 0x00, 0x08, 0x00};
inline constexpr uint8_t kBdReFormatList[12] = {0x00, 0x82, 0x00, 0x08, 0x00, 0x00, 0x02, 0x80, 0xC0, 0x00, 0x10, 0x00};
// FORMAT UNIT byte 1: format data follows, format code 1.
inline constexpr uint8_t kFormatWithList = 0x11;

} // namespace Multidrive
