/*
 * Reads a BD-R's tracks into a list of POWTrack and does the sector bookkeeping a planner needs on
 * them. ReadTrackLayout asks the device for the disc's state first, then for each track in turn;
 * Allocate and Close change only the in-memory track and never touch the disc.
 */
#include "engine/projects/bluray/POWTrack.h"

#include <algorithm>
#include <cstring>

#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace Projects {

namespace {

// A field the device already turned into host order.
std::int32_t Field32(const std::uint8_t* p)
{
    // Copied byte by byte because p may not be aligned for a 32-bit read.
    std::int32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

} // namespace

int DiscSectors(DrvLib::MMDevice& device, std::uint32_t& sectors)
{
    // ReadCapacity reports the last address, so the sector count is one more.
    std::uint32_t lastLba = 0, blockLength = 0;
    if (!device.ReadCapacity(&lastLba, &blockLength))
        return DrvLib::ErrorCodeFromDeviceSense(device);
    // A blank disc has no recorded capacity yet: its size is what it takes.
    sectors = std::max(lastLba + 1, DrvLib::GetMediumCapacity(device));
    return ErrNone;
}

std::pair<std::int32_t, std::int32_t> POWTrack::Allocate(std::int32_t n)
{
    if (nextWritable < 0 || IsFull())
        throw KException(ErrGeneral, KString("Could not allocate space in closed track"));
    // Summed in 64 bits so that a large n can't overflow before the comparison.
    if (static_cast<std::int64_t>(nextWritable) + n > End())
        throw KException(ErrGeneral, KString("Required sector count more than free space"));
    nextWritable += n;
    lastRecorded = nextWritable - 1;
    if (nextWritable == End())
        nextWritable = -1;
    // Returns lastRecorded + 1 because nextWritable may just have become -1. Taking 10 sectors at
    // 90 in a track that ends at 100 gives {99, 100} and closes the track.
    return {lastRecorded, lastRecorded + 1};
}

void POWTrack::Close()
{
    lastRecorded = End() - 1;
    nextWritable = -1;
}

int ReadTrackLayout(DrvLib::MMDevice* device, POWTrackLayout* layout)
{
    if (!device || !layout || device->GetMediumType() != DrvLib::MediumType::BDR)
        return ErrGeneral;
    layout->clear();
    std::uint8_t disc[DrvLib::kDiscInformationBytes] = {};
    if (!device->ReadDiscInformation(disc))
        return DrvLib::ErrorCodeFromDeviceSense(*device);
    if ((disc[2] & 0x03) == 0) {
        std::uint32_t sectors = 0;
        if (const int code = DiscSectors(*device, sectors))
            return code;
        layout->push_back({0, static_cast<std::int32_t>(sectors), -1, 0});
        return ErrNone;
    }
    // The track count is split over two bytes: 2 in the low one and 1 in the high one make 258.
    const unsigned lastTrack = disc[6] | (unsigned(disc[11]) << 8);
    for (unsigned number = 1; number <= lastTrack; ++number) {
        std::uint8_t info[DrvLib::kTrackInformationBytes] = {};
        if (!device->ReadTrackInformation(number, info, 1))
            return DrvLib::ErrorCodeFromDeviceSense(*device);
        POWTrack track;
        track.start = Field32(info + 8);
        track.size = Field32(info + 24);
        // Each address has its own validity bit; without it the field keeps its default of -1.
        if (info[7] & 0x02)
            track.lastRecorded = Field32(info + 28);
        if (info[7] & 0x01)
            track.nextWritable = Field32(info + 12);
        layout->push_back(track);
    }
    return ErrNone;
}

} // namespace Projects
