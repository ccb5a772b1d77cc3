// Reads the ISO 9660 file system of one recorded session (a disc, or an
// image a device presents) into a tree: the 8-bit names of the primary
// volume descriptor, the Joliet names, the Rock Ridge names and times, or
// the El Torito boot data as two files. Reads go through MMDevice::Read10
// only, so real drives, software recorders and image devices all work.
//
// The disc is outside input: every length is checked against the bytes
// read, continuation chains and directory nesting are bounded, and a
// directory extent is walked at most once per tree.
#pragma once

#include <cstdint>
#include <memory>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "discformat/SectorSizes.h"
#include "engine/filesys/FSObject.h"
#include "engine/support/text/KString.h"

namespace DrvLib {
class MMDevice;
}

namespace FileSys {

// Volume descriptor types.
inline constexpr int kBootRecordDescriptor = 0;
inline constexpr int kPrimaryDescriptor = 1;
inline constexpr int kSupplementaryDescriptor = 2;

inline constexpr std::uint32_t kIsoSectorBytes = DiscFormat::kDataSectorSize;

class ISOSessionReader {
public:
    // Session (track) number 1..N, or -1 for the last. Throws KException 28
    // for a number the disc does not have (or a disc without tracks), and
    // the sense-derived code when the track cannot be described.
    ISOSessionReader(DrvLib::MMDevice& device, int session);
    // A reader of the session that starts at the sector, for probes that
    // know where to look.
    static ISOSessionReader AtSector(DrvLib::MMDevice& device, std::uint32_t sessionStart);

    // Null when the session has no such view. Read failures throw
    // KException with the drive's code.
    std::unique_ptr<Directory> OpenPrimary();
    std::unique_ptr<Directory> OpenJoliet();
    std::unique_ptr<Directory> OpenRockRidge();
    std::unique_ptr<Directory> OpenBoot();

    // Searches sessionStart + 16 .. + 36 for the descriptor type; false at
    // the set terminator or an "EMPTY MEDIA" descriptor.
    bool FindVolumeDescriptor(int type, std::uint8_t buffer[kIsoSectorBytes], std::uint32_t& lba);

    // The System Use bytes of the record at `offset` of the sector, with
    // every continuation area appended. False when the record has none.
    bool ReadSystemUseArea(const std::uint8_t* sector, std::uint32_t offset, std::vector<std::uint8_t>& out);

    std::uint32_t SessionStart() const { return m_sessionStart; }
    // Sectors read so far (for measurements).
    std::uint64_t SectorsRead() const { return m_sectorsRead; }

private:
    ISOSessionReader(DrvLib::MMDevice& device, std::uint32_t sessionStart, bool)
        : m_device(device), m_sessionStart(sessionStart)
    {
    }

    enum class View { Iso, Joliet, RockRidge };

    std::unique_ptr<Directory> OpenTree(int descriptorType, View view);
    // Reads the root's "." record: whether it shows Rock Ridge, and the
    // skip length its SP entry gives (0 without one).
    bool RootShowsRockRidge(std::uint32_t rootExtent, std::uint32_t rootLength);
    void WalkDirectory(Directory& directory, std::uint32_t extent, std::uint32_t length, View view, int depth);
    std::uint32_t RelocatedDirectoryLength(std::uint32_t extent);
    // What the continuation areas of one directory's records may still
    // cost: every record may follow a few areas, and the directory as a
    // whole reads and copies no more than its own size warrants.
    struct ContinuationBudget {
        std::uint64_t bytes = 0;
        std::uint32_t sectorReads = 0;
    };
    // The areas one record has followed, so that a chain never loops.
    using FollowedAreas = std::set<std::pair<std::uint32_t, std::uint32_t>>;
    void ReadContinuationArea(std::uint32_t lba, std::uint32_t offset, std::uint32_t length,
                              std::vector<std::uint8_t>& out, FollowedAreas& followed);
    void FollowContinuations(std::vector<std::uint8_t>& out, std::size_t from, FollowedAreas& followed);
    // A sector of continuation areas, read once per tree; null when unreadable
    // or when the directory's read budget is spent.
    const std::uint8_t* ContinuationSector(std::uint32_t lba);
    void ReadSector(std::uint32_t lba, std::uint8_t* buffer);
    bool TryReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer);

    DrvLib::MMDevice& m_device;
    std::uint32_t m_sessionStart = 0;
    int m_skipLength = -1; // Rock Ridge LEN_SKP; -1 until the root's "." record was read
    std::set<std::uint32_t> m_walkedExtents;
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_continuationSectors; // empty: unreadable
    ContinuationBudget* m_budget = nullptr;                                   // of the directory being walked
    std::uint64_t m_sectorsRead = 0;
};

// Text of a descriptor field: 8-bit characters, or big-endian 16-bit
// units when wide; zero characters become blanks; trimmed at both ends.
KString DecodeIdentifierText(const std::uint8_t* bytes, std::size_t length, bool wide);

// Seconds since 1970 of a 7-byte directory record date (the zone byte is
// applied). Impossible dates give 1970-01-02 00:00:00.
std::int64_t RecordDateToTime(const std::uint8_t date[7]);

} // namespace FileSys
