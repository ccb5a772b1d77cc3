// Reads the UDF file system of one recorded session into a tree.
#pragma once

#include <memory>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/read/VolumeRecords.h"

namespace DrvLib {
class MMDevice;
}

namespace FileSys {

// Session (track) number 1..N or -1 for the last. Null when the session
// holds no UDF volume (or the disc no track); KException 28 for a number
// the disc does not have.
std::unique_ptr<Directory> OpenUDFSession(DrvLib::MMDevice& device, int session);

// The UDF volume data on the root of a read session; false without.
bool FillUDFVolumeInformation(const Directory& root, UDFVolumeInformation& out);

} // namespace FileSys
