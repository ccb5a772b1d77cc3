// Data and data+audio CDs written session-at-once and raw with generated
// sub-channel onto the software recorder, read back by programs nobody
// here wrote: the exported BIN+CUE, its tracks split out again, the Q
// sub-channel and the lead-in TOC the recorder kept.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/disc/CueSheet.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/projects/readers/IReader.h"
#include "engine/projects/dao/LeadInTOCBuilder.h"
#include "engine/projects/dao/SAOJob.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/time/KClock.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/RandomBytes.h"

namespace fs = std::filesystem;
using DrvLib::CueSheet;
using DrvLib::CueSheetEntry;
using Platform::MediumKind;

namespace {

// 150 frames are two seconds at 75 frames a second. This is both the pregap ahead of the data
// track and the pause ahead of the audio track, so a sheet position, which counts from the start
// of the pregap, is 150 more than the disc's block address.
constexpr std::uint32_t kPause = 150;
constexpr std::uint32_t kAudioSectors = 300;
constexpr std::uint32_t kAudioSectorBytes = 2352;
// A catalogue number has thirteen digits and an ISRC twelve characters. The lead-in test at the
// end shows a shorter number being refused.
const char* const kMcn = "0123456789012";
const char* const kIsrc = "USKV01234567";

// The stream is a temporary, so it is flushed and closed before the function returns and the file
// can be read at once. Binary mode keeps newline bytes as they are on every platform.
void WriteSourceFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, not an error, so callers check the exit code
// or the size before they compare contents.
std::string ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An item of the session map used in a second list, left to the map.
class BorrowedItem : public Projects::IBurnItem {
public:
    // Holds a plain pointer and frees nothing: the session that owns the item has to live as long
    // as the list holding this wrapper.
    explicit BorrowedItem(Projects::IBurnItem* item) : m_item(item) {}
    std::unique_ptr<Projects::IReader> CreateReader(std::int32_t start) override { return m_item->CreateReader(start); }
    std::int32_t GetSectorCount() override { return m_item->GetSectorCount(); }
    KString GetName() override { return m_item->GetName(); }

private:
    Projects::IBurnItem* m_item;
};

// CD audio sectors out of memory.
class AudioItem : public Projects::IBurnItem {
public:
    // Keeps a reference to the samples, and so do its readers. The string must outlive both, which
    // is why the fixture declares m_pcm ahead of its item list.
    explicit AudioItem(const std::string& pcm) : m_pcm(pcm) {}
    std::unique_ptr<Projects::IReader> CreateReader(std::int32_t) override { return std::make_unique<Reader>(m_pcm); }
    std::int32_t GetSectorCount() override { return static_cast<std::int32_t>(m_pcm.size() / kAudioSectorBytes); }
    KString GetName() override { return KString(u"audio"); }

private:
    class Reader : public Projects::IReader {
    public:
        explicit Reader(const std::string& pcm) : m_pcm(pcm) {}
        // Copies at most what is left and returns 0 once the samples are used up, which tells a
        // reading loop to stop.
        std::int32_t Read(void* buffer, std::uint32_t length) override
        {
            const std::size_t n = std::min<std::size_t>(length, m_pcm.size() - m_at);
            std::memcpy(buffer, m_pcm.data() + m_at, n);
            m_at += n;
            return static_cast<std::int32_t>(n);
        }
        std::uint32_t GetSectorSize() override { return kAudioSectorBytes; }

    private:
        const std::string& m_pcm;
        std::size_t m_at = 0;
    };
    const std::string& m_pcm;
};

// Plain frame count to minute, second and frame, with no pregap added: 1150 frames become
// 00:15:25, since 15 * 75 + 25 = 1150.
MSF AtFrames(std::uint32_t frames)
{
    return MSF::FromFrames(frames, 0);
}

CueSheetEntry Position(std::uint8_t ctl, std::uint8_t track, std::uint8_t index, std::uint8_t form,
                       std::uint32_t frames)
{
    CueSheetEntry e(ctl, track, index, form, 0);
    e.SetMSF(AtFrames(frames));
    return e;
}

struct DiscCase {
    const char* name;
    int writeMethod;
    bool withAudio;
};

// GoogleTest finds this by argument lookup and prints the case name in failure messages in place
// of the raw bytes of the struct.
void PrintTo(const DiscCase& c, std::ostream* os)
{
    *os << c.name;
}

// A test calls Prepare to fill the item list and the cue sheet, then Burn, then reads the disc
// back. Prepare appends to both, so a test that calls it again has to clear them first.
class DiscAtOnce : public ::testing::TestWithParam<DiscCase> {
protected:
    void SetUp() override
    {
        // The fixed seed starts each test from the same generator state, and the lambda holds the
        // generator by reference so that each file continues the sequence and gets different
        // bytes.
        std::mt19937 random(11);
        auto bytes = [&](std::size_t n) { return RandomBytes(n, random); };
        WriteSourceFile(m_source.Path() / "readme.txt", "read me\n");
        // One byte more than a 2048-byte sector, so the file needs a second sector that is nearly
        // all padding.
        WriteSourceFile(m_source.Path() / "odd.bin", bytes(2049));
        WriteSourceFile(m_source.Path() / "big" / "data.bin", bytes(200000));
        m_pcm = bytes(std::size_t(kAudioSectors) * kAudioSectorBytes);
    }

    // What a mixed-mode or data project hands the writer: the data track
    // with its pregap, then the audio track with its pause.
    void Prepare(bool withAudio)
    {
        // The session comes first because the wrappers added below point into its image, and its
        // sector count sets the later positions.
        m_session = std::make_unique<BurnSession>(m_source.Path().string(), &m_events);
        m_items.Add(Projects::CreatePregapItem(kPause, 2048));
        for (std::size_t i = 0; i < m_session->image.GetItems().Count(); ++i)
            m_items.Add(std::make_unique<BorrowedItem>(m_session->image.GetItems().At(i)));
        const std::uint32_t n = m_session->sectors;
        // Has to agree with the items added to the list, pregap included. With 200 data sectors it
        // is 350 * 2048 = 716800 bytes, and the audio part adds 450 * 2352 = 1058400.
        m_totalBytes = std::uint64_t(kPause + n) * 2048;
        if (withAudio) {
            m_sheet.SetCatalog(KString(kMcn));
            m_items.Add(Projects::CreatePregapItem(kPause, kAudioSectorBytes));
            m_items.Add(std::make_unique<AudioItem>(m_pcm));
            m_totalBytes += std::uint64_t(kPause + kAudioSectors) * kAudioSectorBytes;
        }
        // Positions rise from the start of the pregap. With 200 data sectors, track 1 has index 1
        // at 150, track 2 has index 0 at 350 and index 1 at 500, and the lead-out is at 800.
        m_sheet.AddEntry(Position(4, 0, 0, 0x01, 0));
        m_sheet.AddEntry(Position(4, 1, 0, 0x10, 0));
        m_sheet.AddEntry(Position(4, 1, 1, 0x10, kPause));
        std::uint32_t end = kPause + n;
        if (withAudio) {
            m_sheet.AddISRC(0, 2, KString(kIsrc));
            m_sheet.AddEntry(Position(0, 2, 0, 0x00, end));
            m_sheet.AddEntry(Position(0, 2, 1, 0x00, end + kPause));
            end += kPause + kAudioSectors;
            // The lead-out entry follows the kind of the last track: control 0 after audio,
            // control 4 with another data form in the branch for a data-only disc.
            m_sheet.AddEntry(Position(0, 0xAA, 1, 0x01, end));
        } else {
            m_sheet.AddEntry(Position(4, 0xAA, 1, 0x14, end));
        }
    }

    // Builds a new cacher and a new job on each call and leaves the items and the sheet in place,
    // so one prepared disc can be burnt several times. Returns 0 on success, otherwise the
    // engine's error code. Finalize is set, so a real burn closes the disc.
    int Burn(RecorderUnderTest& drive, int writeMethod, bool testWrite = false)
    {
        Projects::BurnParameters parameters;
        parameters.Finalize = 1;
        parameters.UnderrunProtection = 1;
        parameters.TestWrite = testWrite;
        auto cacher = Projects::CreateDataProjectCacher(4 << 20, m_totalBytes, m_items, &m_events);
        auto task = Projects::CreateDAOJob(m_sheet, std::move(cacher), parameters, &m_events, writeMethod);
        return task->Run(drive.device.get());
    }

    // The session's sectors read straight from its items.
    std::string SourceIso()
    {
        // Goes through the items in order and hands each its start sector, the sum of the sizes
        // before it. An item that reports no sectors still takes one.
        std::string iso;
        std::uint32_t at = 0;
        for (std::size_t i = 0; i < m_session->image.GetItems().Count(); ++i) {
            Projects::IBurnItem* item = m_session->image.GetItems().At(i);
            std::unique_ptr<Projects::IReader> reader = item->CreateReader(static_cast<std::int32_t>(at));
            const std::size_t sectors = std::max(1, item->GetSectorCount());
            // Filled with zeros first, so the tail of a last partial sector, or the whole item
            // when there is no reader, compares as padding. A 2049-byte file fills 4096 bytes,
            // 2047 of them zero.
            std::string bytes(sectors * 2048, '\0');
            if (reader) {
                std::int32_t got = 0, n;
                // Read may deliver less than asked, so the loop goes on behind what it already
                // has. It ends on 0 or on a negative result.
                while ((n = reader->Read(bytes.data() + got, static_cast<std::uint32_t>(bytes.size() - got))) > 0)
                    got += n;
            }
            iso += bytes;
            at += static_cast<std::uint32_t>(sectors);
        }
        return iso;
    }

    // The full TOC (READ TOC format 2) as the drive answers it.
    std::vector<std::uint8_t> FullToc(RecorderUnderTest& drive)
    {
        DrvLib::ScsiBuffer toc(2048);
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        EXPECT_TRUE(drive.device->ReadTOC(2, toc, 1, false, 0));
        // The first two bytes hold the length of what follows them, hence the 2 added. Five
        // descriptors of 11 bytes and the two session numbers give 57 there and 59 bytes in all.
        // The limit keeps the copy inside the buffer.
        const std::uint32_t length = std::min<std::uint32_t>(Bytes::GetBE16(toc.Data()) + 2u, 2048);
        return std::vector<std::uint8_t>(toc.Data(), toc.Data() + length);
    }

    // The P-W sub-channel of every recorded sector from block 0 on.
    std::string ReadSubchannel(RecorderUnderTest& drive, std::uint32_t sectors)
    {
        std::string out;
        for (std::uint32_t at = 0; at < sectors;) {
            // Twenty sectors at a time, the last batch being what is left: 47 sectors are read as
            // 20, 20 and 7.
            const std::uint16_t n = static_cast<std::uint16_t>(std::min<std::uint32_t>(20, sectors - at));
            DrvLib::ScsiBuffer buffer(n * 2448u);
            // 0xF8 asks for the whole 2352-byte sector and 0x01 for the raw P-W bytes, so each
            // block comes back as 2352 + 96 = 2448 bytes. The loop below keeps only the last 96.
            EXPECT_TRUE(drive.device->ReadCD(at, n, 0xF8, 0x01, buffer)) << "READ CD at " << at;
            for (std::uint16_t i = 0; i < n; ++i)
                out.append(reinterpret_cast<const char*>(buffer.Data()) + i * 2448u + 2352, 96);
            at += n;
        }
        return out;
    }

    TempDir m_source;
    TempDir m_work;
    FakeCallBacks m_events;
    HurryingClock m_clock;
    // Declared after the clock it refers to, so it is destroyed before that clock.
    KClockScope m_clockScope{m_clock};
    std::string m_pcm;
    std::unique_ptr<BurnSession> m_session;
    // Declared after m_pcm and m_session. Members are destroyed in reverse order, so the items go
    // before the samples and the image they refer to.
    FileSys::BurnItemList m_items;
    CueSheet m_sheet;
    std::uint64_t m_totalBytes = 0;
};

TEST_P(DiscAtOnce, ExportedDiscReadsAsTheSourceTracks)
{
    REQUIRE_TOOLS("cd-info", "bchunk", "cdrdao");
    const DiscCase& c = GetParam();
    RecorderUnderTest drive(m_work, MediumKind::CdR);
    Prepare(c.withAudio);
    ASSERT_EQ(Burn(drive, c.writeMethod), 0);

    const std::string cue = m_work.File("disc.cue");
    Platform::ExportRequest request;
    request.path = cue;
    request.format = Platform::ExportFormat::BinCue;
    std::string error;
    ASSERT_TRUE(drive.recorder->Export(request, error)) << error;
    const CommandResult info = RunCommand("cd-info --no-device-info --cue-file " + ShellQuote(cue) + " 2>&1");
    const std::uint32_t n = m_session->sectors;
    // Block 0 lies behind the two-second pregap, so the first track shows as 00:02:00 with sector
    // number 0.
    EXPECT_NE(info.output.find("  1: 00:02:00  000000 data"), std::string::npos) << info.output;
    if (c.withAudio) {
        // With 200 data sectors the audio starts at block 200 + 150 = 350, printed as 000350. Its
        // time counts the first pregap as well: 500 frames, or 00:06:50.
        const std::string track2 = "  2: " + MSFString(n + 2 * kPause) + "  " + [&] {
            char b[8];
            std::snprintf(b, sizeof b, "%06u", n + kPause);
            return std::string(b);
        }() + " audio";
        EXPECT_NE(info.output.find(track2), std::string::npos) << info.output;
        EXPECT_NE(info.output.find(kMcn), std::string::npos) << info.output;
        // cd-info reads no ISRC out of a CUE sheet; this reader does.
        const CommandResult toc =
            RunCommand("cd " + ShellQuote(m_work.Path().string()) + " && cdrdao show-toc disc.cue 2>&1");
        EXPECT_NE(toc.output.find("TRACK  2  Mode AUDIO:\n          ISRC US KV0 12 34567"), std::string::npos)
            << toc.output << ReadWholeFile(cue);
    }
    // Checks both directions: a second track has to be listed for a mixed disc and must be missing
    // for a data disc.
    EXPECT_EQ(info.output.find(" 2: ") != std::string::npos, c.withAudio) << info.output;

    const CommandResult split =
        RunCommand("cd " + ShellQuote(m_work.Path().string()) + " && bchunk -w disc.bin disc.cue part 2>&1");
    ASSERT_EQ(split.exitCode, 0) << split.output;
    const std::string iso = ReadWholeFile(m_work.Path() / "part01.iso");
    const std::string expected = SourceIso();
    // The size is checked first because the split track may be longer than the source but not
    // shorter. The comparison below is a plain bool, which keeps several hundred kilobytes out of
    // a failure message.
    ASSERT_GE(iso.size(), expected.size());
    EXPECT_TRUE(iso.compare(0, expected.size(), expected) == 0);
    // Anything after the file system is the next track's pause.
    EXPECT_EQ(iso.find_first_not_of('\0', expected.size()), std::string::npos);
    if (c.withAudio) {
        const std::string wav = ReadWholeFile(m_work.Path() / "part02.wav");
        // The samples start behind the 44-byte WAV header. Without this check, compare would throw
        // on a file shorter than the header.
        ASSERT_GE(wav.size(), 44 + m_pcm.size());
        EXPECT_TRUE(wav.compare(44, m_pcm.size(), m_pcm) == 0);
    }
}

// The last argument turns the case name into the test name, which GoogleTest requires to be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Writers, DiscAtOnce,
                         ::testing::Values(DiscCase{"SessionAtOnceData", 1, false},
                                           DiscCase{"SessionAtOnceMixed", 1, true}, DiscCase{"RawData", 2, false},
                                           DiscCase{"RawMixed", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A suite of its own for TEST_F tests on the same helpers. These tests must not call GetParam,
// because a parameter is set only for TEST_P.
class RawDiscAtOnce : public DiscAtOnce {};

TEST_F(RawDiscAtOnce, RecorderKeepsTheLeadInTocAndQSubchannel)
{
    RecorderUnderTest drive(m_work, MediumKind::CdR);
    Prepare(true);
    ASSERT_EQ(Burn(drive, Projects::WriteMethodDAO96), 0);
    const std::uint32_t n = m_session->sectors;
    // Counted from block 0, so it is 150 less than the lead-out position in the cue sheet: with
    // 200 data sectors, 650 against 800.
    const std::uint32_t leadOut = n + kPause + kAudioSectors; // block of the lead-out

    const std::vector<std::uint8_t> toc = FullToc(drive);
    std::map<int, std::vector<int>> points; // point -> adr/ctl, pmin, psec, pframe
    // Skips the 4-byte header and takes whole 11-byte descriptors only. A point that occurs twice
    // overwrites its first entry, so the map counts distinct points.
    for (std::size_t at = 4; at + 11 <= toc.size(); at += 11) {
        const std::uint8_t* e = toc.data() + at;
        points[e[3]] = {e[1], e[8], e[9], e[10]};
    }
    const MSF end = MSF::FromLba(static_cast<std::int32_t>(leadOut));
    const MSF audio = MSF::FromLba(static_cast<std::int32_t>(n + kPause));
    // A0 and A1 carry the first and the last track number where the other points carry minutes,
    // hence 1 and 2 with zeros behind them.
    EXPECT_EQ(points[0xA0], (std::vector<int>{0x14, 1, 0, 0}));
    EXPECT_EQ(points[0xA1], (std::vector<int>{0x14, 2, 0, 0}));
    EXPECT_EQ(points[0xA2], (std::vector<int>{0x14, end.minute, end.second, end.frame}));
    EXPECT_EQ(points[1], (std::vector<int>{0x14, 0, 2, 0}));
    EXPECT_EQ(points[2], (std::vector<int>{0x10, audio.minute, audio.second, audio.frame}));
    // Uses count because the index operator would insert an empty B0 entry and upset the size
    // check below: three A points and two tracks.
    EXPECT_EQ(points.count(0xB0), 0u) << "a closed disc has no next session";
    EXPECT_EQ(points.size(), 5u);

    const std::string sub = m_work.File("disc.sub");
    WriteSourceFile(sub, ReadSubchannel(drive, leadOut));
    const CommandResult check = RunCommand(
        "/usr/bin/python3 " + ShellQuote(std::string(KORVANE_SOURCE_DIR) + "/tests/projects/check_subchannel.py") +
        " " + ShellQuote(sub) + " 2>&1");
    ASSERT_EQ(check.exitCode, 0) << check.output;
    // One MCN frame in 50 everywhere, one ISRC frame in 50 in the audio track
    // and its pause.
    const std::string expected = "frames=" + std::to_string(leadOut) + " bad_crc=0 bad_time=0 mcn=" + kMcn +
                                 " mcn_frames=" + std::to_string((leadOut + 149) / 50 - 2) + " isrc=" + kIsrc +
                                 " isrc_frames=" + std::to_string((kPause + kAudioSectors) / 50) + "\n";
    // The MCN term is leadOut / 50 rounded up: for 650 blocks, 799 / 50 - 2 = 13. The ISRC term is
    // 450 / 50 = 9.
    EXPECT_EQ(check.output, expected);
}

// Another program opening the same disc later reads the lead-in TOC and
// the Q sub-channel the raw burn wrote, not ones made up from the layout.
TEST_F(RawDiscAtOnce, ReopenedRecorderReadsTheWrittenLeadInTocAndQ)
{
    Prepare(true);
    const std::uint32_t leadOut = m_session->sectors + kPause + kAudioSectors;
    std::vector<std::uint8_t> toc;
    std::string sub;
    {
        // The inner block destroys this recorder before another one opens the same folder, so the
        // second can only know what was stored there.
        RecorderUnderTest drive(m_work, MediumKind::CdR);
        ASSERT_EQ(Burn(drive, Projects::WriteMethodDAO96), 0);
        toc = FullToc(drive);
        sub = ReadSubchannel(drive, leadOut);
    }
    RecorderUnderTest reopened(m_work, MediumKind::CdR);
    EXPECT_EQ(FullToc(reopened), toc);
    EXPECT_TRUE(ReadSubchannel(reopened, leadOut) == sub) << "Q sub-channel differs after reopening";
}

TEST_F(RawDiscAtOnce, SimulatedBurnsLeaveTheDiscBlank)
{
    // Both methods use the same folder, so the second pass also relies on the first having left
    // nothing behind.
    for (const int method : {Projects::WriteMethodDAO, Projects::WriteMethodDAO96}) {
        SCOPED_TRACE(method);
        RecorderUnderTest drive(m_work, MediumKind::CdR);
        Prepare(false);
        EXPECT_EQ(Burn(drive, method, true), 0);
        EXPECT_TRUE(drive.State().tracks.empty());
        std::uint8_t disc[DrvLib::kDiscInformationBytes] = {};
        ASSERT_TRUE(drive.device->ReadDiscInformation(disc));
        EXPECT_EQ(disc[2] & 3, 0) << "disc status blank";
        // Prepare appends to the sheet and the items and replaces the session. Without clearing,
        // the next pass would hold double entries and wrappers around items of the old session.
        // The byte total is assigned afresh and needs no reset.
        m_sheet.Clear();
        m_items.Clear();
    }
}

TEST_F(RawDiscAtOnce, ClosedDiscIsRefusedBeforeWriting)
{
    RecorderUnderTest drive(m_work, MediumKind::CdR);
    Prepare(false);
    ASSERT_EQ(Burn(drive, Projects::WriteMethodDAO96), 0);
    // The first burn closed the disc. Each method reports this with its own error code, so the two
    // are checked apart.
    EXPECT_EQ(Burn(drive, Projects::WriteMethodDAO96), ErrEraseBeforeWriting);
    EXPECT_EQ(Burn(drive, Projects::WriteMethodDAO), ErrDiscNotWritable);
}

TEST(DiscAtOnceJob, WriteMethodOtherThanTheTwoDiscAtOnceOnesIsRefused)
{
    CueSheet sheet;
    try {
        // The null cacher and callbacks are never needed, since the factory has to throw on the
        // method alone. If it returns, FAIL records the error and leaves the test.
        Projects::CreateDAOJob(sheet, nullptr, Projects::BurnParameters(), nullptr, Projects::WriteMethodTAO);
        FAIL() << "track-at-once reached the disc-at-once factory";
    } catch (const KException& e) {
        EXPECT_EQ(e.code, ErrNotAllowed);
    }
}

// The lead-in of a first session that another follows points to the next
// program area (B0) and the first lead-in (C0); a last session has neither.
TEST(LeadInToc, ModeFivePointsOnlyWhenAnotherSessionFollows)
{
    std::vector<DrvLib::CueSheetItem> items;
    for (const auto& e : {Position(4, 0, 0, 0x01, 0), Position(4, 1, 0, 0x10, 0), Position(4, 1, 1, 0x10, 150),
                          Position(4, 0xAA, 1, 0x14, 1150)})
        items.push_back(DrvLib::CueSheetItem::FromEntry(e));
    const MSF leadIn(97, 26, 66), lastLeadOut(79, 59, 74);
    Projects::SessionCodes codes;
    codes.mcn = KString(kMcn);

    Projects::LeadInTOCBuilder closing;
    // The last argument says whether another session follows. Here none does, which leaves four
    // TOC points for one track: A0, A1, A2 and the track itself.
    ASSERT_EQ(closing.BuildWith(leadIn, lastLeadOut, items, codes, false), 0);
    EXPECT_TRUE(closing.Mode5Points().empty());
    EXPECT_EQ(closing.TocPoints().size(), 4u);
    // From 97:26:66 (frame 438516) to 99:59:74 (frame 449999), both included, there are 11484
    // frames, with 12 bytes of Q each.
    EXPECT_EQ(closing.TakeLeadInQ().size(), 11484u * 12) << "lead-in up to 99:59:74";

    Projects::LeadInTOCBuilder open;
    ASSERT_EQ(open.BuildWith(leadIn, lastLeadOut, items, codes, true), 0);
    ASSERT_EQ(open.Mode5Points().size(), 2u);
    const Projects::QFrame& b0 = open.Mode5Points()[0];
    // The high digit is control 4 for data, the low digit mode 5. Times in these frames are BCD,
    // so the hexadecimal constants below read like decimal digits.
    EXPECT_EQ(b0[0], 0x45);
    EXPECT_EQ(b0[2], 0xB0);
    // Lead-out at 00:15:25, + 01:30:00 lead-out + 01:00:00 lead-in and pregap.
    EXPECT_EQ((std::vector<int>{b0[3], b0[4], b0[5], b0[6]}), (std::vector<int>{0x02, 0x45, 0x25, 2}));
    // The last three bytes of B0 repeat the latest lead-out passed in, and those of C0 the start
    // of the first lead-in.
    EXPECT_EQ((std::vector<int>{b0[7], b0[8], b0[9]}), (std::vector<int>{0x79, 0x59, 0x74}));
    const Projects::QFrame& c0 = open.Mode5Points()[1];
    EXPECT_EQ((std::vector<int>{c0[2], c0[7], c0[8], c0[9]}), (std::vector<int>{0xC0, 0x97, 0x26, 0x66}));

    codes.mcn = KString("123");
    Projects::LeadInTOCBuilder badMcn;
    EXPECT_THROW(badMcn.BuildWith(leadIn, lastLeadOut, items, codes, false), KException);
}

} // namespace
