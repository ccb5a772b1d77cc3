// The burning component's drive access and medium queries against a drive
// answering every command with arbitrary data. Byte 0 picks the query; the
// rest is what the drive answers (see ArbitraryDriveChannel), the scan and
// the selection included.
#include "platform/emulated/EmulatedStorage.h"
#include "tests/testkit/ArbitraryDriveChannel.h"
#include "tools/multidrive/MediumQueries.h"

#include <functional>
#include <vector>

using namespace Multidrive;

namespace {

using Query = std::function<void(TSCSIDevice&)>;

const std::vector<Query>& Queries()
{
    static const std::vector<Query> queries = {
        [](TSCSIDevice& d) { GetMediumType(d); },
        [](TSCSIDevice& d) { ReadCapabilities(d); },
        [](TSCSIDevice& d) { SetWriteParameters(d, false, true, GetMediumType(d), true); },
        [](TSCSIDevice& d) { SessionCount(d); },
        [](TSCSIDevice& d) { FormattedCapacity(d); },
        [](TSCSIDevice& d) { ISOVolumeSize(d); },
        [](TSCSIDevice& d) { FreeBlocksOnDisc(d); },
        [](TSCSIDevice& d) { TotalBlocksOnDisc(d); },
        [](TSCSIDevice& d) { Writable(d); },
    };
    return queries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    auto channel = std::make_shared<ArbitraryDriveChannel>(data + 1, size - 1);
    Platform::DriveSet set;
    Platform::EmulatedDriveSpec spec;
    spec.letter = 'E';
    spec.address = Platform::ScsiAddress{0, 0, 1, 0};
    set.drives.push_back(spec);
    Platform::EmulatedStorage storage(
        set, [channel](const Platform::RecorderConfig&, std::string&) -> std::shared_ptr<Platform::IScsiTarget> {
            return channel;
        });
    TSCSIDevice device;
    device.storage = &storage;
    if (ScanDevices(device, false, "", "") && SelectDeviceEntry(device, 0))
        Queries()[data[0] % Queries().size()](device);
    return 0;
}
