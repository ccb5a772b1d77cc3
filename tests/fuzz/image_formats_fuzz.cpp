// Disc images and their side files through the image player: building the
// layout, then reading sectors, whole sectors and the track answers,
// where the file keeps each track included.
//
// Input: byte 0 picks the image's extension, then the image bytes, then
// (after the first "\n--side--\n") the side file the format reads, if any.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/image/VDImageDevice.h"
#include "engine/support/errors/KException.h"
#include "tests/testkit/FuzzScratch.h"

namespace {

struct Format {
    const char* extension;
    const char* side; // extension of the side file, or null
};

constexpr Format kFormats[] = {
    {"iso", nullptr}, {"nrg", nullptr}, {"cdi", nullptr}, {"gi", nullptr}, {"pdi", nullptr}, {"mdf", "mds"},
    {"img", "ccd"},   {"img", "cue"},   {"dmg", nullptr}, {"bin", "cue"},  {"b5i", nullptr}, {"b6i", nullptr},
};

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Format& format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string marker = "\n--side--\n";
    const size_t split = input.find(marker);
    const std::string image = input.substr(0, split);
    const std::string side = split == std::string::npos ? std::string() : input.substr(split + marker.size());

    const std::string base = FuzzScratchFolder() + "/image.";
    for (const Format& f : kFormats)
        if (f.side)
            unlink((base + f.side).c_str());
    WriteFile(base + format.extension, reinterpret_cast<const uint8_t*>(image.data()), image.size());
    if (format.side && split != std::string::npos)
        WriteFile(base + format.side, reinterpret_cast<const uint8_t*>(side.data()), side.size());

    try {
        DrvLib::VDImageDevice device(KString((base + format.extension).c_str()), true);
        std::vector<uint8_t> buffer(8 * 2352);
        DrvLib::ScsiBuffer scsi(buffer.data(), uint32_t(buffer.size()));
        uint32_t last = 0;
        device.ReadCapacity(&last, nullptr);
        for (uint32_t lba : {0u, 16u, last, last - 3})
            device.Read10(lba, 4, scsi);
        device.ReadCD(0, 8, 0xF8, 0, scsi);
        device.ReadCD(last, 2, 0x10, 0, scsi);
        uint8_t info[DrvLib::kTrackInformationBytes];
        DrvLib::StoredTrack stored;
        for (uint32_t t = 0; t <= device.Layout().tracks.size() + 1; ++t) {
            device.ReadTrackInformation(t, info, 1);
            DrvLib::QueryStoredTrack(device, uint16_t(t), stored);
        }
        device.ReadTOC(0, scsi, 0, true, 0);
        std::vector<uint32_t> indexes;
        device.GetTrackIndexes(1, indexes);
    } catch (const KException&) {
        // Refused images are the expected answer to most inputs.
    }
    return 0;
}
