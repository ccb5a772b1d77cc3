// Turns the CD-Text of a disc and its tracks into the packs of block 0 and
// into the raw R-W sub-channel form the lead-in writer takes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/media/cdtext/CDTextEntry.h"

namespace Media {

class CDTextEncoder {
public:
    // Empty titles get their defaults ("Audio disc", "Track n"); in
    // double-byte mode every character takes two bytes, low byte first.
    CDTextEncoder(const CDTextEntryList& entries, bool doubleByte);

    const std::vector<CDTextPack>& Packs() const { return m_packs; }
    const CDTextEntryList& Entries() const { return m_entries; }

    // 24 bytes of six-bit symbols per pack; returns the number of packs.
    static std::size_t ToRaw(const std::vector<CDTextPack>& packs, std::vector<std::uint8_t>& raw);

private:
    void FillDefaultTitles();
    void EncodeType(const TextPackType& type);
    void StartPack(std::uint8_t type, int entry, int characterPosition);
    void ClosePack();
    void AppendSizeInformation();

    CDTextEntryList m_entries;
    bool m_doubleByte;
    int m_nextSequence = 0;
    std::array<int, 16> m_packCounts{}; // by type 0x80..0x8F
    std::vector<CDTextPack> m_packs;
    CDTextPack m_current{};
    int m_filled = 0;
};

// The CRC of one pack over bytes 0-15, stored inverted, high byte first.
void StorePackCrc(CDTextPack& pack);
bool PackCrcMatches(const CDTextPack& pack);

} // namespace Media
