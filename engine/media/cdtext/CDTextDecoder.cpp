/*
 * Collects CD-Text packs over one or more Feed calls and turns them into texts once the set is
 * whole. Feed files block 0 packs by sequence number and keeps a second copy of the three size
 * packs. Complete reads those to tell whether a pack is still missing, and Build then decodes one
 * text type after another. After that Feed ignores its input until Reset.
 */
#include "engine/media/cdtext/CDTextDecoder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Media {

void CDTextDecoder::Reset()
{
    m_packs.clear();
    m_sizePacks = {};
    m_finished = false;
    m_entries.clear();
}

void CDTextDecoder::Feed(const std::uint8_t* bytes, std::size_t count)
{
    if (m_finished)
        return;
    for (std::size_t at = 0; at + kPackBytes <= count; at += kPackBytes) {
        CDTextPack pack;
        std::memcpy(&pack, bytes + at, kPackBytes);
        if (pack.type < kPackTitle || pack.type > kPackSizeInfo || PackBlock(pack) != 0)
            continue;
        if (m_packs.size() <= pack.sequence)
            m_packs.resize(pack.sequence + 1u);
        if (!m_packs[pack.sequence])
            m_packs[pack.sequence] = pack;
        if (pack.type == kPackSizeInfo && pack.entry < m_sizePacks.size() && !m_sizePacks[pack.entry])
            m_sizePacks[pack.entry] = pack;
    }
    if (Complete())
        Build();
}

// Needs all three size packs present; index 20, for example, is data[8] of size pack 1.
std::uint8_t CDTextDecoder::SizeByte(int index) const
{
    return m_sizePacks[index / 12]->data[index % 12];
}

bool CDTextDecoder::Complete() const
{
    if (!std::all_of(m_sizePacks.begin(), m_sizePacks.end(), [](const auto& p) { return p.has_value(); }))
        return false;
    // Byte 20 is the last sequence number: 12 there asks for 13 filled slots.
    const std::size_t lastSequence = SizeByte(20);
    return m_packs.size() == lastSequence + 1 &&
           std::all_of(m_packs.begin(), m_packs.end(), [](const auto& p) { return p.has_value(); });
}

void CDTextDecoder::Build()
{
    // Byte 2 is the last track number, and the extra entry is the disc's: 10 tracks give 11
    // entries.
    m_entries.assign(SizeByte(2) + 1u, CDTextEntry{});
    for (const TextPackType& type : kTextPackTypes) {
        DecodeType(type, SizeByte(4 + type.type - kPackTitle));
        ResolveRepeats(type.tag);
    }
    m_finished = true;
}

void CDTextDecoder::DecodeType(const TextPackType& type, int packCount)
{
    // Entries are told apart by counting zero characters, not by the pack's entry field, so a text
    // may run on from one pack into the next.
    std::size_t entry = 0;
    std::u16string text;
    for (const auto& slot : m_packs) {
        if (packCount == 0 || entry >= m_entries.size())
            break;
        if (slot->type != type.type)
            continue;
        --packCount;
        const bool doubleByte = (slot->flags & kPackDoubleByte) != 0;
        const std::uint8_t* data = slot->data;
        const std::size_t size = sizeof slot->data;
        const std::size_t unit = doubleByte ? 2 : 1;
        for (std::size_t i = 0; i + unit <= size && entry < m_entries.size(); i += unit) {
            // Single bytes are ISO 8859-1, the character code the size
            // information announces for block 0.
            const char16_t c = doubleByte ? static_cast<char16_t>(data[i] | data[i + 1] << 8) : data[i];
            if (c != 0) {
                text += c;
                continue;
            }
            m_entries[entry++].texts[type.tag] = KString(text.c_str());
            text.clear();
        }
    }
}

void CDTextDecoder::ResolveRepeats(CDTextTag tag)
{
    // Going upwards lets a run of tabs hand the same text along.
    for (std::size_t n = 1; n < m_entries.size(); ++n) {
        KString& text = m_entries[n].texts[tag];
        if (text == u"\t")
            text = m_entries[n - 1].texts[tag];
    }
}

} // namespace Media
