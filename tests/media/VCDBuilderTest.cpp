// Layout of Video CD and Super Video CD discs: addresses, the standard
// files' bytes, the track list and the refusals.
#include "engine/filesys/FSObject.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/media/video/VCDAttributes.h"
#include "engine/media/video/VCDBuilder.h"
#include "engine/media/video/VCDDiscStructure.h"
#include "engine/projects/items/CachedAttr.h"
#include "engine/support/errors/EngineErrors.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Projects;

namespace {

// A project tree: the standard structure, sequence tracks and segment
// items of the given MPEG sector counts (the sources are never opened
// while laying out).
struct Disc {
    // Builds the empty standard tree of the chosen disc type. The check is a non-fatal EXPECT
    // because gtest's fatal assertions cannot be used in a constructor.
    explicit Disc(bool vcd = true) : isVCD(vcd)
    {
        FileSys::FileTimes times;
        root = FileSys::NewDirectory(times, FileSys::kAttributeDirectory);
        EXPECT_EQ(CreateVCDDiscStructure(*root, isVCD), ErrNone);
    }

    // The folder must be one that the standard structure already has, since the lookup result is
    // used unchecked. The tree takes over the new file; the returned pointer is only for looking
    // at it and for setting attributes.
    FileSys::File* Add(const char16_t* folder, const KString& name, std::uint64_t bytes)
    {
        FileSys::FileTimes times;
        FileSys::File* file = FileSys::AdoptChild(*root->GetDirectory(KString(folder)), name,
                                                  FileSys::NewFile(KString(u"/nowhere.mpg"), times, 0, bytes));
        GetVCDAttributes(*file).mpeg = 1;
        return file;
    }
    // One sector carries 2324 bytes of MPEG data, so 10000 sectors become a file of 23240000
    // bytes. The counter rises before use, which makes the first name number 1.
    FileSys::File* AddTrack(std::uint64_t sectors)
    {
        return Add(isVCD ? u"MPEGAV" : u"MPEG2", VCDSequenceName(++tracks, isVCD), sectors * 2324);
    }
    // Segments have a counter of their own, and their folder is the same for both disc types.
    FileSys::File* AddSegment(std::uint64_t sectors)
    {
        return Add(u"SEGMENT", VCDSegmentName(++segments, isVCD), sectors * 2324);
    }

    // Lays out the tree as it stands and fills image, trackList and length. It may be called again
    // after more items were added, as the test of the refusals does.
    int Build(bool trackAtOnce)
    {
        if (isVCD)
            return VCDBuilder(nullptr).Build(*root, image, trackList, KString(u"VIDEO"), &length, trackAtOnce);
        return SVCDBuilder(nullptr).Build(*root, image, trackList, KString(u"VIDEO"), &length, trackAtOnce);
    }

    // Gives the bytes held in memory for a standard file, or null if it has none. The path must
    // name an existing file; a wrong one is not caught here.
    const std::uint8_t* Content(const char16_t* path)
    {
        auto* file = static_cast<FileSys::File*>(root->FindByPath(KString(path)));
        auto* cached = static_cast<CachedAttr*>(file->GetAttribute(&kCachedAttrKey));
        return cached ? cached->Data() : nullptr;
    }
    std::uint32_t StartOf(const char16_t* path)
    {
        return static_cast<FileSys::File*>(root->FindByPath(KString(path)))->GetStartAddress();
    }

    bool isVCD;
    int tracks = 0;
    int segments = 0;
    std::unique_ptr<FileSys::Directory> root;
    FileSys::FileSysImage image;
    std::vector<TAOTrack> trackList;
    std::uint32_t length = 0;
};

// Reads the two-byte numbers of the standard files, high byte first: 0x02, 0xA3 gives 675.
unsigned BE16(const std::uint8_t* p)
{
    return unsigned(p[0]) << 8 | p[1];
}

} // namespace

TEST(VCDBuilder, OneTrackLayoutInBothWriteModes)
{
    // write mode, track start, disc length
    const struct {
        bool trackAtOnce;
        // Both modes start from 300 sectors of files and a track of 10000 sectors plus margins of
        // 75. Disc at once: 300 + 150 = 450 for the start, and 450 + 10075 + 150 = 10675 for the
        // length. Track at once: the pause is 152, so 300 + 152 = 452, and 452 + 10075 = 10527
        // with nothing added at the end.
        std::uint32_t trackStart, discLength;
    } cases[] = {{false, 450, 10675}, {true, 452, 10527}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trackAtOnce ? "track at once" : "disc at once");
        Disc disc;
        FileSys::File* track = disc.AddTrack(10000);
        ASSERT_EQ(disc.Build(c.trackAtOnce), ErrNone);
        EXPECT_EQ(disc.StartOf(u"\\VCD\\INFO.VCD"), 150u);
        EXPECT_EQ(disc.StartOf(u"\\VCD\\ENTRIES.VCD"), 151u);
        EXPECT_EQ(disc.StartOf(u"\\VCD\\LOT.VCD"), 152u);
        // LOT.VCD takes 32 sectors, so PSD.VCD starts at 152 + 32 = 184.
        EXPECT_EQ(disc.StartOf(u"\\VCD\\PSD.VCD"), 184u);
        ASSERT_EQ(disc.trackList.size(), 2u);
        EXPECT_EQ(disc.trackList[0].sectorCount, 300u);
        EXPECT_EQ(disc.trackList[1].sectorCount, 10075u);
        EXPECT_EQ(disc.trackList[1].secondCount, c.trackAtOnce ? 152u : 150u);
        EXPECT_EQ(disc.trackList[1].dataType, 13);
        EXPECT_EQ(track->GetStartAddress(), c.trackStart);
        // The margins count in the track's sectors but must not change the file's own size.
        EXPECT_EQ(track->GetSize(), 10000u * 2324);
        EXPECT_EQ(disc.length, c.discLength);
        // ENTRIES: track 2 at the track's start.
        const std::uint8_t* entries = disc.Content(u"\\VCD\\ENTRIES.VCD");
        ASSERT_NE(entries, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(entries), 8), "ENTRYVCD");
        EXPECT_EQ(BE16(entries + 10), 1u);
        const MSF start = MSF::FromLba(static_cast<std::int32_t>(c.trackStart));
        // Track 1 holds the file system, so the first MPEG track is number 2.
        EXPECT_EQ(entries[12], 0x02);
        EXPECT_EQ(entries[13], DiscAddress::ToBcd(start.minute));
        EXPECT_EQ(entries[14], DiscAddress::ToBcd(start.second));
        EXPECT_EQ(entries[15], DiscAddress::ToBcd(start.frame));
    }
}

TEST(VCDBuilder, PlaybackListsAndTheirOffsets)
{
    Disc disc;
    FileSys::File* first = disc.AddTrack(100);
    FileSys::File* second = disc.AddTrack(100);
    VCDAttributes& keys = GetVCDAttributes(*second);
    // Each pair is a key and the zero-based index of the item it leads to: key 1 goes to the first
    // track, key 3 back to this one. Key 2 is left out on purpose to make a gap.
    keys.keyTargets = {{1, 0}, {3, 1}};
    keys.nextTarget = 0;
    keys.timeOutTarget = 7; // names no item
    keys.waitTime = 61;
    (void)first;
    ASSERT_EQ(disc.Build(false), ErrNone);

    const std::uint8_t* info = disc.Content(u"\\VCD\\INFO.VCD");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info), 8), "VIDEO_CD");
    EXPECT_EQ(info[8], 2);
    // A list has 20 fixed bytes and 2 for each key, filled up to a multiple of 8. The first needs
    // 20, so 24; the second 20 + 3 * 2 = 26, so 32; the closing list takes 8. That makes 64.
    EXPECT_EQ(BE16(info + 46), 24u + 32u + 8u); // PSD size
    EXPECT_EQ(BE16(info + 52), 3u);

    const std::uint8_t* lot = disc.Content(u"\\VCD\\LOT.VCD");
    EXPECT_EQ(BE16(lot), 0u);
    EXPECT_EQ(BE16(lot + 2), 0u);
    EXPECT_EQ(BE16(lot + 4), 3u); // 24 bytes / 8
    // The closing list lies at byte 56 of PSD but gets no offset here; unused places hold 0xFFFF.
    EXPECT_EQ(BE16(lot + 6), 0xFFFFu);

    const std::uint8_t* psd = disc.Content(u"\\VCD\\PSD.VCD");
    // The first list: no keys, play item 2 (track 2).
    EXPECT_EQ(psd[0], 0x18);
    EXPECT_EQ(psd[2], 0);
    EXPECT_EQ(psd[3], 1);
    EXPECT_EQ(BE16(psd + 4), 1u);
    EXPECT_EQ(BE16(psd + 18), 2u);
    // No wait time was set for the first track, and the list then holds 255.
    EXPECT_EQ(psd[16], 255);
    // The second: keys 1..3, key 2 without a target.
    const std::uint8_t* list = psd + 24;
    // The count runs up to the highest key used, so the gap at key 2 takes a place as well.
    EXPECT_EQ(list[2], 3);
    EXPECT_EQ(list[3], 1);
    EXPECT_EQ(BE16(list + 4), 2u);
    EXPECT_EQ(BE16(list + 8), 0u);       // next: the first list
    EXPECT_EQ(BE16(list + 14), 0xFFFFu); // time-out to nothing
    EXPECT_EQ(list[16], 61);
    // The key words start at byte 20 and hold list offsets divided by 8: 0 is the first list, 3 is
    // this list at byte 24.
    EXPECT_EQ(BE16(list + 18), 3u);
    EXPECT_EQ(BE16(list + 20), 0u);
    EXPECT_EQ(BE16(list + 22), 0xFFFFu);
    EXPECT_EQ(BE16(list + 24), 3u);
    EXPECT_EQ(list[26], 0xFF); // fill up to the next multiple of 8
    // The closing list follows both others: 24 + 32 = 56.
    EXPECT_EQ(psd[56], 0x1F);
}

TEST(VCDBuilder, SegmentUnitsAndAddresses)
{
    Disc disc;
    disc.AddTrack(100);
    // Segments take whole units of 150 sectors. One sector over makes two units, so the next
    // segment starts at 225 + 300 = 525; the 10 sectors of the second fill one unit.
    FileSys::File* first = disc.AddSegment(151);
    FileSys::File* second = disc.AddSegment(10);
    ASSERT_EQ(disc.Build(true), ErrNone);
    // After PSD (185): rounded up to a multiple of 75.
    EXPECT_EQ(first->GetStartAddress(), 225u);
    EXPECT_EQ(second->GetStartAddress(), 525u);
    const std::uint8_t* info = disc.Content(u"\\VCD\\INFO.VCD");
    EXPECT_EQ(BE16(info + 54), 3u);
    EXPECT_EQ(info[48], 0x00); // 225 + 150 = 00:05:00
    EXPECT_EQ(info[49], 0x05);
    EXPECT_EQ(info[50], 0x00);
    EXPECT_EQ(info[56], 0x18);
    // Each unit has one byte from 56 on. The second segment begins with the third unit, hence byte
    // 58, and byte 59 is already past the last unit.
    EXPECT_EQ(info[58], 0x18);
    EXPECT_EQ(info[59], 0x00);
    // The first track ends with the last unit: 225 + 3 * 150 = 675.
    EXPECT_EQ(disc.trackList[0].sectorCount, 675u);
}

TEST(VCDBuilder, EntriesCountTracksAndAddressesInBcd)
{
    Disc disc;
    std::vector<FileSys::File*> tracks;
    for (int i = 0; i < 10; ++i)
        tracks.push_back(disc.AddTrack(1000));
    ASSERT_EQ(disc.Build(false), ErrNone);
    const std::uint8_t* entries = disc.Content(u"\\VCD\\ENTRIES.VCD");
    EXPECT_EQ(BE16(entries + 10), 10u);
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        // Entries are 4 bytes each after a head of 12: the track number, then minute, second and
        // frame.
        const std::uint8_t* entry = entries + 12 + 4 * k;
        EXPECT_EQ(entry[0], DiscAddress::ToBcd(static_cast<std::uint8_t>(k + 2))); // track 10 is 0x10
        const MSF start = MSF::FromLba(static_cast<std::int32_t>(tracks[k]->GetStartAddress()));
        EXPECT_EQ(entry[1], DiscAddress::ToBcd(start.minute));
        EXPECT_EQ(entry[2], DiscAddress::ToBcd(start.second));
        EXPECT_EQ(entry[3], DiscAddress::ToBcd(start.frame));
    }
    // The ninth entry is track 10. The literal value checks the BCD form without help from ToBcd;
    // plain binary would be 0x0A.
    EXPECT_EQ(entries[12 + 4 * 8], 0x10);
    // Tracks follow each other with a pause of 150 and margins of 75.
    EXPECT_EQ(tracks[1]->GetStartAddress() - tracks[0]->GetStartAddress(), 1000u + 75 + 150);
}

TEST(VCDBuilder, RefusesWhatDoesNotFit)
{
    {
        Disc none;
        EXPECT_EQ(none.Build(true), ErrNotAllowed);
    }
    {
        Disc many;
        // With the track for the file system these make 100, one more than a CD can have.
        for (int i = 0; i < 99; ++i)
            many.AddTrack(1);
        EXPECT_EQ(many.Build(true), ErrGeneral);
    }
    {
        Disc missing;
        missing.AddTrack(1);
        auto* folder = missing.root->GetDirectory(KString(u"VCD"));
        // Build fills the standard files it finds in the tree, so a missing one must end in an
        // error.
        folder->RemoveChild(folder->Find(KString(u"LOT.VCD")));
        EXPECT_EQ(missing.Build(true), ErrGeneral);
    }
    {
        // INFO has room for 1992 segment units: one more is refused, not
        // written past its sector.
        Disc large;
        large.AddTrack(1);
        // The unit bytes start at 56, and 56 + 1992 = 2048 fills the sector exactly. This largest
        // case must still pass, so that the refusal below is due to the one added unit.
        large.AddSegment(150 * 1992);
        EXPECT_EQ(large.Build(true), ErrNone);
        large.AddSegment(1);
        EXPECT_EQ(large.Build(true), ErrTooMuchData);
    }
}

TEST(VCDBuilder, SuperVideoCdTracksAndSearchFiles)
{
    Disc disc(false);
    FileSys::File* pal = disc.AddTrack(1000);
    FileSys::File* ntsc = disc.AddTrack(500);
    VCDAttributes& palAttributes = GetVCDAttributes(*pal);
    palAttributes.pal = 1;
    palAttributes.playMinutes = 1;
    palAttributes.playSeconds = 23;
    // Scan points are times from the start of the video in minutes, seconds and frames, with 75
    // frames to the second: the second point lies 75 sectors in.
    palAttributes.scanPoints = {MSF(0, 0, 37), MSF(0, 1, 0)};
    GetVCDAttributes(*ntsc).scanPoints = {MSF(0, 0, 40)};
    ASSERT_EQ(disc.Build(false), ErrNone);

    const std::uint8_t* info = disc.Content(u"\\SVCD\\INFO.SVD");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info), 8), "SUPERVCD");
    EXPECT_EQ(info[8], 1);
    EXPECT_EQ(info[30], 3);

    const std::uint8_t* tracks = disc.Content(u"\\SVCD\\TRACKS.SVD");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tracks), 8), "TRACKSVD");
    EXPECT_EQ(tracks[10], 2);
    // The play time is stored in BCD, so 23 seconds read 0x23.
    EXPECT_EQ(tracks[11], 0x01);
    EXPECT_EQ(tracks[12], 0x23);
    // The two 3-byte play times fill bytes 11 to 16, and one byte for each track follows. The
    // values differ in the bit 0x10; pal is set for the first track only.
    EXPECT_EQ(tracks[17], 0x1D);
    EXPECT_EQ(tracks[18], 0x0D);

    const std::uint8_t* search = disc.Content(u"\\SVCD\\SEARCH.DAT");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(search), 8), "SEARCHSV");
    // The points of both tracks form one list: two from the first and one from the second.
    EXPECT_EQ(BE16(search + 10), 3u);
    EXPECT_EQ(search[12], 1);
    // A point's disc address is the track's start, plus 30 sectors of front margin, plus the time
    // in frames. Leaving out the margin would make every search land 30 sectors early.
    const MSF firstPoint = MSF::FromLba(static_cast<std::int32_t>(pal->GetStartAddress() + 30 + 37));
    EXPECT_EQ(search[13], DiscAddress::ToBcd(firstPoint.minute));
    EXPECT_EQ(search[14], DiscAddress::ToBcd(firstPoint.second));
    EXPECT_EQ(search[15], DiscAddress::ToBcd(firstPoint.frame));
    const MSF third = MSF::FromLba(static_cast<std::int32_t>(ntsc->GetStartAddress() + 30 + 40));
    // Points take 3 bytes each from byte 13, so the third starts at 13 + 2 * 3 = 19 and has its
    // frame at 21.
    EXPECT_EQ(search[19], DiscAddress::ToBcd(third.minute));
    EXPECT_EQ(search[21], DiscAddress::ToBcd(third.frame));
    // TRACKS.SVD and SEARCH.DAT follow PSD one sector each.
    EXPECT_EQ(disc.StartOf(u"\\SVCD\\TRACKS.SVD"), 185u);
    EXPECT_EQ(disc.StartOf(u"\\SVCD\\SEARCH.DAT"), 186u);
}
