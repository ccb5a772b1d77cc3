// B5I and B6I images: user-data sectors, or raw ones with or without their
// sub-channel behind a pregap.
#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"
#include "engine/drive/image/ImageFormatParts.h"
#include "engine/drive/image/ImageFormatReaders.h"

namespace DrvLib::ImageFormat {

// Tells the layouts apart by probing fixed offsets, the plain user-data form first. The layout is
// filled in only on a match, so a false return leaves it untouched.
bool ReadB5i(const KString& path, uint64_t size, DiscLayout& layout)
{
    InputFile file(path);
    if (file.Matches(32768, kIsoDescriptor, 8)) {
        OneTrack(layout, kCooked, 0, size);
        return true;
    }
    static const uint8_t kPregapMark[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x90, 0x00, 0x48, 0x00, 0xD8};
    const uint32_t pregap =
        file.Matches(DiscFormat::kMode2SectorSize, kPregapMark, 16) ? DiscAddress::kPregapSectors : 0;
    // One raw sector in, the file holds either the first sector's sub-channel or the second
    // sector's sync and header. That header must be frame 1 of second 0 or 2, in mode 1.
    uint8_t probe[16];
    if (!file.ReadAt(DiscFormat::kRawSectorSize, probe, 16))
        return false;
    static const uint8_t kSub96[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x01, 0x00, 0x00};
    StoredLayout stored;
    if (std::memcmp(probe, kSub96, 16) == 0)
        stored = kMode1Sub96;
    else if (std::memcmp(probe, kSync, 12) == 0 && probe[12] == 0x00 && (probe[13] == 0x02 || probe[13] == 0x00) &&
             probe[14] == 0x01 && probe[15] == 0x01)
        stored = kRawMode1;
    else
        return false;
    // The pregap is skipped in stored sectors, so any sub-channel bytes are part of the distance.
    OneTrack(layout, stored, uint64_t(pregap) * stored.size, size);
    return true;
}

} // namespace DrvLib::ImageFormat
