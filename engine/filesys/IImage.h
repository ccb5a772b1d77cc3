#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include "discformat/SectorSizes.h"

namespace FileSys {

inline constexpr std::size_t kImageSectorSize = DiscFormat::kDataSectorSize;

// One 2048-byte sector of a session being built; whoever holds the pointer
// owns the block.
using SectorBlock = std::unique_ptr<std::uint8_t[]>;

// A new zero-filled sector.
SectorBlock NewSector();

class IImage;

// A range of sectors made when they are read instead of held in memory
// (the directory areas of a large tree would otherwise take 2 KB per
// folder for the whole life of the session).
class ISectorGenerator {
public:
    virtual ~ISectorGenerator() = default;
    virtual std::uint32_t GetFirstLBA() const = 0;
    virtual std::uint32_t GetSectorCount() const = 0;
    // Writes the sector at lba (inside the range) into target, with the
    // neighbours that are made together with it.
    virtual void Generate(std::uint32_t lba, IImage& target) const = 0;
    // Writes every sector of the range into target.
    virtual void GenerateAll(IImage& target) const = 0;
};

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
    // The block there, or null when none was written. Copy it before the
    // thread reads another sector: a map may make the sector whole in a
    // buffer that the next read reuses.
    virtual const std::uint8_t* Read(std::uint32_t lba) const = 0;
    // Takes a generator for its range and returns null when the map can
    // make sectors as they are read; otherwise hands the generator back and
    // the caller writes its sectors.
    virtual std::unique_ptr<ISectorGenerator> AddGenerator(std::unique_ptr<ISectorGenerator> generator)
    {
        return generator;
    }
    virtual ~IImage() = default;
};

} // namespace FileSys
