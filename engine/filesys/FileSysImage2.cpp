/*
 * Keeps an address-ordered list of parts and finds the one for an address by binary search on the
 * part ends. FindPart gives an index and Covers tells whether that part reaches down to the
 * address. If it does not, the address lies in a gap and the same index is the place to insert a
 * new part, which keeps the list sorted. Write and AddItem both build on this, and CreateItem
 * later turns a part into a burn item.
 */
#include "engine/filesys/FileSysImage2.h"

#include <algorithm>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace FileSys {

namespace {

[[noreturn]] void Fail(const char* text)
{
    throw KException(ErrGeneral, KString(text));
}

std::uint64_t EndOf(const FileSysImage2::ImagePart& part)
{
    // Added in 64 bits, so a part reaching the top of the 32-bit range does not wrap to a low end.
    return static_cast<std::uint64_t>(part.start) + part.GetSize();
}

} // namespace

std::unique_ptr<Projects::IBurnItem> FileSysImage2::ItemPart::CreateItem(std::uint32_t first, std::uint32_t count)
{
    if (first != start || count != GetSize())
        Fail("FileSysImage2::CreateItem : range is not the whole item");
    return item->Clone();
}

std::uint32_t FileSysImage2::ItemPart::GetSize() const
{
    const std::int32_t count = item->GetSectorCount();
    // An item of unknown length counts as empty, so no address falls inside it.
    return count < 0 ? 0 : static_cast<std::uint32_t>(count);
}

std::unique_ptr<Projects::IBurnItem> FileSysImage2::SectorsPart::CreateItem(std::uint32_t first, std::uint32_t count)
{
    if (first < start || static_cast<std::uint64_t>(first) + count > EndOf(*this))
        Fail("FileSysImage2::CreateItem : range outside the part");
    if (!m_makeItem)
        Fail("FileSysImage2::CreateItem : no maker for sector items");
    // The maker gets a slot, not a disc address: in a part at 1000, address 1010 is slot 10. It
    // also gets a pointer into this part, which must outlive any reading through it.
    return m_makeItem(&sectors, first - start, count);
}

// Write divides by the chunk size, so zero becomes 1.
FileSysImage2::FileSysImage2(std::uint32_t chunk, SectorItemMaker makeSectorItem)
    : m_chunk(chunk == 0 ? 1 : chunk), m_makeSectorItem(std::move(makeSectorItem))
{
}

std::size_t FileSysImage2::FindPart(std::uint32_t lba) const
{
    // Ends are exclusive. With parts over 0 to 99 and 200 to 299, address 99 gives 0, 100 and 250
    // give 1, and 300 gives 2.
    auto found = std::upper_bound(
        m_parts.begin(), m_parts.end(), lba,
        [](std::uint32_t value, const std::unique_ptr<ImagePart>& part) { return value < EndOf(*part); });
    return static_cast<std::size_t>(found - m_parts.begin());
}

bool FileSysImage2::Covers(std::size_t index, std::uint32_t lba) const
{
    // The index must come from FindPart for the same address; that the part ends above it is
    // already settled.
    return index < m_parts.size() && m_parts[index]->start <= lba;
}

void FileSysImage2::AddItem(std::uint32_t lba, std::unique_ptr<Projects::IBurnItem> item)
{
    const std::size_t index = FindPart(lba);
    if (Covers(index, lba))
        Fail("FileSysImage2::Write : allocation conflict");
    // An item must not run into the next part either.
    const std::int32_t count = item->GetSectorCount();
    // With the next part at 200, 50 sectors fit at 150 but not at 151.
    if (index < m_parts.size() && count > 0 &&
        static_cast<std::uint64_t>(lba) + static_cast<std::uint32_t>(count) > m_parts[index]->start)
        Fail("FileSysImage2::Write : allocation conflict");
    m_parts.insert(m_parts.begin() + static_cast<std::ptrdiff_t>(index),
                   std::make_unique<ItemPart>(lba, std::move(item)));
}

void FileSysImage2::Write(std::uint32_t lba, SectorBlock block, bool replace)
{
    const std::size_t index = FindPart(lba);
    if (Covers(index, lba)) {
        auto* sectors = dynamic_cast<SectorsPart*>(m_parts[index].get());
        if (!sectors)
            Fail("FileSysImage2::Write : invalid part type");
        sectors->sectors.Write(lba - sectors->start, std::move(block), replace);
        return;
    }
    // With a chunk of 32, address 70 opens a part at 64. If the part before ends at 68 and the
    // next starts at 90, it runs from 68 with 22 slots.
    std::uint32_t start = lba - lba % m_chunk;
    std::uint32_t slots = m_chunk;
    // A chunk never reaches over the part before it or into the next one.
    if (index > 0 && EndOf(*m_parts[index - 1]) > start)
        start = static_cast<std::uint32_t>(EndOf(*m_parts[index - 1]));
    if (index < m_parts.size())
        slots = std::min<std::uint64_t>(static_cast<std::uint64_t>(start) + m_chunk, m_parts[index]->start) - start;
    auto part = std::make_unique<SectorsPart>(start, slots, m_makeSectorItem);
    // Written before the insert, so a write that throws leaves the list as it was.
    part->sectors.Write(lba - start, std::move(block), replace);
    m_parts.insert(m_parts.begin() + static_cast<std::ptrdiff_t>(index), std::move(part));
}

bool FileSysImage2::Contains(std::uint32_t lba) const
{
    return Covers(FindPart(lba), lba);
}

const std::uint8_t* FileSysImage2::Read(std::uint32_t lba) const
{
    const std::size_t index = FindPart(lba);
    // Beyond the last part is an error, while a gap before a later part reads as null.
    if (index >= m_parts.size())
        Fail("FileSysImage2::Read : lba out of range");
    if (m_parts[index]->start > lba)
        return nullptr;
    const auto* sectors = dynamic_cast<const SectorsPart*>(m_parts[index].get());
    if (!sectors)
        Fail("FileSysImage2::Read : lba points to invalid item");
    return sectors->sectors.Read(lba - sectors->start);
}

} // namespace FileSys
