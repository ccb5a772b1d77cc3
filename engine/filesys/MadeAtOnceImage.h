#pragma once

#include "engine/filesys/FileSysImage.h"

namespace FileSys {

// The map of a session whose sectors must all be made now, because the
// tree changes right after it is laid out (sizes swapped for the file
// system and back): nothing may be left to be made later as it is read.
class MadeAtOnceImage : public IImage {
public:
    explicit MadeAtOnceImage(FileSysImage& image) : m_image(image) {}
    std::uint32_t GetFirstLBA() const override { return m_image.GetFirstLBA(); }
    std::int64_t GetSize() const override { return m_image.GetSize(); }
    void Write(std::uint32_t lba, SectorBlock block, bool replace) override
    {
        m_image.Write(lba, std::move(block), replace);
    }
    bool Contains(std::uint32_t lba) const override { return m_image.Contains(lba); }
    const std::uint8_t* Read(std::uint32_t lba) const override { return m_image.Read(lba); }

private:
    FileSysImage& m_image;
};

} // namespace FileSys
