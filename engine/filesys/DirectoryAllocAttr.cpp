/*
 * Lets a cloned directory keep its recorded extent and byte length.
 */
#include "engine/filesys/DirectoryAllocAttr.h"

namespace FileSys {

std::unique_ptr<IAttribute> DirectoryAllocAttr::Clone() const
{
    return std::make_unique<DirectoryAllocAttr>(extent, length);
}

} // namespace FileSys
