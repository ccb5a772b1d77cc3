// Plain images: one track of sectors from the first byte, the sector size
// told by the image size.
#include "engine/drive/image/ImageFormatParts.h"
#include "engine/drive/image/ImageFormatReaders.h"

namespace DrvLib::ImageFormat {

bool ReadIso(const KString& path, uint64_t size, DiscLayout& layout)
{
    for (const uint16_t stored : {2048, 2352, 2056, 2332}) {
        if (size % stored != 0)
            continue;
        StoredLayout chosen = stored == 2048 ? kCooked : stored == 2056 ? kSubHeader2056 : kSubHeader2332;
        if (stored == 2352) {
            // Raw sectors: the mode byte of the first one tells Mode 1 from Mode 2.
            InputFile file(path);
            uint8_t header[16];
            chosen = file.ReadAt(0, header, 16) && header[15] == 1 ? kRawMode1 : kRawMode2Form1;
        }
        OneTrack(layout, chosen, 0, size);
        return true;
    }
    OneTrack(layout, kCooked, 0, size);
    return true;
}

} // namespace DrvLib::ImageFormat
