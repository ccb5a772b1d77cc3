// DMG images: one track whose sector layout the player probes.
#include "engine/drive/image/ImageFormatParts.h"
#include "engine/drive/image/ImageFormatReaders.h"

namespace DrvLib::ImageFormat {

bool ReadDmg(const KString&, uint64_t, DiscLayout& layout)
{
    return ReadProbed(layout);
}

} // namespace DrvLib::ImageFormat
