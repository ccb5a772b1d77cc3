/*
 * Returns the file's size-on-disc attribute, creating and attaching one on first use, so later
 * calls get the same object.
 */
#include "engine/projects/SizeOnDiscAttr.h"

#include "engine/filesys/FSObject.h"

namespace Projects {

SizeOnDiscAttr& GetOrCreateSizeOnDiscAttr(FileSys::File& file)
{
    if (auto* found = dynamic_cast<SizeOnDiscAttr*>(file.GetAttribute(&kSizeOnDiscAttrKey)))
        return *found;
    auto* created = new SizeOnDiscAttr();
    file.SetAttribute(&kSizeOnDiscAttrKey, created);
    return *created;
}

} // namespace Projects
