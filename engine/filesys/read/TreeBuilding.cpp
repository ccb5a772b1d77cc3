#include "engine/filesys/read/TreeBuilding.h"

namespace FileSys {

std::unique_ptr<Directory> MakeReadDirectory(const FileTimes& times, std::uint32_t attributes)
{
    return std::unique_ptr<Directory>(NewDirectory(times, attributes));
}

std::unique_ptr<File> MakeReadFile(const FileTimes& times, std::uint32_t attributes, std::uint64_t size,
                                   std::uint32_t startAddress)
{
    std::unique_ptr<File> file(NewFile(KString(), times, attributes, size));
    file->SetStartAddress(startAddress);
    return file;
}

FSObject* AdoptChild(Directory& parent, const KString& name, std::unique_ptr<FSObject> child)
{
    FSObject* raw = child.get();
    if (!parent.AddChild(name, raw))
        return nullptr;
    child.release();
    return raw;
}

void ReplaceAttribute(FSObject& object, const AttributeKey* key, std::unique_ptr<IAttribute> attribute)
{
    object.RemoveAttribute(key);
    if (object.SetAttribute(key, attribute.get()))
        attribute.release();
}

} // namespace FileSys
