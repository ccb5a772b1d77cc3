#include "engine/projects/dvd/DvdVideoIfo.h"

#include <cstring>

#include "discformat/ByteFields.h"

namespace Projects {

namespace {

constexpr std::size_t kSector = 2048;
// The fields both IFO kinds share.
constexpr std::size_t kLastSector = 0x0C;
constexpr std::size_t kIfoLastSector = 0x1C;
constexpr std::size_t kMenuVobSector = 0xC0;
constexpr std::size_t kSecondPointer = 0xC4; // manager: title table; title set: title VOBs
// The title search pointer table: a count, then 12-byte entries whose
// byte 6 is the title set and bytes 8-11 the set's first sector.
constexpr std::size_t kTitleEntries = 8;
constexpr std::size_t kTitleEntryBytes = 12;
constexpr std::size_t kTitleSetNumber = 6;
constexpr std::size_t kTitleSetSector = 8;
constexpr int kMaxTitleSets = 99;

// The shared fields of an IFO of the kind the identifier names; false
// when the bytes are not one.
bool ReadSectors(const std::uint8_t* data, std::size_t size, const char* identifier, IfoSectors& sectors)
{
    if (!data || size < kSecondPointer + 4 || std::memcmp(data, identifier, 12) != 0)
        return false;
    sectors.lastSector = Bytes::GetBE32(data + kLastSector);
    sectors.ifoLastSector = Bytes::GetBE32(data + kIfoLastSector);
    sectors.menuVobSector = Bytes::GetBE32(data + kMenuVobSector);
    return sectors.ifoLastSector <= sectors.lastSector;
}

} // namespace

std::optional<VideoManagerIfo> ParseVideoManagerIfo(const std::uint8_t* data, std::size_t size)
{
    VideoManagerIfo ifo;
    if (!ReadSectors(data, size, "DVDVIDEO-VMG", ifo))
        return std::nullopt;
    const std::uint64_t table = std::uint64_t(Bytes::GetBE32(data + kSecondPointer)) * kSector;
    if (table == 0 || table + kTitleEntries > size)
        return std::nullopt;
    const std::size_t titles = Bytes::GetBE16(data + table);
    if (table + kTitleEntries + titles * kTitleEntryBytes > size)
        return std::nullopt;
    for (std::size_t i = 0; i < titles; ++i) {
        const std::uint8_t* entry = data + table + kTitleEntries + i * kTitleEntryBytes;
        const int set = entry[kTitleSetNumber];
        const std::uint32_t sector = Bytes::GetBE32(entry + kTitleSetSector);
        if (set < 1 || set > kMaxTitleSets || sector <= ifo.lastSector)
            return std::nullopt;
        // Titles of one set must agree on where it lies.
        const auto [known, added] = ifo.titleSetSectors.emplace(set, sector);
        if (!added && known->second != sector)
            return std::nullopt;
    }
    return ifo;
}

std::optional<TitleSetIfo> ParseTitleSetIfo(const std::uint8_t* data, std::size_t size)
{
    TitleSetIfo ifo;
    if (!ReadSectors(data, size, "DVDVIDEO-VTS", ifo))
        return std::nullopt;
    ifo.titleVobSector = Bytes::GetBE32(data + kSecondPointer);
    return ifo;
}

} // namespace Projects
