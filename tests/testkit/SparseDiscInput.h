// A disc described by a few sectors, the form the file-system fuzz targets
// take their input in: a 32-bit little-endian sector count, then records
// of a 32-bit sector number and that sector's 2048 bytes (a short last
// record is zero-padded). Sectors not listed read as zeros.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "tests/testkit/MemoryDiscDevice.h"

inline MemoryDiscDevice SparseDiscFromInput(const uint8_t* data, size_t size)
{
    auto le32 = [](const uint8_t* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    uint32_t total = size >= 4 ? le32(data) : 0;
    total = total % (1u << 24); // at most 32 GiB of address space, never allocated
    std::map<uint32_t, std::vector<uint8_t>> sectors;
    for (size_t at = 4; at + 4 < size; at += 4 + 2048) {
        std::vector<uint8_t> bytes(2048, 0);
        const size_t take = std::min<size_t>(2048, size - at - 4);
        std::copy(data + at + 4, data + at + 4 + take, bytes.begin());
        sectors[le32(data + at)] = std::move(bytes);
    }
    return MemoryDiscDevice(std::move(sectors), total == 0 ? 1 : total);
}
