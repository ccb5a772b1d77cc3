/*
 * Decides whether the medium in a drive can be erased or written, from the drive's disc
 * information and the medium type. The type tests are ranges over MediumType's numbers, so they
 * rely on the order of that enum. A last function applies a type test across the members of a
 * device group.
 */
#include "engine/drive/device/MMDevice.h"

#include "engine/drive/disc/DiscQueries.h"

namespace DrvLib {

namespace {

bool InRange(uint8_t value, uint8_t low, uint8_t high)
{
    return value >= low && value <= high;
}

} // namespace

bool MMDevice::IsErasable()
{
    uint8_t disc[kDiscInformationBytes] = {};
    if (ReadDiscInformation(disc))
        return (disc[2] & 0x10) != 0;
    // Without disc information: the DVD family, DVD-ROM excepted.
    const uint8_t type = GetMediumType();
    // Types 5 to 11 and 15 to 17; the double-density CD types 12 to 14 lie between and are left
    // out.
    return InRange(type, MediumType::DVDR, MediumType::DVDPlusR) ||
           InRange(type, MediumType::DVDPlusRDL, MediumType::DVDRDL);
}

bool MMDevice::IsWritable()
{
    uint8_t disc[kDiscInformationBytes] = {};
    const bool read = ReadDiscInformation(disc);
    // Disc status 0 empty, 1 incomplete.
    const bool open = read && (disc[2] & 0x03) <= 1;
    // The type can still give true when the disc information could not be read and `open` is
    // false.
    const uint8_t type = GetMediumType();
    if (InRange(type, MediumType::DVDROM, MediumType::DVDPlusR) ||
        InRange(type, MediumType::DVDPlusRDL, MediumType::BDRRRM)) {
        switch (type) {
        case MediumType::DVDRAM:
        case MediumType::DVDRWRestrictedOverwrite:
        case MediumType::DVDRW:
        case MediumType::DVDPlusRW:
        case MediumType::DVDPlusRWDL:
        case MediumType::BDRE: return true; // overwritable whatever the disc status says
        default: return open;
        }
    }
    return open;
}

bool AllDrivesHoldDVDMinusRW(MMDevice* device)
{
    auto* group = dynamic_cast<IDeviceMembers*>(device);
    // A null device or one that is no group ends here.
    if (!group)
        return false;
    for (int i = 0; i < group->GetMemberCount(); ++i) {
        const uint8_t type = group->GetMember(i).GetMediumType();
        if (type != MediumType::DVDRWRestrictedOverwrite && type != MediumType::DVDRWSequential)
            return false;
    }
    return true;
}

} // namespace DrvLib
