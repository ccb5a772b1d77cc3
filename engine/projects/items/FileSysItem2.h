#pragma once

#include <cstdint>

#include "engine/filesys/IImage.h"
#include "engine/filesys/IBurnItem.h"
#include "engine/projects/readers/IReader.h"

namespace Projects {

// count sectors of an image from a first index, read through the image.
class FileSysItem2 : public IBurnItem {
public:
    FileSysItem2(FileSys::IImage* image, std::uint32_t first, std::uint32_t count)
        : m_image(image), m_first(first), m_count(count)
    {
    }

    std::unique_ptr<IReader> CreateReader(std::int32_t startSector) override;
    std::int32_t GetSectorCount() override { return static_cast<std::int32_t>(m_count); }
    std::unique_ptr<IBurnItem> Clone() const override
    {
        return std::make_unique<FileSysItem2>(m_image, m_first, m_count);
    }
    KString GetName() override { return KString(u"file system"); }

    // Sector i of the item (0-based); null for a sector never written.
    const std::uint8_t* ReadSector(std::uint32_t i) const { return m_image->Read(m_first + i); }
    FileSys::IImage* GetImage() const { return m_image; }
    std::uint32_t GetFirst() const { return m_first; }

private:
    FileSys::IImage* m_image;
    std::uint32_t m_first;
    std::uint32_t m_count;
};

} // namespace Projects
