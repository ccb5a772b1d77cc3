/*
 * Builds the descriptors that describe a UDF volume and writes each into a sector of its own. The
 * helpers fill zeroed records from a VolumeDescription and pass them to WriteDescriptor, which
 * copies, stamps and writes them. VolumeSequenceWriter lays out the volume descriptors in
 * consecutive sectors, IntegrityWriter records counts and space, and the anchor and file set
 * functions supply the links to the sequences and to the root directory. Partition figures are
 * read at the time of writing, so the partitions must have reached their final state by then.
 */
#include "engine/filesys/udf/VolumeWriters.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/filesys/udf/UdfFailure.h"
#include "engine/filesys/udf/UdfIdentifiers.h"
#include "engine/filesys/udf/UdfRecords.h"
#include "engine/filesys/udf/UdfTags.h"
#include "engine/filesys/udf/UdfTime.h"

namespace FileSys::UDFLib {

namespace {

constexpr std::uint32_t kDescriptorBytes = 512;
constexpr std::uint32_t kMaxPartitionMaps = 2;

std::int64_t Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::uint16_t TagVersion(const VolumeDescription& volume)
{
    return TagVersionFor(volume.revision);
}

// Describes a set of one volume. The recording time comes from the volume description, not the
// clock, so writing the sequence again elsewhere repeats the same time.
void WritePrimary(IImage& image, const VolumeDescription& volume, std::uint32_t sector)
{
    PrimaryVolumeDescriptor pvd{};
    pvd.volumeDescriptorSequenceNumber = 0;
    pvd.primaryVolumeDescriptorNumber = 0;
    EncodeDString(pvd.volumeIdentifier, volume.label, sizeof pvd.volumeIdentifier, volume.sixteenBitNames);
    pvd.volumeSequenceNumber = 1;
    pvd.maximumVolumeSequenceNumber = 1;
    pvd.interchangeLevel = 2;
    pvd.maximumInterchangeLevel = 2;
    pvd.characterSetList = 1;
    pvd.maximumCharacterSetList = 1;
    char setName[16];
    // The time is cut to 32 bits, so at most eight hex digits result and they fit the buffer with
    // its terminator.
    const int digits = std::snprintf(setName, sizeof setName, "%X", static_cast<std::uint32_t>(volume.volumeSetTime));
    pvd.volumeSetIdentifier[0] = kCompression8;
    std::memcpy(pvd.volumeSetIdentifier + 1, setName, static_cast<std::size_t>(digits));
    // The last byte of a dstring holds its used length including the compression byte: eight
    // digits give 9.
    pvd.volumeSetIdentifier[sizeof pvd.volumeSetIdentifier - 1] = static_cast<std::uint8_t>(digits + 1);
    SetOSTACharspec(pvd.descriptorCharacterSet);
    SetOSTACharspec(pvd.explanatoryCharacterSet);
    TimeToUDFTimestamp(volume.recordingTime, pvd.recordingDateAndTime);
    SetImplementationIdentifier(pvd.implementationIdentifier, volume.implementationId);
    WriteDescriptor(image, &pvd, sizeof pvd, kTagPrimaryVolume, TagVersion(volume), sector, sector, sizeof pvd);
}

void WriteImplementationUse(IImage& image, const VolumeDescription& volume, std::uint32_t sector)
{
    ImplementationUseVolumeDescriptor iuvd{};
    iuvd.volumeDescriptorSequenceNumber = 1;
    SetRevisionIdentifier(iuvd.implementationIdentifier, kLVInfoIdentifier, volume.revision);
    LVInformation& info = iuvd.lvInformation;
    SetOSTACharspec(info.lviCharset);
    EncodeDString(info.logicalVolumeIdentifier, volume.label, sizeof info.logicalVolumeIdentifier,
                  volume.sixteenBitNames);
    SetImplementationIdentifier(info.implementationId, volume.implementationId);
    WriteDescriptor(image, &iuvd, sizeof iuvd, kTagImplementationUseVolume, TagVersion(volume), sector, sector,
                    sizeof iuvd);
}

// Describes the physical partition alone; a second partition appears only as a map in the logical
// volume descriptor.
void WritePartition(IImage& image, const VolumeDescription& volume, std::uint32_t sector)
{
    PartitionDescriptor pd{};
    pd.volumeDescriptorSequenceNumber = 2;
    pd.partitionFlags = 1;
    pd.partitionNumber = 0;
    SetPartitionContents(pd.partitionContents, volume.revision, volume.partitionContentsFlags);
    const PartitionInfo info = volume.main->GetInfo();
    // For other access types the bitmap extent stays zero, which says that no bitmap is recorded.
    if (volume.accessType == kAccessOverwritable) {
        pd.partitionHeader.unallocatedSpaceBitmap.extentLength = info.bitmapLength;
        pd.partitionHeader.unallocatedSpaceBitmap.extentPosition = info.bitmapPosition;
    }
    pd.accessType = volume.accessType;
    pd.partitionStartingLocation = info.start;
    pd.partitionLength = info.length;
    SetImplementationIdentifier(pd.implementationIdentifier, volume.implementationId);
    WriteDescriptor(image, &pd, sizeof pd, kTagPartition, TagVersion(volume), sector, sector, sizeof pd);
}

// Ties the volume together: it points to the file set and the integrity sequence and carries the
// partition maps, placed directly behind the fixed record in the same block.
void WriteLogicalVolume(IImage& image, const VolumeDescription& volume, std::uint32_t sector)
{
    std::uint8_t buffer[kUDFBlockSize] = {};
    LogicalVolumeDescriptor lvd{};
    lvd.volumeDescriptorSequenceNumber = 3;
    SetOSTACharspec(lvd.descriptorCharacterSet);
    EncodeDString(lvd.logicalVolumeIdentifier, volume.label, sizeof lvd.logicalVolumeIdentifier,
                  volume.sixteenBitNames);
    lvd.logicalBlockSize = kUDFBlockSize;
    SetDomainIdentifier(lvd.domainIdentifier, volume.revision, kDomainHardAndSoftWriteProtect);
    lvd.logicalVolumeContentsUse.extentLength = kUDFBlockSize;
    // The address keeps its partition reference, so the file set may lie in either mapped
    // partition.
    lvd.logicalVolumeContentsUse.extentLocation = {volume.fileSetAddress.block, volume.fileSetAddress.partition};
    SetImplementationIdentifier(lvd.implementationIdentifier, volume.implementationId);
    lvd.integritySequenceExtent = {volume.integrity.length, volume.integrity.location};
    std::uint32_t mapLength = 0;
    std::uint8_t* maps = buffer + sizeof lvd;
    const std::uint32_t room = sizeof buffer - sizeof lvd;
    // The order of the maps defines the partition references used in addresses: the main partition
    // is 0 and the second is 1, as VirtualPartition expects. Swapping them would misdirect every
    // such address.
    mapLength += volume.main->WritePartitionMap(maps, room);
    lvd.numberOfPartitionMaps = 1;
    if (volume.second) {
        // The second map starts where the first ended, and the room shrinks by the same amount, so
        // the writer can refuse a map that would overrun the block.
        mapLength += volume.second->WritePartitionMap(maps + mapLength, room - mapLength);
        lvd.numberOfPartitionMaps = kMaxPartitionMaps;
    }
    lvd.mapTableLength = mapLength;
    // Copied after the maps because their count and total length are known only now. The maps lie
    // beyond the fixed record and aren't overwritten.
    std::memcpy(buffer, &lvd, sizeof lvd);
    // The whole block is passed for copying, but the stamped length ends at the last map, so the
    // CRC doesn't cover the unused rest.
    WriteDescriptor(image, buffer, sizeof buffer, kTagLogicalVolume, TagVersion(volume), sector, sector,
                    sizeof lvd + mapLength);
}

// Lists no free extents; the zeroed record has a count of none.
void WriteUnallocatedSpace(IImage& image, const VolumeDescription& volume, std::uint32_t sector)
{
    UnallocatedSpaceDescriptor usd{};
    usd.volumeDescriptorSequenceNumber = 4;
    WriteDescriptor(image, &usd, sizeof usd, kTagUnallocatedSpace, TagVersion(volume), sector, sector, sizeof usd);
}

// Closes a descriptor sequence. The location goes into the tag while the sector is where it is
// written; the two differ after a file set descriptor.
void WriteTerminating(IImage& image, std::uint16_t tagVersion, std::uint32_t location, std::uint32_t sector)
{
    TerminatingDescriptor td{};
    WriteDescriptor(image, &td, sizeof td, kTagTerminating, tagVersion, location, sector, sizeof td);
}

} // namespace

// Common last step for the descriptors here. The tag is stamped on a fresh copy, so the caller's
// record stays unchanged, and the finished sector is then handed over to the image.
void WriteDescriptor(IImage& image, const void* descriptor, std::size_t size, std::uint16_t identifier,
                     std::uint16_t tagVersion, std::uint32_t location, std::uint32_t sector, std::uint32_t length)
{
    SectorBlock block = NewSector();
    // Anything beyond one block is cut off.
    std::memcpy(block.get(), descriptor, std::min<std::size_t>(size, kUDFBlockSize));
    // A length of zero selects the default of 512 bytes. Otherwise the length sets how far the CRC
    // reaches, independently of how much was copied.
    StampDescriptor(block.get(), identifier, tagVersion, location, length ? length : kDescriptorBytes);
    // A sector of zero means that the location in the tag is also the sector to write.
    image.Write(sector ? sector : location, std::move(block), false);
}

// Fills six consecutive sectors: starting at 300, the partition descriptor is at 302 and the
// terminator at 305. The offsets of the first five match the sequence numbers set in their
// helpers, so a reordering must change both. Each tag holds its own sector, so a second copy has
// to be written by another call rather than by duplicating sectors.
void VolumeSequenceWriter::WriteSequence(IImage& image, std::uint32_t sector) const
{
    WritePrimary(image, m_volume, sector);
    WriteImplementationUse(image, m_volume, sector + 1);
    WritePartition(image, m_volume, sector + 2);
    WriteLogicalVolume(image, m_volume, sector + 3);
    WriteUnallocatedSpace(image, m_volume, sector + 4);
    WriteTerminating(image, TagVersion(m_volume), sector + 5, sector + 5);
}

// Writes the integrity descriptor and a terminator right after it, so the extent needs at least
// two sectors. The recording time is taken from the clock at each call.
void IntegrityWriter::WriteSequence(IImage& image, std::uint32_t sector) const
{
    std::uint8_t buffer[kUDFBlockSize] = {};
    LogicalVolumeIntegrityDescriptor lvid{};
    TimeToUDFTimestamp(Now(), lvid.recordingDateAndTime);
    lvid.integrityType = m_type;
    lvid.uniqueId = m_nextUniqueId;
    // Kept in the same order as the partition maps, so that position i in the tables means
    // partition reference i.
    std::vector<PartitionInfo> partitions{m_volume.main->GetInfo()};
    if (m_volume.second)
        partitions.push_back(m_volume.second->GetInfo());
    lvid.numberOfPartitions = static_cast<std::uint32_t>(partitions.size());
    lvid.lengthOfImplementationUse = sizeof(LVIDImplementationUse);
    std::uint8_t* tables = buffer + sizeof lvid;
    for (std::size_t i = 0; i < partitions.size(); ++i) {
        std::memcpy(tables + 4 * i, &partitions[i].freeBlocks, 4);
        // All free counts come first, then all lengths. With two partitions the counts are at
        // bytes 0 and 4, the lengths at 8 and 12, and the implementation use follows at 16.
        std::memcpy(tables + 4 * (partitions.size() + i), &partitions[i].length, 4);
    }
    LVIDImplementationUse use{};
    SetImplementationIdentifier(use.implementationId, m_volume.implementationId);
    use.numberOfFiles = m_files;
    use.numberOfDirectories = m_directories;
    use.minimumUDFReadRevision = MinimumReadRevision(m_volume.revision);
    use.minimumUDFWriteRevision = m_volume.revision;
    use.maximumUDFWriteRevision = m_volume.revision;
    // Eight bytes per partition, four for the free count and four for the length; this is also the
    // offset of the implementation use.
    const std::uint32_t tableBytes = 8 * static_cast<std::uint32_t>(partitions.size());
    std::memcpy(tables + tableBytes, &use, sizeof use);
    std::memcpy(buffer, &lvid, sizeof lvid);
    // Ends behind the implementation use, so the CRC includes both tables and the file counts but
    // not the padding of the block.
    const std::uint32_t length = sizeof lvid + tableBytes + sizeof use;
    WriteDescriptor(image, buffer, sizeof buffer, kTagLogicalVolumeIntegrity, TagVersion(m_volume), sector, sector,
                    length);
    WriteTerminating(image, TagVersion(m_volume), sector + 1, sector + 1);
}

// Gives a reader the way to both copies of the volume descriptor sequence. The tag records the
// sector, so each anchor needs its own call.
void WriteAnchor(IImage& image, std::uint32_t sector, std::uint16_t tagVersion, const SequenceExtent& main,
                 const SequenceExtent& reserve)
{
    AnchorVolumeDescriptorPointer anchor{};
    anchor.mainVolumeDescriptorSequence = {main.length, main.location};
    anchor.reserveVolumeDescriptorSequence = {reserve.length, reserve.location};
    WriteDescriptor(image, &anchor, sizeof anchor, kTagAnchor, tagVersion, sector, sector, sizeof anchor);
}

// Names the file set after the volume and points to the root directory's file entry, whose address
// must be settled before this call.
void WriteFileSetDescriptor(IImage& image, const VolumeDescription& volume, std::uint32_t sector,
                            const PartitionAddress& rootICB, bool terminate)
{
    FileSetDescriptor fsd{};
    TimeToUDFTimestamp(Now(), fsd.recordingDateAndTime);
    fsd.interchangeLevel = 3;
    fsd.maximumInterchangeLevel = 3;
    fsd.characterSetList = 1;
    fsd.maximumCharacterSetList = 1;
    SetOSTACharspec(fsd.logicalVolumeIdentifierCharacterSet);
    EncodeDString(fsd.logicalVolumeIdentifier, volume.label, sizeof fsd.logicalVolumeIdentifier,
                  volume.sixteenBitNames);
    SetOSTACharspec(fsd.fileSetCharacterSet);
    EncodeDString(fsd.fileSetIdentifier, volume.label, sizeof fsd.fileSetIdentifier, volume.sixteenBitNames);
    fsd.rootDirectoryICB.extentLength = kUDFBlockSize;
    fsd.rootDirectoryICB.extentLocation = {rootICB.block, rootICB.partition};
    SetDomainIdentifier(fsd.domainIdentifier, volume.revision, kDomainHardAndSoftWriteProtect);
    // File set tags are numbered by block within the partition, whereas the write needs the
    // absolute sector, so both are passed on.
    const std::uint32_t block = volume.fileSetAddress.block;
    WriteDescriptor(image, &fsd, sizeof fsd, kTagFileSet, TagVersion(volume), block, sector, sizeof fsd);
    // The terminator takes the next block and the next sector together, so the two must be
    // adjacent in both numberings and reserved by the caller.
    if (terminate)
        WriteTerminating(image, TagVersion(volume), block + 1, sector + 1);
}

} // namespace FileSys::UDFLib
