// What the title lookup needs of the engine object: the disc in a drive
// described by its table of contents.
#include "engine/api/CddbOperations.h"

#include "engine/drive/disc/DiscQueries.h"

namespace RavIZA {

int Orbisk::GetTrackStartAddresses(int index, std::vector<std::int32_t>& starts)
{
    return WithDevice(index, true, [&](DrvLib::MMDevice& device) {
        starts.clear();
        return DrvLib::ReadTrackStartAddresses(device, starts);
    });
}

std::unique_ptr<Media::CDTOCMatchParam> CreateCDTOCMatchParam(Orbisk& engine, int device)
{
    std::vector<std::int32_t> starts;
    if (engine.GetTrackStartAddresses(device, starts) != ErrNone)
        return nullptr;
    return Media::CDTOCMatchParam::FromTrackStarts(starts);
}

} // namespace RavIZA
