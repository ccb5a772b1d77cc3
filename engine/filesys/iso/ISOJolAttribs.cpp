/*
 * Fetches an object's build attribute under a key, attaching an empty one first if missing.
 */
#include "engine/filesys/iso/ISOJolAttribs.h"

namespace FileSys::ISOLib {

ISOJolAttribs& GetISOJolAttribs(FSObject& object, const AttributeKey& key)
{
    if (auto* found = static_cast<ISOJolAttribs*>(object.GetAttribute(&key)))
        return *found;
    auto made = std::make_unique<ISOJolAttribs>();
    // Taken before the move below empties made.
    ISOJolAttribs& attribs = *made;
    object.RemoveAttribute(&key);
    object.SetAttribute(&key, std::move(made));
    return attribs;
}

} // namespace FileSys::ISOLib
