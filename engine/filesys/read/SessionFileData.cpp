/*
 * Tells where the bytes of a read file lie by looking up its allocation attribute: an offset
 * inside the file entry, a list of extents, or a list made from start address and size.
 */
#include "engine/filesys/read/SessionFileData.h"

#include "engine/filesys/udf/AllocAttributes.h"

namespace FileSys {

FileDataExtents ExtentsOfFile(const File& file)
{
    using namespace UDFLib;
    FileDataExtents result;
    const auto* attributes = dynamic_cast<const AllocAttributes*>(file.GetAttribute(&kAllocAttributesKey));
    if (attributes)
        result.embeddedOffset = attributes->embeddedOffset;
    // Offset 0 stands for data that are not embedded.
    const AllocationDescriptors extents = attributes && attributes->embeddedOffset == 0
                                              ? attributes->extents
                                              : AllocationDescriptors::FromSize(file.GetStartAddress(), file.GetSize());
    for (const Extent& extent : extents.extents)
        result.extents.push_back({extent.lba, extent.length});
    return result;
}

} // namespace FileSys
