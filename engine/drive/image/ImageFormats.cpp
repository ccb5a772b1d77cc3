/*
 * Maps an image's extension to its reader through a table and settles sector layouts that a reader
 * could not know. ReadProbed leaves a single track marked unknown with a stored size of 0;
 * ProbeSectorMode replaces such a mark once a candidate size and the first bytes of a sector are
 * at hand.
 */
#include "engine/drive/image/ImageFormats.h"

#include <sys/stat.h>

#include "discformat/SectorSizes.h"
#include "engine/drive/image/ImageFormatParts.h"
#include "engine/drive/image/ImageFormatReaders.h"
#include "engine/support/files/KStat.h"

namespace DrvLib {

namespace {

using namespace ImageFormat;

struct ImageFormatEntry {
    const char16_t* extension;
    Reader read;
};

constexpr ImageFormatEntry kFormats[] = {
    {u"iso", ReadIso}, {u"nrg", ReadNrg}, {u"cdi", ReadCdi}, {u"gi", ReadGi},   {u"pdi", ReadPdi}, {u"mdf", ReadMdf},
    {u"img", ReadImg}, {u"dmg", ReadDmg}, {u"bin", ReadBin}, {u"b5i", ReadB5i}, {u"b6i", ReadB5i},
};

} // namespace

namespace ImageFormat {

bool ReadProbed(DiscLayout& layout)
{
    MarkUnknown(OneTrack(layout), 0);
    return true;
}

} // namespace ImageFormat

bool ProbeSectorMode(LayoutTrack& track, const uint8_t first[20])
{
    const uint16_t stored = track.storedSectorSize;
    // The caller sets storedSectorSize to the size it wants tried, and only these two can be
    // probed. Each failure resets it to 0, so a rejected guess does not stay in the track.
    if (stored != DiscFormat::kDataSectorSize && stored != DiscFormat::kRawSectorSize) {
        track.storedSectorSize = 0;
        return false;
    }
    if (first[15] == 1) {
        Apply(track, stored == DiscFormat::kDataSectorSize ? kCooked : kRawMode1);
        return true;
    }
    if (first[15] == 2) {
        Apply(track, stored == DiscFormat::kDataSectorSize ? kCooked
                     : (first[18] & 0x20)                  ? kRawMode2Form2
                                                           : kRawMode2Form1);
        // kCooked carries data form 1, so a Mode 2 track stored with plain data sectors needs its
        // form put back to 2.
        track.dataForm = 2;
        return true;
    }
    track.storedSectorSize = 0;
    return false;
}

bool IsCueSheetImage(const KString& path)
{
    struct stat status;
    return Extension(path).CompareNoCase(u"bin") == 0 && KStat(SideFile(path, u"cue"), &status) == 0 &&
           S_ISREG(status.st_mode);
}

bool ReadImageLayout(const KString& path, uint64_t imageSize, DiscLayout& layout)
{
    const KString ext = Extension(path);
    for (const ImageFormatEntry& format : kFormats) {
        // The first matching extension decides; if its reader refuses the image, no other reader
        // is tried.
        if (ext.CompareNoCase(format.extension) == 0)
            return format.read(path, imageSize, layout);
    }
    return false;
}

} // namespace DrvLib
