// The CUE sheet project: sheets other programs wrote (cdrdao's toc2cue,
// vcdxbuild, libcdio's samples) burned disc-at-once onto the software
// recorder's CD-R and read back equal to their BIN; sheets it cannot burn
// refused before anything is written; audio FILE lines taken at their exact
// length.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "discformat/CdSectorCoder.h"
#include "engine/drive/disc/CueSheet.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/media/audio/AudioFileFunctions.h"
#include "engine/media/audioprojects/CUEProject.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/dao/SAOJob.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/media/AudioFixtures.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/TestData.h"

using namespace Media;

namespace {

// Loads CUE sheets into a CUEProject, prepares or burns them on a software recorder and compares
// the outcome with the source data. CUEProjectTest holds the project, its callbacks and a
// temporary directory; a test writes a sheet, calls Load, and then either inspects the prepared
// sheet or calls Burn and ReadBack. Options must be set before burning, because the write method
// decides whether a sheet is accepted. CUEBurn runs its bodies once per disc-at-once method and
// makes a fresh project and disc for each source. Sizes are counted in raw sectors of 2352 bytes,
// 75 to the second.
constexpr std::size_t kRaw = 2352;

// Fills sectors with repeatable pseudo-random bytes, a different run for each seed used here, so
// that shifted or swapped sectors do not compare equal. The top byte of the state is taken because
// the low bits of such a generator repeat after short periods; the 32-bit overflow is part of the
// method.
std::string Sectors(std::size_t count, unsigned seed)
{
    std::string bytes(count * kRaw, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// "track index mm:ss:ff" of every position entry but the lead-in's and
// the lead-out's, and "catalog"/"isrc" for the code entries.
std::vector<std::string> Entries(const DrvLib::CueSheet& sheet)
{
    std::vector<std::string> lines;
    for (int i = 0; i < sheet.GetEntryCount(); ++i) {
        const DrvLib::CueSheetEntry& e = sheet.Entry(i);
        if (e.IsCatalogEntry()) {
            lines.push_back("catalog");
            continue;
        }
        if (e.IsISRCEntry()) {
            lines.push_back("isrc " + std::to_string(e.Track()));
            continue;
        }
        // The track is printed in hex, so the lead-out shows as AA and the lead-in as 00. Bytes 5
        // to 7 are minute, second and frame, and byte 3 is the data form.
        char text[40];
        std::snprintf(text, sizeof text, "%02X %d %02d:%02d:%02d ctl%d form%02X", e.Track(), e.Index(), e.bytes[5],
                      e.bytes[6], e.bytes[7], e.Control(), e.bytes[3]);
        lines.push_back(text);
    }
    return lines;
}

class CUEProjectTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
    // project with default options.
    void SetUp() override
    {
        m_project = std::make_unique<CUEProject>(&m_events);
        ASSERT_EQ(m_project->SetDefaultOptions(), ErrNone);
    }

    // Returns the engine's error code unchecked, since the refusal tests expect particular codes.
    int Load(const std::string& cue)
    {
        return m_project->AddFile(KString::FromUtf8(cue.c_str()), KString(), KString(), 0);
    }

    // Sheets land in the directory that also receives the BIN and audio files, because they name
    // those without a path.
    std::string Sheet(const std::string& name, const std::string& text) { return m_dir.Write(name, text); }

    void UseWriteMethod(int method)
    {
        // Starts from default-constructed options, so the write method is the one value chosen
        // here. ASSERT_EQ leaves just this helper on failure; the calling test goes on.
        Projects::ProjectOptions options;
        options.WriteMethod = static_cast<std::uint8_t>(method);
        ASSERT_EQ(m_project->ApplyOptions(options), ErrNone);
    }

    int Burn(RecorderUnderTest& drive) { return BurnProject(*m_project, *drive.device); }

    // The disc from LBA 0 on as raw sectors.
    std::string ReadBack(RecorderUnderTest& drive)
    {
        // The export gets the name of the sheet and puts the sectors in a .bin with the same stem,
        // which is the file read back. Both lie in m_dir, so another call overwrites them.
        Platform::ExportRequest request;
        request.format = Platform::ExportFormat::BinCue;
        request.path = m_dir.File("back.cue");
        std::string error;
        EXPECT_TRUE(drive.recorder->Export(request, error)) << error;
        return TempDir::Read(m_dir.File("back.bin"));
    }

    TempDir m_dir;
    // Declared before m_project, which is given a pointer to it, so the project is destroyed
    // first.
    FakeCallBacks m_events;
    std::unique_ptr<CUEProject> m_project;
};

} // namespace

TEST(CUEProjectFactory, CreateProjectMakesTheCueProjectOnceRegistered)
{
    // The factory knows this project type only after registration, so this has to come before the
    // creation by type.
    RegisterCUEProject();
    int error = -1;
    auto project = Projects::CreateProjectByType(Projects::kProjectCue, nullptr, &error);
    ASSERT_EQ(error, ErrNone);
    EXPECT_EQ(project->GetProjectType(), Projects::kProjectCue);
    EXPECT_EQ(project->GetSupportedOptions(), 0x52u);
}

TEST_F(CUEProjectTest, SheetCarriesPausesIndexesGapsAndCodes)
{
    // Track 1: 10 s audio with ISRC; track 2: index 00 from the file, two
    // indexes, a pregap and a postgap; track 3: 2 s, filled up to 4 s.
    m_dir.Write("disc.bin", Sectors(750 + 75 + 600 + 150, 1));
    const std::string cue = Sheet("disc.cue", "CATALOG 0123456789012\n"
                                              "FILE \"disc.bin\" BINARY\n"
                                              "  TRACK 01 AUDIO\n"
                                              "    FLAGS DCP SCMS\n"
                                              "    ISRC USKV01234567\n"
                                              "    INDEX 01 00:00:00\n"
                                              "  TRACK 02 AUDIO\n"
                                              "    PREGAP 00:01:00\n"
                                              "    INDEX 00 00:10:00\n"
                                              "    INDEX 01 00:11:00\n"
                                              "    INDEX 02 00:15:00\n"
                                              "    POSTGAP 00:00:10\n"
                                              "  TRACK 03 AUDIO\n"
                                              "    INDEX 01 00:19:00\n");
    // Times in the sheet are positions in the BIN: 00:19:00 is sector 1425, and the remaining 150
    // of its 1575 sectors are the 2 s of track 3.
    ASSERT_EQ(Load(cue), ErrNone);
    HurryingClock clock;
    KClockScope scope(clock);
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    // The cue sheet and the totals checked below are read after Prepare, which needs the drive but
    // burns nothing here.
    ASSERT_EQ(m_project->Prepare(drive.device.get()), ErrNone);
    // Positions count from the start of the first track's 2 s pause, not from the BIN. Track 2
    // begins at 2 + 10 = 12 s, its index 1 follows 2 s later at 14 s, and its index 2 lies 4 s
    // further on in the file, at 18 s. The catalog and the ISRC take two entries each.
    const std::vector<std::string> expected = {
        "catalog",
        "catalog",
        "00 0 00:00:00 ctl0 form01",
        "isrc 1",
        "isrc 1",
        "01 0 00:00:00 ctl2 form00",
        "01 1 00:02:00 ctl2 form00",
        "02 0 00:12:00 ctl0 form00", // 1 s generated, 1 s from the file
        "02 1 00:14:00 ctl0 form00",
        "02 2 00:18:00 ctl0 form00",
        "02 3 00:22:00 ctl0 form00", // the postgap
        "03 1 00:22:10 ctl0 form00",
        "03 2 00:24:10 ctl0 form00", // 2 s of silence make the track 4 s
        "AA 1 00:26:10 ctl0 form01",
    };
    // Track 3 has no INDEX 00 and no pregap: no index 0 entry.
    EXPECT_EQ(Entries(m_project->Sheet()), expected);
    // Entry 5 is the first position entry of track 1, after two catalog entries, the lead-in and
    // two ISRC entries.
    EXPECT_EQ(m_project->Sheet().Entry(5).bytes[4], 0x80) << "SCMS of an audio track";
    // The terms are the first pause, track 1, the generated and the recorded pause of track 2, its
    // two 4 s parts, the postgap, track 3 and its filling. They add up to 1960 sectors, which is
    // the lead-out's 26 s and 10 frames.
    EXPECT_EQ(m_project->TotalSectors(), 150u + 750 + 75 + 75 + 300 + 300 + 10 + 150 + 150);
    EXPECT_EQ(m_project->GetImageSize(), std::uint64_t(m_project->TotalSectors()) * kRaw);
}

TEST_F(CUEProjectTest, SheetsItCannotBurnAreRefusedAndNothingIsWritten)
{
    REQUIRE_TEST_DATA();
    // 400 sectors are 5 s and 25 frames, so an index at 00:05:25 falls exactly on the file's end
    // and would leave its track empty, while 00:09:00 is sector 675.
    m_dir.Write("a.bin", Sectors(400, 2));
    struct Case {
        const char* name;
        std::string text;
        int load;    // OnAddFile
        int prepare; // Prepare after a good load
    };
    const std::string file = "FILE \"a.bin\" BINARY\n";
    const std::vector<Case> cases = {
        {"no file", "REM nothing\n", ErrCueFileCorrupt, 0},
        {"file without track", file, ErrCueFileCorrupt, 0},
        {"track without index", file + "TRACK 01 AUDIO\n", ErrCueFileCorrupt, 0},
        {"four channels", file + "TRACK 01 AUDIO\nFLAGS 4CH\nINDEX 01 00:00:00\n", ErrCueFileCorrupt, 0},
        {"pre-emphasis", file + "TRACK 01 AUDIO\nFLAGS PRE\nINDEX 01 00:00:00\n", ErrCueFileCorrupt, 0},
        {"index 00 alone", file + "TRACK 01 AUDIO\nINDEX 00 00:00:00\n", ErrCueFileCorrupt, 0},
        {"missing bin", "FILE \"gone.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", ErrBinFileNotFound, 0},
        // AIFF and MOTOROLA files are only ever written, never read.
        {"AIFF file", "FILE \"a.aiff\" AIFF\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", ErrCueInvalidCommand, 0},
        {"last index at the file's end",
         file + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:05:25\n", ErrNone, ErrCueFileCorrupt},
        {"index beyond the file's end", file + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:09:00\n",
         ErrNone, ErrCueFileCorrupt},
    };
    HurryingClock clock;
    KClockScope scope(clock);
    // One drive serves all the refused sheets, so a write by any of them would show in the session
    // count at the end.
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    for (const Case& c : cases) {
        EXPECT_EQ(Load(Sheet("case.cue", c.text)), c.load) << c.name;
        // A sheet that failed to load leaves nothing to burn and gives ErrNotAllowed, whatever the
        // prepare column says. The last two cases load well and fail later, when the indexes are
        // held against the length of the file.
        EXPECT_EQ(Burn(drive), c.load != ErrNone ? ErrNotAllowed : c.prepare) << c.name;
    }
    for (const char* bad : {"bad-cat1.cue", "bad-cat2.cue", "bad-cat3.cue", "bad-mode1.cue", "bad-msf-1.cue",
                            "bad-msf-2.cue", "bad-msf-3.cue"}) {
        const int code = Load(TestDataPath(std::string("cd/") + bad));
        EXPECT_NE(code, ErrNone) << bad;
        EXPECT_NE(code, ErrGeneral) << bad << ": a clear code, not a general failure";
        // The case before these files loaded without error, so ErrNotAllowed also shows that a
        // failed load drops the earlier sheet instead of burning it.
        EXPECT_EQ(Burn(drive), ErrNotAllowed) << bad;
    }
    EXPECT_EQ(DrvLib::GetSessionCount(*drive.device), 0) << "the disc stays blank";
    // The sheet loaded next is sound, which leaves the write method as the reason for the refusal.
    UseWriteMethod(Projects::WriteMethodTAO);
    ASSERT_EQ(Load(Sheet("good.cue", file + "TRACK 01 AUDIO\nINDEX 01 00:00:00\n")), ErrNone);
    EXPECT_EQ(Burn(drive), ErrNotAllowed) << "track-at-once";
    // The second recorder gets its own directory, so that its files do not mix with those of the
    // CD drive.
    TempDir dvdDir;
    RecorderUnderTest dvd(dvdDir, Platform::MediumKind::DvdPlusR);
    // The track-at-once option is still set, yet Prepare answers with the wrong medium and not
    // with ErrNotAllowed.
    EXPECT_EQ(m_project->Prepare(dvd.device.get()), ErrWrongMedium);
}

namespace {

// The name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores.
struct SheetCase {
    const char* name;
    int writeMethod;
};

// Joins the shared fixture with the parameter, so SetUp runs anew for each write method.
class CUEBurn : public CUEProjectTest, public ::testing::WithParamInterface<SheetCase> {};

} // namespace

TEST_P(CUEBurn, SheetsOtherProgramsWroteBurnAndReadBackAsTheirBin)
{
    REQUIRE_TEST_DATA();
    REQUIRE_TOOLS("toc2cue", "ffmpeg", "vcdxgen", "vcdxbuild");
    // The tools read and write files by bare names, so each command line first changes to the
    // test's directory.
    const std::string cd = "cd " + ShellQuote(m_dir.Path().string()) + " && ";
    // cdrdao: a data track (libcdio's Mode 1 sectors), then an audio track
    // whose pause lies in the file.
    std::string mixed = TempDir::Read(TestDataPath("cd/isofs-m1.bin"));
    ASSERT_EQ(mixed.size(), 302 * kRaw);
    // The 302 data sectors are 4 s and 2 frames, the length given in the TOC file, and 302 * 2352
    // = 710304 is the byte offset at which its audio track starts. Of the 375 audio sectors the
    // first 150 are the pause, as START 00:02:00 says.
    mixed += Sectors(375, 3);
    m_dir.Write("mixed.bin", mixed);
    m_dir.Write("mixed.toc", "CD_ROM\n"
                             "TRACK MODE1_RAW\nDATAFILE \"mixed.bin\" 00:04:02\n"
                             "TRACK AUDIO\nDATAFILE \"mixed.bin\" #710304 00:05:00\nSTART 00:02:00\n");
    const CommandResult toc = RunCommand(cd + "toc2cue mixed.toc mixed.cue 2>&1");
    ASSERT_EQ(toc.exitCode, 0) << toc.output;
    // vcdxbuild: a Video CD of Mode 2 sectors.
    const CommandResult vcd =
        RunCommand(cd + "ffmpeg -loglevel error -f lavfi -i testsrc=duration=2:size=352x288:rate=25 "
                        "-f lavfi -i sine=duration=2 -target pal-vcd clip.mpg 2>&1 && "
                        "vcdxgen -t vcd2 clip.mpg >/dev/null 2>&1 && vcdxbuild videocd.xml 2>&1");
    // The commands are chained with &&, so the exit code is that of the first one to fail.
    // vcdxbuild leaves videocd.cue and videocd.bin, the names used below.
    ASSERT_EQ(vcd.exitCode, 0) << vcd.output;

    struct Source {
        std::string cue, bin;
        std::size_t firstSector; // the BIN sector at LBA 0
    };
    const Source sources[] = {
        {m_dir.File("mixed.cue"), m_dir.File("mixed.bin"), 0},
        {m_dir.File("videocd.cue"), m_dir.File("videocd.bin"), 0},
        {TestDataPath("cd/isofs-m1.cue"), TestDataPath("cd/isofs-m1.bin"), 0},
        {TestDataPath("cd/cdda.cue"), TestDataPath("cd/cdda.bin"), 0},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.cue);
        // Each source needs a blank disc, so the recorder's files go into a new directory every
        // time round.
        TempDir discDir;
        m_project = std::make_unique<CUEProject>(&m_events);
        ASSERT_EQ(m_project->SetDefaultOptions(), ErrNone);
        UseWriteMethod(GetParam().writeMethod);
        ASSERT_EQ(Load(source.cue), ErrNone);
        HurryingClock clock;
        KClockScope scope(clock);
        RecorderUnderTest drive(discDir, Platform::MediumKind::CdR);
        ASSERT_EQ(Burn(drive), ErrNone);
        ExpectFinalized(drive);
        const std::string bin = TempDir::Read(source.bin);
        const std::string back = ReadBack(drive);
        const std::size_t from = source.firstSector * kRaw;
        // The disc may hold more than the BIN, for instance where a short track is filled up, so
        // the length is a lower bound and just the BIN's part is compared.
        ASSERT_GE(back.size(), bin.size() - from);
        // Compared as a truth value, because EXPECT_EQ on the strings would print whole disc
        // images on failure.
        EXPECT_TRUE(back.compare(0, bin.size() - from, bin, from, std::string::npos) == 0);
    }
}

// Covers each TEST_P of CUEBurn, including the one that follows.
INSTANTIATE_TEST_SUITE_P(WriteMethods, CUEBurn,
                         ::testing::Values(SheetCase{"SessionAtOnce", Projects::WriteMethodDAO},
                                           SheetCase{"RawDiscAtOnce", Projects::WriteMethodDAO96}),
                         [](const auto& info) { return std::string(info.param.name); });

// 2336-byte tracks: MODE2/2336 goes as formless Mode 2, CDI/2336 as XA
// whose form each sector's sub-mode names (form 1 and form 2 alternate).
TEST_P(CUEBurn, TracksOf2336ByteSectorsReadBackAsTheirBin)
{
    // 2336 bytes are a raw sector without its first 16: 12 of sync, 3 of address and the mode
    // byte.
    constexpr std::size_t kSectors = 400, kMode2 = 2336;
    for (const char* mode : {"MODE2/2336", "CDI/2336"}) {
        SCOPED_TRACE(mode);
        // 400 * 2336 / 2352 rounds down to 397, so one more sector is made to have enough bytes
        // before the cut to the exact length.
        std::string bin = Sectors(kSectors * kMode2 / kRaw + 1, 9).substr(0, kSectors * kMode2);
        if (std::string(mode) == "CDI/2336") {
            for (std::size_t i = 0; i < kSectors; ++i) {
                std::uint8_t raw[kRaw] = {};
                // The sector builders work on a full raw sector, so the 2336 bytes are laid in at
                // offset 16 and copied out again afterwards, leaving sync and header behind.
                std::memcpy(raw + 16, bin.data() + i * kMode2, kMode2);
                // Bit 0x20 of the sub-mode marks form 2, so odd sectors are form 2 and even ones,
                // with 0x08 for data, form 1. The builder chosen below has to agree with it.
                const std::uint8_t subMode = i % 2 ? 0x20 : 0x08;
                // The four sub-header bytes are stored twice in a row, as XA sectors carry them.
                const std::uint8_t subHeader[8] = {1, 1, subMode, 0, 1, 1, subMode, 0};
                std::memcpy(raw + 16, subHeader, 8);
                const MSF at = MSF::FromLba(static_cast<std::int32_t>(i));
                if (i % 2)
                    DiscFormat::BuildMode2Form2Sector(raw, at, true, true);
                else
                    DiscFormat::BuildMode2Form1Sector(raw, at, true, true);
                std::memcpy(bin.data() + i * kMode2, raw + 16, kMode2);
            }
        }
        TempDir discDir;
        discDir.Write("m2.bin", bin);
        const std::string cue = discDir.Write("m2.cue", "FILE \"m2.bin\" BINARY\n  TRACK 01 " + std::string(mode) +
                                                            "\n    INDEX 01 00:00:00\n");
        m_project = std::make_unique<CUEProject>(&m_events);
        ASSERT_EQ(m_project->SetDefaultOptions(), ErrNone);
        UseWriteMethod(GetParam().writeMethod);
        ASSERT_EQ(Load(cue), ErrNone);
        HurryingClock clock;
        KClockScope scope(clock);
        RecorderUnderTest drive(discDir, Platform::MediumKind::CdR);
        ASSERT_EQ(Burn(drive), ErrNone);
        const std::string back = ReadBack(drive);
        ASSERT_GE(back.size(), kSectors * kRaw);
        for (std::size_t i = 0; i < kSectors; ++i) {
            // The mode byte is not in the BIN; the burn has to supply it for both kinds of track.
            ASSERT_EQ(back[i * kRaw + 15], 2) << "mode byte, sector " << i;
            ASSERT_EQ(back.compare(i * kRaw + 16, kMode2, bin, i * kMode2, kMode2), 0) << "sector " << i;
        }
    }
}

TEST_F(CUEProjectTest, AudioFilesTakeTheirExactLengthAndBurnAsDecoded)
{
    REQUIRE_TOOLS("ffmpeg");
    // 4.5 s and 5.2 s: whole seconds would cut 37 and 15 sectors.
    const std::string wave = MakeAudioFixture(m_dir, "one.wav", "", 4.5);
    const std::string mp3 = MakeAudioFixture(m_dir, "two.mp3", "", 5.2);
    ASSERT_FALSE(wave.empty());
    ASSERT_FALSE(mp3.empty());
    const std::string cue = Sheet("audio.cue", "FILE \"one.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                               "FILE \"two.mp3\" MP3\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    ASSERT_EQ(Load(cue), ErrNone);
    HurryingClock clock;
    KClockScope scope(clock);
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    ASSERT_EQ(Burn(drive), ErrNone);
    const Platform::Disc state = drive.State();
    ASSERT_EQ(state.tracks.size(), 2u);
    std::uint64_t sizes[2] = {};
    for (int i = 0; i < 2; ++i) {
        std::uint64_t bytes = 0;
        ASSERT_EQ(AudioFileSizeOnDisc(KString::FromUtf8((i == 0 ? wave : mp3).c_str()), bytes), ErrNone);
        // The size comes in bytes on the disc; dividing by 2352 gives the sectors to hold against
        // the recorded tracks.
        sizes[i] = bytes / kRaw;
    }
    // 4.5 s are 337.5 sectors, and the half sector is rounded up to a whole one.
    EXPECT_EQ(sizes[0], 338u);
    EXPECT_EQ(state.tracks[0].size, sizes[0]);
    EXPECT_EQ(state.tracks[1].size, sizes[1]);
    // The MP3 gets a lower bound instead of an exact count: more than its five whole seconds, 375
    // sectors.
    EXPECT_GT(sizes[1], 5u * 75);

    // The WAVE's samples are on the disc as ffmpeg decodes them, silence after.
    const std::string back = ReadBack(drive);
    const std::vector<std::uint8_t> pcm = FfmpegPcm(m_dir, wave);
    // Requires over 4 s of decoded samples, since comparing with an empty buffer would pass
    // without proving anything.
    ASSERT_GT(pcm.size(), 4u * 176400);
    ASSERT_GE(back.size(), sizes[0] * kRaw);
    EXPECT_TRUE(back.compare(0, pcm.size(), reinterpret_cast<const char*>(pcm.data()), pcm.size()) == 0);
    const std::size_t trackEnd = sizes[0] * kRaw;
    // A disc that stays silent to its end gives npos, the largest value, and passes too. Otherwise
    // the first non-zero byte must lie in the second track or later. With exactly 4.5 s of samples
    // the silence is half a sector, 1176 bytes.
    EXPECT_EQ(back.find_first_not_of('\0', pcm.size()) >= trackEnd, true) << "silence after the samples";
}
