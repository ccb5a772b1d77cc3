// Which file systems a recorded track holds, found by reading as few
// sectors as possible through a small cache.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/filesys/read/ISOSessionReader.h"

namespace DrvLib {
class MMDevice;
}

namespace FileSys {

// Flags reported in track information.
enum SessionFileSystemFlags : std::uint32_t {
    kFileSystemISO9660 = 0x01,
    kFileSystemJoliet = 0x02,
    kFileSystemUDF = 0x04,
    kFileSystemBootRecord = 0x08,
    kFileSystemRockRidge = 0x10,
};

struct DetectedFileSystems {
    enum Kind : std::int32_t { None = 0, ISO = 1, UDF = 2, ISOAndUDF = 3, Empty = 4 };
    std::int32_t kind = None;
    bool compressed = false;
    bool encrypted = false;
    // Only looked at when ISO 9660 was found.
    bool joliet = false;
    bool bootRecord = false;
    bool rockRidge = false;
};

// The 55 bytes at the start of a sector that a blank medium answers with.
extern const std::uint8_t kBlankSectorPattern[55];

// The work of one detection; sectors it reads are kept in 32 slots.
class SessionProbe {
public:
    explicit SessionProbe(DrvLib::MMDevice& device);

    // Through the cache. A failed read is false, except the drive group's
    // "drives differ" triple, which throws its code.
    bool ReadSector(std::uint32_t lba, std::uint8_t buffer[kIsoSectorBytes]);
    bool IsMediumEmpty();
    bool FindVolumeDescriptor(std::uint32_t sessionStart, int type);
    bool HasRockRidge(std::uint32_t sessionStart);
    bool HasUDF(std::uint32_t sessionStart);

    std::uint64_t DeviceReads() const { return m_deviceReads; }

private:
    static constexpr int kSlots = 32;
    bool ReadUncached(std::uint32_t lba, std::uint8_t* buffer);

    DrvLib::MMDevice& m_device;
    std::unique_ptr<std::uint8_t[]> m_slots;
    int m_filled = 0;
    std::map<std::uint32_t, int> m_slotOf;
    std::uint64_t m_deviceReads = 0;
};

// Track 0 means the last. A device of null gives kind None; a track out of
// range, or an empty medium, kind Empty. 0, or the drive's code.
int DetectSessionFileSystem(DrvLib::MMDevice* device, int track, DetectedFileSystems& found);

// Hands the detection to the disc queries, so that track information
// reports the file systems found. Called once when the engine starts.
void RegisterSessionFileSystemDetector();

// What a project of this type will write, to compare with a disc.
struct ProjectFileSystemDescription {
    std::int32_t kind = DetectedFileSystems::None;
    bool compressed = false;
    bool encrypted = false;
};
ProjectFileSystemDescription DescribeProjectFileSystem(int projectType, bool compressed, bool encrypted);

} // namespace FileSys
