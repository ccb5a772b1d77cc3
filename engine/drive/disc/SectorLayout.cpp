/*
 * Computes sector sizes and moves sectors between layouts with one table, a row per format and a
 * column per part. Bit i of a part mask selects column i, and parts lie in a buffer in that same
 * order, so the enum, the table and the buffers must agree. An unknown format gives size 0 and
 * converts nothing.
 */
#include "engine/drive/disc/SectorLayout.h"

#include <cstring>

namespace DrvLib {
namespace {

// Part sizes by format, columns in SectorPart bit order.
constexpr uint16_t kPartSizes[kSectorFormatCount][kSectorPartCount] = {
    {0, 0, 2352, 0, 16, 96, 96},    // audio
    {16, 0, 2048, 288, 16, 96, 96}, // Mode 1
    {16, 0, 2336, 0, 16, 96, 96},   // Mode 2 formless
    {16, 8, 2048, 280, 16, 96, 96}, // Mode 2 form 1
    {16, 8, 2324, 4, 16, 96, 96},   // Mode 2 form 2
};

// A sub-header is four bytes stored twice, so both halves must stay equal.
constexpr uint8_t kForm1SubHeaders[8] = {0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00};
// The sub-mode's form bit is what marks a form 2 sector: without it the
// sector would be read back as form 1 with a broken EDC.
constexpr uint8_t kForm2SubHeaders[8] = {0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x00};

bool KnownFormat(int32_t format)
{
    return format >= 0 && format < kSectorFormatCount;
}

} // namespace

SectorLayout::SectorLayout(int32_t format, uint32_t partMask) : m_format(format), m_partMask(partMask) {}

uint32_t SectorLayout::PartSize(int32_t format, uint32_t part)
{
    if (!KnownFormat(format))
        return 0;
    // Only a single bit matches a column; a combined mask such as 0x05 gives 0.
    for (int i = 0; i < kSectorPartCount; ++i)
        if (part == (1u << i))
            return kPartSizes[format][i];
    return 0;
}

uint32_t SectorLayout::PartsStoredIn(int32_t format, uint32_t bytes)
{
    if (!KnownFormat(format))
        return 0;
    // From the user data outward; a part the format lacks drops out.
    constexpr uint32_t kCuts[] = {SectorPartUserData, SectorPartUserData | SectorPartSubHeaders,
                                  SectorPartUserData | SectorPartSubHeaders | SectorPartEdcEcc, kMainSectorParts};
    // For Mode 2 form 1 the cuts measure 2048, 2056, 2336 and 2352 bytes, so 2336 gives mask 0x0E.
    // Audio has only user data among these parts, so 2352 gives 0x04 there.
    for (uint32_t cut : kCuts) {
        uint32_t parts = 0;
        for (int i = 0; i < kSectorPartCount; ++i)
            if ((cut & (1u << i)) && kPartSizes[format][i] != 0)
                parts |= 1u << i;
        if (GetSize(format, parts) == bytes)
            return parts;
    }
    return 0;
}

uint32_t SectorLayout::GetSize(int32_t format, uint32_t partMask)
{
    if (!KnownFormat(format))
        return 0;
    uint32_t size = 0;
    for (int i = 0; i < kSectorPartCount; ++i)
        if (partMask & (1u << i))
            size += kPartSizes[format][i];
    return size;
}

void SectorLayout::Convert(uint32_t sourceMask, uint32_t regenerateMask, const uint8_t* source,
                           uint8_t* destination) const
{
    if (!KnownFormat(m_format))
        return;
    // The two pointers advance separately. The source must hold all parts of sourceMask and the
    // destination GetSize() bytes, and they must not overlap.
    for (int i = 0; i < kSectorPartCount; ++i) {
        const uint32_t part = 1u << i;
        const uint32_t n = kPartSizes[m_format][i];
        if (m_partMask & part) {
            if ((sourceMask & part) && !(regenerateMask & part))
                std::memcpy(destination, source, n);
            else if (part == SectorPartSubHeaders && m_format == SectorFormatMode2Form1)
                std::memcpy(destination, kForm1SubHeaders, sizeof kForm1SubHeaders);
            else if (part == SectorPartSubHeaders && m_format == SectorFormatMode2Form2)
                std::memcpy(destination, kForm2SubHeaders, sizeof kForm2SubHeaders);
            else
                std::memset(destination, 0, n);
            destination += n;
        }
        // The source moves on even past a part that was not copied. Taking only user data from a
        // full Mode 1 sector skips 16 bytes, copies 2048 and passes over 288.
        if (sourceMask & part)
            source += n;
    }
}

} // namespace DrvLib
