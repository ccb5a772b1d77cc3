/*
 * Maps disc addresses to sectors held in two in-memory areas, a head and a tail, with generators
 * laid over both. Write, Contains and Read ask the generators first and only then turn the address
 * into an index in one area by means of the two starts. Moving a start later therefore shifts the
 * address of each sector already stored in its area. The burn items are kept alongside and play no
 * part in these lookups.
 */
#include "engine/filesys/FileSysImage.h"

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace FileSys {

namespace {

std::uint32_t Extend(DiscImage& area, std::uint32_t n)
{
    // The slot written lies past the current end, so no stored sector is hit: at size 16, n = 20
    // writes slot 19 and n = 10 changes nothing.
    if (n > 0 && area.GetSize() < n)
        area.Write(n - 1, SectorBlock(), false);
    return static_cast<std::uint32_t>(area.GetSize());
}

} // namespace

bool BurnItemList::Add(std::unique_ptr<Projects::IBurnItem> item)
{
    if (!item)
        return false;
    m_items.push_back(std::move(item));
    return true;
}

bool BurnItemList::AddFront(std::unique_ptr<Projects::IBurnItem> item)
{
    if (!item)
        return false;
    m_items.insert(m_items.begin(), std::move(item));
    return true;
}

std::uint32_t BurnItemList::GetSectorCount() const
{
    std::uint32_t total = 0;
    for (const auto& item : m_items) {
        const std::int32_t count = item->GetSectorCount();
        // Cast to unsigned, a -1 would take one sector off the total: 100 and -1 would give 99.
        if (count != -1)
            total += static_cast<std::uint32_t>(count);
    }
    return total;
}

FileSysImage::FileSysImage() = default;

std::int64_t FileSysImage::GetSize() const
{
    if (m_tailStart == kNoTail)
        return -1;
    // The span includes the gap between the areas: head start 100, tail start 1000 and 50 tail
    // sectors give 950.
    return static_cast<std::int64_t>(m_tailStart) - m_headStart + m_tail.GetSize();
}

DiscImage& FileSysImage::Route(std::uint32_t lba, std::uint32_t& index) const
{
    // Without a tail, m_tailStart is the highest 32-bit value, so ordinary addresses fall through
    // to the head.
    if (lba >= m_tailStart) {
        index = lba - m_tailStart;
        return m_tail;
    }
    if (lba < m_headStart)
        throw KException(ErrGeneral, KString("Logical block address is out of range"));
    index = lba - m_headStart;
    return m_head;
}

const ISectorGenerator* FileSysImage::GeneratorFor(std::uint32_t lba) const
{
    // Comparing the distance with the count avoids the overflow that first + count could have.
    // Where ranges overlap, the generator added first answers.
    for (const auto& generator : m_generators)
        if (lba >= generator->GetFirstLBA() && lba - generator->GetFirstLBA() < generator->GetSectorCount())
            return generator.get();
    return nullptr;
}

std::unique_ptr<ISectorGenerator> FileSysImage::AddGenerator(std::unique_ptr<ISectorGenerator> generator)
{
    m_generators.push_back(std::move(generator));
    return nullptr;
}

void FileSysImage::GeneratedSectors::Write(std::uint32_t lba, SectorBlock block, bool replace)
{
    auto& slot = m_sectors[lba];
    // A slot that operator[] has just made holds null, as does a sector recorded as empty, so
    // either can be filled without replace.
    if (slot && !replace)
        throw KException(ErrGeneral, KString("Sector allocation conflict"));
    slot = std::move(block);
}

const std::uint8_t* FileSysImage::GeneratedSectors::Read(std::uint32_t lba) const
{
    const auto found = m_sectors.find(lba);
    return found == m_sectors.end() ? nullptr : found->second.get();
}

void FileSysImage::Write(std::uint32_t lba, SectorBlock block, bool replace)
{
    // Refused even with replace set, since Read would go on answering from the generator.
    if (GeneratorFor(lba))
        throw KException(ErrGeneral, KString("Sector allocation conflict"));
    std::uint32_t index = 0;
    Route(lba, index).Write(index, std::move(block), replace);
}

bool FileSysImage::Contains(std::uint32_t lba) const
{
    if (GeneratorFor(lba))
        return true;
    // Route throws for an address below both starts; here the answer is a plain no.
    if (lba < m_headStart && lba < m_tailStart)
        return false;
    std::uint32_t index = 0;
    return Route(lba, index).Contains(index);
}

const std::uint8_t* FileSysImage::Read(std::uint32_t lba) const
{
    if (const ISectorGenerator* generator = GeneratorFor(lba)) {
        if (!m_generated.Contains(lba)) {
            // Only one call's output is kept, so pointers handed out from the call before end
            // here.
            m_generated.Clear();
            generator->Generate(lba, m_generated);
            // A sector the generator leaves empty reads as null without
            // making everything again.
            if (!m_generated.Contains(lba))
                m_generated.Write(lba, SectorBlock(), false);
        }
        return m_generated.Read(lba);
    }
    std::uint32_t index = 0;
    return Route(lba, index).Read(index);
}

void FileSysImage::Reset()
{
    m_headStart = 0;
    m_tailStart = kNoTail;
    m_head.Clear();
    m_tail.Clear();
    m_generators.clear();
    m_generated.Clear();
    m_items.Clear();
}

std::uint32_t FileSysImage::ExtendFileSysPart(std::uint32_t n)
{
    return Extend(m_head, n);
}

std::uint32_t FileSysImage::ExtendDiscPart(std::uint32_t n)
{
    return Extend(m_tail, n);
}

} // namespace FileSys
