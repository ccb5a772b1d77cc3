#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesys/IAttribute.h"
#include "engine/filesys/PackedDate.h"
#include "engine/filesys/udf/AllocationDescriptors.h"
#include "engine/support/text/KString.h"

namespace FileSys::UDFLib {

inline constexpr AttributeKey kAllocAttributesKey{"UDFAllocAttributes"};
inline constexpr AttributeKey kSessionInfoKey{"UDFSessionInfo"};

// Where an object of a UDF disc lies and what the next session must write
// of it.
class AllocAttributes : public IAttribute {
public:
    std::unique_ptr<IAttribute> Clone() const override { return std::make_unique<AllocAttributes>(*this); }

    // Read from a recorded session: entry and data on the disc, nothing to
    // write.
    void MarkRecorded();
    // A new object: nothing on the disc, everything to write.
    void SetUniqueId(std::uint32_t low, std::uint32_t high);

    bool entryOnDisc = false;
    bool dataOnDisc = false;
    AllocationDescriptors extents;
    std::uint32_t icbAddress = 0;
    // Offset of data embedded in the file entry; 0 when not embedded.
    std::uint16_t embeddedOffset = 0;
    bool writeEntry = true;
    bool writeData = true;
    std::uint64_t uniqueId = 0;
};

// The extent of a descriptor sequence: byte length and first sector.
struct SequenceExtent {
    std::uint32_t length = 0;
    std::uint32_t location = 0;

    bool operator==(const SequenceExtent&) const = default;
};

// What a project continuing a UDF disc takes over from the session read
// (kept on the session's root).
class UDFSessionInfo : public IAttribute {
public:
    UDFSessionInfo();
    UDFSessionInfo(const UDFSessionInfo& other);
    UDFSessionInfo& operator=(const UDFSessionInfo&) = delete;
    std::unique_ptr<IAttribute> Clone() const override { return std::make_unique<UDFSessionInfo>(*this); }

    std::uint16_t revision = 0;
    // Kind of the last partition map: 0 physical, 1 virtual, 2 sparable,
    // 3 metadata.
    std::uint16_t mapKind = 0;
    std::uint32_t fileCount = 0;
    std::uint32_t directoryCount = 0;
    KString preparer;
    KString volumeLabel;
    std::uint64_t nextUniqueId = 16;
    SequenceExtent mainSequence;
    SequenceExtent reserveSequence;
    SequenceExtent integritySequence;
    std::uint32_t fsdLength = 0;
    // One bit per metadata block, 1 = free.
    std::vector<std::uint32_t> metadataBitmap;
    std::unique_ptr<AllocAttributes> metadataFile;
    std::unique_ptr<AllocAttributes> metadataMirror;
    std::unique_ptr<AllocAttributes> metadataBitmapFile;
    // Kind of the last map that is not a metadata map (0, 1 or 2).
    std::uint16_t partitionKind = 0;
    std::uint32_t rootAddress = 0;
    std::uint32_t rootEntryAddress = 0;
    std::uint32_t partitionAddress = 0;
    std::uint32_t partitionLength = 0;
    std::uint32_t lvdAddress = 0;
    std::uint32_t pvdAddress = 0;
    std::uint32_t fsdAddress = 0;
    std::uint32_t vatAddress = 0;
    std::uint32_t metadataAddress = 0;
    std::uint32_t sparingAddress = 0;
    PackedDate recordingDate;
};

// Marks a block free (bit set) or used in a free-block bitmap of 32-bit
// words; a bitmap too short for the block grows by whole words of free
// blocks.
void MarkBitmapBlock(std::vector<std::uint32_t>& bitmap, std::uint32_t block, bool free);

} // namespace FileSys::UDFLib
