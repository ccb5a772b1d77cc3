// Plain images: one track of sectors from the first byte, the sector size
// told by the image size.
#include "discformat/SectorSizes.h"
#include "engine/drive/image/ImageFormatParts.h"
#include "engine/drive/image/ImageFormatReaders.h"

namespace DrvLib::ImageFormat {

bool ReadIso(const KString& path, uint64_t size, DiscLayout& layout)
{
    for (const uint16_t stored : {DiscFormat::kDataSectorSize, DiscFormat::kRawSectorSize,
                                  DiscFormat::kForm1WithSubHeaderSize, DiscFormat::kForm2WithSubHeaderSize}) {
        if (size % stored != 0)
            continue;
        StoredLayout chosen = stored == DiscFormat::kDataSectorSize           ? kCooked
                              : stored == DiscFormat::kForm1WithSubHeaderSize ? kSubHeader2056
                                                                              : kSubHeader2332;
        if (stored == DiscFormat::kRawSectorSize) {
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
