// Draviko's rules without a window or an engine: the road an image takes,
// the disc it asks for, the size checks, the raw-track plan, the capacity
// display, the settings and the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/framework/QuorvexDevices.h"
#include "tools/image/draviko/DravikoImage.h"
#include "tools/image/draviko/DravikoSettings.h"

using namespace Quorvex;

TEST(DravikoImageTest, ExtensionChoosesTheRoadAndTheSheet)
{
    struct Case {
        const char* path;
        ImageRoad road;
        const char* sheet;
    };
    // The extension is matched without regard to case. A sheet that is already a .Cue keeps its
    // spelling, while other extensions are swapped for .cue. In "/d/x.iso/disc" the dot belongs to
    // the folder, so the file has no extension: it takes the raw road and .cue is appended.
    const Case cases[] = {
        {"/d/disc.iso", ImageRoad::Iso, "/d/disc.cue"},         {"/d/DISC.BIN", ImageRoad::Cue, "/d/DISC.cue"},
        {"/d/disc.Cue", ImageRoad::Cue, "/d/disc.Cue"},         {"/d/disc.nrg", ImageRoad::Raw, "/d/disc.cue"},
        {"/d/x.iso/disc", ImageRoad::Raw, "/d/x.iso/disc.cue"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoadOf(c.path), c.road) << c.path;
        EXPECT_EQ(CueSheetOf(c.path), c.sheet) << c.path;
    }
    EXPECT_EQ(WithExtension("/d/disc.cue", ".bin"), "/d/disc.bin");
}

TEST(DravikoImageTest, SizeAsksForTheSmallestDiscThatHoldsIt)
{
    // Each limit is inclusive, and one byte more asks for the next larger disc. The CD limit is
    // 800 * 1048576 = 838860800, which is lower than the 840957664 bytes that CheckImageSize still
    // lets onto a CD.
    EXPECT_EQ(RequiredMediumOf(838860800), " CD-R/RW");
    EXPECT_EQ(RequiredMediumOf(838860801), " DVD\xC2\xB1R/RW");
    EXPECT_EQ(RequiredMediumOf(4706074625), " DVD\xC2\xB1R/RW DL");
    EXPECT_EQ(RequiredMediumOf(8547991553), " BD-R/RE DL");
}

TEST(DravikoImageTest, TooSmallCdAndSingleLayerDvdAreRefused)
{
    struct Case {
        int code;
        std::int64_t size;
        SizeVerdict verdict;
    };
    // Codes 2 and 3 are measured as CDs, 5 and 11 as single-layer DVDs, each with its limit
    // included. Codes 17 and 18 pass with sizes above the DVD limit, so a larger disc is not
    // refused for its size here.
    const Case cases[] = {
        {2, 840957664, SizeVerdict::Fits},          {2, 840957665, SizeVerdict::CdTooSmall},
        {3, 840957665, SizeVerdict::CdTooSmall},    {11, 4706074624, SizeVerdict::Fits},
        {11, 4706074625, SizeVerdict::DvdTooSmall}, {5, 4706074625, SizeVerdict::DvdTooSmall},
        {17, 4706074625, SizeVerdict::Fits},        {18, 8547991553, SizeVerdict::Fits},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckImageSize(c.code, c.size), c.verdict) << c.code << " " << c.size;
    // The texts are ready for the message, thousands comma included.
    EXPECT_STREQ(AvailableMegabytes(SizeVerdict::CdTooSmall), "802");
    EXPECT_STREQ(AvailableMegabytes(SizeVerdict::DvdTooSmall), "4,488");
}

// Each input track gives its first sector, its length, its format, its offset in the file, its
// sector size, the parts kept of each sector and the pregap sectors the file holds. The plan turns
// it into an index 1 entry, with an index 0 entry before it when there is a gap.
TEST(DravikoImageTest, RawPlanAddsPregapAndGapsAndNumbersAcrossSessions)
{
    // One data track whose file keeps the 150-sector pregap before it.
    EXPECT_EQ(PlanRawTracks({{0, 1000, rtfMode1, 307200, 2048, rdtData, 150}}),
              (std::vector<RawTrackEntry>{{1, 0, rtfMode1, -150, 150, 0, rdtData, 2048},
                                          {1, 1, rtfMode1, 0, 1000, 307200, rdtData, 2048}}));
    // Two audio tracks back to back in the file: no gaps at all.
    EXPECT_EQ(
        PlanRawTracks({{0, 400, rtfAudio, 0, 2352, rdtData, 0}, {400, 500, rtfAudio, 400 * 2352, 2352, rdtData, 0}}),
        (std::vector<RawTrackEntry>{{1, 1, rtfAudio, 0, 400, 0, rdtData, 2352},
                                    {2, 1, rtfAudio, 400, 500, 400 * 2352LL, rdtData, 2352}}));
    // A hole between tracks (or sessions) the file does not keep becomes
    // the next track's index 0, made by the engine.
    constexpr int whole = rdtSyncHeader | rdtSubheaders | rdtData | rdtEDCECC;
    // Track 1 ends at sector 400 and the next starts at 11800, so index 0 covers 11800 - 400 =
    // 11400 sectors. Its offset and data parts are 0 because nothing is read from the file for it.
    // The file offset of track 2 therefore still follows track 1 directly, and its number goes on
    // from 1.
    EXPECT_EQ(PlanRawTracks(
                  {{0, 400, rtfMode1, 0, 2048, rdtData, 0}, {11800, 300, rtfMode2Form1, 400 * 2048, 2352, whole, 0}}),
              (std::vector<RawTrackEntry>{{1, 1, rtfMode1, 0, 400, 0, rdtData, 2048},
                                          {2, 0, rtfMode2Form1, 400, 11400, 0, 0, 2352},
                                          {2, 1, rtfMode2Form1, 11800, 300, 400 * 2048LL, whole, 2352}}));
}

// Each entry reads the sectors as the file keeps them: whole sectors, or
// 2336-byte Mode 2 sectors of a track-at-once image whose gaps are not kept.
TEST(DravikoImageTest, RawPlanReadsSectorsAsTheFileKeepsThem)
{
    // A 2336-byte sector is a 2352-byte one without its 12 sync and 4 header bytes, so the sync
    // header flag is missing here.
    constexpr int mode2 = rdtSubheaders | rdtData | rdtEDCECC;
    // The hole from sector 676 to 826 gives an index 0 of 150 sectors. It takes the sector size of
    // its track, though the file has no bytes for it.
    EXPECT_EQ(PlanRawTracks(
                  {{0, 676, rtfMode2Form1, 0, 2336, mode2, 0}, {826, 300, rtfMode2Form2, 676 * 2336, 2336, mode2, 0}}),
              (std::vector<RawTrackEntry>{{1, 1, rtfMode2Form1, 0, 676, 0, mode2, 2336},
                                          {2, 0, rtfMode2Form2, 676, 150, 0, 0, 2336},
                                          {2, 1, rtfMode2Form2, 826, 300, 676 * 2336LL, mode2, 2336}}));
    // A gap the file keeps is read from just before the track.
    constexpr int raw1 = rdtSyncHeader | rdtData | rdtEDCECC;
    const std::vector<RawTrackEntry> kept =
        PlanRawTracks({{0, 500, rtfMode1, 0, 2352, raw1, 0}, {650, 300, rtfAudio, 650 * 2352, 2352, rdtData, 150}});
    // Three entries: track 1, the gap of track 2, and track 2 itself.
    ASSERT_EQ(kept.size(), 3u);
    // The gap starts at 650 - 150 = 500, both as a sector and in the file, and reaches back to the
    // end of track 1. Unlike a gap made by the engine it has a real offset and data parts.
    EXPECT_EQ(kept[1], (RawTrackEntry{2, 0, rtfAudio, 500, 150, 500 * 2352LL, rdtData, 2352}));
    // Sectors kept with their sub-channel (or scrambled) cannot be burned as they are.
    EXPECT_TRUE(
        PlanRawTracks({{0, 500, rtfMode1, 0, 2352, raw1, 0}, {500, 300, rtfAudio, 500 * 2352, 2448, 0, 0}}).empty());
}

TEST(DravikoImageTest, PlannedBytesReachTheEndOfTheFurthestEntry)
{
    constexpr int mode2 = rdtSubheaders | rdtData | rdtEDCECC;
    // The second track starts at byte 676 * 2336 and adds 300 sectors, which ends at 976 * 2336.
    // The 150 sectors between the tracks are not in the file and must not be counted.
    EXPECT_EQ(PlannedBytes(PlanRawTracks(
                  {{0, 676, rtfMode2Form1, 0, 2336, mode2, 0}, {826, 300, rtfMode2Form2, 676 * 2336, 2336, mode2, 0}})),
              976 * 2336LL);
    // An empty plan, as an unusable image gives, needs no bytes.
    EXPECT_EQ(PlannedBytes({}), 0);
}

TEST(DravikoImageTest, RawPlanOfAnImageBeyondTwoGigabytesKeepsItsOffsets)
{
    const std::int32_t sectors = 2000000; // 4 GB of mode 1 sectors
    // 307200 + 4096000000 = 4096307200 is beyond the 2147483647 of a 32-bit int. The sector count
    // is widened before the multiplication, because the product would overflow otherwise.
    const std::int64_t second = 150 * 2048LL + std::int64_t{sectors} * 2048;
    const std::vector<RawTrackEntry> plan = PlanRawTracks(
        {{0, sectors, rtfMode1, 150 * 2048, 2048, rdtData, 150}, {sectors, 300, rtfMode1, second, 2048, rdtData, 0}});
    // The kept pregap gives the first entry and the two tracks follow without a hole, so plan[2]
    // is the second track.
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[2].offset, second);
    EXPECT_EQ(PlannedBytes(plan), second + 300 * 2048);
}

TEST(DravikoImageTest, CapacityDisplayAgainstTheChosenDisc)
{
    // An image that fills the DVD to the last byte counts as not fitting in this display, although
    // CheckImageSize accepts the same size.
    const CapacityView exact = MeasureAgainst(4706074624, 1);
    EXPECT_FALSE(exact.fits);
    EXPECT_EQ(exact.percent, 100);
    EXPECT_EQ(exact.freeMegabytes, 0);
    // 1073741824 bytes are about 22.8 percent of the DVD, and the percentage is cut, not rounded.
    // Exactly 1 GB is still shown in megabytes; one byte more switches the display to gigabytes
    // with two decimals.
    const CapacityView gigabyte = MeasureAgainst(1073741824, 1);
    EXPECT_TRUE(gigabyte.fits);
    EXPECT_EQ(gigabyte.percent, 22);
    EXPECT_FALSE(gigabyte.totalInGigabytes);
    EXPECT_EQ(gigabyte.totalNumber, "1,024");
    const CapacityView over = MeasureAgainst(1073741825, 1);
    EXPECT_TRUE(over.totalInGigabytes);
    EXPECT_EQ(over.totalNumber, "1.00");
    // Out of the box's range counts as the DVD; a CD too small shows what is missing.
    EXPECT_EQ(MeasureAgainst(1073741824, 9).percent, 22);
    // The size is 10 MB above the CD's capacity. The free amount stays positive and then means the
    // missing megabytes, so a caller has to look at fits to tell the two apart.
    const CapacityView cd = MeasureAgainst(737277952 + 10 * 1048576, 0);
    EXPECT_FALSE(cd.fits);
    EXPECT_EQ(cd.freeMegabytes, 10);
}

TEST(DravikoSettingsTest, OptionsReadTheirDefaultsAndWriteTheirKeysButNotTheCopies)
{
    // No file exists at this path, so reading falls back to the default of every option.
    TSettingsFile empty("/nonexistent/korvane.ini");
    empty.Load();
    const DravikoOptions defaults = ReadDravikoOptions(empty);
    EXPECT_TRUE(defaults.finalize && defaults.eject && defaults.burnProof && defaults.opc);
    EXPECT_FALSE(defaults.verify || defaults.lowSpeed);
    EXPECT_EQ(defaults.buffer, 128);

    DravikoOptions changed;
    changed.finalize = false;
    changed.buffer = 64;
    changed.copies = 3;
    TSettingsFile settings("/nonexistent/korvane.ini");
    // The values are read back from the same settings object, so the test does not need a file on
    // disk.
    WriteDravikoOptions(settings, changed);
    EXPECT_EQ(settings.ReadString("Korvane", "FinalizeISO", "?"), "0");
    EXPECT_EQ(settings.ReadString("Korvane", "Cache", "?"), "64");
    const DravikoOptions back = ReadDravikoOptions(settings);
    EXPECT_FALSE(back.finalize);
    // The 3 copies were not written, so reading gives the default of 1 again.
    EXPECT_EQ(back.copies, 1);

    DravikoWindowState state;
    state.discColor = 0x00ABA601;
    state.device = 2;
    WriteDravikoWindowState(settings, state);
    // Colours are stored as a dollar sign and eight lower-case hex digits, leading zeros included,
    // and the reader must accept that form.
    EXPECT_EQ(settings.ReadString("Korvane", "DiscColor", "?"), "$00aba601");
    EXPECT_EQ(ReadDravikoWindowSettings(settings).discColor, 0x00ABA601u);
    EXPECT_EQ(ReadDravikoWindowSettings(settings).device, 2);
}

TEST(DravikoSettingsTest, CommandLineWordsArePositional)
{
    // The words are path, drive, burn and exit, in this order. Lower case is accepted, and the
    // drive letter comes out in upper case.
    const DravikoArguments full = ParseDravikoArguments({"/d/x.iso", "e", "-b", "-x"});
    EXPECT_EQ(full.path, "/d/x.iso");
    EXPECT_EQ(full.drive, "E");
    EXPECT_TRUE(full.BurnAtOnce());
    EXPECT_TRUE(full.ExitAfterRun());
    // "-X" counts only as the fourth word.
    const DravikoArguments shifted = ParseDravikoArguments({"/d/x.iso", "E", "-X"});
    EXPECT_FALSE(shifted.BurnAtOnce());
    EXPECT_FALSE(shifted.ExitAfterRun());
    // The third word is kept as given even when it does not start a burn.
    EXPECT_EQ(ParseDravikoArguments({"/d/x.iso", "E", "-BM"}).burn, "-BM");
    EXPECT_FALSE(ParseDravikoArguments({"/d/x.iso", "E", "-BM"}).BurnAtOnce()) << "only -B burns";
    EXPECT_TRUE(ParseDravikoArguments({"", "E", "-B"}).path.empty());
    // Without an image path there is nothing to burn, so -B alone does not start a run.
    EXPECT_FALSE(ParseDravikoArguments({"", "E", "-B"}).BurnAtOnce());
}
