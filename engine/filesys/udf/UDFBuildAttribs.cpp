/*
 * Attaches the build's results to file system objects and finds them again by the address of one
 * shared key.
 */
#include "engine/filesys/udf/UDFBuildAttribs.h"

namespace FileSys::UDFLib {

UDFBuildAttribs& GetBuildAttribs(FSObject& object)
{
    if (UDFBuildAttribs* found = FindBuildAttribs(object))
        return *found;
    auto created = std::make_unique<UDFBuildAttribs>();
    // The reference is taken before ownership moves to the object, and it stays good while the
    // attribute remains attached.
    UDFBuildAttribs& attributes = *created;
    object.SetAttribute(&kBuildAttribsKey, std::move(created));
    return attributes;
}

UDFBuildAttribs* FindBuildAttribs(const FSObject& object)
{
    return dynamic_cast<UDFBuildAttribs*>(object.GetAttribute(&kBuildAttribsKey));
}

KString GetUDFName(const FSObject& object)
{
    const UDFBuildAttribs* attributes = FindBuildAttribs(object);
    return attributes ? attributes->name : KString();
}

} // namespace FileSys::UDFLib
