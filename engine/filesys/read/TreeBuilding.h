// The tree operations the session readers share beyond the file tree's own.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/FSObject.h"

namespace FileSys {

// A file of a read session: no source, its size and where its data start.
std::unique_ptr<File> MakeReadFile(const FileTimes& times, std::uint32_t attributes, std::uint64_t size,
                                   std::uint32_t startAddress);
// Attaches the attribute, replacing one under the same key.
void ReplaceAttribute(FSObject& object, const AttributeKey* key, std::unique_ptr<IAttribute> attribute);

} // namespace FileSys
