// The few tree operations the session readers share: making objects and
// handing them to their directory.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/FSObject.h"

namespace FileSys {

std::unique_ptr<Directory> MakeReadDirectory(const FileTimes& times, std::uint32_t attributes);
std::unique_ptr<File> MakeReadFile(const FileTimes& times, std::uint32_t attributes, std::uint64_t size,
                                   std::uint32_t startAddress);
// Adds the child under the name (the directory renames on a clash) and
// returns it; null when the directory refused it.
FSObject* AdoptChild(Directory& parent, const KString& name, std::unique_ptr<FSObject> child);
// Attaches the attribute, replacing one under the same key.
void ReplaceAttribute(FSObject& object, const AttributeKey* key, std::unique_ptr<IAttribute> attribute);

} // namespace FileSys
