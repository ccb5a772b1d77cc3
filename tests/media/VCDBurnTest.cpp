// Video CDs and Super Video CDs of two ffmpeg streams burned on a software
// CD-R, track at once and disc at once, then read back from the exported
// BIN/CUE by vcdimager's vcd-info and vcdxrip and by libcdio's cd-info.
#include "engine/drive/image/VDImageDevice.h"
#include "engine/media/video/Mpeg2Analyzer.h"
#include "engine/media/video/VCDAttributes.h"
#include "engine/media/video/VCDItems.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/testkit/TestData.h"
#include "tests/media/MpegStreamKit.h"
#include "tests/media/VCDDiscKit.h"
#include "tests/projects/BurnSessionKit.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Projects;

namespace {

// Burns Video CD and Super Video CD projects to a recorder kept in a temporary folder and checks
// the results from outside the engine. In the round trips each stream is scanned before the next
// is added, the project is burned, the disc is exported as BIN/CUE, and command-line tools read
// that image back so the ripped streams can be compared byte for byte. One test goes the other way
// and reads a ready image through the player. The last tests build a project without a scan, to
// look at refusals and at failures of the burn itself.
struct Target {
    const char* name;
    bool svcd;
    const char* clipA;
    const char* clipB;
    // 0 is track at once and 1 disc at once, as the cases below name them; it is narrowed to eight
    // bits for ProjectOptions::WriteMethod.
    int writeMethod;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Target's namespace;
// without it a failing case would be printed as raw bytes.
void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.name;
}

class VCDBurn : public ::testing::TestWithParam<Target> {
protected:
    // Declared before the scope that refers to it: members are built in this order and destroyed
    // in reverse, so the clock outlives its scope.
    HurryingClock m_clock;
    KClockScope m_clockScope{m_clock};
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The count comes back as text, ready to compare with a literal.
std::string CountOf(const std::string& text, const std::string& word)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return std::to_string(n);
}

} // namespace

TEST_P(VCDBurn, OutsideReadersSeeTheDiscAndItsStreams)
{
    REQUIRE_TOOLS("ffmpeg", "vcd-info", "vcdxrip", "cd-info");
    const Target& target = GetParam();
    TempDir dir;
    const std::string a = MakeVideoCdClip(dir, target.clipA, 2);
    const std::string b = MakeVideoCdClip(dir, target.clipB, 3);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());

    // The project keeps reporting here, from the scan thread as well, so the callbacks are
    // declared first and destroyed last.
    ScanCallBacks events;
    auto project = CreateVCDProject(&events, target.svcd);
    ASSERT_EQ(project->SetDefaultOptions(), ErrNone);
    Projects::ProjectOptions options;
    options.WriteMethod = static_cast<std::uint8_t>(target.writeMethod);
    options.VolumeLabel = KString(u"MOVIES");
    project->ApplyOptions(options);
    // AddAndScan returns only after the scan has ended; a second add during a running scan would
    // be refused.
    ASSERT_EQ(AddAndScan(*project, events, a).code, ErrNone);
    ASSERT_EQ(AddAndScan(*project, events, b).code, ErrNone);

    RecorderUnderTest drive(dir, Platform::MediumKind::CdR, 40000);
    ASSERT_TRUE(drive.device);
    ASSERT_EQ(BurnProject(*project, *drive.device), ErrNone);
    ExpectFinalized(drive);
    // The export is given the path of the CUE sheet; the BIN is then expected beside it under the
    // same stem.
    const std::string cue = dir.File("disc.cue");
    Platform::ExportRequest request;
    request.format = Platform::ExportFormat::BinCue;
    request.path = cue;
    std::string error;
    ASSERT_TRUE(drive.recorder->Export(request, error)) << error;
    const std::string bin = dir.File("disc.bin");

    // Error output is merged into the captured text, so the search for "error" below also covers
    // messages that leave the exit code at 0.
    const CommandResult info = RunCommand("vcd-info --no-banner --bin-file " + ShellQuote(bin) + " 2>&1");
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find(target.svcd ? "SVCD" : "VCD 2.0"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("MOVIES"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("entries: 2"), std::string::npos) << info.output;
    EXPECT_EQ(info.output.find("error"), std::string::npos) << info.output;

    // vcdxrip writes its files into the current directory, so the command changes to an empty
    // folder first; a failed cd ends the command with a non-zero code.
    const std::string out = dir.File("rip");
    std::filesystem::create_directories(out);
    const CommandResult rip =
        RunCommand("cd " + ShellQuote(out) + " && vcdxrip --bin-file " + ShellQuote(bin) + " 2>&1");
    EXPECT_EQ(rip.exitCode, 0) << rip.output;
    // Equality of the whole files holds only because these clips end on a pack boundary; the odd
    // streams of the next test come back longer than their sources.
    EXPECT_EQ(TempDir::Read(out + "/avseq01.mpg"), TempDir::Read(a));
    EXPECT_EQ(TempDir::Read(out + "/avseq02.mpg"), TempDir::Read(b));

    // The exit code of this pipeline is grep's, not cd-info's, so the test relies on the lines
    // that are left: those starting with a track number and a colon.
    const CommandResult tracks = RunCommand("cd-info --no-header --no-device-info --cue-file " + ShellQuote(cue) +
                                            " 2>&1 | grep -E '^ +[0-9]+: '");
    // One XA line for each of the two streams and one for the track with the file system that
    // precedes them.
    EXPECT_EQ(CountOf(tracks.output, "XA"), "3") << tracks.output;
}

// Both disc types are burned with both write methods, and three of the four discs mix PAL and NTSC
// streams. The lambda turns the name into the test's suffix, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Discs, VCDBurn,
                         ::testing::Values(Target{"VcdTrackAtOnce", false, "pal-vcd", "ntsc-vcd", 0},
                                           Target{"VcdDiscAtOnce", false, "pal-vcd", "pal-vcd", 1},
                                           Target{"SvcdTrackAtOnce", true, "pal-svcd", "ntsc-svcd", 0},
                                           Target{"SvcdDiscAtOnce", true, "ntsc-svcd", "pal-svcd", 1}),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

// Streams whose size is not whole packs: ffmpeg's stream with a program
// end code after its last pack, and one cut off inside a pack. Both burn;
// the last pack of each is padded with zeros, and vcdxrip takes every
// byte back.
TEST(VCDBurnOdd, StreamsThatAreNotWholePacksBurnWithTheirLastPackPadded)
{
    REQUIRE_TOOLS("ffmpeg", "vcd-info", "vcdxrip");
    HurryingClock clock;
    KClockScope clockScope(clock);
    TempDir dir;
    const std::string ended = MakeVideoCdClip(dir, "pal-vcd", 2);
    const std::string cut = MakeVideoCdClip(dir, "ntsc-vcd", 2);
    ASSERT_FALSE(ended.empty());
    ASSERT_FALSE(cut.empty());
    // The length is passed because the end code starts with zero bytes; read as a C string the
    // literal would be empty.
    const std::string endedBytes = TempDir::Read(ended) + std::string("\x00\x00\x01\xB9", 4);
    // Taking 1000 bytes off a stream of whole 2324-byte packs leaves 1324 bytes in the last one.
    const std::string cutBytes = TempDir::Read(cut).substr(0, TempDir::Read(cut).size() - 1000);
    // The changed bytes replace the clips before the scan. The project is given the paths in ended
    // and cut, so these names must match the files the helper made.
    dir.Write("pal-vcd.mpg", endedBytes);
    dir.Write("ntsc-vcd.mpg", cutBytes);

    ScanCallBacks events;
    auto project = CreateVCDProject(&events, false);
    ASSERT_EQ(project->SetDefaultOptions(), ErrNone);
    ASSERT_EQ(AddAndScan(*project, events, ended).code, ErrNone);
    ASSERT_EQ(AddAndScan(*project, events, cut).code, ErrNone);
    RecorderUnderTest drive(dir, Platform::MediumKind::CdR, 40000);
    ASSERT_TRUE(drive.device);
    ASSERT_EQ(BurnProject(*project, *drive.device), ErrNone);
    Platform::ExportRequest request;
    request.format = Platform::ExportFormat::BinCue;
    request.path = dir.File("disc.cue");
    std::string error;
    ASSERT_TRUE(drive.recorder->Export(request, error)) << error;
    const std::string bin = dir.File("disc.bin");

    const CommandResult info = RunCommand("vcd-info --no-banner --bin-file " + ShellQuote(bin) + " 2>&1");
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("entries: 2"), std::string::npos) << info.output;
    const std::string out = dir.File("rip");
    std::filesystem::create_directories(out);
    const CommandResult rip =
        RunCommand("cd " + ShellQuote(out) + " && vcdxrip --bin-file " + ShellQuote(bin) + " 2>&1");
    EXPECT_EQ(rip.exitCode, 0) << rip.output;
    for (const auto& [name, source] : {std::pair{"/avseq01.mpg", endedBytes}, std::pair{"/avseq02.mpg", cutBytes}}) {
        SCOPED_TRACE(name);
        // The end code leaves 4 bytes over, so 2324 - 4 = 2320 zeros follow; the cut stream leaves
        // 1324 and gets 1000. The outer remainder turns a full 2324 into 0 for a stream that
        // already ends on a pack.
        const std::string padded = source + std::string((2324 - source.size() % 2324) % 2324, '\0');
        // Compared as a bool so that a mismatch prints the two sizes rather than both streams.
        EXPECT_TRUE(TempDir::Read(out + name) == padded)
            << TempDir::Read(out + name).size() << " bytes ripped, " << padded.size() << " expected";
    }
}

// The Super Video CD image libcdio ships, read through the image player:
// each MPEG track's form 2 sectors carry the stream vcdxrip takes out, and
// the analyser reads its format and pictures as ffprobe does.
TEST(VCDImage, PlayerReadsTheMpegTracksOfAnImageMadeElsewhere)
{
    REQUIRE_TOOLS("vcdxrip", "ffprobe");
    REQUIRE_TEST_DATA();
    TempDir dir;
    const std::string nrg = TestDataPath("cd/videocd.nrg");
    const CommandResult rip =
        RunCommand("cd " + ShellQuote(dir.Path().string()) + " && vcdxrip --nrg-file " + ShellQuote(nrg) + " 2>&1");
    ASSERT_EQ(rip.exitCode, 0) << rip.output;

    DrvLib::VDImageDevice player(KString(nrg.c_str()), true);
    const auto& tracks = player.Layout().tracks;
    ASSERT_EQ(tracks.size(), 5u);
    // Track 0 carries no stream and is skipped, which also makes t agree with vcdxrip's numbering:
    // tracks[1] is avseq01.mpg.
    for (std::size_t t = 1; t < tracks.size(); ++t) {
        SCOPED_TRACE(t);
        std::string stream;
        std::vector<std::uint8_t> sector(2352);
        for (std::int32_t lba = tracks[t].start; lba < tracks[t].start + tracks[t].length; ++lba) {
            DrvLib::ScsiBuffer buffer(sector.data(), 2352);
            ASSERT_TRUE(player.ReadCD(static_cast<std::uint32_t>(lba), 1, 0xF8, 0, buffer)) << lba;
            // Offsets count from the start of the raw sector: 12 bytes of sync, 3 of address, then
            // the mode, which is 2 for XA sectors.
            ASSERT_EQ(sector[15], 2) << lba;
            // The sub-header starts at byte 16 with file and channel, so the submode is its third
            // byte; the four bytes are repeated before the data begins at 24.
            const std::uint8_t submode = sector[18];
            // Form 2 alone is not enough: margin sectors are form 2 as well, but carry neither the
            // video nor the audio bit, and would add bytes that are not in the stream.
            if ((submode & kSubmodeForm2) && (submode & (kSubmodeVideo | kSubmodeAudio)))
                stream.append(reinterpret_cast<const char*>(&sector[24]), 2324);
        }
        char name[32];
        std::snprintf(name, sizeof name, "avseq%02zu.mpg", t);
        const std::string ripped = TempDir::Read(dir.File(name));
        ASSERT_FALSE(ripped.empty());
        EXPECT_EQ(stream, ripped);

        CMPEG2Analyzer analyzer;
        MPEGStreamInfo info;
        MpegScanPoints points;
        ASSERT_EQ(analyzer.Analyze(KString(dir.File(name).c_str()), &info, nullptr, nullptr, &points, nullptr),
                  CMPEG2Analyzer::kDone);
        auto probe = ProbeVideo(dir.File(name));
        EXPECT_EQ(info.width, std::stoi(probe["width"]));
        EXPECT_EQ(info.height, std::stoi(probe["height"]));
        // ffprobe counts the frames it read, of whatever type, so the analyser's three picture
        // counts are added up before comparing.
        EXPECT_EQ(info.iPictures + info.pPictures + info.bPictures, std::stoi(probe["nb_read_frames"]));
    }
}

// Gives the burn tests below the same clock set-up as VCDBurn, but without parameters; here too
// the clock must come before its scope.
class VCDMedia : public ::testing::Test {
protected:
    HurryingClock m_clock;
    KClockScope m_clockScope{m_clock};
};

// A project of one hand-made stream; the sources of a layout are only
// read while burning.
std::unique_ptr<VCDProjectBase> OneTrackProject(CallBacks* events, const std::string& source)
{
    auto project = CreateVCDProject(events, false);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(project->SetDefaultOptions(), ErrNone);
    FileSys::FileTimes times;
    // The size is stated, not taken from the disk, so a project can be built even on a path where
    // no file exists.
    auto file = FileSys::NewFile(KString(source.c_str()), times, 0, 40 * 2324);
    // Set by hand because no scan runs here to fill in the attributes.
    GetVCDAttributes(*file).mpeg = 1;
    project->AddSequenceTrack(std::move(file), false);
    return project;
}

TEST_F(VCDMedia, OnlyBlankCompactDiscsAreWritten)
{
    TempDir dir;
    // Exactly as long as the size OneTrackProject states, so the burn finds all 40 packs.
    const std::string source = dir.Write("s.mpg", std::string(40 * 2324, '\x01'));
    ScanCallBacks events;
    auto project = OneTrackProject(&events, source);
    {
        // The project refused here is burned to the CD-R afterwards, so a refusal must leave it
        // usable.
        RecorderUnderTest dvd(dir, Platform::MediumKind::DvdPlusR, 40000);
        EXPECT_EQ(BurnProject(*project, *dvd.device), ErrNotAllowed);
    }
    TempDir second;
    RecorderUnderTest cd(second, Platform::MediumKind::CdR, 40000);
    ASSERT_EQ(BurnProject(*project, *cd.device), ErrNone);
    // The disc is closed now: it has no address left to write at.
    EXPECT_EQ(BurnProject(*project, *cd.device), ErrNextWritableAddress);
}

TEST_F(VCDMedia, AStreamGoneSinceItWasScannedFailsTheBurn)
{
    TempDir dir;
    ScanCallBacks events;
    // Nothing ever writes gone.mpg.
    auto project = OneTrackProject(&events, dir.File("gone.mpg"));
    RecorderUnderTest cd(dir, Platform::MediumKind::CdR, 40000);
    // The steps are run one at a time to show where the failure appears: preparing and making the
    // tasks succeed without the source, and the first task fails when it runs.
    ASSERT_EQ(project->Prepare(cd.device.get()), ErrNone);
    std::unique_ptr<TaskList> tasks;
    ASSERT_EQ(project->CreateBurnTasks(cd.device.get(), tasks), ErrNone);
    EXPECT_EQ(tasks->GetTask(0)->Run(cd.device.get()), ErrCannotOpenFile);
}
