// Mode page 05h, the write parameters a recorder is set up with before it
// writes: where its fields lie and what their bits mean. The engine fills
// it; the software recorder checks and keeps it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace WriteParamsPage {

inline constexpr std::uint8_t kPageCode = 0x05;
// The whole page, its two header bytes included; byte 1 holds the rest.
inline constexpr std::size_t kPageBytes = 56;

// Byte 2: flags and the write type.
inline constexpr std::size_t kWriteTypeByte = 2;
inline constexpr std::uint8_t kBufferUnderrunFree = 0x40;
inline constexpr std::uint8_t kLinkSizeValid = 0x20;
inline constexpr std::uint8_t kTestWrite = 0x10;
inline constexpr std::uint8_t kWriteTypeMask = 0x0F;
enum WriteType : std::uint8_t { Incremental = 0, TrackAtOnce = 1, SessionAtOnce = 2, Raw = 3, LayerJump = 4 };

constexpr void SetWriteType(std::uint8_t* page, std::uint8_t type)
{
    page[kWriteTypeByte] = static_cast<std::uint8_t>((page[kWriteTypeByte] & ~kWriteTypeMask) | type);
}
constexpr std::uint8_t WriteTypeOf(const std::uint8_t* page)
{
    return page[kWriteTypeByte] & kWriteTypeMask;
}

// Byte 3: multi-session field, fixed packets and the track mode (control
// nibble of the track).
inline constexpr std::size_t kTrackModeByte = 3;
inline constexpr std::uint8_t kMultiSessionMask = 0xC0;
inline constexpr std::uint8_t kMultiSessionOpen = 0xC0;
inline constexpr std::uint8_t kFixedPacket = 0x20;
inline constexpr std::uint8_t kTrackModeMask = 0x0F;

// Byte 4: data block type (8 is Mode 1, 2048 bytes).
inline constexpr std::size_t kDataBlockTypeByte = 4;
inline constexpr std::uint8_t kDataBlockTypeMask = 0x0F;
inline constexpr std::uint8_t kDataBlockMode1 = 0x08;

inline constexpr std::size_t kLinkSizeByte = 5;
inline constexpr std::size_t kSessionFormatByte = 8;
// Bytes 10-13: packet size; 14-15: audio pause length in sectors,
// big-endian.
inline constexpr std::size_t kPacketSize = 10;
inline constexpr std::size_t kAudioPauseLength = 14;
// Bytes 16-31: media catalogue number; 32-47: the track's ISRC.
inline constexpr std::size_t kCatalogNumber = 16;
inline constexpr std::size_t kTrackIsrc = 32;
inline constexpr std::size_t kSubChannelFieldBytes = 16;

} // namespace WriteParamsPage
