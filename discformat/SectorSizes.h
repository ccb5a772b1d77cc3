// Sector sizes in bytes: the parts of a CD sector that drives, images and
// cue sheets hand over, and the block of DVD and BD media.
#pragma once

#include <cstdint>

namespace DiscFormat {

// The user data of a Mode 1 or Mode 2 form 1 sector; also the logical
// block of DVD and BD media and of the file systems on them.
inline constexpr std::uint32_t kDataSectorSize = 2048;
// A whole CD sector: sync, header and data, or 2352 bytes of audio.
inline constexpr std::uint32_t kRawSectorSize = 2352;
// A Mode 2 sector without sync and header.
inline constexpr std::uint32_t kMode2SectorSize = 2336;
// Form 1 user data behind its 8-byte sub-header.
inline constexpr std::uint32_t kForm1WithSubHeaderSize = 2056;
// Form 2 user data behind its 8-byte sub-header.
inline constexpr std::uint32_t kForm2WithSubHeaderSize = 2332;
// The user data of a Mode 2 form 2 sector.
inline constexpr std::uint32_t kForm2DataSize = 2324;
// Raw P-W sub-channel of one sector, and a raw sector followed by it.
inline constexpr std::uint32_t kSubchannelSize = 96;
inline constexpr std::uint32_t kRawWithSubchannelSize = kRawSectorSize + kSubchannelSize;

} // namespace DiscFormat
