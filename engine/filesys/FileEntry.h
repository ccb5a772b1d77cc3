#pragma once

#include "engine/filesys/PackedDate.h"
#include "engine/support/public/kestrom.h"

namespace FileSys {

// One file-system object as handed to the host (the hosts' record).
using FileEntry = ::FileEntryRecord;

} // namespace FileSys
