#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/IImage.h"
#include "engine/support/text/KString.h"

namespace FileSys::UDFLib {

class FileIdentifierWriter;
class IFileEntryBuilder;
class IPartition;

// Writes the entries and directory data of a tree, depth first: the
// directory's entry and identifiers, then each child's entry, its named
// streams, and each subdirectory in turn. Objects whose recorded
// allocation says so are skipped.
void WriteEntries(Directory& directory, IFileEntryBuilder& builder, const FileIdentifierWriter& identifiers,
                  IPartition& entryPartition, IImage& image);

// The same sectors made when they are read: a file entry fills a sixth of
// its block, and holding one per file for the whole burn cost more than
// the rest of the file's records together. The tree and its build
// attributes must stay as they are while the area is read. Null when a
// directory's identifiers do not lie on consecutive sectors; the caller
// then writes the entries with WriteEntries.
std::unique_ptr<ISectorGenerator> CreateEntryArea(Directory& root, const FileIdentifierWriter& identifiers,
                                                  IPartition& entryPartition, std::uint16_t revision,
                                                  std::uint16_t icbFlags, const KString& implementationId);

} // namespace FileSys::UDFLib
