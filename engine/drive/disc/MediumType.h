// The kind of medium in a drive: one byte, 0 (unknown) to 27.
#pragma once

#include <cstdint>

#include "engine/support/text/KString.h"

namespace DrvLib {

struct MediumType {
    enum : uint8_t {
        Unknown = 0,
        CDROM = 1,
        CDR = 2,
        CDRW = 3,
        DVDROM = 4,
        DVDR = 5,
        DVDRAM = 6,
        DVDRWRestrictedOverwrite = 7,
        DVDRW = 8,
        DVDRWSequential = 9,
        DVDPlusRW = 10,
        DVDPlusR = 11,
        DDCDROM = 12,
        DDCDR = 13,
        DDCDRW = 14,
        DVDPlusRDL = 15,
        DVDPlusRWDL = 16,
        DVDRDL = 17,
        BDR = 18,
        BDRE = 19,
        BDROM = 20,
        BDRRRM = 21,
        HDDVDR = 22,
        HDDVDRW = 23,
        HDDVDROM = 24,
        HDDVDRAM = 25,
        HDDVDRDL = 26,
        HDDVDRWDL = 27,
    };
    static constexpr int kCount = 28;

    uint8_t value = Unknown;

    constexpr MediumType() = default;
    constexpr MediumType(uint8_t v) : value(v) {}
    constexpr operator uint8_t() const { return value; }

    bool IsCD() const;
    bool IsDVD() const;
    bool IsBD() const;
    // 22 to 24 only: the HD DVD-RAM and double-layer types are not counted.
    bool IsHDDVD() const;
    bool IsOverwritable() const;
    bool IsRewritable() const;
    bool IsRecordable() const;
    // KB/s of speed 1x.
    double GetUnitSpeed() const;
    // Throws KException 4 for a value of 28 or more.
    KString GetName() const;

    // The type of a current profile (GET CONFIGURATION); 0 when unlisted.
    static MediumType FromProfile(uint16_t profile);
};

} // namespace DrvLib
