/*
 * Writes a directory's entries back to back into one buffer, while an ExtentCursor moves over the
 * same bytes in the directory's extents to find the block for each tag. DirectorySize adds up the
 * same padded lengths beforehand, so a change to the entry layout must be made in both. Block
 * addresses, unique ids and names come from the build attributes, which must be settled before
 * WriteDirectory runs.
 */
#include "engine/filesys/udf/FileIdentifierWriter.h"

#include <algorithm>
#include <cstring>

#include "engine/filesys/IImage.h"
#include "engine/filesys/iso/FieldWriters.h"
#include "engine/filesys/udf/ExtentCursor.h"
#include "engine/filesys/udf/UDFBuildAttribs.h"
#include "engine/filesys/udf/UdfFailure.h"
#include "engine/filesys/udf/UdfTags.h"

namespace FileSys::UDFLib {

namespace {

// The 38-byte descriptor without a name, padded to a multiple of 4.
constexpr std::uint32_t kParentEntryBytes = 40;

std::uint32_t Padded(std::uint32_t length)
{
    return (length + 3) & ~3u;
}

// Leaves the tag empty; the location is filled in by WriteDirectory and the rest by WriteEntry.
FileIdentifierDescriptor EntryFor(const UDFBuildAttribs& target, std::uint8_t characteristics, std::uint32_t uniqueId)
{
    FileIdentifierDescriptor identifier{};
    identifier.fileVersionNumber = 1;
    identifier.fileCharacteristics = characteristics;
    identifier.icb.extentLength = kUDFBlockSize;
    identifier.icb.extentLocation = {target.icbAddress.block, target.icbAddress.partition};
    identifier.icb.implementationUse.uniqueIdLow = uniqueId;
    return identifier;
}

std::uint8_t HiddenBit(const FSObject& object)
{
    return (object.GetAttributes() & kAttributeHidden) ? kFidHidden : 0;
}

} // namespace

FileIdentifierWriter::FileIdentifierWriter(bool sixteenBitNames, std::uint16_t revision, bool rootInTreeOrder)
    : m_sixteenBit(sixteenBitNames), m_rootInTreeOrder(rootInTreeOrder), m_revision(revision),
      m_tagVersion(TagVersionFor(revision))
{
}

// Leaves out the compression byte that precedes a name; callers add it.
std::uint32_t FileIdentifierWriter::NameBytes(const KString& name) const
{
    const std::uint32_t characters = static_cast<std::uint32_t>(name.GetLength());
    return m_sixteenBit ? 2 * characters : characters;
}

std::uint32_t FileIdentifierWriter::DirectorySize(const Directory& directory) const
{
    std::uint32_t size = kParentEntryBytes;
    for (const FSObject* child : directory) {
        const UDFBuildAttribs* attributes = FindBuildAttribs(*child);
        // A nine-character name in 16 bits takes 38 + 1 + 18 = 57 bytes, padded to 60. An empty
        // name is counted with its compression byte, 39, yet still pads to the 40 that WriteEntry
        // returns.
        size += Padded(sizeof(FileIdentifierDescriptor) + 1 + (attributes ? NameBytes(attributes->name) : 0));
    }
    return size;
}

std::uint32_t FileIdentifierWriter::WriteEntry(std::uint8_t* buffer, std::uint32_t room,
                                               const FileIdentifierDescriptor& identifier, const KString& name) const
{
    const std::uint32_t nameBytes = NameBytes(name);
    const std::uint32_t identifierLength = name.IsEmpty() ? 0 : 1 + nameBytes;
    const std::uint32_t length = sizeof(FileIdentifierDescriptor) + identifierLength;
    // The length is stored in one byte, so a name holds at most 254 characters in 8 bits or 127 in
    // 16 bits.
    if (room < length || identifierLength > 255)
        FailLayout();
    const std::uint32_t padded = Padded(length);
    std::memset(buffer, 0, std::min(padded, room));
    FileIdentifierDescriptor record = identifier;
    record.lengthOfFileIdentifier = static_cast<std::uint8_t>(identifierLength);
    record.lengthOfImplementationUse = 0;
    std::memcpy(buffer, &record, sizeof record);
    if (identifierLength > 0) {
        std::uint8_t* field = buffer + sizeof record;
        if (m_sixteenBit) {
            field[0] = kCompression16;
            ISOLib::WriteUcs2BEField(name, field + 1, nameBytes);
        } else {
            field[0] = kCompression8;
            for (std::uint32_t i = 0; i < nameBytes; ++i) {
                const char16_t c = name.GetAt(static_cast<int>(i));
                // Each character must stay one byte, as NameBytes counted, so those outside ASCII
                // become underscores.
                field[1 + i] = c > 127 ? '_' : static_cast<std::uint8_t>(c);
            }
        }
    }
    // Stamped after the name is in place, since the stamped length takes in the name and the
    // padding.
    StampDescriptor(buffer, kTagFileIdentifier, m_tagVersion, identifier.tag.tagLocation, std::min(padded, room));
    return padded;
}

void FileIdentifierWriter::WriteDirectory(const Directory& directory, std::uint8_t* buffer, std::uint32_t room,
                                          bool streamDirectory) const
{
    const UDFBuildAttribs* own = FindBuildAttribs(directory);
    // The root is its own parent, so a missing parent means the attributes were not prepared.
    if (!own || !own->parent)
        FailLayout();
    ExtentCursor cursor(own->extents);
    std::uint32_t used = 0;
    auto put = [&](FileIdentifierDescriptor identifier, const KString& name) {
        // Read before the cursor moves: an entry belongs to the block where it starts, even when
        // it runs on into the next.
        identifier.tag.tagLocation = cursor.Block();
        const std::uint32_t length = WriteEntry(buffer + used, room - used, identifier, name);
        used += length;
        cursor.Advance(length);
    };

    const UDFBuildAttribs* parent = FindBuildAttribs(*own->parent);
    if (!parent)
        FailLayout();
    // The root and stream directories put their own id in the parent entry; other directories put
    // their parent's.
    const bool ownId = streamDirectory || own->parent == &directory;
    const std::uint8_t parentBits =
        static_cast<std::uint8_t>((streamDirectory ? kFidParent : kFidParent | kFidDirectory) | HiddenBit(directory));
    put(EntryFor(*parent, parentBits, static_cast<std::uint32_t>(ownId ? own->uniqueId : parent->uniqueId)), KString());

    const bool childIds = m_revision >= 0x200;
    const bool treeOrder = m_rootInTreeOrder && !streamDirectory && own->parent == &directory;
    // The first pass takes files and the second folders; tree order takes both in a single pass.
    for (int pass = 0; pass < (treeOrder ? 1 : 2); ++pass) {
        for (const FSObject* child : directory) {
            const bool isDirectory = child->AsDirectory() != nullptr;
            if (!treeOrder && isDirectory != (pass == 1))
                continue;
            const UDFBuildAttribs* attributes = FindBuildAttribs(*child);
            if (!attributes)
                FailLayout();
            const std::uint8_t bits = static_cast<std::uint8_t>((isDirectory ? kFidDirectory : 0) | HiddenBit(*child));
            // Below 2.00 child entries carry id 0, while the parent entry above carries its id at
            // any revision.
            put(EntryFor(*attributes, bits, childIds ? static_cast<std::uint32_t>(attributes->uniqueId) : 0),
                attributes->name);
        }
    }
}

} // namespace FileSys::UDFLib
