// Lorvico's Disc and Drive tabs built from gathered facts: the tree and its
// summary lines, the status and space rows, the wheel, the layer suffixes
// and the media table.
#include <gtest/gtest.h>

#include "tests/tools/forms/FormFakes.h"
#include "tools/disc/lorvico/LorvicoDiscTab.h"
#include "tools/disc/lorvico/LorvicoDriveTab.h"

using namespace Quorvex;

namespace {

// Sizes of media are in bytes, held as double. One of these units is 512 blocks of 2048 bytes.
constexpr double kTabMiB = 1048576.0;

// Facts of a disc that is present, with no sessions yet; the tests add those themselves. All sizes
// are in bytes.
DiscFacts Disc(TMediumTypeCode code, TMediumStatus status, double size, double used)
{
    DiscFacts facts;
    // Has to be cleared, since facts left at their defaults mean that there is no disc.
    facts.noDisc = false;
    facts.discType = "DISC";
    facts.medium.MediumTypeCode = code;
    facts.medium.MediumStatus = status;
    facts.medium.MediumSize = size;
    facts.medium.MediumUsedSize = used;
    // Held at zero when more is used than the medium holds, as in the case below with size 0 and 5
    // MB used.
    facts.medium.MediumFreeSize = size > used ? size - used : 0;
    return facts;
}

// A track as the drive would report it, start and length counted in blocks. Without the last
// argument it has no known file system.
GatheredTrack Track(std::int32_t number, TTrackFormatType format, std::int32_t start, std::int32_t blocks,
                    TFileSystemTypes systems = {})
{
    GatheredTrack track;
    track.info.TrackNumber = number;
    track.info.Format = format;
    track.info.StartLBA = start;
    track.info.Size = blocks;
    track.info.FileSystem = systems;
    return track;
}

// The value of the first row with that caption. A missing row gives "(none)", which a failed check
// shows apart from a row that is there but empty.
std::string Row(const DiscTab& tab, const std::string& caption)
{
    for (const auto& [name, value] : tab.rows)
        if (name == caption)
            return value;
    return "(none)";
}

class DiscTabsTest : public testing::Test {
protected:
    FormFakes::Services m_fakes;
};

} // namespace

TEST_F(DiscTabsTest, DataDiscGivesTreeLinesInOrderThenTheSummarisedRows)
{
    // The helper makes 698 MB free here, yet the expected free space is 0: nothing more can be
    // written to a complete disc.
    DiscFacts facts = Disc(mtcCD_ROM, mtCompleteDisk, 700 * kTabMiB, 2 * kTabMiB);
    facts.medium.LastSession = 1;
    GatheredSession session;
    session.number = 1;
    // 1024 blocks of 2048 bytes are 2,097,152 bytes, the 2 MB of both the session and the track
    // line.
    session.info.SessionSize = 1024;
    session.info.StartLBA = 0;
    TFileSystemTypes systems;
    systems.Include(fstISO9660);
    systems.Include(fstJoliet);
    // Included last but expected first, and on a line of its own; the two file systems share the
    // line after it.
    systems.Include(fstBootable);
    session.tracks.push_back(Track(1, tftDataMode1, 0, 1024, systems));
    facts.sessions.push_back(session);
    const DiscTab tab = BuildDiscTab(facts, m_fakes.services);
    // The tree comes first, each level one dash deeper than its parent, then the status and space
    // rows. Comparing the whole list also checks that no further line appears.
    const std::vector<std::string> expected = {"DISC",
                                               " -Session 1: 2 MB, LBA: 0",
                                               " --Track 1: 2 MB, LBA: 0, MODE1",
                                               " ---Bootable",
                                               " ---ISO9660 + Joliet",
                                               "Disc status: Complete disc",
                                               "Disc space: 700 MB (734,003,200 bytes)",
                                               "Used space: 2 MB (2,097,152 bytes)",
                                               "Free space: 0 MB (0 bytes)"};
    EXPECT_EQ(tab.summary, expected);
    EXPECT_EQ(Row(tab, "Sessions"), "1");
    // Down from the disc through session and track to the track's second entry, the file systems;
    // the first entry is Bootable.
    EXPECT_EQ(tab.root.children.at(0).children.at(0).children.at(1).image, diISO9660);
    EXPECT_EQ(tab.hint, "0%") << "2 of 700 MB, cut to a whole percent";
}

TEST_F(DiscTabsTest, AudioTracksCarryTheirCdTextNamesWithABlankPerformerLeftOut)
{
    DiscFacts facts = Disc(mtcCD_R, mtCompleteDisk, 700 * kTabMiB, 10 * kTabMiB);
    // This decides the root's text and picture: the tree says "Audio CD" although discType is
    // still "DISC".
    facts.medium.ExtendedMediumType = emtCD_Audio;
    facts.medium.LastSession = 1;
    GatheredSession session;
    session.number = 1;
    session.info.SessionSize = 600;
    // 300 blocks of 2048 bytes are 614,400 bytes, about 0.59 MB, shown as 1 MB because sizes in
    // the tree are rounded, not cut.
    session.tracks = {Track(1, tftAudio, 0, 300), Track(2, tftAudio, 300, 300), Track(3, tftAudio, 600, 1)};
    session.tracks[0].performer = "Band";
    session.tracks[0].title = "Song";
    // Spaces alone count as no performer, so the name is the title without a dash in front.
    session.tracks[1].performer = "  ";
    session.tracks[1].title = "Alone";
    facts.sessions.push_back(session);
    const DiscTab tab = BuildDiscTab(facts, m_fakes.services);
    EXPECT_EQ(tab.root.text, "Audio CD");
    EXPECT_EQ(tab.root.image, diAudioDisc);
    const DiscTreeNode& tracks = tab.root.children.at(0);
    ASSERT_EQ(tracks.children.size(), 3u);
    EXPECT_EQ(tracks.children[0].text, "Track 1: 1 MB, LBA: 0") << "audio is measured in 2048-byte blocks too";
    EXPECT_EQ(tracks.children[0].children.at(0).text, "Band - Song");
    EXPECT_EQ(tracks.children[1].children.at(0).text, "Alone");
    EXPECT_TRUE(tracks.children[2].children.empty()) << "no CD-Text, no name";
    EXPECT_EQ(tab.summary[3], " ---Band - Song");
}

TEST_F(DiscTabsTest, StatusFreeSpaceAndWheelFollowTheMedium)
{
    TFileSystemTypes udf;
    udf.Include(fstUDF);
    struct Case {
        TMediumTypeCode code;
        TMediumStatus status;
        double size, used;
        TFileSystemTypes firstTrack;
        const char* statusText;
        const char* free;
        const char* hint;
    };
    // The second and third cases differ in the file system: a complete DVD+RW without one on its
    // first track reads as empty, with UDF as complete. Free space is given for the empty and
    // incomplete discs and is 0 for complete ones. The wheel is used by size, cut to a whole
    // percent: 1999 of 4000 is 49.975 and gives 49%. A size of 0 must give 0%, not a division by
    // zero.
    const Case cases[] = {
        {mtcCD_R, mtEmptyDisk, 700 * kTabMiB, 0, {}, "Empty disc", "700 MB (734,003,200 bytes)", "0%"},
        {mtcDVD_PLUS_RW, mtCompleteDisk, 4000 * kTabMiB, 4000 * kTabMiB, {}, "Empty disc", "0 MB (0 bytes)", "100%"},
        {mtcDVD_PLUS_RW, mtCompleteDisk, 4000 * kTabMiB, 1000 * kTabMiB, udf, "Complete disc", "0 MB (0 bytes)", "25%"},
        {mtcDVD_PLUS_R,
         mtIncompleteDisk,
         4000 * kTabMiB,
         1999 * kTabMiB,
         {},
         "Incomplete disc",
         "2,001 MB (2,098,200,576 bytes)",
         "49%"},
        {mtcDVD_PLUS_R, mtOther, 0, 5 * kTabMiB, {}, "Unknown", "0 MB (0 bytes)", "0%"},
    };
    for (const Case& c : cases) {
        DiscFacts facts = Disc(c.code, c.status, c.size, c.used);
        // Set apart from the sessions, which stay empty here, so the status has to come from this
        // field.
        facts.firstTrackSystems = c.firstTrack;
        const DiscTab tab = BuildDiscTab(facts, m_fakes.services);
        SCOPED_TRACE(c.statusText);
        EXPECT_EQ(Row(tab, "Disc status"), c.statusText);
        EXPECT_EQ(Row(tab, "Free space"), c.free);
        EXPECT_EQ(tab.hint, c.hint);
    }
}

TEST_F(DiscTabsTest, NoDiscIsOneRowAndOneLine)
{
    // Default facts stand for an empty drive. The row and the summary still carry one line, so
    // neither view is left blank.
    const DiscTab tab = BuildDiscTab(DiscFacts{}, m_fakes.services);
    EXPECT_FALSE(tab.hasTree);
    EXPECT_EQ(tab.summary, std::vector<std::string>{"No disc"});
    ASSERT_EQ(tab.rows.size(), 1u);
    EXPECT_EQ(tab.rows[0].first, "No disc");
    EXPECT_EQ(tab.hint, "0%");
}

TEST(LayeredDiscTypeTest, BluRayOfTwoAndThreeLayersGetsItsSuffixes)
{
    EXPECT_EQ(LayeredDiscType("BD-R", mtcBluray_R, 25025314816.0), "BD-R");
    // Exactly twice the size above, so a second layer adds DL. The next size, about 100 GB, adds
    // XL after the DL instead of replacing it.
    EXPECT_EQ(LayeredDiscType("BD-R", mtcBluray_R, 50050629632.0), "BD-R DL");
    EXPECT_EQ(LayeredDiscType("BD-RE", mtcBluray_RE, 100103356416.0), "BD-RE DL XL");
    EXPECT_EQ(LayeredDiscType("DVD+R", mtcDVD_PLUS_R, 100103356416.0), "DVD+R") << "only Blu-ray media";
}

TEST_F(DiscTabsTest, DriveTabOfADvdReaderThatWritesCds)
{
    TDeviceInfo drive;
    drive.VendorID = u"ACME";
    drive.BufferSize = 2048;
    // Flags not in this list stay unset, and the expected table shows them as a dash. The list has
    // no DVD write flag, so every DVD line ends in one.
    for (TDeviceCapability flag : {dcReadCDR, dcReadCDRW, dcWriteCDR, dcWriteCDRW, dcReadDVD, dcReadDVDR, dcReadDVDRW,
                                   dcReadDVDRPlus, dcReadDVDRWPlus, dcReadDVDRAM, dcWriteTest})
        drive.Capabilities[flag] = true;
    const DriveTab tab = BuildDriveTab(drive, m_fakes.services);
    // Two of the 13 rows are blank spacers. The summary leaves them out, so the drive itself takes
    // 11 lines there and the media start at index 11.
    ASSERT_EQ(tab.rows.size(), 13u);
    EXPECT_EQ(tab.rows[0], (std::pair<std::string, std::string>{"Vendor", "ACME"}));
    EXPECT_EQ(tab.rows[6].second, "2048 KB");
    EXPECT_TRUE(tab.rows[7].first.empty() && tab.rows[10].first.empty()) << "the two blank rows";
    // The table has 20 rows, the summary 17 media lines, so the two are checked separately.
    ASSERT_EQ(tab.media.size(), 20u);
    const std::vector<std::string> media(tab.summary.begin() + 11, tab.summary.end());
    const std::vector<std::string> expected = {
        "CD-R: Read | Write", "CD-RW: Read | Write", "DVD-R: Read | -",  "DVD-RW: Read | -", "DVD+R: Read | -",
        "DVD+RW: Read | -",   "DVD-R DL: - | -",     "DVD-RW DL: - | -", "DVD+R DL: - | -",  "DVD+RW DL: - | -",
        "BD-R: - | -",        "BD-RE: - | -",        "BD-R XL: - | -",   "BD-RE XL: - | -",  "DVD-RAM: Read | -",
        "DVD-ROM: Read | -",  "BD-ROM: - | -"};
    EXPECT_EQ(media, expected);
    EXPECT_EQ(tab.summary[9], "Test write: Supported");
    // Its flag was not set above, and the line says so in words instead of being left out.
    EXPECT_EQ(tab.summary[10], "Buffer protection: Not supported");
}
