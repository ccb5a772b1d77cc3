// Records the volume queries of a read session fill for the host; their
// layouts are the hosts' own.
#pragma once

#include "engine/filesys/PackedDate.h"
#include "engine/support/public/kestrom.h"

namespace FileSys {

using ISOVolumeInformation = ::ISOVolumeInformation;
using UDFVolumeInformation = ::UDFVolumeInformation;
using BootVolumeInformation = ::BootVolumeInformation;
// Head of a file's extent table, then its extents.
using ExtentTableHeader = ::FileExtentTableHeader;
using ExtentTableEntry = ::FileExtent;

} // namespace FileSys
