/*
 * Keeps disc sectors in memory by index and stores the mostly empty ones shortened. Write takes
 * over a block, cuts its trailing zeros when that saves enough and records the kept length; Read
 * uses that length to tell a whole sector from one it must fill up again. A slot without bytes
 * reads as null.
 */
#include "engine/filesys/DiscImage.h"

#include <cstring>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace FileSys {

namespace {

// Sectors whose used part ends before this are packed; fuller ones keep
// their block (copying them would save little).
constexpr std::size_t kPackLimit = kImageSectorSize * 3 / 4;

// Scans back from the end, so zeros between data bytes count as used; a sector of zeros gives 0.
std::size_t UsedLength(const std::uint8_t* sector)
{
    std::size_t length = kImageSectorSize;
    while (length > 0 && sector[length - 1] == 0)
        --length;
    return length;
}

} // namespace

SectorBlock NewSector()
{
    SectorBlock block(new std::uint8_t[kImageSectorSize]);
    std::memset(block.get(), 0, kImageSectorSize);
    return block;
}

DiscImage::DiscImage(std::uint32_t initialSlots, std::uint32_t growthStep)
    : m_sectors(initialSlots), m_growthStep(growthStep == 0 ? 1 : growthStep)
{
}

void DiscImage::Write(std::uint32_t index, SectorBlock block, bool replace)
{
    if (index >= m_sectors.size()) {
        // With a step of 100, index 250 gives (2 + 1) * 100 = 300 slots. The product always
        // exceeds the index, so the resize only grows; 64 bits keep it from wrapping near the top
        // of the 32-bit range.
        const std::uint64_t slots = (static_cast<std::uint64_t>(index) / m_growthStep + 1) * m_growthStep;
        m_sectors.resize(slots);
    } else if (m_sectors[index].bytes && !replace) {
        // Thrown before the slot is touched, so the earlier sector stays.
        throw KException(ErrGeneral, KString("Sector allocation conflict"));
    }
    Slot& slot = m_sectors[index];
    slot.length = block ? static_cast<std::uint16_t>(kImageSectorSize) : 0;
    if (block) {
        const std::size_t used = UsedLength(block.get());
        if (used < kPackLimit) {
            // A sector of zeros keeps one byte, so it still reads as written.
            const std::size_t kept = used == 0 ? 1 : used;
            SectorBlock packed(new std::uint8_t[kept]);
            std::memcpy(packed.get(), block.get(), kept);
            block = std::move(packed);
            slot.length = static_cast<std::uint16_t>(kept);
        }
    }
    slot.bytes = std::move(block);
}

const std::uint8_t* DiscImage::Read(std::uint32_t index) const
{
    if (index >= m_sectors.size() || !m_sectors[index].bytes)
        return nullptr;
    const Slot& slot = m_sectors[index];
    if (slot.length == kImageSectorSize)
        return slot.bytes.get();
    thread_local std::uint8_t whole[kImageSectorSize];
    std::memcpy(whole, slot.bytes.get(), slot.length);
    std::memset(whole + slot.length, 0, kImageSectorSize - slot.length);
    return whole;
}

void DiscImage::Clear()
{
    m_sectors.clear();
    m_sectors.shrink_to_fit();
}

} // namespace FileSys
