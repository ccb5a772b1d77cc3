/*
 * Finds a file's stored-size attribute or attaches a new one.
 */
#include "engine/projects/items/SizeOnDiscAttr.h"

#include "engine/filesys/FSObject.h"

namespace Projects {

SizeOnDiscAttr& GetOrCreateSizeOnDiscAttr(FileSys::File& file)
{
    if (auto* found = dynamic_cast<SizeOnDiscAttr*>(file.GetAttribute(&kSizeOnDiscAttrKey)))
        return *found;
    auto created = std::make_unique<SizeOnDiscAttr>();
    // Taken before the move empties the pointer; the object itself stays where it is.
    SizeOnDiscAttr& attribute = *created;
    file.SetAttribute(&kSizeOnDiscAttrKey, std::move(created));
    return attribute;
}

} // namespace Projects
