/*
 * Hangs Video CD data on files of the tree, using the addresses of two keys: one lookup creates
 * the attributes on first use, the other only searches.
 */
#include "engine/media/video/VCDAttributes.h"

#include "engine/filesys/FSObject.h"

namespace Projects {

void VCDAttributes::SetSubheader(std::uint8_t file, std::uint8_t channel, std::uint8_t submode, std::uint8_t coding)
{
    const std::uint8_t four[4] = {file, channel, submode, coding};
    for (int i = 0; i < 8; ++i)
        subheader[i] = four[i % 4];
}

VCDAttributes& GetVCDAttributes(FileSys::File& file)
{
    if (auto* existing = static_cast<VCDAttributes*>(file.GetAttribute(&kVCDAttributesKey)))
        return *existing;
    auto made = std::make_unique<VCDAttributes>();
    // The reference is taken first because the next call moves ownership to the file.
    VCDAttributes& attributes = *made;
    file.SetAttribute(&kVCDAttributesKey, std::move(made));
    return attributes;
}

const VCDAVFlags* FindVCDAVFlags(const FileSys::File& file)
{
    return static_cast<const VCDAVFlags*>(file.GetAttribute(&kVCDAVFlagsKey));
}

} // namespace Projects
