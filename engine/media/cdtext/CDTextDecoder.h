// Assembles the CD-Text packs a drive reads from the lead-in into entries.
// Only block 0 is taken; packs may come in any order and more than once
// (the lead-in repeats them), the first copy of each sequence number wins.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/media/cdtext/CDTextEntry.h"

namespace Media {

class CDTextDecoder {
public:
    void Reset();
    // Whole 18-byte packs only; ignored once finished.
    void Feed(const std::uint8_t* bytes, std::size_t count);
    bool Finished() const { return m_finished; }
    const CDTextEntryList& Entries() const { return m_entries; }

private:
    bool Complete() const;
    void Build();
    void DecodeType(const TextPackType& type, int packCount);
    // A text that is one tab character repeats the entry before it.
    void ResolveRepeats(CDTextTag tag);
    std::uint8_t SizeByte(int index) const;

    std::vector<std::optional<CDTextPack>> m_packs; // by sequence number
    std::array<std::optional<CDTextPack>, 3> m_sizePacks;
    bool m_finished = false;
    CDTextEntryList m_entries;
};

} // namespace Media
