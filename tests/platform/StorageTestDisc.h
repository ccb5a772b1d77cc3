// A small pressed disc for storage-layer tests: 2048-byte blocks whose bytes
// tell their block and offset, so a read of the wrong block shows.
#pragma once

#include "platform/ScsiTarget.h"

#include <cstdint>
#include <string>
#include <vector>

inline uint8_t DiscPatternByte(uint32_t lba, uint32_t offset)
{
    return static_cast<uint8_t>(lba * 31 + offset * 7 + (offset >> 8));
}

inline std::string DiscPatternImage(uint32_t blocks)
{
    std::string image(static_cast<size_t>(blocks) * 2048, '\0');
    for (uint32_t lba = 0; lba < blocks; ++lba)
        for (uint32_t i = 0; i < 2048; ++i)
            image[static_cast<size_t>(lba) * 2048 + i] = static_cast<char>(DiscPatternByte(lba, i));
    return image;
}

inline bool HoldsDiscPattern(const std::vector<uint8_t>& block, uint32_t lba)
{
    if (block.size() != 2048)
        return false;
    for (uint32_t i = 0; i < 2048; ++i)
        if (block[i] != DiscPatternByte(lba, i))
            return false;
    return true;
}

// One command on a target with a vector as its data area.
inline Platform::PassThroughResult SendCommand(Platform::IScsiTarget& target, std::vector<uint8_t> cdb,
                                               Platform::DataDirection direction, std::vector<uint8_t>& data)
{
    Platform::PassThroughRequest request;
    request.cdb = cdb.data();
    request.cdbLength = static_cast<uint8_t>(cdb.size());
    request.direction = direction;
    request.data = data.empty() ? nullptr : data.data();
    request.dataLength = static_cast<uint32_t>(data.size());
    request.timeoutSeconds = 10;
    return target.Execute(request);
}

inline std::vector<uint8_t> Read10Cdb(uint32_t lba, uint16_t blocks)
{
    return {0x28,
            0,
            static_cast<uint8_t>(lba >> 24),
            static_cast<uint8_t>(lba >> 16),
            static_cast<uint8_t>(lba >> 8),
            static_cast<uint8_t>(lba),
            0,
            static_cast<uint8_t>(blocks >> 8),
            static_cast<uint8_t>(blocks),
            0};
}
