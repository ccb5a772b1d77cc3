#include "engine/filesys/FileSysImage.h"

#include "engine/support/KException.h"

namespace FileSys {

namespace {

std::uint32_t Extend(DiscImage& area, std::uint32_t n)
{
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

std::uint32_t BurnItemList::GetSectorCount() const
{
    std::uint32_t total = 0;
    for (const auto& item : m_items) {
        const std::int32_t count = item->GetSectorCount();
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
    return static_cast<std::int64_t>(m_tailStart) - m_headStart + m_tail.GetSize();
}

DiscImage& FileSysImage::Route(std::uint32_t lba, std::uint32_t& index) const
{
    if (lba >= m_tailStart) {
        index = lba - m_tailStart;
        return m_tail;
    }
    if (lba < m_headStart)
        throw KException(4, KString("Logical block address is out of range"));
    index = lba - m_headStart;
    return m_head;
}

void FileSysImage::Write(std::uint32_t lba, SectorBlock block, bool replace)
{
    std::uint32_t index = 0;
    Route(lba, index).Write(index, std::move(block), replace);
}

bool FileSysImage::Contains(std::uint32_t lba) const
{
    if (lba < m_headStart && lba < m_tailStart)
        return false;
    std::uint32_t index = 0;
    return Route(lba, index).Contains(index);
}

const std::uint8_t* FileSysImage::Read(std::uint32_t lba) const
{
    std::uint32_t index = 0;
    return Route(lba, index).Read(index);
}

void FileSysImage::Reset()
{
    m_headStart = 0;
    m_tailStart = kNoTail;
    m_head.Clear();
    m_tail.Clear();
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
