/*
 * Reads a Mount Rainier disc one block at a time through the address translation, and recognises
 * such a disc by two signatures at fixed distances before the end of track 1.
 */
#include "engine/drive/group/MRWDeviceDecorator.h"

#include "discformat/SectorSizes.h"

#include <cstring>

namespace DrvLib {

namespace {

bool BlockBeginsWith(MMDevice& device, uint32_t lba, const char* signature)
{
    ScsiBuffer block(DiscFormat::kDataSectorSize);
    return device.Read10(lba, 1, block) && std::memcmp(block.Data(), signature, 3) == 0;
}

} // namespace

bool MRWDeviceDecorator::Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer)
{
    if (uint64_t(blockCount) * DiscFormat::kDataSectorSize > buffer.Length())
        return false;
    // The caller's buffer gets only whole blocks that were read.
    ScsiBuffer scratch(DiscFormat::kDataSectorSize);
    for (uint32_t i = 0; i < blockCount; ++i) {
        // Logical 4351 lies at 5631 but 4352 at 5888, because the translation steps over 256
        // blocks there, so one read over a longer run could return blocks that are not user data.
        if (!Wrapped().Read10(PhysicalAddress(lba + i), 1, scratch))
            return false;
        std::memcpy(buffer.Data() + std::size_t(i) * DiscFormat::kDataSectorSize, scratch.Data(),
                    DiscFormat::kDataSectorSize);
    }
    return true;
}

bool IsMRWDisc(MMDevice& device)
{
    uint8_t track[kTrackInformationBytes] = {};
    if (!device.ReadTrackInformation(1, track, 1))
        return false;
    const uint32_t end = LoadHost32(track + 8) + LoadHost32(track + 24);
    return BlockBeginsWith(device, end - 32, "SIP") && BlockBeginsWith(device, end - 288, "SDT");
}

} // namespace DrvLib
