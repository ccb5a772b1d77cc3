// Small disc images made in the tests: sectors whose user data name their
// own LBA, stored cooked or as raw sectors of a given mode.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "discformat/ByteFields.h"
#include "discformat/CdSectorCoder.h"
#include "engine/support/text/MSF.h"

#include <gtest/gtest.h>

// The 2048 bytes of user data that block `lba` carries.
inline std::string UserData(uint32_t lba)
{
    std::string data(2048, '\0');
    std::memcpy(data.data(), &lba, 4);
    for (size_t i = 4; i < data.size(); ++i)
        data[i] = char((lba * 7 + i) & 0xFF);
    // Volume descriptors where ISO 9660 puts them, so tools that look for
    // a file system find one.
    if (lba == 16 || lba == 17) {
        std::memset(data.data(), 0, data.size());
        std::memcpy(data.data(),
                    lba == 16 ? "\x01"
                                "CD001\x01"
                              : "\xFF"
                                "CD001\x01",
                    7);
    }
    if (lba == 16) {
        // Volume space size (both byte orders) of a 300-sector volume and
        // the logical block size 2048.
        const uint8_t sizes[] = {0x2C, 0x01, 0, 0, 0, 0, 0x01, 0x2C};
        std::memcpy(data.data() + 80, sizes, 8);
        const uint8_t block[] = {0x00, 0x08, 0x08, 0x00};
        std::memcpy(data.data() + 128, block, 4);
        data[120] = 1, data[123] = 1, data[124] = 1, data[127] = 1; // one volume in the set, number 1
    }
    return data;
}

inline std::string CookedSectors(uint32_t first, uint32_t count)
{
    std::string bytes;
    for (uint32_t i = 0; i < count; ++i)
        bytes += UserData(first + i);
    return bytes;
}

// A whole Mode 1 sector of `lba` (address with the 150-frame offset).
inline std::string RawMode1Sector(uint32_t lba)
{
    std::string sector(DiscFormat::kRawSectorSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(sector.data());
    std::memcpy(p + 16, UserData(lba).data(), 2048);
    DiscFormat::BuildMode1Sector(p, MSF::FromFrames(lba, 150), true, true);
    return sector;
}

// A whole Mode 2 form 1 sector with its sub-header.
inline std::string RawMode2Form1Sector(uint32_t lba)
{
    std::string sector(DiscFormat::kRawSectorSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(sector.data());
    p[18] = p[22] = 0x08;
    std::memcpy(p + 24, UserData(lba).data(), 2048);
    DiscFormat::BuildMode2Form1Sector(p, MSF::FromFrames(lba, 150), true, true);
    return sector;
}

// A whole Mode 2 form 2 sector: 2324 bytes of user data (the first 2048
// as a form 1 sector of that block would carry), then its EDC.
inline std::string RawMode2Form2Sector(uint32_t lba)
{
    std::string sector(DiscFormat::kRawSectorSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(sector.data());
    p[18] = p[22] = 0x20;
    std::memcpy(p + 24, UserData(lba).data(), 2048);
    for (size_t i = 24 + 2048; i < 24 + 2324; ++i)
        p[i] = uint8_t(lba + i);
    DiscFormat::BuildMode2Form2Sector(p, MSF::FromFrames(lba, 150), true, true);
    return sector;
}

inline std::string RawMode1Sectors(uint32_t first, uint32_t count)
{
    std::string bytes;
    for (uint32_t i = 0; i < count; ++i)
        bytes += RawMode1Sector(first + i);
    return bytes;
}

inline std::string AudioSectors(uint32_t count, char fill)
{
    return std::string(size_t(count) * DiscFormat::kRawSectorSize, fill);
}

// A field of 2, 4 or 8 bytes written at an offset of an image kept in a
// string, the string grown to hold it.
inline uint8_t* FieldAt(std::string& s, size_t at, int bytes)
{
    if (s.size() < at + bytes)
        s.resize(at + bytes);
    return reinterpret_cast<uint8_t*>(s.data() + at);
}

inline void PutLE(std::string& s, size_t at, uint64_t v, int bytes)
{
    uint8_t* p = FieldAt(s, at, bytes);
    switch (bytes) {
    case 2: Bytes::PutLE16(p, static_cast<uint16_t>(v)); break;
    case 4: Bytes::PutLE32(p, static_cast<uint32_t>(v)); break;
    default: Bytes::PutLE64(p, v); break;
    }
}

inline void PutBE(std::string& s, size_t at, uint64_t v, int bytes)
{
    uint8_t* p = FieldAt(s, at, bytes);
    switch (bytes) {
    case 2: Bytes::PutBE16(p, static_cast<uint16_t>(v)); break;
    case 4: Bytes::PutBE32(p, static_cast<uint32_t>(v)); break;
    default: Bytes::PutBE64(p, v); break;
    }
}

// Equality of two byte strings without printing them whole.
inline ::testing::AssertionResult SameBytes(const std::string& got, const std::string& expected)
{
    if (got == expected)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << got.size() << " bytes, expected " << expected.size()
                                         << "; first difference at byte " << at;
}
