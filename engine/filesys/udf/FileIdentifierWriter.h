#pragma once

#include <cstdint>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/IImage.h"
#include "engine/filesys/udf/UdfRecords.h"

namespace FileSys::UDFLib {

// Writes the file identifier descriptors that make up directory data.
class FileIdentifierWriter {
public:
    // `rootInTreeOrder`: the root lists its entries in the tree's order;
    // every other directory lists its files, then its folders.
    FileIdentifierWriter(bool sixteenBitNames, std::uint16_t revision, bool rootInTreeOrder = false);

    // Bytes of the directory's identifiers: the parent entry and one entry
    // per child.
    std::uint32_t DirectorySize(const Directory& directory) const;
    // The identifiers, from the start of the directory's data extents (for
    // the tag locations); the room must hold DirectorySize bytes.
    void WriteDirectory(const Directory& directory, std::uint8_t* buffer, std::uint32_t room,
                        bool streamDirectory) const;
    // One identifier with the name (empty for the parent entry); returns
    // its padded length. Throws KException 4 when it does not fit.
    std::uint32_t WriteEntry(std::uint8_t* buffer, std::uint32_t room, const FileIdentifierDescriptor& identifier,
                             const KString& name) const;

    bool SixteenBitNames() const { return m_sixteenBit; }

private:
    std::uint32_t NameBytes(const KString& name) const;

    bool m_sixteenBit;
    bool m_rootInTreeOrder;
    std::uint16_t m_revision;
    std::uint16_t m_tagVersion;
};

} // namespace FileSys::UDFLib
