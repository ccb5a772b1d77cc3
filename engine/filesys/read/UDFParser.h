// The UDF session reader's working state: the volume descriptors it chose,
// the partition maps with what each needs to turn (partition reference,
// logical block) into a disc address, and the file entries it walks.
//
// Everything it reads is outside input. Sequences and chains are followed
// with a visited set and a bound, lengths are checked against the bytes
// read, and no buffer is sized from a length the disc merely claims.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "discformat/ByteFields.h"
#include "engine/drive/disc/MediumType.h"
#include "engine/filesys/FSObject.h"
#include "engine/filesys/udf/AllocAttributes.h"
#include "engine/filesys/udf/UdfRecords.h"

namespace DrvLib {
class MMDevice;
}

namespace FileSys {

inline constexpr std::uint16_t kPhysicalReference = 0xFFFF;
inline constexpr std::uint32_t kNotRecorded = 0xFFFFFFFF;

// Recorded bytes read into the record the builder writes them from (both
// little-endian); bytes missing past `available` read as zeros.
template <class Record>
Record RecordAt(const std::uint8_t* bytes, std::size_t available)
{
    Record record{};
    if (available != 0)
        std::memcpy(&record, bytes, std::min(available, sizeof record));
    return record;
}

template <class Record>
Record RecordOf(const std::vector<std::uint8_t>& bytes)
{
    return RecordAt<Record>(bytes.data(), bytes.size());
}

// Bytes a descriptor occupies by its tag, from the fields of its first
// block; 0 for a tag whose length is unknown (the descriptor is refused).
std::uint32_t UDFDescriptorLength(const std::uint8_t* descriptor, std::size_t available);

// A d-string or file identifier in OSTA compressed Unicode.
KString DecodeCS0(const std::uint8_t* bytes, std::size_t length);

struct UDFExtent {
    std::uint32_t length = 0; // the whole length field, extent type in the top two bits
    std::uint32_t block = 0;
    std::uint16_t partition = 0;
};

enum class UDFAllocationKind : std::uint8_t { Short = 0, Long = 1, Extended = 2, Embedded = 3 };

struct UDFNode {
    KString name;
    std::vector<std::uint8_t> entry; // FE or EFE; empty without
    UDFAllocationKind kind = UDFAllocationKind::Short;
    std::vector<UDFExtent> extents;
    std::vector<std::uint32_t> extentDescriptorBlocks;
    std::uint64_t informationLength = 0;
    std::uint16_t partition = 0;
    std::uint16_t flags = 0;
    std::uint32_t icbBlock = 0; // logical block of the file entry
    std::uint16_t icbPartition = 0;
    std::uint8_t characteristics = 0;

    bool IsExtended() const
    {
        return entry.size() >= 2 && Bytes::GetLE16(entry.data()) == UDFLib::kTagExtendedFileEntry;
    }
    std::uint8_t FileType() const { return entry.size() > 27 ? entry[27] : 0; }
    std::uint32_t EmbeddedDataOffset() const;
};

// One partition map and what its kind needs.
struct PartitionRecord {
    enum Kind : std::uint8_t { Physical = 0, Virtual = 1, Sparable = 2, Metadata = 3, Unset = 255 };
    Kind kind = Unset;
    std::vector<std::uint8_t> map;
    UDFLib::PartitionDescriptor descriptor{};
    std::vector<UDFLib::SparingMapEntry> sparing;
    std::uint16_t packetLength = 32;
    std::uint32_t sparingLocation = 0;
    std::uint32_t length = 0;
    std::uint16_t partner = 0;
    std::vector<std::uint32_t> vat;
    std::uint16_t vatForm = 0;
    std::vector<UDFExtent> metadataExtents;
    UDFAllocationKind metadataKind = UDFAllocationKind::Short;
};

class TUDFParser {
public:
    TUDFParser(DrvLib::MMDevice& device, int session);
    virtual ~TUDFParser();

    // The tree, or null when the session holds no UDF volume.
    std::unique_ptr<Directory> Open();

    // ---- reading (operation 0 and 1)
    virtual bool ReadSector(std::uint32_t lba, std::uint8_t* buffer);
    virtual std::uint32_t ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer);

    // ---- partition maps and addresses
    bool PreparePartitions();
    bool Resolve(std::uint16_t reference, std::uint32_t block, std::uint32_t& lba, std::uint32_t& count) const;
    std::uint32_t ReadBlocks(std::uint8_t* buffer, std::uint16_t reference, std::uint32_t block, std::uint32_t count);
    bool ReadFileData(const UDFNode& node, std::uint64_t offset, std::uint64_t length, std::uint8_t* buffer,
                      std::uint64_t& done);
    const std::vector<PartitionRecord>& Partitions() const { return m_partitions; }

    // ---- descriptors and entries
    // The descriptor at the block, all its blocks read; empty on failure.
    std::vector<std::uint8_t> ReadDescriptor(std::uint32_t block, std::uint16_t reference, std::uint32_t maxBlocks);
    bool ReadICB(UDFNode& node, std::uint32_t block, std::uint16_t reference);

    // For the partition-map checks and the fuzz target: the volume alone.
    bool ReadVolumeOnly();

    std::uint32_t SessionStart() const { return m_sessionStart; }
    std::uint32_t LastLBA() const { return m_lastLBA; }

private:
    struct DescriptorSet {
        std::vector<std::uint8_t> pvd, lvd, usd;
        std::vector<std::vector<std::uint8_t>> partitions, implementationUse;
        bool Empty() const
        {
            return pvd.empty() && lvd.empty() && usd.empty() && partitions.empty() && implementationUse.empty();
        }
    };

    void DescribeSession(int number);
    bool FindAnchors();
    bool ReadVolume();
    bool ReadDescriptorSequence(DescriptorSet& set, std::uint32_t location, std::uint32_t length);
    bool AddToDescriptorSet(DescriptorSet& set, std::vector<std::uint8_t> descriptor);
    void ReadIntegritySequence();
    bool ReadFileSet();
    bool ReadRoot(Directory& root);
    bool BuildExtentList(UDFNode& node, const std::uint8_t* descriptors, std::uint32_t length);
    void ReadDirectoryEntries(const UDFNode& directory, std::vector<UDFNode>& children);
    void WalkDirectory(const UDFNode& node, Directory& into, int depth);
    // ReadICB for a directory's child, once per entry when its extents
    // continue in allocation extent descriptors: hard links to such an
    // entry share what the first one read.
    bool ReadChildEntry(UDFNode& child, std::uint32_t block, std::uint16_t reference);
    // Counts the extents a read object keeps; throws past the session's bound.
    void KeepExtents(const UDFNode& node);
    std::unique_ptr<UDFLib::AllocAttributes> MakeAllocAttributes(const UDFNode& node) const;
    std::uint32_t PhysicalOf(std::uint32_t block, std::uint16_t reference) const;
    std::uint32_t ExtentPhysical(const UDFNode& node, const UDFExtent& extent) const;
    void BuildSessionInfo(Directory& root, const UDFNode& rootNode);
    bool ReadVAT();
    bool ReadMetadataFiles();
    bool FollowExtent(std::uint32_t location, std::uint32_t length);
    std::uint64_t DiscBytes() const;

    DrvLib::MMDevice& m_device;
    int m_session;
    std::uint32_t m_sessionStart = 0;
    std::uint32_t m_endLBA = 0;
    std::uint32_t m_lastLBA = 0;
    DrvLib::MediumType m_mediumType;

    std::vector<std::uint8_t> m_anchor;
    DescriptorSet m_set;
    std::vector<std::uint8_t> m_integrity;
    std::vector<std::uint8_t> m_fileSet;
    std::vector<PartitionRecord> m_partitions;
    std::uint16_t m_virtualMap = 0xFFFF;
    std::uint16_t m_metadataMap = 0xFFFF;
    UDFNode m_vatNode;
    std::uint32_t m_vatBlock = 0;
    bool m_vatRead = false;
    UDFNode m_metadataFiles[3]; // main, mirror, bitmap
    bool m_metadataUsable[3] = {};
    std::vector<std::uint32_t> m_metadataBitmap;
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_followedExtents;
    std::set<std::pair<std::uint16_t, std::uint32_t>> m_walkedDirectories;
    std::uint64_t m_nodesRead = 0;
    std::map<std::pair<std::uint16_t, std::uint32_t>, std::shared_ptr<const UDFNode>> m_chainedEntries;
    std::uint64_t m_extentsKept = 0;
};

} // namespace FileSys
