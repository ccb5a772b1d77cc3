#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/filesys/IImage.h"
#include "engine/filesys/udf/AllocationDescriptors.h"
#include "engine/filesys/udf/ImageAllocator.h"
#include "engine/support/text/KString.h"

namespace FileSys::UDFLib {

// A logical block address: block and partition reference (0 the physical
// or sparable partition, 1 the virtual or metadata partition).
struct PartitionAddress {
    std::uint32_t block = 0;
    std::uint16_t partition = 0;

    bool operator==(const PartitionAddress&) const = default;
};

// Reads count recorded sectors from sector on into out (count x 2048
// bytes); false when the disc cannot give them.
using RecordedSectorReader = std::function<bool(std::uint32_t sector, std::uint32_t count, std::uint8_t* out)>;

struct PartitionInfo {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint32_t freeBlocks = 0;
    std::uint32_t bitmapLength = 0;
    std::uint32_t bitmapPosition = 0;
};

// ECMA-167 partition access types.
inline constexpr std::uint32_t kAccessUnspecified = 0;
inline constexpr std::uint32_t kAccessReadOnly = 1;
inline constexpr std::uint32_t kAccessWriteOnce = 2;
inline constexpr std::uint32_t kAccessRewritable = 3;
inline constexpr std::uint32_t kAccessOverwritable = 4;

// Where a build takes its blocks from and how it addresses them. Every
// failure throws KException 4.
class IPartition {
public:
    virtual ~IPartition() = default;
    // Writes the partition map; returns its length.
    virtual std::uint32_t WritePartitionMap(std::uint8_t* buffer, std::uint32_t room) = 0;
    virtual PartitionInfo GetInfo() = 0;
    // Writes the partition's own structures, after every other one.
    virtual void Finish(IImage& image) = 0;
    virtual PartitionAddress ToPartitionAddress(std::uint32_t sector) = 0;
    virtual std::uint32_t ToSector(const PartitionAddress& address) = 0;
    // Blocks from the partition start to the allocation position.
    virtual std::uint32_t GetUsedLength() = 0;
    // Extents in partition addresses.
    virtual AllocationDescriptors Allocate(AllocationKind kind, std::uint64_t bytes, std::uint32_t alignment) = 0;
};

class PhysicalPartition : public IPartition {
public:
    PhysicalPartition(IImage& image, IImageAllocator& allocator, std::uint16_t revision, std::uint32_t firstSector,
                      std::uint32_t reservedSectors, std::uint32_t accessType);

    std::uint32_t WritePartitionMap(std::uint8_t* buffer, std::uint32_t room) override;
    PartitionInfo GetInfo() override;
    void Finish(IImage&) override {}
    PartitionAddress ToPartitionAddress(std::uint32_t sector) override;
    std::uint32_t ToSector(const PartitionAddress& address) override;
    std::uint32_t GetUsedLength() override;
    AllocationDescriptors Allocate(AllocationKind kind, std::uint64_t bytes, std::uint32_t alignment) override;

    // File data: whole extents, no alignment, no kind.
    AllocationDescriptors ToPartitionAddressRange(std::uint64_t bytes);
    std::uint32_t GetStart() const { return m_start; }
    std::uint32_t GetAccessType() const { return m_accessType; }
    IImageAllocator& Allocator() { return m_allocator; }

protected:
    void ToPartitionBlocks(AllocationDescriptors& extents) const;
    std::uint32_t EndSector() const;

    std::uint16_t m_revision;
    std::uint32_t m_firstSector;
    IImage& m_image;
    IImageAllocator& m_allocator;
    std::uint32_t m_start = 0;
    std::uint32_t m_reservedSectors;
    std::uint32_t m_accessType;
    std::uint32_t m_bitmapLength = 0;
    std::uint32_t m_bitmapPosition = 0;
    std::vector<std::uint8_t> m_spaceBitmap;
};

// A physical partition in packets of 32 blocks with two sparing tables
// and a spare area after all other data.
class SparablePartition : public PhysicalPartition {
public:
    static constexpr std::uint32_t kPacketLength = 32;
    static constexpr std::uint32_t kSparingEntries = 32;

    SparablePartition(IImage& image, IImageAllocator& allocator, std::uint16_t revision, std::uint32_t firstSector,
                      std::uint32_t reservedSectors, std::uint32_t accessType);

    std::uint32_t WritePartitionMap(std::uint8_t* buffer, std::uint32_t room) override;
    PartitionInfo GetInfo() override;
    void Finish(IImage& image) override;

    std::uint32_t SparingTable1() const { return m_table1; }
    std::uint32_t SparingTable2() const { return m_table2; }

private:
    std::uint32_t AllocateSector(std::uint64_t bytes);
    void WriteSparingTable(IImage& image, std::uint32_t sector, std::uint32_t spareStart) const;

    std::uint32_t m_table1 = 0;
    std::uint32_t m_table2 = 0;
};

// Blocks of the main partition addressed through a virtual allocation
// table written at the end of the session.
class VirtualPartition : public IPartition {
public:
    VirtualPartition(std::uint16_t revision, std::uint32_t firstSector, PhysicalPartition* main,
                     const KString& volumeLabel, bool sixteenBitNames, const KString& implementationId);

    std::uint32_t WritePartitionMap(std::uint8_t* buffer, std::uint32_t room) override;
    PartitionInfo GetInfo() override;
    void Finish(IImage& image) override;
    PartitionAddress ToPartitionAddress(std::uint32_t sector) override;
    std::uint32_t ToSector(const PartitionAddress& address) override;
    std::uint32_t GetUsedLength() override { return m_main->GetUsedLength(); }
    AllocationDescriptors Allocate(AllocationKind kind, std::uint64_t bytes, std::uint32_t alignment) override;

    void SetVATFileData(std::uint64_t uniqueId, std::uint32_t fileCount, std::uint32_t folderCount);
    // Bytes of the table: header (or 1.50 trailer) and entries.
    std::uint32_t VATSize() const;
    std::uint32_t VATFileEntrySector() const { return m_vatEntrySector; }

private:
    std::vector<std::uint8_t> BuildVAT() const;

    std::uint16_t m_revision;
    std::uint32_t m_firstSector;
    PhysicalPartition* m_main;
    std::vector<std::uint32_t> m_vat;
    std::unordered_map<std::uint32_t, std::uint32_t> m_indexOfBlock;
    std::uint64_t m_vatUniqueId = 0;
    std::uint32_t m_fileCount = 0;
    std::uint32_t m_folderCount = 0;
    KString m_volumeLabel;
    bool m_sixteenBitNames;
    KString m_implementationId;
    std::uint32_t m_vatEntrySector = 0;
};

// File entries and directories inside the metadata file of the main
// partition, mirrored at the end of the session.
class MetaPartition : public IPartition {
public:
    static constexpr std::uint32_t kUnitBlocks = 32;

    MetaPartition(std::uint16_t revision, PhysicalPartition* main, std::uint32_t firstSector, bool writeBitmap,
                  const KString& implementationId);
    // Continues a recorded metadata file (its entries and extents in
    // main-partition blocks) one unit larger, the cursor after the old
    // contents. The file moves to new blocks in one piece, with its
    // mirror: readers that take only a metadata file of one extent still
    // read the disc. Finish copies the recorded blocks this session does
    // not rewrite through the reader.
    MetaPartition(PhysicalPartition* main, std::uint32_t firstSector, const KString& implementationId,
                  const PartitionAddress& fileEntry, const AllocationDescriptors& fileExtents,
                  const PartitionAddress& mirrorEntry, RecordedSectorReader readRecorded);

    std::uint32_t WritePartitionMap(std::uint8_t* buffer, std::uint32_t room) override;
    PartitionInfo GetInfo() override;
    void Finish(IImage& image) override;
    PartitionAddress ToPartitionAddress(std::uint32_t sector) override;
    std::uint32_t ToSector(const PartitionAddress& address) override;
    std::uint32_t GetUsedLength() override { return m_main->GetUsedLength(); }
    AllocationDescriptors Allocate(AllocationKind kind, std::uint64_t bytes, std::uint32_t alignment) override;

    // Gives the mirror its entry and as many blocks as the metadata file
    // has. Finish calls it for whatever the metadata file has grown by
    // since; a builder calls it once the entries are allocated, so the
    // mirror lies before the file data, where readers that do not follow
    // the mirror still count it as part of the volume.
    void AllocateMirror();
    std::uint32_t FileBlocks() const;
    const AllocationDescriptors& FileExtents() const { return m_fileExtents; }
    const AllocationDescriptors& MirrorExtents() const { return m_mirrorExtents; }
    PartitionAddress FileEntryAddress() const { return m_fileEntry; }
    PartitionAddress MirrorEntryAddress() const { return m_mirrorEntry; }

private:
    void Grow(std::uint32_t blocks);
    void WriteMetadataEntry(IImage& image, std::uint8_t fileType, const PartitionAddress& at,
                            AllocationDescriptors& extents) const;
    void WriteBitmap(IImage& image);
    void WriteMirror(IImage& image);
    void CopyToMirror(IImage& image);
    void CopyRecorded(IImage& image);

    std::uint16_t m_revision;
    [[maybe_unused]] std::uint32_t m_firstSector;
    PhysicalPartition* m_main;
    PartitionAddress m_fileEntry;
    PartitionAddress m_mirrorEntry;
    bool m_haveMirrorEntry = false;
    PartitionAddress m_bitmapEntry;
    AllocationDescriptors m_fileExtents;
    AllocationDescriptors m_mirrorExtents;
    // Where a continued metadata file lies on the disc: recorded addresses
    // are translated through it, and its blocks are copied to the new place.
    AllocationDescriptors m_recordedExtents;
    RecordedSectorReader m_readRecorded;
    std::uint32_t m_cursorBlocks = 0;
    AllocationDescriptors m_bitmapExtents;
    bool m_writeBitmap;
    std::vector<std::uint32_t> m_bitmapWords;
    KString m_implementationId;
};

// size bytes from the partition address of an absolute sector, split at
// the extent limit.
AllocationDescriptors ExtentsFromSector(IPartition& partition, std::uint32_t sector, std::uint64_t bytes);
// The same lengths with each absolute sector converted to the partition.
AllocationDescriptors TranslateExtents(IPartition& partition, const AllocationDescriptors& sectors);

} // namespace FileSys::UDFLib
