// GI images: a 152-byte header, then user-data sectors.
#include "engine/drive/image/ImageFormatParts.h"
#include "engine/drive/image/ImageFormatReaders.h"

namespace DrvLib::ImageFormat {

bool ReadGi(const KString& path, uint64_t size, DiscLayout& layout)
{
    static const uint8_t kMark[7] = {0x00, 0x00, 0x22, 0x22, 0x22, 0x22, 0x2A};
    InputFile file(path);
    if (!file.Matches(96, kMark, 7))
        return false;
    OneTrack(layout, kCooked, 152, size);
    return true;
}

} // namespace DrvLib::ImageFormat
