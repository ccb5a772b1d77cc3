#pragma once

#include "engine/filesys/read/SessionAttributes.h"
#include "engine/support/public/kestrom.h"

namespace RavIZA {

// The volume label fills its array and is then unterminated; the ISO
// settings fill Info as GetISOInfoEx fills its record.
::ISOVolumeInformation ISOVolumeInformationRecord(const FileSys::ISOSessionInfoAttr& info);

} // namespace RavIZA
