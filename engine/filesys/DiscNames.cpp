/*
 * Reads an object's name in a disc tree through one helper shared by both getters.
 */
#include "engine/filesys/DiscNames.h"

#include "engine/filesys/iso/ISOJolAttribs.h"

namespace FileSys {

namespace {

KString NameUnder(const FSObject& object, const AttributeKey& key)
{
    // A missing attribute and one of another type both cast to null.
    if (auto* attributes = dynamic_cast<const ISOLib::ISOJolAttribs*>(object.GetAttribute(&key)))
        return attributes->name;
    return object.GetName();
}

} // namespace

KString GetISOName(const FSObject& object)
{
    return NameUnder(object, ISOLib::kISOAttributesKey);
}

KString GetJolietName(const FSObject& object)
{
    return NameUnder(object, ISOLib::kJolietAttributesKey);
}

} // namespace FileSys
