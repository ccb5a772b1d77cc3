/*
 * Lets code lay a struct over a sector buffer and use its fields in place, with no conversion
 * step. Descriptors start with a DescriptorTag whose identifier tells which record follows, and
 * smaller records such as LongAd, EntityId and UDFTimestamp are nested in the larger ones. Where a
 * struct covers only the fixed part, the variable part starts at its sizeof and is measured by its
 * length fields. A tag is finished last: fill the body and tag fields, then SetCRC, then
 * UpdateChecksum, since the checksum also covers the stored CRC.
 */
#pragma once

// On-disc records of the UDF file system (ECMA-167 volume and file
// structures with the OSTA UDF additions), little-endian, one definition
// each, shared by the UDF writers and readers. Every layout is packed and
// its size and field offsets are checked below.

#include <bit>
#include <cstddef>
#include <cstdint>
#include "discformat/SectorSizes.h"

namespace FileSys::UDFLib {

// Nothing here swaps bytes, so a big-endian build would store multi-byte fields reversed; it fails
// to compile instead.
static_assert(std::endian::native == std::endian::little, "UDF records are read and written in place");

// The size check of VolumeStructureDescriptor below ties this to 2048.
inline constexpr std::uint32_t kUDFBlockSize = DiscFormat::kDataSectorSize;
// Longest extent an allocation descriptor records: the last whole block
// below 2^30 bytes.
inline constexpr std::uint32_t kMaxExtentLength = 0x3FFFF800;
// 0x3FFFF800 / 2048 = 524287 blocks. One block more would make the length 2^30 and spill into the
// type bits, so longer data needs several descriptors.
inline constexpr std::uint32_t kMaxExtentBlocks = kMaxExtentLength / kUDFBlockSize;

// Tag identifiers.
enum UDFTagId : std::uint16_t {
    // A zeroed block also shows identifier 0, so this value alone does not prove a sparing table;
    // its entity identifier has to match too.
    kTagSparingTable = 0,
    kTagPrimaryVolume = 1,
    // The entry point of a volume: it leads to the main and reserve descriptor sequences.
    kTagAnchor = 2,
    kTagImplementationUseVolume = 4,
    kTagPartition = 5,
    kTagLogicalVolume = 6,
    kTagUnallocatedSpace = 7,
    kTagTerminating = 8,
    kTagLogicalVolumeIntegrity = 9,
    kTagFileSet = 256,
    kTagFileIdentifier = 257,
    // Holds further allocation descriptors when a list does not fit in its file entry.
    kTagAllocationExtent = 258,
    kTagIndirectEntry = 259,
    kTagTerminalEntry = 260,
    kTagFileEntry = 261,
    kTagExtendedAttributeHeader = 262,
    kTagUnallocatedSpaceEntry = 263,
    kTagSpaceBitmap = 264,
    kTagPartitionIntegrity = 265,
    // Does the work of a file entry but has a longer fixed part, so check which of the two tags is
    // present before reading past the permissions and link fields.
    kTagExtendedFileEntry = 266,
};

// ICB file types.
enum UDFFileType : std::uint8_t {
    kFileTypeUnspecified = 0,
    kFileTypeDirectory = 4,
    kFileTypeFile = 5,
    kFileTypeStreamDirectory = 13,
    // For tables from revision 2.00 on; those of revision 1.50 use the unspecified type 0.
    kFileTypeVAT20 = 248,
    kFileTypeRealTime = 249,
    kFileTypeMetadata = 250,
    kFileTypeMetadataMirror = 251,
    kFileTypeMetadataBitmap = 252,
};

// ICB tag flags.
inline constexpr std::uint16_t kICBAllocationMask = 0x0007;
// This and the next three are values of the masked bits, not separate flags: compare after
// masking. They tell what follows the entry: ShortAd of 8 bytes, LongAd of 16, ExtAd of 20, or the
// data itself.
inline constexpr std::uint16_t kICBShortAllocation = 0;
inline constexpr std::uint16_t kICBLongAllocation = 1;
inline constexpr std::uint16_t kICBExtendedAllocation = 2;
// The file's bytes take the place of the allocation descriptors, and the descriptor length then
// counts data bytes.
inline constexpr std::uint16_t kICBEmbedded = 3;
inline constexpr std::uint16_t kICBStream = 0x2000;

// File characteristics of a file identifier descriptor.
inline constexpr std::uint8_t kFidHidden = 0x01;
inline constexpr std::uint8_t kFidDirectory = 0x02;
// A deleted entry stays in the directory data, so a reader has to step over it by its full length.
inline constexpr std::uint8_t kFidDeleted = 0x04;
// The entry leading to the parent directory; its file identifier has length 0.
inline constexpr std::uint8_t kFidParent = 0x08;

// Extent types in the top two bits of an allocation descriptor's length.
inline constexpr std::uint32_t kExtentLengthMask = 0x3FFFFFFF;
// Zero, so a plain byte length below 2^30 is already a recorded extent.
inline constexpr std::uint32_t kExtentRecorded = 0u << 30;
// Length 0x40000800 masks to 2048 bytes, and its top bits give this type: space is reserved but
// holds no valid data, so it reads as zeros.
inline constexpr std::uint32_t kExtentAllocatedNotRecorded = 1u << 30;
inline constexpr std::uint32_t kExtentNotAllocated = 2u << 30;
// Points to more allocation descriptors, not to file data.
inline constexpr std::uint32_t kExtentNextExtent = 3u << 30;

// Identifier texts (entity identifiers, character set and structure
// identifiers) as the volume and file structures spell them.
inline constexpr char kDomainIdentifier[] = "*OSTA UDF Compliant";
inline constexpr char kLVInfoIdentifier[] = "*UDF LV Info";
// Exactly 23 characters, like the metadata partition text, so it fills EntityId::identifier with
// no terminating zero. Compare such fields by length, not as C strings.
inline constexpr char kSparablePartitionIdentifier[] = "*UDF Sparable Partition";
inline constexpr char kVirtualPartitionIdentifier[] = "*UDF Virtual Partition";
inline constexpr char kMetadataPartitionIdentifier[] = "*UDF Metadata Partition";
inline constexpr char kSparingTableIdentifier[] = "*UDF Sparing Table";
inline constexpr char kVATIdentifier[] = "*UDF Virtual Alloc Tbl";
inline constexpr char kFreeEASpaceIdentifier[] = "*UDF FreeEASpace";
inline constexpr char kCGMSInfoIdentifier[] = "*UDF DVD CGMS Info";
// The engine's own implementation identifier: the product word padded
// with two blanks.
inline constexpr char kDefaultImplementationIdentifier[] = "*Korvane  ";
inline constexpr char kOSTACompressedUnicode[] = "OSTA Compressed Unicode";
inline constexpr char kBeginningExtendedArea[] = "BEA01";
inline constexpr char kTerminatingExtendedArea[] = "TEA01";
// "NSR02" or "NSR03" with the digit of the revision's tag version.
inline constexpr char kNSRIdentifierPrefix[] = "NSR0";
// "+NSR02" or "+NSR03".
inline constexpr char kPartitionContentsPrefix[] = "+NSR0";

// Both write-protect bits of a domain identifier.
inline constexpr std::uint8_t kDomainHardAndSoftWriteProtect = 3;

// Compression IDs of d-strings and file identifiers.
inline constexpr std::uint8_t kCompression8 = 8;
// Two bytes per character: the 30 text bytes of a 32-byte d-string hold 15 characters instead of
// 30.
inline constexpr std::uint8_t kCompression16 = 16;

// Integrity types of the logical volume integrity descriptor.
inline constexpr std::uint32_t kIntegrityOpen = 0;
// Tells that the volume was left consistent; an open descriptor marks one whose updating was not
// completed.
inline constexpr std::uint32_t kIntegrityClose = 1;

#pragma pack(push, 1)

// Tag routines (checksum, CRC) live in UdfTags.h.
struct DescriptorTag {
    std::uint16_t tagIdentifier;
    // 2 or 3, depending on the revision; the digit of the NSR identifiers follows the same split.
    std::uint16_t descriptorVersion;
    std::uint8_t tagChecksum;
    std::uint8_t reserved;
    std::uint16_t tagSerialNumber;
    std::uint16_t descriptorCRC;
    // The number of bytes the CRC covers, counted from the end of the tag: 496 for a whole
    // 512-byte descriptor.
    std::uint16_t descriptorCRCLength;
    // The block the descriptor itself is recorded at. Moving a descriptor changes this and so the
    // checksum, but not the CRC, which begins after the tag.
    std::uint32_t tagLocation;

    // CRC of the length - 16 bytes after the tag at descriptor, stored in
    // its tag with the CRC length.
    static void SetCRC(void* descriptor, std::uint32_t length);
    // Sum modulo 256 of the 16 tag bytes, the checksum byte counted as 0.
    static std::uint8_t Checksum(const void* descriptor);
    // Stores Checksum; call after SetCRC.
    static void UpdateChecksum(void* descriptor);
};

// Type and time zone: type in the top 4 bits, a signed 12-bit offset from
// universal time in minutes below (-2047: not specified).
struct UDFTimestamp {
    // Type 1 with +60 minutes is 0x103C, with -60 minutes 0x1FC4; a reader must extend the sign
    // from bit 11.
    std::uint16_t typeAndTimezone;
    std::int16_t year;
    std::uint8_t month;
    std::uint8_t day;
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;
    // This and the next two fields split the fraction of a second into pairs of digits: 0.123456 s
    // is 12, 34 and 56.
    std::uint8_t centiseconds;
    std::uint8_t hundredsOfMicroseconds;
    std::uint8_t microseconds;
};

struct Charspec {
    std::uint8_t characterSetType;
    char characterSetInformation[63];
};

// Entity identifier (regid).
struct EntityId {
    std::uint8_t flags;
    // Zero-filled when shorter, but not terminated when all 23 characters are used.
    char identifier[23];
    // Its meaning depends on the identifier; domain and "*UDF" identifiers keep the revision in
    // the first two bytes.
    std::uint8_t identifierSuffix[8];
};

struct ExtentAd {
    std::uint32_t length;
    // An absolute sector of the volume, unlike the partition-relative blocks of the allocation
    // descriptors.
    std::uint32_t location;
};

// lb_addr.
struct LogicalBlockAddress {
    std::uint32_t logicalBlockNumber;
    // An index into the partition maps of the logical volume descriptor, not the partitionNumber
    // of a partition descriptor.
    std::uint16_t partitionReferenceNumber;
};

struct ShortAd {
    // Bytes in the low 30 bits, extent type in the top two; mask before using it as a length.
    std::uint32_t extentLength;
    // A block in the same partition as the entry holding the descriptor, since there is no
    // partition reference here.
    std::uint32_t extentPosition;
};

// The six implementation-use bytes of a long_ad pointing at a file entry.
struct ADImpUse {
    std::uint16_t flags;
    // The low half of the 64-bit uniqueId of the file entry pointed at, so the two have to agree.
    std::uint32_t uniqueIdLow;
};

struct LongAd {
    std::uint32_t extentLength;
    LogicalBlockAddress extentLocation;
    ADImpUse implementationUse;
};

struct ExtAd {
    std::uint32_t extentLength;
    std::uint32_t recordedLength;
    std::uint32_t informationLength;
    LogicalBlockAddress extentLocation;
    std::uint8_t implementationUse[2];
};

// BEA01, NSR02/NSR03, TEA01: one whole sector each.
struct VolumeStructureDescriptor {
    std::uint8_t structureType;
    char standardIdentifier[5];
    std::uint8_t structureVersion;
    // 1 + 5 + 1 + 2041 = 2048, one sector.
    std::uint8_t structureData[2041];
};

struct AnchorVolumeDescriptorPointer {
    DescriptorTag tag;
    ExtentAd mainVolumeDescriptorSequence;
    // A second copy of the sequence, for use when the main one cannot be read.
    ExtentAd reserveVolumeDescriptorSequence;
    std::uint8_t reserved[480];
};

struct PrimaryVolumeDescriptor {
    DescriptorTag tag;
    // Among descriptors of the same kind in a sequence, the one with the higher number prevails.
    std::uint32_t volumeDescriptorSequenceNumber;
    std::uint32_t primaryVolumeDescriptorNumber;
    // A d-string: the last of the 32 bytes holds the used length, so the text has at most 30
    // bytes.
    std::uint8_t volumeIdentifier[32];
    std::uint16_t volumeSequenceNumber;
    std::uint16_t maximumVolumeSequenceNumber;
    std::uint16_t interchangeLevel;
    std::uint16_t maximumInterchangeLevel;
    std::uint32_t characterSetList;
    std::uint32_t maximumCharacterSetList;
    std::uint8_t volumeSetIdentifier[128];
    Charspec descriptorCharacterSet;
    Charspec explanatoryCharacterSet;
    ExtentAd volumeAbstract;
    ExtentAd volumeCopyrightNotice;
    EntityId applicationIdentifier;
    UDFTimestamp recordingDateAndTime;
    EntityId implementationIdentifier;
    std::uint8_t implementationUse[64];
    std::uint32_t predecessorVolumeDescriptorSequenceLocation;
    std::uint16_t flags;
    std::uint8_t reserved[22];
};

// Implementation use of the "*UDF LV Info" descriptor.
struct LVInformation {
    Charspec lviCharset;
    std::uint8_t logicalVolumeIdentifier[128];
    std::uint8_t lvInfo1[36];
    std::uint8_t lvInfo2[36];
    std::uint8_t lvInfo3[36];
    EntityId implementationId;
    std::uint8_t implementationUse[128];
};

struct ImplementationUseVolumeDescriptor {
    DescriptorTag tag;
    std::uint32_t volumeDescriptorSequenceNumber;
    EntityId implementationIdentifier;
    LVInformation lvInformation;
};

struct PartitionHeaderDescriptor {
    ShortAd unallocatedSpaceTable;
    ShortAd unallocatedSpaceBitmap;
    ShortAd partitionIntegrityTable;
    ShortAd freedSpaceTable;
    ShortAd freedSpaceBitmap;
    std::uint8_t reserved[88];
};

struct PartitionDescriptor {
    DescriptorTag tag;
    std::uint32_t volumeDescriptorSequenceNumber;
    std::uint16_t partitionFlags;
    // The number partition maps use to refer to this partition.
    std::uint16_t partitionNumber;
    EntityId partitionContents;
    PartitionHeaderDescriptor partitionHeader;
    std::uint32_t accessType;
    // Absolute sector of block 0. With a start of 272, block 5 of the partition is sector 277;
    // virtual and metadata partitions need their own mapping before this step.
    std::uint32_t partitionStartingLocation;
    std::uint32_t partitionLength;
    EntityId implementationIdentifier;
    std::uint8_t implementationUse[128];
    std::uint8_t reserved[156];
};

// The fixed part; the partition maps follow (mapTableLength bytes).
struct LogicalVolumeDescriptor {
    DescriptorTag tag;
    std::uint32_t volumeDescriptorSequenceNumber;
    Charspec descriptorCharacterSet;
    std::uint8_t logicalVolumeIdentifier[128];
    std::uint32_t logicalBlockSize;
    EntityId domainIdentifier;
    LongAd logicalVolumeContentsUse; // the file set descriptor's extent
    // Bytes, not maps: one type 1 and one type 2 map take 6 + 64 = 70 bytes with a map count of 2.
    std::uint32_t mapTableLength;
    std::uint32_t numberOfPartitionMaps;
    EntityId implementationIdentifier;
    std::uint8_t implementationUse[128];
    // Where the integrity descriptors are recorded, outside the descriptor sequence itself.
    ExtentAd integritySequenceExtent;
};

struct Type1PartitionMap {
    std::uint8_t partitionMapType;
    // The step to the next map; maps of both kinds can share one table, so it cannot be walked
    // with a fixed size.
    std::uint8_t partitionMapLength;
    std::uint16_t volumeSequenceNumber;
    std::uint16_t partitionNumber;
};

// The 64-byte map of virtual, sparable and metadata partitions; the last
// 24 bytes differ by kind.
struct Type2PartitionMap {
    std::uint8_t partitionMapType;
    std::uint8_t partitionMapLength;
    std::uint8_t reserved1[2];
    EntityId partitionTypeIdentifier;
    std::uint16_t volumeSequenceNumber;
    std::uint16_t partitionNumber;
    // Overlaid by SparablePartitionFields or MetadataPartitionFields, chosen by
    // partitionTypeIdentifier; both are checked below to be 24 bytes.
    std::uint8_t kindSpecific[24];
};

struct SparablePartitionFields {
    std::uint16_t packetLength;
    // At most 4, the number of locations that fit below.
    std::uint8_t numberOfSparingTables;
    std::uint8_t reserved;
    std::uint32_t sizeOfEachSparingTable;
    std::uint32_t sparingTableLocations[4];
};

struct MetadataPartitionFields {
    // This and the next two locations are blocks of the underlying partition, where the file
    // entries of the metadata files lie. They cannot be blocks of the metadata partition, which is
    // only reachable through these files.
    std::uint32_t metadataFileLocation;
    std::uint32_t metadataMirrorFileLocation;
    // 0xFFFFFFFF when there is no bitmap file.
    std::uint32_t metadataBitmapFileLocation;
    std::uint32_t allocationUnitSize;
    std::uint16_t alignmentUnitSize;
    std::uint8_t flags;
    std::uint8_t reserved[5];
};

// Allocation descriptors follow (none written here).
struct UnallocatedSpaceDescriptor {
    DescriptorTag tag;
    std::uint32_t volumeDescriptorSequenceNumber;
    std::uint32_t numberOfAllocationDescriptors;
};

struct TerminatingDescriptor {
    DescriptorTag tag;
    std::uint8_t reserved[496];
};

// The fixed part; the free space table, the size table (one 32-bit entry
// per partition each) and the implementation use follow.
struct LogicalVolumeIntegrityDescriptor {
    DescriptorTag tag;
    UDFTimestamp recordingDateAndTime;
    std::uint32_t integrityType;
    // Length 0 when the integrity sequence does not continue elsewhere.
    ExtentAd nextIntegrityExtent;
    // The next unique ID to hand out, so a later session must continue from it to avoid
    // duplicates.
    std::uint64_t uniqueId; // logical volume header
    std::uint8_t logicalVolumeHeaderReserved[24];
    // Sets the size of both tables that follow: with 2 partitions they take 2 * 2 * 4 = 16 bytes,
    // and the implementation use starts at 80 + 16 = 96.
    std::uint32_t numberOfPartitions;
    std::uint32_t lengthOfImplementationUse;
};

struct LVIDImplementationUse {
    EntityId implementationId;
    std::uint32_t numberOfFiles;
    std::uint32_t numberOfDirectories;
    std::uint16_t minimumUDFReadRevision;
    std::uint16_t minimumUDFWriteRevision;
    std::uint16_t maximumUDFWriteRevision;
};

struct FileSetDescriptor {
    DescriptorTag tag;
    UDFTimestamp recordingDateAndTime;
    std::uint16_t interchangeLevel;
    std::uint16_t maximumInterchangeLevel;
    std::uint32_t characterSetList;
    std::uint32_t maximumCharacterSetList;
    std::uint32_t fileSetNumber;
    std::uint32_t fileSetDescriptorNumber;
    Charspec logicalVolumeIdentifierCharacterSet;
    std::uint8_t logicalVolumeIdentifier[128];
    Charspec fileSetCharacterSet;
    std::uint8_t fileSetIdentifier[32];
    std::uint8_t copyrightFileIdentifier[32];
    std::uint8_t abstractFileIdentifier[32];
    // Where a reader enters the directory tree: the extent of the root directory's file entry.
    LongAd rootDirectoryICB;
    EntityId domainIdentifier;
    LongAd nextExtent;
    // Length 0 when the volume has no system stream directory.
    LongAd systemStreamDirectoryICB;
    std::uint8_t reserved[32];
};

// The fixed part; the implementation use, the identifier and padding to a
// multiple of 4 bytes follow.
struct FileIdentifierDescriptor {
    DescriptorTag tag;
    std::uint16_t fileVersionNumber;
    std::uint8_t fileCharacteristics;
    // Bytes including the compression ID, not characters: "ABC" in 8-bit form has length 4.
    std::uint8_t lengthOfFileIdentifier;
    LongAd icb;
    // Needed to find the next entry: 38 + implementation use + identifier, rounded up to 4. With
    // none and an identifier of 4 bytes, 42 becomes 44.
    std::uint16_t lengthOfImplementationUse;
};

struct ICBTag {
    std::uint32_t priorRecordedNumberOfDirectEntries;
    std::uint16_t strategyType;
    std::uint16_t strategyParameter;
    std::uint16_t maximumNumberOfEntries;
    std::uint8_t reserved;
    std::uint8_t fileType;
    LogicalBlockAddress parentICBLocation;
    // The low three bits choose the form of the allocation descriptors after the entry.
    std::uint16_t flags;
};

// The fixed part; extended attributes and allocation descriptors follow.
struct FileEntryRecord {
    DescriptorTag tag;
    ICBTag icbTag;
    std::uint32_t uid;
    std::uint32_t gid;
    std::uint32_t permissions;
    // Counts the directory entries pointing here, so adding or removing a hard link must change
    // it.
    std::uint16_t fileLinkCount;
    std::uint8_t recordFormat;
    std::uint8_t recordDisplayAttributes;
    std::uint32_t recordLength;
    // The file's size in bytes; the extents may cover more through rounding.
    std::uint64_t informationLength;
    // Counts recorded blocks only, so a file with unrecorded extents has fewer than its size
    // suggests.
    std::uint64_t logicalBlocksRecorded;
    UDFTimestamp accessTime;
    UDFTimestamp modificationTime;
    UDFTimestamp attributeTime;
    std::uint32_t checkpoint;
    LongAd extendedAttributeICB;
    EntityId implementationIdentifier;
    std::uint64_t uniqueId;
    // Allocation descriptors start at 176 plus this length, so changing the attributes moves them.
    std::uint32_t lengthOfExtendedAttributes;
    // Bytes, not descriptors: two ShortAd take 16. In one 2048-byte block, attributes and
    // descriptors share 2048 - 176 = 1872 bytes.
    std::uint32_t lengthOfAllocationDescriptors;
};

// The fixed part; extended attributes and allocation descriptors follow.
struct ExtendedFileEntryRecord {
    DescriptorTag tag;
    ICBTag icbTag;
    std::uint32_t uid;
    std::uint32_t gid;
    std::uint32_t permissions;
    std::uint16_t fileLinkCount;
    std::uint8_t recordFormat;
    std::uint8_t recordDisplayAttributes;
    std::uint32_t recordLength;
    std::uint64_t informationLength;
    // The file's data together with its named streams; equal to informationLength when there are
    // none.
    std::uint64_t objectSize;
    std::uint64_t logicalBlocksRecorded;
    UDFTimestamp accessTime;
    UDFTimestamp modificationTime;
    UDFTimestamp creationTime;
    UDFTimestamp attributeTime;
    std::uint32_t checkpoint;
    std::uint32_t reserved;
    LongAd extendedAttributeICB;
    // Length 0 when the file has no named streams.
    LongAd streamDirectoryICB;
    EntityId implementationIdentifier;
    std::uint64_t uniqueId;
    std::uint32_t lengthOfExtendedAttributes;
    // Starts the data at 216 plus the attribute length, which leaves at most 1832 bytes for
    // embedded data in a 2048-byte block.
    std::uint32_t lengthOfAllocationDescriptors;
};

struct ExtendedAttributeHeaderDescriptor {
    DescriptorTag tag;
    // A byte offset from the start of the extended attribute space, not a block number.
    std::uint32_t implementationAttributesLocation;
    std::uint32_t applicationAttributesLocation;
};

// Header of an implementation use extended attribute; its implementation
// use follows.
struct ImplementationUseExtendedAttribute {
    std::uint32_t attributeType;
    std::uint8_t attributeSubtype;
    std::uint8_t reserved[3];
    // The whole attribute with this header, so it is the step to the next attribute;
    // implementationUseLength counts only the part after the header.
    std::uint32_t attributeLength;
    std::uint32_t implementationUseLength;
    EntityId implementationIdentifier;
};

struct FreeEASpaceAttribute {
    ImplementationUseExtendedAttribute header;
    std::uint16_t headerChecksum;
    // Lets space inside the attribute area be reserved and later reused without moving what
    // follows.
    std::uint16_t freeEASpace;
};

struct CGMSInfoAttribute {
    ImplementationUseExtendedAttribute header;
    std::uint16_t headerChecksum;
    std::uint8_t cgmsInformation;
    std::uint8_t dataStructureType;
    std::uint32_t protectionSystemInformation;
};

// The map entries follow.
struct SparingTableHeader {
    DescriptorTag tag;
    EntityId sparingIdentifier;
    std::uint16_t reallocationTableLength;
    std::uint16_t reserved;
    // With several copies of the table, the higher number marks the newer one.
    std::uint32_t sequenceNumber;
};

struct SparingMapEntry {
    // The first block of the packet being replaced; special values near 0xFFFFFFFF mark spare
    // packets that are free or defective.
    std::uint32_t originalLocation;
    std::uint32_t mappedLocation;
};

// The bitmap follows.
struct SpaceBitmapDescriptor {
    DescriptorTag tag;
    // One bit per block, where a set bit means free. 1001 bits need 126 bytes.
    std::uint32_t numberOfBits;
    std::uint32_t numberOfBytes;
};

// Header of the virtual allocation table from revision 2.00 on; the
// entries follow.
struct VATHeader {
    // Entries start at this offset, which includes the implementation use. Use it rather than
    // sizeof, which is right only when there is none.
    std::uint16_t lengthOfHeader;
    std::uint16_t lengthOfImplementationUse;
    std::uint8_t logicalVolumeIdentifier[128];
    // 0xFFFFFFFF when no earlier table exists.
    std::uint32_t previousVATICBLocation;
    std::uint32_t numberOfFiles;
    std::uint32_t numberOfDirectories;
    std::uint16_t minimumUDFReadRevision;
    std::uint16_t minimumUDFWriteRevision;
    std::uint16_t maximumUDFWriteRevision;
    std::uint16_t reserved;
};

// Trailer of the revision 1.50 virtual allocation table, after the entries.
struct VATTrailer150 {
    // Found from the end of the file: a table of 436 bytes has (436 - 36) / 4 = 100 entries before
    // it.
    EntityId identifier;
    std::uint32_t previousVATICBLocation;
};

#pragma pack(pop)

static_assert(sizeof(DescriptorTag) == 16);
// Offsets are checked besides sizes because swapping two fields of equal size would keep the total
// and still break the format.
static_assert(offsetof(DescriptorTag, tagChecksum) == 4 && offsetof(DescriptorTag, descriptorCRC) == 8 &&
              offsetof(DescriptorTag, tagLocation) == 12);
static_assert(sizeof(UDFTimestamp) == 12);
static_assert(sizeof(Charspec) == 64);
static_assert(sizeof(EntityId) == 32 && offsetof(EntityId, identifierSuffix) == 24);
static_assert(sizeof(ExtentAd) == 8 && sizeof(LogicalBlockAddress) == 6 && sizeof(ShortAd) == 8);
static_assert(sizeof(LongAd) == 16 && sizeof(ExtAd) == 20);
// Also fails if the sector size constant is ever something other than 2048.
static_assert(sizeof(VolumeStructureDescriptor) == kUDFBlockSize);
static_assert(sizeof(AnchorVolumeDescriptorPointer) == 512);
static_assert(sizeof(PrimaryVolumeDescriptor) == 512);
static_assert(offsetof(PrimaryVolumeDescriptor, volumeSetIdentifier) == 72 &&
              offsetof(PrimaryVolumeDescriptor, descriptorCharacterSet) == 200 &&
              offsetof(PrimaryVolumeDescriptor, recordingDateAndTime) == 376 &&
              offsetof(PrimaryVolumeDescriptor, implementationIdentifier) == 388 &&
              offsetof(PrimaryVolumeDescriptor, flags) == 488);
static_assert(sizeof(LVInformation) == 460);
static_assert(sizeof(ImplementationUseVolumeDescriptor) == 512);
static_assert(sizeof(PartitionHeaderDescriptor) == 128);
static_assert(sizeof(PartitionDescriptor) == 512);
// Fixes the fields that locate the partition; a shift here would misplace the partition's blocks.
static_assert(offsetof(PartitionDescriptor, partitionContents) == 24 &&
              offsetof(PartitionDescriptor, accessType) == 184 &&
              offsetof(PartitionDescriptor, partitionStartingLocation) == 188 &&
              offsetof(PartitionDescriptor, implementationIdentifier) == 196);
static_assert(sizeof(LogicalVolumeDescriptor) == 440);
static_assert(offsetof(LogicalVolumeDescriptor, logicalBlockSize) == 212 &&
              offsetof(LogicalVolumeDescriptor, logicalVolumeContentsUse) == 248 &&
              offsetof(LogicalVolumeDescriptor, mapTableLength) == 264 &&
              offsetof(LogicalVolumeDescriptor, integritySequenceExtent) == 432);
static_assert(sizeof(Type1PartitionMap) == 6 && sizeof(Type2PartitionMap) == 64);
static_assert(offsetof(Type2PartitionMap, volumeSequenceNumber) == 36 &&
              offsetof(Type2PartitionMap, kindSpecific) == 40);
static_assert(sizeof(SparablePartitionFields) == 24 && sizeof(MetadataPartitionFields) == 24);
static_assert(sizeof(UnallocatedSpaceDescriptor) == 24);
static_assert(sizeof(TerminatingDescriptor) == 512);
static_assert(sizeof(LogicalVolumeIntegrityDescriptor) == 80 &&
              offsetof(LogicalVolumeIntegrityDescriptor, integrityType) == 28 &&
              offsetof(LogicalVolumeIntegrityDescriptor, uniqueId) == 40 &&
              offsetof(LogicalVolumeIntegrityDescriptor, numberOfPartitions) == 72);
static_assert(sizeof(LVIDImplementationUse) == 46);
static_assert(sizeof(FileSetDescriptor) == 512);
static_assert(offsetof(FileSetDescriptor, logicalVolumeIdentifier) == 112 &&
              offsetof(FileSetDescriptor, fileSetIdentifier) == 304 &&
              offsetof(FileSetDescriptor, rootDirectoryICB) == 400 &&
              offsetof(FileSetDescriptor, domainIdentifier) == 416 &&
              offsetof(FileSetDescriptor, systemStreamDirectoryICB) == 464);
// 38 is no multiple of 4, so without packing the compiler would pad the struct and shift the
// identifier after it.
static_assert(sizeof(FileIdentifierDescriptor) == 38 && offsetof(FileIdentifierDescriptor, icb) == 20);
static_assert(sizeof(ICBTag) == 20 && offsetof(ICBTag, fileType) == 11 && offsetof(ICBTag, flags) == 18);
static_assert(sizeof(FileEntryRecord) == 176);
static_assert(offsetof(FileEntryRecord, informationLength) == 56 && offsetof(FileEntryRecord, accessTime) == 72 &&
              offsetof(FileEntryRecord, checkpoint) == 108 &&
              offsetof(FileEntryRecord, implementationIdentifier) == 128 &&
              offsetof(FileEntryRecord, uniqueId) == 160 &&
              offsetof(FileEntryRecord, lengthOfAllocationDescriptors) == 172);
// 40 bytes more than a file entry: objectSize 8, creationTime 12, reserved 4 and
// streamDirectoryICB 16.
static_assert(sizeof(ExtendedFileEntryRecord) == 216);
static_assert(offsetof(ExtendedFileEntryRecord, objectSize) == 64 &&
              offsetof(ExtendedFileEntryRecord, accessTime) == 80 &&
              offsetof(ExtendedFileEntryRecord, creationTime) == 104 &&
              offsetof(ExtendedFileEntryRecord, checkpoint) == 128 &&
              offsetof(ExtendedFileEntryRecord, streamDirectoryICB) == 152 &&
              offsetof(ExtendedFileEntryRecord, implementationIdentifier) == 168 &&
              offsetof(ExtendedFileEntryRecord, uniqueId) == 200 &&
              offsetof(ExtendedFileEntryRecord, lengthOfAllocationDescriptors) == 212);
static_assert(sizeof(ExtendedAttributeHeaderDescriptor) == 24);
static_assert(sizeof(ImplementationUseExtendedAttribute) == 48);
static_assert(sizeof(FreeEASpaceAttribute) == 52 && sizeof(CGMSInfoAttribute) == 56);
static_assert(sizeof(SparingTableHeader) == 56 && sizeof(SparingMapEntry) == 8);
static_assert(sizeof(SpaceBitmapDescriptor) == 24);
// Entries are 32-bit and 152 is a multiple of 4, so they stay aligned after a header without
// implementation use.
static_assert(sizeof(VATHeader) == 152 && offsetof(VATHeader, previousVATICBLocation) == 132);
static_assert(sizeof(VATTrailer150) == 36);

} // namespace FileSys::UDFLib
