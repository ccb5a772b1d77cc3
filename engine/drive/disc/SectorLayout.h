// Which parts of a raw CD sector a buffer holds, and how to move a sector
// from one set of parts to another.
#pragma once

#include <cstdint>

namespace DrvLib {

// Numbered as the host's raw-write track formats.
enum SectorFormat : int32_t {
    SectorFormatAudio = 0,
    SectorFormatMode1 = 1,
    SectorFormatMode2Formless = 2,
    SectorFormatMode2Form1 = 3,
    SectorFormatMode2Form2 = 4,
};

// The same bits as the host's raw-write data-type flags, in the order the
// parts follow each other in a sector buffer.
enum SectorPart : uint32_t {
    SectorPartSyncHeader = 0x01,
    SectorPartSubHeaders = 0x02,
    SectorPartUserData = 0x04,
    SectorPartEdcEcc = 0x08,
    SectorPartSubchannelPQ = 0x10,
    SectorPartSubchannelPW = 0x20,
    SectorPartSubchannelRW = 0x40,
};

constexpr int kSectorFormatCount = 5;
constexpr int kSectorPartCount = 7;
constexpr uint32_t kMainSectorParts = 0x0F;

class SectorLayout {
public:
    SectorLayout(int32_t format, uint32_t partMask);

    int32_t Format() const { return m_format; }
    uint32_t PartMask() const { return m_partMask; }
    uint32_t GetSize() const { return GetSize(m_format, m_partMask); }

    // Bytes taken by the selected parts of a format; 0 for an unknown format.
    static uint32_t GetSize(int32_t format, uint32_t partMask);
    // Bytes of one part (a single SectorPart bit) of a format.
    static uint32_t PartSize(int32_t format, uint32_t part);
    // The parts a stored sector of `bytes` holds: the user data and, as far
    // as the size reaches, the sub-header, EDC/ECC and sync and header around
    // it, as images keep sectors; 0 when no such cut has that size.
    static uint32_t PartsStoredIn(int32_t format, uint32_t bytes);

    // Fills `destination` with this layout's parts, taken from a source that
    // holds the parts of `sourceMask` one after another. Parts missing from
    // the source or named in `regenerateMask` are left for the builders:
    // zeros, except the fixed sub-headers of Mode 2 form 1 and form 2 sectors.
    void Convert(uint32_t sourceMask, uint32_t regenerateMask, const uint8_t* source, uint8_t* destination) const;

private:
    int32_t m_format;
    uint32_t m_partMask;
};

} // namespace DrvLib
