/*
 * Builds the fixed folder tree of a Video CD or Super Video CD and forms the numbered names of its
 * tracks and segment items. CreateVCDDiscStructure makes the folders first, then puts the files
 * from one of two tables into the standard folder. Entries that exist are kept as found, so a
 * second call on a filled tree adds just what is missing.
 */
#include "engine/media/video/VCDDiscStructure.h"

#include <cstdio>

#include "engine/filesys/FSObject.h"
#include "engine/media/video/VCDAttributes.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/tables/VcdNames.h"

namespace Projects {

namespace {

struct StandardFile {
    const char16_t* name;
    std::uint64_t size;
};

constexpr StandardFile kVCDFiles[] = {
    {u"INFO.VCD", 2048}, {u"ENTRIES.VCD", 2048}, {u"LOT.VCD", 65536}, {u"PSD.VCD", 8}};
constexpr StandardFile kSVCDFiles[] = {{u"INFO.SVD", 2048},   {u"ENTRIES.SVD", 2048}, {u"LOT.SVD", 65536},
                                       {u"TRACKS.SVD", 2048}, {u"SEARCH.DAT", 24},    {u"PSD.SVD", 8}};
constexpr char16_t kSearchFile[] = u"SEARCH.DAT";

FileSys::Directory* EnsureFolder(FileSys::Directory& parent, const char16_t* name)
{
    if (FileSys::Directory* existing = parent.GetDirectory(KString(name)))
        return existing;
    FileSys::FileTimes now;
    now.SetNow();
    return FileSys::AdoptChild(parent, KString(name), FileSys::NewDirectory(now, FileSys::kAttributeDirectory));
}

void EnsureStandardFile(FileSys::Directory& folder, const StandardFile& standard)
{
    const KString name(standard.name);
    // An existing file keeps its size and attributes; the marks set below go to newly made files.
    if (folder.GetFile(name))
        return;
    FileSys::FileTimes now;
    now.SetNow();
    FileSys::File* file = FileSys::AdoptChild(folder, name, FileSys::NewFile(KString(), now, 0, standard.size));
    if (!file)
        return;
    // The end-of-file mark set here is what makes VCDFlatReader flag the last sector. SEARCH.DAT
    // differs from the others in the first sub-header value, 1 instead of 0.
    VCDAttributes& attributes = GetVCDAttributes(*file);
    const bool search = name == KString(kSearchFile);
    attributes.SetSubheader(search ? 1 : 0, 0, kSubmodeData, 0);
    attributes.endOfFile = 1;
    attributes.endOfRecord = 0;
    attributes.mpeg = 0;
}

KString NumberedName(const char* format, int number, bool isVCD)
{
    // The format must take one int and end in a dot, since the extension has none: 3 gives
    // "AVSEQ03." and then "AVSEQ03.DAT". The width is a minimum, so 100 gives "AVSEQ100.DAT".
    char text[32];
    std::snprintf(text, sizeof text, format, number);
    return KString(text) + VCDSequenceExtension(isVCD);
}

} // namespace

int CreateVCDDiscStructure(FileSys::Directory& root, bool isVCD)
{
    EnsureFolder(root, VcdName::Ext);
    FileSys::Directory* sequences = EnsureFolder(root, isVCD ? VcdName::MpegAv : VcdName::Mpeg2);
    FileSys::Directory* standard = EnsureFolder(root, isVCD ? VcdName::Vcd : VcdName::Svcd);
    if (isVCD)
        EnsureFolder(root, VcdName::Cdi);
    EnsureFolder(root, VcdName::Segment);
    // EXT is looked up again because its result was dropped above. A missing SEGMENT or CDI folder
    // is not reported.
    if (!sequences || !standard || !root.GetDirectory(KString(VcdName::Ext)))
        return ErrGeneral;
    if (isVCD) {
        for (const StandardFile& file : kVCDFiles)
            EnsureStandardFile(*standard, file);
    } else {
        for (const StandardFile& file : kSVCDFiles)
            EnsureStandardFile(*standard, file);
    }
    return ErrNone;
}

KString VCDSequenceExtension(bool isVCD)
{
    return KString(isVCD ? u"DAT" : u"MPG");
}

KString VCDSequenceName(int number, bool isVCD)
{
    return NumberedName("AVSEQ%02d.", number, isVCD);
}

KString VCDSegmentName(int number, bool isVCD)
{
    return NumberedName("ITEM%04d.", number, isVCD);
}

} // namespace Projects
