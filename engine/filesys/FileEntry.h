#pragma once

#include "engine/filesys/PackedDate.h"
#include "engine/support/public/kestrom.h"

namespace FileSys {

// One file-system object as handed to the host; its layout is the public
// header's.
using FileEntry = ::FileEntryRecord;

} // namespace FileSys
