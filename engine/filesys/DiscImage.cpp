#include "engine/filesys/DiscImage.h"

#include <cstring>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace FileSys {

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
        const std::uint64_t slots = (static_cast<std::uint64_t>(index) / m_growthStep + 1) * m_growthStep;
        m_sectors.resize(slots);
    } else if (m_sectors[index] && !replace) {
        throw KException(ErrGeneral, KString("Sector allocation conflict"));
    }
    m_sectors[index] = std::move(block);
}

const std::uint8_t* DiscImage::Read(std::uint32_t index) const
{
    return index < m_sectors.size() ? m_sectors[index].get() : nullptr;
}

void DiscImage::Clear()
{
    m_sectors.clear();
    m_sectors.shrink_to_fit();
}

} // namespace FileSys
