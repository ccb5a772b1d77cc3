#include "engine/filesys/iso/ISOJolAttribs.h"

namespace FileSys::ISOLib {

ISOJolAttribs& GetISOJolAttribs(FSObject& object, const AttributeKey& key)
{
    if (auto* found = static_cast<ISOJolAttribs*>(object.GetAttribute(&key)))
        return *found;
    auto* made = new ISOJolAttribs;
    object.RemoveAttribute(&key);
    object.SetAttribute(&key, made);
    return *made;
}

} // namespace FileSys::ISOLib
