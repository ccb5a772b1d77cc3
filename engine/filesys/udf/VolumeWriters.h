#pragma once

#include <cstdint>
#include <vector>

#include "engine/filesys/IImage.h"
#include "engine/filesys/udf/AllocAttributes.h"
#include "engine/filesys/udf/Partitions.h"
#include "engine/support/text/KString.h"

namespace FileSys::UDFLib {

// What the volume-level descriptors of a session say.
struct VolumeDescription {
    std::uint16_t revision = 0;
    KString label;
    bool sixteenBitNames = true;
    KString implementationId;
    std::uint8_t partitionContentsFlags = 0;
    std::uint32_t accessType = kAccessReadOnly;
    PhysicalPartition* main = nullptr;
    IPartition* second = nullptr;
    PartitionAddress fileSetAddress;
    SequenceExtent integrity;
    // Recording date of the primary descriptor; its low 32 bits name the
    // volume set.
    std::int64_t recordingTime = 0;
    std::int64_t volumeSetTime = 0;
};

// Writes a stamped descriptor as a new sector: tag version and location
// set, CRC over length - 16 bytes, checksum.
void WriteDescriptor(IImage& image, const void* descriptor, std::size_t size, std::uint16_t identifier,
                     std::uint16_t tagVersion, std::uint32_t location, std::uint32_t sector, std::uint32_t length);

// The six descriptors of a volume descriptor sequence from sector on: PVD,
// IUVD, PD, LVD, USD, TD.
class VolumeSequenceWriter {
public:
    explicit VolumeSequenceWriter(const VolumeDescription& volume) : m_volume(volume) {}
    void WriteSequence(IImage& image, std::uint32_t sector) const;

private:
    const VolumeDescription& m_volume;
};

// The logical volume integrity descriptor and a terminating descriptor.
class IntegrityWriter {
public:
    IntegrityWriter(const VolumeDescription& volume, std::uint32_t integrityType, std::uint64_t nextUniqueId,
                    std::uint32_t files, std::uint32_t directories)
        : m_volume(volume), m_type(integrityType), m_nextUniqueId(nextUniqueId), m_files(files),
          m_directories(directories)
    {
    }
    void WriteSequence(IImage& image, std::uint32_t sector) const;

private:
    const VolumeDescription& m_volume;
    std::uint32_t m_type;
    std::uint64_t m_nextUniqueId;
    std::uint32_t m_files;
    std::uint32_t m_directories;
};

// An anchor volume descriptor pointer naming both sequences.
void WriteAnchor(IImage& image, std::uint32_t sector, std::uint16_t tagVersion, const SequenceExtent& main,
                 const SequenceExtent& reserve);

// The file set descriptor at the sector, tagged with its block; a
// terminating descriptor follows in the next sector when asked.
void WriteFileSetDescriptor(IImage& image, const VolumeDescription& volume, std::uint32_t sector,
                            const PartitionAddress& rootICB, bool terminate);

// Minimum UDF revision a reader needs.
inline std::uint16_t MinimumReadRevision(std::uint16_t revision)
{
    return revision == 0x260 ? 0x250 : revision;
}

} // namespace FileSys::UDFLib
