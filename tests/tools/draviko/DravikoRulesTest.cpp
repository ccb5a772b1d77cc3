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
    const Case cases[] = {
        {2, 840957664, SizeVerdict::Fits},          {2, 840957665, SizeVerdict::CdTooSmall},
        {3, 840957665, SizeVerdict::CdTooSmall},    {11, 4706074624, SizeVerdict::Fits},
        {11, 4706074625, SizeVerdict::DvdTooSmall}, {5, 4706074625, SizeVerdict::DvdTooSmall},
        {17, 4706074625, SizeVerdict::Fits},        {18, 8547991553, SizeVerdict::Fits},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckImageSize(c.code, c.size), c.verdict) << c.code << " " << c.size;
    EXPECT_STREQ(AvailableMegabytes(SizeVerdict::CdTooSmall), "802");
    EXPECT_STREQ(AvailableMegabytes(SizeVerdict::DvdTooSmall), "4,488");
}

TEST(DravikoImageTest, RawPlanAddsPregapAndGapsAndNumbersAcrossSessions)
{
    // One data track in a file 150 sectors longer: the pregap comes first.
    EXPECT_EQ(PlanRawTracks({{0, 1000, rtfMode1}}, 1150 * 2048LL),
              (std::vector<RawTrackEntry>{{1, 0, rtfMode1, -150, 150, 0}, {1, 1, rtfMode1, 0, 1000, 307200}}));
    // Two audio tracks that fill the file exactly: no gaps at all.
    EXPECT_EQ(PlanRawTracks({{0, 400, rtfAudio}, {400, 500, rtfAudio}}, 900 * 2352LL),
              (std::vector<RawTrackEntry>{{1, 1, rtfAudio, 0, 400, 0}, {2, 1, rtfAudio, 400, 500, 400 * 2352LL}}));
    // A hole between tracks (or sessions) becomes the next track's index 0.
    EXPECT_EQ(PlanRawTracks({{0, 400, rtfMode1}, {11800, 300, rtfMode2Form1}}, 400 * 2048LL + 300 * 2352LL),
              (std::vector<RawTrackEntry>{{1, 1, rtfMode1, 0, 400, 0},
                                          {2, 0, rtfMode2Form1, 400, 11400, 400 * 2048LL},
                                          {2, 1, rtfMode2Form1, 11800, 300, 400 * 2048LL + 11400 * 2352LL}}));
}

TEST(DravikoImageTest, RawPlanReadsWholeSectorsOfAFileThatHoldsThem)
{
    // A mode 1 track stored as whole 2352-byte sectors (a CloneCD image):
    // read as 2048-byte user data it would come from the wrong offsets.
    constexpr int whole = rdtSyncHeader | rdtData | rdtEDCECC;
    EXPECT_EQ(PlanRawTracks({{0, 2000, rtfMode1}, {2000, 400, rtfAudio}}, 2400 * 2352LL),
              (std::vector<RawTrackEntry>{{1, 1, rtfMode1, 0, 2000, 0, whole},
                                          {2, 1, rtfAudio, 2000, 400, 2000 * 2352LL, rdtData}}));
    EXPECT_EQ(PlannedBytes(PlanRawTracks({{0, 2000, rtfMode1}}, 2000 * 2352LL)), 2000 * 2352LL);
    // User data only stays as it was.
    EXPECT_EQ(PlanRawTracks({{0, 2000, rtfMode1}}, 2000 * 2048LL).front().dataMask, rdtData);
}

TEST(DravikoImageTest, PlannedBytesReachTheEndOfTheLastEntry)
{
    // Gaps between tracks that the file does not hold push the plan past its end.
    const std::vector<RawTrackEntry> plan =
        PlanRawTracks({{0, 676, rtfMode2Form1}, {826, 75, rtfMode2Form2}}, 751 * 2336LL);
    EXPECT_EQ(PlannedBytes(plan), 901 * 2352LL);
    EXPECT_GT(PlannedBytes(plan), 751 * 2336LL);
    EXPECT_EQ(PlannedBytes(PlanRawTracks({{0, 1000, rtfMode1}}, 1000 * 2048LL)), 1000 * 2048LL);
    EXPECT_EQ(PlannedBytes({}), 0);
}

TEST(DravikoImageTest, RawPlanOfAnImageBeyondTwoGigabytesKeepsItsOffsets)
{
    const std::int32_t sectors = 2000000; // 4 GB of mode 1 sectors
    const std::vector<RawTrackEntry> plan = PlanRawTracks({{0, sectors, rtfMode1}, {sectors, 300, rtfMode1}},
                                                          std::int64_t{sectors + 300} * 2048 + 150 * 2048);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[2].offset, 150 * 2048LL + std::int64_t{sectors} * 2048);
}

TEST(DravikoImageTest, CapacityDisplayAgainstTheChosenDisc)
{
    const CapacityView exact = MeasureAgainst(4706074624, 1);
    EXPECT_FALSE(exact.fits);
    EXPECT_EQ(exact.percent, 100);
    EXPECT_EQ(exact.freeMegabytes, 0);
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
    const CapacityView cd = MeasureAgainst(737277952 + 10 * 1048576, 0);
    EXPECT_FALSE(cd.fits);
    EXPECT_EQ(cd.freeMegabytes, 10);
}

TEST(DravikoSettingsTest, OptionsReadTheirDefaultsAndWriteTheirKeysButNotTheCopies)
{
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
    WriteDravikoOptions(settings, changed);
    EXPECT_EQ(settings.ReadString("Korvane", "FinalizeISO", "?"), "0");
    EXPECT_EQ(settings.ReadString("Korvane", "Cache", "?"), "64");
    const DravikoOptions back = ReadDravikoOptions(settings);
    EXPECT_FALSE(back.finalize);
    EXPECT_EQ(back.copies, 1);

    DravikoWindowState state;
    state.discColor = 0x00ABA601;
    state.device = 2;
    WriteDravikoWindowState(settings, state);
    EXPECT_EQ(settings.ReadString("Korvane", "DiscColor", "?"), "$00aba601");
    EXPECT_EQ(ReadDravikoWindowSettings(settings).discColor, 0x00ABA601u);
    EXPECT_EQ(ReadDravikoWindowSettings(settings).device, 2);
}

TEST(DravikoSettingsTest, CommandLineWordsArePositional)
{
    const DravikoArguments full = ParseDravikoArguments({"/d/x.iso", "e", "-b", "-x"});
    EXPECT_EQ(full.path, "/d/x.iso");
    EXPECT_EQ(full.drive, "E");
    EXPECT_TRUE(full.BurnAtOnce());
    EXPECT_TRUE(full.ExitAfterRun());
    // "-X" counts only as the fourth word.
    const DravikoArguments shifted = ParseDravikoArguments({"/d/x.iso", "E", "-X"});
    EXPECT_FALSE(shifted.BurnAtOnce());
    EXPECT_FALSE(shifted.ExitAfterRun());
    EXPECT_EQ(ParseDravikoArguments({"/d/x.iso", "E", "-BM"}).burn, "-BM");
    EXPECT_FALSE(ParseDravikoArguments({"/d/x.iso", "E", "-BM"}).BurnAtOnce()) << "only -B burns";
    EXPECT_TRUE(ParseDravikoArguments({"", "E", "-B"}).path.empty());
    EXPECT_FALSE(ParseDravikoArguments({"", "E", "-B"}).BurnAtOnce());
}
