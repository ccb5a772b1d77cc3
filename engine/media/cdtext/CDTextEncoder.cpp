/*
 * Builds the complete pack set in the constructor, so Packs is ready as soon as the object exists.
 * Default titles come first, then the packs of each text type, then the three size packs, which
 * need the final pack counts and sequence numbers. Checksums come last because they cover every
 * other byte of a pack. ToRaw is a separate step that only regroups bits.
 */
#include "engine/media/cdtext/CDTextEncoder.h"

#include <algorithm>
#include <cstring>

#include "engine/support/coding/Crc16.h"

namespace Media {

namespace {

// The position has four bits in the flags, so a pack starting at character 20 of a text also says
// 15.
constexpr int kMaxCharacterPosition = 15;
constexpr int kReservedPacks = 50;

} // namespace

CDTextEncoder::CDTextEncoder(const CDTextEntryList& entries, bool doubleByte)
    : m_entries(entries), m_doubleByte(doubleByte)
{
    m_packs.reserve(kReservedPacks);
    FillDefaultTitles();
    for (const TextPackType& type : kTextPackTypes)
        EncodeType(type);
    AppendSizeInformation();
    for (CDTextPack& pack : m_packs)
        StorePackCrc(pack);
}

void CDTextEncoder::FillDefaultTitles()
{
    for (std::size_t n = 0; n < m_entries.size(); ++n) {
        KString& title = m_entries[n].texts[kTagTitle];
        if (!title.IsEmpty())
            continue;
        title = n == 0 ? KString("Audio disc") : KString::Formatted("Track %d", static_cast<int>(n));
    }
}

void CDTextEncoder::EncodeType(const TextPackType& type)
{
    const bool anyText = std::any_of(m_entries.begin(), m_entries.end(),
                                     [&](const CDTextEntry& e) { return !e.texts[type.tag].IsEmpty(); });
    // A type without any text gets no packs and keeps a count of 0, which the decoder takes as
    // nothing to read.
    if (!anyText)
        return;
    const int unit = m_doubleByte ? 2 : 1;
    StartPack(type.type, 0, 0);
    for (std::size_t n = 0; n < m_entries.size(); ++n) {
        const KString& text = m_entries[n].texts[type.tag];
        // Each text ends with its zero character.
        for (int k = 0; k <= text.GetLength(); ++k) {
            const char16_t c = k < text.GetLength() ? text[k] : u'\0';
            // Checked before writing, so a text that exactly fills a pack opens no empty one. In
            // single-byte mode "Audio disc" and its zero take 11 bytes, the T of "Track 1" the
            // twelfth, and the next pack starts at entry 1, position 1.
            if (m_filled + unit > static_cast<int>(sizeof m_current.data)) {
                ClosePack();
                StartPack(type.type, static_cast<int>(n), k);
            }
            if (m_doubleByte) {
                m_current.data[m_filled++] = static_cast<std::uint8_t>(c & 0xFF);
                m_current.data[m_filled++] = static_cast<std::uint8_t>(c >> 8);
            } else {
                // Characters above 0xFF have no single-byte form.
                m_current.data[m_filled++] = c > 0xFF ? '?' : static_cast<std::uint8_t>(c);
            }
        }
    }
    ClosePack();
}

void CDTextEncoder::StartPack(std::uint8_t type, int entry, int characterPosition)
{
    m_current = CDTextPack{};
    m_current.type = type;
    m_current.entry = static_cast<std::uint8_t>(entry);
    m_current.sequence = static_cast<std::uint8_t>(m_nextSequence++);
    m_current.flags = static_cast<std::uint8_t>((m_doubleByte ? kPackDoubleByte : 0) |
                                                std::min(characterPosition, kMaxCharacterPosition));
    m_filled = 0;
}

void CDTextEncoder::ClosePack()
{
    m_packs.push_back(m_current); // unused data bytes are already zero
    ++m_packCounts[m_current.type - kPackTitle];
}

void CDTextEncoder::AppendSizeInformation()
{
    constexpr int kSizePacks = 3;
    std::uint8_t info[kSizePacks * 12] = {};
    info[0] = 0x00; // character code
    info[1] = 1;    // first track
    info[2] = static_cast<std::uint8_t>(m_entries.empty() ? 0 : m_entries.size() - 1);
    // Set by hand before the counts are copied, since the size packs do not go through ClosePack.
    m_packCounts[kPackSizeInfo - kPackTitle] = kSizePacks;
    for (int t = 0; t < 16; ++t)
        info[4 + t] = static_cast<std::uint8_t>(m_packCounts[t]);
    // The last sequence number of the whole set: after 10 text packs (0-9) the size packs take
    // 10-12, and this is 10 + 3 - 1 = 12.
    info[20] = static_cast<std::uint8_t>(m_nextSequence + kSizePacks - 1);
    for (int i = 0; i < kSizePacks; ++i) {
        StartPack(kPackSizeInfo, i, 0);
        // StartPack would mark these packs double-byte in that mode, but their content is plain
        // bytes.
        m_current.flags = 0;
        std::memcpy(m_current.data, info + 12 * i, 12);
        m_packs.push_back(m_current);
    }
}

std::size_t CDTextEncoder::ToRaw(const std::vector<CDTextPack>& packs, std::vector<std::uint8_t>& raw)
{
    raw.resize(packs.size() * kRawPackBytes);
    std::uint8_t* out = raw.data();
    for (const CDTextPack& pack : packs) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&pack);
        // Each three bytes become four six-bit symbols, high bits first: 80 00 01 gives 20 00 00
        // 01 in hexadecimal.
        for (std::size_t i = 0; i < kPackBytes; i += 3) {
            const std::uint8_t g = bytes[i], h = bytes[i + 1], f = bytes[i + 2];
            *out++ = g >> 2;
            *out++ = static_cast<std::uint8_t>(((g & 0x03) << 4) | (h >> 4));
            *out++ = static_cast<std::uint8_t>(((h & 0x0F) << 2) | (f >> 6));
            *out++ = f & 0x3F;
        }
    }
    return packs.size();
}

void StorePackCrc(CDTextPack& pack)
{
    const std::uint16_t crc = static_cast<std::uint16_t>(~Crc16Update(0, &pack, offsetof(CDTextPack, crc)));
    pack.crc[0] = static_cast<std::uint8_t>(crc >> 8);
    pack.crc[1] = static_cast<std::uint8_t>(crc & 0xFF);
}

bool PackCrcMatches(const CDTextPack& pack)
{
    // The stored checksum is compared with one computed on a copy, so the caller's pack stays
    // untouched.
    CDTextPack copy = pack;
    StorePackCrc(copy);
    return copy.crc[0] == pack.crc[0] && copy.crc[1] == pack.crc[1];
}

} // namespace Media
