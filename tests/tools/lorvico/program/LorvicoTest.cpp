// Lorvico on emulated recorders: the summary of a blank CD-R, of data discs
// burned by Brasko (one and two sessions) against what xorriso and udfinfo
// read from the same backing file, and the drive part of the summary.
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <regex>

#include "engine/media/cdtext/CDTextEncoder.h"
#include "platform/recorder/DiscStateFile.h"
#include "tests/disctools/DiscToolKit.h"
#include "tests/testkit/TestData.h"
#include "tools/disc/lorvico/qt/QtLorvicoWindow.h"

using namespace DiscToolKit;

namespace {

// The Lorvico window in the test's process, with a clipboard that keeps the copied text for the
// tests. The presenter is given the clipboard and the window the presenter, so the members are
// declared in that order.
class LorvicoWindow : public Engine {
public:
    explicit LorvicoWindow(const std::string& folder)
        : Engine(false), presenter(sdk, services, forms, clipboard, folder), window(presenter)
    {
        // Done in the body because the runner needs the address of the window, which is the last
        // member to be built.
        forms = QtFormRunner(&window);
    }
    // Hidden while the presenter is still alive; the members are destroyed after this body.
    ~LorvicoWindow() { window.hide(); }

    bool Start()
    {
        window.show();
        // The disc is read while the event loop turns, and a summary with any line in it marks the
        // end. False after 20 seconds.
        return QTest::qWaitFor([this] { return !presenter.Summary().empty(); }, 20000);
    }

    std::vector<std::string> Summary() const { return presenter.Summary(); }

    CopiedText clipboard;
    Lorvico::Tfrm_Main presenter;
    QtLorvicoWindow window;
};

// The line of the summary starting with that text; empty when none.
std::string Line(const std::vector<std::string>& lines, const std::string& start)
{
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0)
            return line;
    return {};
}

// xorriso's table of contents: per session its start and size in blocks.
struct TocSession {
    long start = 0, blocks = 0;
};

// The sessions in the order in which xorriso lists them.
std::vector<TocSession> XorrisoSessions(const std::string& image)
{
    const CommandResult toc = RunCommand("xorriso -indev " + ShellQuote(image) + " -toc 2>&1");
    std::vector<TocSession> sessions;
    // The three numbers are the session's index, its first block and its size in blocks, marked
    // with an s. The index is not used further.
    const std::regex line(R"(ISO session\s*:\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)s)");
    for (std::sregex_iterator it(toc.output.begin(), toc.output.end(), line), end; it != end; ++it)
        sessions.push_back({std::stol((*it)[2]), std::stol((*it)[3])});
    // Prints xorriso's output when no line matched. The test goes on from here, so callers assert
    // the count before they take an element.
    EXPECT_FALSE(sessions.empty()) << toc.output;
    return sessions;
}

// The disc's entry first, then one per track: title and performer.
Media::CDTextEntryList CdTextEntries(std::initializer_list<std::pair<const char*, const char*>> texts)
{
    Media::CDTextEntryList list;
    for (const auto& [title, performer] : texts) {
        Media::CDTextEntry entry;
        // Both texts are set even when empty, so the place in the list alone tells which track an
        // entry belongs to.
        entry.texts[Media::kTagTitle] = KString(title);
        entry.texts[Media::kTagPerformer] = KString(performer);
        list.push_back(entry);
    }
    return list;
}

// Rounded to the nearest whole number, as the summary does: 300 blocks are 0.59 MB and give "1".
std::string Megabytes(long blocks)
{
    return std::to_string(std::llround(blocks * 2048.0 / 1048576.0));
}

class LorvicoTest : public DiscToolTest {
protected:
    void SetUp() override
    {
        // The base sets up first, since the files below go into the test's folder.
        DiscToolTest::SetUp();
        Write(m_dir.Path() / "src" / "readme.txt", "read me\n");
        // Three mebibytes, so that the sizes compared in megabytes are not all 0.
        Write(m_dir.Path() / "src" / "photos" / "day.jpg", std::string(3 << 20, 'j'));
    }
};

} // namespace

TEST_F(LorvicoTest, BlankCdrReadsAsAnEmptyDiscWithTheDriveBehindIt)
{
    Drive("CD-R");
    LorvicoWindow lorvico(m_dir.Path());
    ASSERT_TRUE(lorvico.Start());
    const std::vector<std::string> summary = lorvico.Summary();
    EXPECT_EQ(Line(summary, "Disc status"), "Disc status: Empty disc");
    EXPECT_EQ(Line(summary, "Used space"), "Used space: 0 MB (0 bytes)");
    EXPECT_NE(Line(summary, "Current write speed: "), "");
    // The drive part follows an empty line, in the tab's order.
    const auto blank = std::find(summary.begin(), summary.end(), std::string());
    ASSERT_NE(blank, summary.end());
    const std::vector<std::string> drive(blank + 1, summary.end());
    // 11 lines about the drive and 17 about media, so index 11 is the first medium, CD-R. The
    // exact count is needed for the fixed indexes below.
    ASSERT_EQ(drive.size(), 11u + 17u);
    EXPECT_EQ(drive[0], "Vendor: ACME");
    EXPECT_EQ(drive[1], "Product: DISC WRITER");
    EXPECT_EQ(drive[2], "Firmware version: 1.50");
    EXPECT_EQ(drive[3], "Serial number: SN77");
    EXPECT_EQ(drive[9], "Test write: Supported");
    EXPECT_EQ(drive[10], "Buffer protection: Supported");
    EXPECT_EQ(drive[11], "CD-R: Read | Write");
    EXPECT_EQ(Line(drive, "DVD-ROM"), "DVD-ROM: Read | -");
    EXPECT_EQ(Line(drive, "BD-ROM:"), "BD-ROM: Read | -");
    EXPECT_EQ(Line(drive, "DVD-RAM"), "DVD-RAM: Read | -");
    auto* media = lorvico.window.findChild<QTreeWidget*>(QStringLiteral("lw_ReadWrite"));
    EXPECT_EQ(media->topLevelItemCount(), 20);
    // Read and write both in sight, none cut.
    lorvico.window.findChild<QTabWidget*>()->setCurrentWidget(lorvico.window.findChild<QWidget*>("tab_Drive"));
    QTest::qWait(20);
    const QHeaderView* columns = media->header();
    // The right edge of the last column has to end inside the visible area, or the user would have
    // to scroll to see Write.
    EXPECT_LE(columns->sectionViewportPosition(2) + columns->sectionSize(2), media->viewport()->width());
    // Columns 1 and 2 are Read and Write. Each must be wider than its longest text, since a width
    // just equal leaves no room for margins.
    for (int column : {1, 2})
        for (int row = 0; row < media->topLevelItemCount(); ++row)
            EXPECT_GT(columns->sectionSize(column),
                      media->fontMetrics().horizontalAdvance(media->topLevelItem(row)->text(column)))
                << column << " " << row;

    QTest::mouseClick(lorvico.window.findChild<QPushButton*>(QStringLiteral("btn_Copy")), Qt::LeftButton);
    EXPECT_EQ(lorvico.clipboard.text, lorvico.presenter.SummaryText());
    // The copied text ends its last line with a line break, which the text box does not have.
    EXPECT_EQ(lorvico.window.findChild<QPlainTextEdit*>(QStringLiteral("mem_Summary"))->toPlainText().toStdString() +
                  "\n",
              lorvico.clipboard.text);
    Snap(lorvico.window, "lorvico-blank");
}

TEST_F(LorvicoTest, DataDvdAgreesWithXorrisoAndUdfinfo)
{
    REQUIRE_TOOLS("xorriso", "udfinfo", "isoinfo");
    Drive("DVD+R");
    // Burned without naming a file system; the result has to carry both UDF and ISO, as the checks
    // below expect.
    ASSERT_TRUE(Burn(m_dir.File("src"), "Holiday"));
    LorvicoWindow lorvico(m_dir.Path());
    ASSERT_TRUE(lorvico.Start());
    const std::vector<std::string> summary = lorvico.Summary();
    const std::vector<TocSession> toc = XorrisoSessions(Image());
    ASSERT_EQ(toc.size(), 1u);
    // The lines up to index 4 are read below: disc, session, track, UDF and ISO.
    ASSERT_GE(summary.size(), 5u);
    EXPECT_EQ(summary[0], "DVD+R");
    EXPECT_EQ(summary[1], " -Session 1: " + Megabytes(toc[0].blocks) + " MB, LBA: " + std::to_string(toc[0].start));
    // The session holds one track, so the track repeats the session's size and start.
    EXPECT_EQ(summary[2],
              " --Track 1: " + Megabytes(toc[0].blocks) + " MB, LBA: " + std::to_string(toc[0].start) + ", MODE1");
    const CommandResult udf = RunCommand("udfinfo " + ShellQuote(Image()) + " 2>&1");
    // udfinfo must find the label first; this shows that the disc really has UDF before the
    // summary is held to it.
    ASSERT_NE(udf.output.find("label=Holiday"), std::string::npos) << udf.output;
    EXPECT_EQ(summary[3], " ---UDF");
    const CommandResult iso = RunCommand("isoinfo -d -i " + ShellQuote(Image()) + " 2>&1");
    // Whether Joliet is there is taken from isoinfo, so the expected line follows the image
    // instead of an assumption about the burner.
    const bool joliet = iso.output.find("Joliet with UCS level") != std::string::npos;
    EXPECT_EQ(summary[4], joliet ? " ---ISO9660 + Joliet" : " ---ISO9660") << iso.output;
    // Brasko leaves the disc open for another session.
    EXPECT_EQ(Line(summary, "Disc status"), "Disc status: Incomplete disc");
    Snap(lorvico.window, "lorvico-dvd");
}

// A drive that writes nothing has no write speed to show.
TEST_F(LorvicoTest, ReadOnlyDriveShowsNoWriteSpeed)
{
    REQUIRE_TOOLS("xorriso");
    // The image is made by xorriso directly, because the drive of this test cannot burn one.
    const CommandResult made =
        RunCommand("xorriso -outdev " + ShellQuote(Image()) + " -map " + ShellQuote(m_dir.File("src")) + " / 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // The drive is written out in full here, as it is to be a reader, with a DVD-ROM as its
    // medium.
    Drives("[E:]\nvendor = ACME\nproduct = DVD READER\nmedium = DVD-ROM\nstate = closed\nbacking = disc.img\n");
    LorvicoWindow lorvico(m_dir.Path());
    ASSERT_TRUE(lorvico.Start());
    // The disc's own line comes first in the summary and has no colon. The media line of the
    // drive, which starts the same, comes later and is not reached.
    EXPECT_EQ(Line(lorvico.Summary(), "DVD-ROM"), "DVD-ROM");
    // An empty result means that no such line exists, which is different from a line showing a
    // speed of 0.
    EXPECT_EQ(Line(lorvico.Summary(), "Current write speed: "), "");
    const auto* speeds = lorvico.window.findChild<QComboBox*>(QStringLiteral("cb_WriteSpeed"));
    ASSERT_NE(speeds, nullptr);
    // The box may be empty or hold other entries, but none may read "0x".
    for (int i = 0; i < speeds->count(); ++i)
        EXPECT_NE(speeds->itemText(i).toStdString(), "0x");
}

TEST_F(LorvicoTest, TwoSessionDiscListsBothWhereXorrisoFindsThem)
{
    REQUIRE_TOOLS("xorriso");
    Drive("DVD+R");
    ASSERT_TRUE(Burn(m_dir.File("src"), "ONE", "ISO"));
    Write(m_dir.Path() / "more" / "later.txt", std::string(100000, 'l'));
    // The last argument marks this burn as the one that adds to the disc already in the drive.
    ASSERT_TRUE(Burn(m_dir.File("more"), "TWO", "ISO", true));
    LorvicoWindow lorvico(m_dir.Path());
    ASSERT_TRUE(lorvico.Start());
    const std::vector<std::string> summary = lorvico.Summary();
    // The image keeps no table of contents: xorriso finds the first
    // session at its start and the second where the summary puts it.
    const std::vector<TocSession> toc = XorrisoSessions(Image());
    // One session is right here although two were burned: xorriso reads the image from its start
    // and finds just the first.
    ASSERT_EQ(toc.size(), 1u);
    EXPECT_EQ(Line(summary, " -Session 1:"),
              " -Session 1: " + Megabytes(toc[0].blocks) + " MB, LBA: " + std::to_string(toc[0].start));
    const std::string second = Line(summary, " -Session 2:");
    const std::size_t at = second.find(", LBA: ");
    ASSERT_NE(at, std::string::npos) << second;
    // The text looked for is 7 characters long, and the block number runs from there to the end of
    // the line.
    const std::string start = second.substr(at + 7);
    // xorriso is told to load the session at the block taken from the summary. It finds the volume
    // TWO only if that number is where the second session truly begins.
    const CommandResult loaded =
        RunCommand("xorriso -indev " + ShellQuote(Image()) + " -load sbsector " + start + " -toc 2>&1");
    EXPECT_NE(loaded.output.find("Volume id    : 'TWO'"), std::string::npos) << loaded.output;
    EXPECT_EQ(Line(summary, "Disc status"), "Disc status: Incomplete disc");
    // Row 5 of the list is the number of sessions, with its value in column 1.
    const std::string sessions =
        lorvico.window.findChild<QTreeWidget*>(QStringLiteral("lw_Info"))->topLevelItem(5)->text(1).toStdString();
    EXPECT_EQ(sessions, "2");
}

TEST_F(LorvicoTest, ProgramStartsOnEmulatedDrives)
{
    Drive("CD-R");
    ExpectProgramStarts(LORVICO_PROGRAM);
}

// A finalised mixed-mode CD: a Mode 1 data track made by another project's
// tools, then two audio tracks, with CD-Text naming them. cd-info reads the
// same backing file through a CUE sheet and the pack file.
TEST_F(LorvicoTest, MixedCdWithCdTextAgreesWithCdInfo)
{
    REQUIRE_TOOLS("cd-info");
    REQUIRE_TEST_DATA();
    const std::string iso = TestDataPath("cd/isofs-m1.bin");
    // Lengths in blocks of the data track and of each audio track. The image size, the track
    // starts and the CUE times below all follow from these two.
    constexpr std::uint32_t kDataBlocks = 302, kAudioBlocks = 300;
    fs::copy_file(iso, Image(), fs::copy_options::overwrite_existing);
    // Makes room for 302 + 300 + 300 = 902 blocks of 2352 bytes. The bytes added at the end are
    // zeros, so the audio tracks are silence.
    fs::resize_file(Image(), std::uintmax_t(kDataBlocks + 2 * kAudioBlocks) * 2352);
    // The first entry names the disc, the next one track 1. The data track has no texts but needs
    // its empty entry, or Song and Alone would move to tracks 1 and 2.
    const Media::CDTextEncoder encoder(CdTextEntries({{"Mixed", "Band"}, {"", ""}, {"Song", "Band"}, {"Alone", ""}}),
                                       false);
    std::vector<std::uint8_t> packs(encoder.Packs().size() * Media::kPackBytes);
    // The packs are laid end to end as plain bytes, the form in which both the disc's state and
    // the file for cd-info take them.
    std::memcpy(packs.data(), encoder.Packs().data(), packs.size());
    Platform::Disc disc(Platform::MediumKind::CdR, 360000);
    // The tracks follow each other without gaps, at blocks 0, 302 and 602.
    const std::uint32_t starts[] = {0, kDataBlocks, kDataBlocks + kAudioBlocks};
    for (std::uint16_t n = 1; n <= 3; ++n) {
        Platform::TrackRecord t;
        t.number = n;
        t.session = 1;
        t.start = starts[n - 1];
        // Size and recorded are equal: each track is written to its end.
        t.size = t.recorded = n == 1 ? kDataBlocks : kAudioBlocks;
        t.closed = true;
        // Bit 2 of a track's control field marks data, so 4 is the Mode 1 track and 0 is plain
        // audio.
        t.control = n == 1 ? 4 : 0;
        disc.tracks.push_back(t);
    }
    disc.closedSessions = 1;
    disc.finalized = true;
    disc.cdText = packs;
    std::string error;
    // The state goes to the path that belongs to the image, with the block size of 2352 used for
    // the image itself.
    ASSERT_TRUE(Platform::DiscStateFile::Save(Platform::DiscStateFile::PathFor(Image()), disc, 2352, error)) << error;
    Drive("CD-R", "closed");

    LorvicoWindow lorvico(m_dir.Path());
    ASSERT_TRUE(lorvico.Start());
    const std::vector<std::string> summary = lorvico.Summary();

    Write(m_dir.Path() / "packs.cdt", std::string(packs.begin(), packs.end()));
    // cd-info looks for the data under the CUE sheet's own name.
    fs::create_symlink(Image(), m_dir.Path() / "mixed.bin");
    // The times are the starts from above at 75 blocks a second: 302 = 4 x 75 + 2 gives 00:04:02,
    // and 602 = 8 x 75 + 2 gives 00:08:02. Changing a track's length means changing these too.
    Write(m_dir.Path() / "mixed.cue", "CDTEXTFILE \"packs.cdt\"\nFILE \"mixed.bin\" BINARY\n"
                                      "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                      "  TRACK 02 AUDIO\n    INDEX 01 00:04:02\n"
                                      "  TRACK 03 AUDIO\n    INDEX 01 00:08:02\n");
    const CommandResult info =
        RunCommand("cd " + ShellQuote(m_dir.Path()) + " && cd-info --no-device-info --cue-file mixed.cue 2>&1");
    // cd-info's track list: number, start and kind.
    const std::regex track(R"(\n\s*(\d+): \d\d:\d\d:\d\d\s+(\d+) (audio|data))");
    int tracks = 0;
    for (std::sregex_iterator it(info.output.begin(), info.output.end(), track), end; it != end; ++it) {
        const std::string number = (*it)[1];
        const std::string line = Line(summary, " --Track " + number + ":");
        // cd-info pads the block with zeros; going through a number turns 000302 into 302, as the
        // summary writes it.
        EXPECT_NE(line.find(", LBA: " + std::to_string(std::stol((*it)[2]))), std::string::npos) << line;
        // Checked both ways: the data track has to say MODE1 and an audio track must not.
        EXPECT_EQ(line.find("MODE1") != std::string::npos, (*it)[3] == "data") << line;
        ++tracks;
    }
    // Without this count a changed cd-info format would match nothing and the loop would pass
    // without a single check.
    EXPECT_EQ(tracks, 3) << info.output;
    // Shows that cd-info reads the same names from the packs, so the two summary lines below rest
    // on valid CD-Text.
    for (const char* text : {"TITLE: Song", "PERFORMER: Band", "TITLE: Alone"})
        EXPECT_NE(info.output.find(text), std::string::npos) << text << "\n" << info.output;
    EXPECT_NE(std::find(summary.begin(), summary.end(), " ---Band - Song"), summary.end());
    EXPECT_NE(std::find(summary.begin(), summary.end(), " ---Alone"), summary.end());
    EXPECT_NE(Line(summary, " ---ISO9660"), "") << "the data track's file system";
    Snap(lorvico.window, "lorvico-mixed");
}
