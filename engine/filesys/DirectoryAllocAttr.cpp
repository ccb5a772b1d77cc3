#include "engine/filesys/DirectoryAllocAttr.h"

namespace FileSys {

DirectoryAllocAttr* DirectoryAllocAttr::Clone() const
{
    return new DirectoryAllocAttr(extent, length);
}

} // namespace FileSys
