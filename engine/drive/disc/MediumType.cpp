/*
 * Sorts media into families and capabilities by the one-byte type, and derives that byte from the
 * profile a drive reports. The family tests compare ranges of the enum, so renumbering or
 * inserting a type changes their answers. The unit speed builds on those tests, while the
 * capability tests list single types.
 */
#include "engine/drive/disc/MediumType.h"

#include "discformat/MmcProfiles.h"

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
    // Two ranges, because the double-density CD types 12 to 14 sit between the DVD values.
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
    // Narrower than the list in MMDevice::IsWritable: the DVD-RW types are not counted here, not
    // even restricted overwrite.
    return value == DVDRAM || value == DVDPlusRW || value == DVDPlusRWDL || value == BDRE;
}

bool MediumType::IsRewritable() const
{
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
    // Works by exclusion, so Unknown gives true as well.
    return value != CDROM && value != DVDROM && value != BDROM && value != HDDVDROM;
}

double MediumType::GetUnitSpeed() const
{
    if (IsDVD())
        return 1385.0;
    if (IsBD())
        return 4495.5;
    // What is neither DVD nor BD gets the CD speed, HD DVD and Unknown included: 75 sectors of
    // 2352 bytes a second are 176.4 KB.
    return 176.4;
}

KString MediumType::GetName() const
{
    // The value indexes the name table directly, and the constructor accepts any byte, so the
    // bound is checked here.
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
    {MmcProfile::CdRom, MediumType::CDROM},
    {MmcProfile::CdR, MediumType::CDR},
    {MmcProfile::CdRw, MediumType::CDRW},
    {MmcProfile::DvdRom, MediumType::DVDROM},
    {MmcProfile::DvdMinusR, MediumType::DVDR},
    {MmcProfile::DvdRam, MediumType::DVDRAM},
    {MmcProfile::DvdMinusRwRestricted, MediumType::DVDRWRestrictedOverwrite},
    {MmcProfile::DvdMinusRwSequential, MediumType::DVDRWSequential},
    {MmcProfile::DvdPlusRw, MediumType::DVDPlusRW},
    {MmcProfile::DvdPlusR, MediumType::DVDPlusR},
    {MmcProfile::DdCdRom, MediumType::DDCDROM},
    {MmcProfile::DdCdR, MediumType::DDCDR},
    {MmcProfile::DdCdRw, MediumType::DDCDRW},
    {MmcProfile::DvdPlusRDualLayer, MediumType::DVDPlusRDL},
    {MmcProfile::DvdPlusRwDualLayer, MediumType::DVDPlusRWDL},
    {MmcProfile::DvdMinusRDualLayerSequential, MediumType::DVDRDL},
    {MmcProfile::DvdMinusRDualLayerJump, MediumType::DVDRDL},
    {MmcProfile::BdRom, MediumType::BDROM},
    {MmcProfile::BdRSequential, MediumType::BDR},
    {MmcProfile::BdRRandom, MediumType::BDRRRM},
    {MmcProfile::BdRe, MediumType::BDRE},
    {MmcProfile::HdDvdRom, MediumType::HDDVDROM},
    {MmcProfile::HdDvdR, MediumType::HDDVDR},
    {MmcProfile::HdDvdRam, MediumType::HDDVDRAM},
    {MmcProfile::HdDvdRw, MediumType::HDDVDRW},
    {MmcProfile::HdDvdRDualLayer, MediumType::HDDVDRDL},
    {MmcProfile::HdDvdRwDualLayer, MediumType::HDDVDRWDL},
    {MmcProfile::None, MediumType::Unknown},
};

} // namespace

MediumType MediumType::FromProfile(uint16_t profile)
{
    for (const ProfileType& p : kProfiles) {
        // Stops at the end marker before comparing, so profile 0 takes the same way out as an
        // unlisted one. Several profiles may share a type: both dual-layer DVD-R profiles give 17.
        if (p.profile == 0)
            break;
        if (p.profile == profile)
            return MediumType(p.type);
    }
    return MediumType(Unknown);
}

} // namespace DrvLib
