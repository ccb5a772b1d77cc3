/*
 * Sorts media into families and properties by their numeric type, and finds that type from a
 * drive's profile number. The family tests compare ranges, so they depend on the order of the
 * enumeration. The profile table and the name table hold or use the same numbers, so renumbering a
 * type means changing them too.
 */
#include "engine/drive/MediumType.h"

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/tables/MediumNames.h"

namespace DrvLib {

bool MediumType::IsCD() const
{
    return value >= CDROM && value <= CDRW;
}

bool MediumType::IsDVD() const
{
    // Two ranges, because the values between DVDPlusR and DVDPlusRDL are not contiguous with the
    // DVD types.
    return (value >= DVDROM && value <= DVDPlusR) || (value >= DVDPlusRDL && value <= DVDRDL);
}

bool MediumType::IsBD() const
{
    return value >= BDR && value <= BDRRRM;
}

bool MediumType::IsHDDVD() const
{
    return value >= HDDVDR && value <= HDDVDROM;
}

bool MediumType::IsOverwritable() const
{
    return value == DVDRAM || value == DVDPlusRW || value == DVDPlusRWDL || value == BDRE;
}

bool MediumType::IsRewritable() const
{
    // Wider than IsOverwritable: CD-RW and the DVD-RW kinds can be rewritten but are not listed
    // there.
    switch (value) {
    case CDRW:
    case DVDRAM:
    case DVDRWRestrictedOverwrite:
    case DVDRW:
    case DVDRWSequential:
    case DVDPlusRW:
    case DVDPlusRWDL:
    case BDRE: return true;
    default: return false;
    }
}

bool MediumType::IsRecordable() const
{
    return value != CDROM && value != DVDROM && value != BDROM && value != HDDVDROM;
}

double MediumType::GetUnitSpeed() const
{
    // Kilobytes per second at 1x, so 16x on a DVD is 22160. Types that are neither DVD nor BD get
    // the CD figure.
    if (IsDVD())
        return 1385.0;
    if (IsBD())
        return 4495.5;
    return 176.4;
}

KString MediumType::GetName() const
{
    // The value indexes the name table directly, so one past its end must throw before the lookup.
    if (value >= kMediumNameCount)
        throw KException(ErrGeneral);
    return KString(kMediumNames[value]);
}

namespace {

struct ProfileType {
    uint16_t profile;
    uint8_t type;
};

// Searched in this order, the first equal profile wins; the zero profile
// ends the list. No profile gives 8.
constexpr ProfileType kProfiles[] = {
    {0x0008, 1},  {0x0009, 2},  {0x000A, 3},  {0x0010, 4},  {0x0011, 5},  {0x0012, 6},  {0x0013, 7},
    {0x0014, 9},  {0x001A, 10}, {0x001B, 11}, {0x0020, 12}, {0x0021, 13}, {0x0022, 14}, {0x002B, 15},
    {0x002A, 16}, {0x0015, 17}, {0x0016, 17}, {0x0040, 20}, {0x0041, 18}, {0x0042, 21}, {0x0043, 19},
    {0x0050, 24}, {0x0051, 22}, {0x0052, 25}, {0x0053, 23}, {0x0058, 26}, {0x005A, 27}, {0x0000, 0},
};

} // namespace

MediumType MediumType::FromProfile(uint16_t profile)
{
    for (const ProfileType& p : kProfiles) {
        // Tested before the comparison, so a profile of 0 gives Unknown instead of matching the
        // end mark.
        if (p.profile == 0)
            break;
        if (p.profile == profile)
            return MediumType(p.type);
    }
    return MediumType(Unknown);
}

} // namespace DrvLib
