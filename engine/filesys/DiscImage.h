#pragma once

#include <cstdint>
#include <vector>

#include "engine/filesys/IImage.h"

namespace FileSys {

// A growable array of in-memory sectors indexed from 0. A sector that is
// mostly zeros (a UDF file entry fills a tenth of its block) is kept
// without its trailing zeros, so a tree of many small files costs its
// descriptors, not 2 KiB each; such a sector is made whole again when
// read, into a buffer of the reading thread that its next read of a packed
// sector reuses.
class DiscImage : public IImage {
public:
    DiscImage(std::uint32_t initialSlots, std::uint32_t growthStep);

    std::uint32_t GetFirstLBA() const override { return 0; }
    std::int64_t GetSize() const override { return static_cast<std::int64_t>(m_sectors.size()); }
    // An index at or past the end grows the array to the next multiple of
    // the growth step above it.
    void Write(std::uint32_t index, SectorBlock block, bool replace) override;
    bool Contains(std::uint32_t index) const override { return index < m_sectors.size(); }
    const std::uint8_t* Read(std::uint32_t index) const override;
    void Clear();

private:
    struct Slot {
        // The whole sector, or its bytes up to the last non-zero one.
        SectorBlock bytes;
        std::uint16_t length = 0;
    };

    std::vector<Slot> m_sectors;
    std::uint32_t m_growthStep;
};

} // namespace FileSys
