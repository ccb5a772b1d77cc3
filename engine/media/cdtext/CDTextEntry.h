// The texts of CD-Text and the 18-byte pack that carries them in the
// lead-in: one layout for the builder and the reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/support/text/KString.h"

namespace Media {

// Positions of the six texts of an entry; the hosts' tag ids are these.
enum CDTextTag : int {
    kTagArranger = 0,
    kTagComposer = 1,
    kTagTitle = 2,
    kTagMessage = 3,
    kTagPerformer = 4,
    kTagSongwriter = 5,
};
constexpr int kCDTextTagCount = 6;

// Pack types of block 0.
constexpr std::uint8_t kPackTitle = 0x80;
constexpr std::uint8_t kPackPerformer = 0x81;
constexpr std::uint8_t kPackSongwriter = 0x82;
constexpr std::uint8_t kPackComposer = 0x83;
constexpr std::uint8_t kPackArranger = 0x84;
constexpr std::uint8_t kPackMessage = 0x85;
constexpr std::uint8_t kPackSizeInfo = 0x8F;

// The text pack types in the order they are written, and the entry
// position each one fills.
struct TextPackType {
    std::uint8_t type;
    CDTextTag tag;
};
constexpr std::array<TextPackType, 6> kTextPackTypes = {{
    {kPackTitle, kTagTitle},
    {kPackPerformer, kTagPerformer},
    {kPackSongwriter, kTagSongwriter},
    {kPackComposer, kTagComposer},
    {kPackArranger, kTagArranger},
    {kPackMessage, kTagMessage},
}};

// Entry 0 is the disc, entry n track n.
struct CDTextEntry {
    std::array<KString, kCDTextTagCount> texts;
};
using CDTextEntryList = std::vector<CDTextEntry>;

#pragma pack(push, 1)
struct CDTextPack {
    std::uint8_t type;
    std::uint8_t entry;    // text packs: entry of the first character; size packs: 0, 1, 2
    std::uint8_t sequence; // counted over all packs in the order written
    std::uint8_t flags;    // bit 7 double-byte, bits 4-6 block, bits 0-3 character position
    std::uint8_t data[12];
    std::uint8_t crc[2]; // inverted CRC-16 of bytes 0-15, high byte first
};
#pragma pack(pop)
static_assert(sizeof(CDTextPack) == 18, "a CD-Text pack is 18 bytes");
static_assert(offsetof(CDTextPack, data) == 4 && offsetof(CDTextPack, crc) == 16, "CD-Text pack layout");

constexpr std::size_t kPackBytes = sizeof(CDTextPack);
constexpr std::size_t kRawPackBytes = 24; // the pack as 6-bit R-W symbols
constexpr std::uint8_t kPackDoubleByte = 0x80;

inline int PackBlock(const CDTextPack& pack)
{
    return (pack.flags >> 4) & 0x07;
}

} // namespace Media
