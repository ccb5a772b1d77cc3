#include "engine/filesys/read/UDFSessionReader.h"

namespace FileSys {

std::unique_ptr<Directory> OpenUDFSession(DrvLib::MMDevice&, int) { return nullptr; }

bool FillUDFVolumeInformation(const Directory&, UDFVolumeInformation&) { return false; }

} // namespace FileSys
