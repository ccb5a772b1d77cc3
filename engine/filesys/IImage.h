#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace FileSys {

inline constexpr std::size_t kImageSectorSize = 2048;

// One 2048-byte sector of a session being built; whoever holds the pointer
// owns the block.
using SectorBlock = std::unique_ptr<std::uint8_t[]>;

// A new zero-filled sector.
SectorBlock NewSector();

// The in-memory sectors of a session being built, by logical block address.
class IImage {
public:
    virtual std::uint32_t GetFirstLBA() const = 0;
    // Sectors the map spans; -1 when open-ended.
    virtual std::int64_t GetSize() const = 0;
    // Takes the block (which may be null). An occupied address throws code 4
    // unless replace is set.
    virtual void Write(std::uint32_t lba, SectorBlock block, bool replace) = 0;
    // Whether the address lies in the map's in-memory area.
    virtual bool Contains(std::uint32_t lba) const = 0;
    // The block there, or null when none was written.
    virtual const std::uint8_t* Read(std::uint32_t lba) const = 0;
    virtual ~IImage() = default;
};

} // namespace FileSys
