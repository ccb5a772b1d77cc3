#pragma once

#include "engine/filesys/ISOVolumeInfo.h"
#include "engine/support/public/kestrom.h"

namespace RavIZA {

// "BS_NDEF" in a text and 255 in a flag byte: not set; a level outside 1-4
// is not set either. The four dates are always taken.
FileSys::ISOVolumeInfoChange ISOInfoChangeFromRecord(const ::ISOInfoEx& record);
// Fills the first KESTROM_ISO_INFO_FILLED_BYTES bytes, texts cut to their
// array with a terminator; the reserved tail is the caller's.
void FillISOInfoRecord(const FileSys::ISOVolumeInfo& info, ::ISOInfoEx& record);

} // namespace RavIZA
