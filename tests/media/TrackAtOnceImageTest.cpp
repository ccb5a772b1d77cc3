// Images of CDs written track at once, made by the engine's image job from
// the software recorder. The pause before every track but the first lies
// inside the recorded area: the job reads it like any other block, and
// cd-info and vcd-info read the image as the disc was written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/media/audioprojects/AudioProject.h"
#include "engine/media/video/VCDProject.h"
#include "engine/projects/image/ImageCreateTask.h"
#include "engine/projects/options/ProjectOptions.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/media/AudioFixtures.h"
#include "tests/media/MpegStreamKit.h"
#include "tests/media/VCDDiscKit.h"
#include "tests/projects/BurnSessionKit.h"

namespace {

// "number lsn kind" per track and "leadout lsn", as cd-info lists them.
std::string CdInfoLayout(const std::string& cue)
{
    const CommandResult info = RunCommand("cd-info --no-header --no-device-info --no-disc-mode --no-cddb --cue-file " +
                                          ShellQuote(cue) + " 2>&1");
    EXPECT_EQ(info.exitCode, 0) << info.output;
    std::string layout;
    const std::regex line(R"(\n *([0-9]+): [0-9:]+ +([0-9]+) (\w+))");
    for (std::sregex_iterator at(info.output.begin(), info.output.end(), line), end; at != end; ++at)
        layout += (*at)[1].str() + " " + std::to_string(std::stoul((*at)[2].str())) + " " + (*at)[3].str() + "\n";
    return layout;
}

// A track's kind as cd-info names it.
std::string KindOf(const Platform::TrackRecord& t)
{
    if (!t.IsData())
        return "audio";
    return t.dataMode == 2 ? "XA" : "data";
}

// The same lines from the disc's recorded structure.
std::string DiscLayout(const Platform::Disc& disc)
{
    std::string layout;
    for (const Platform::TrackRecord& t : disc.tracks)
        layout += std::to_string(t.number) + " " + std::to_string(t.start) + " " + KindOf(t) + "\n";
    return layout + "170 " + std::to_string(disc.RecordedEnd()) + " leadout\n";
}

std::uint8_t Bcd(std::uint32_t n)
{
    return static_cast<std::uint8_t>((n / 10) << 4 | n % 10);
}

// The first block of a data disc's image whose sync, address or mode is
// not its own; -1 when every block has its header.
std::int64_t FirstBadHeader(const std::string& image, std::uint8_t mode)
{
    const std::string sync = std::string(1, '\0') + std::string(10, '\xFF') + std::string(1, '\0');
    for (std::uint64_t lba = 0; (lba + 1) * 2352 <= image.size(); ++lba) {
        const char* sector = image.data() + lba * 2352;
        const std::uint32_t frames = static_cast<std::uint32_t>(lba) + 150;
        const char header[] = {char(Bcd(frames / 4500)), char(Bcd(frames / 75 % 60)), char(Bcd(frames % 75)),
                               char(mode)};
        if (sync.compare(0, 12, sector, 12) != 0 || std::memcmp(sector + 12, header, 4) != 0)
            return static_cast<std::int64_t>(lba);
    }
    return -1;
}

using Burner = int (*)(const TempDir& dir, RecorderUnderTest& drive);

int BurnAudioCd(const TempDir& dir, RecorderUnderTest& drive)
{
    FakeCallBacks events;
    Media::AudioProject project(&events);
    project.SetDefaultOptions();
    for (const char* name : {"one.wav", "two.wav", "three.wav", "four.wav"})
        if (const int added =
                project.AddFile(KString(MakeAudioFixture(dir, name, "", 4.5).c_str()), KString(), KString(), 0))
            return added;
    Projects::ProjectOptions options;
    options.WriteMethod = static_cast<std::uint8_t>(Projects::WriteMethodTAO);
    project.ApplyOptions(options);
    return BurnProject(project, *drive.device);
}

int BurnVideoCd(const TempDir& dir, RecorderUnderTest& drive)
{
    ScanCallBacks events;
    auto project = Projects::CreateVCDProject(&events, false);
    project->SetDefaultOptions();
    Projects::ProjectOptions options;
    options.WriteMethod = static_cast<std::uint8_t>(Projects::WriteMethodTAO);
    project->ApplyOptions(options);
    for (const char* clip : {"pal-vcd", "ntsc-vcd"})
        if (const int scanned = AddAndScan(*project, events, MakeVideoCdClip(dir, clip, 2)).code)
            return scanned;
    return BurnProject(*project, *drive.device);
}

struct TaoDisc {
    const char* name;
    Burner burn;
};

void PrintTo(const TaoDisc& disc, std::ostream* out)
{
    *out << disc.name;
}

class TrackAtOnceImage : public ::testing::TestWithParam<TaoDisc> {};

} // namespace

TEST_P(TrackAtOnceImage, TheImageHoldsEveryBlockToTheLeadOutAndReadsBackWithTheDiscsLayout)
{
    REQUIRE_TOOLS("ffmpeg", "cd-info", "vcd-info", "cmp");
    HurryingClock clock;
    KClockScope scope(clock);
    TempDir dir;
    RecorderUnderTest drive(dir, Platform::MediumKind::CdR);
    ASSERT_EQ(GetParam().burn(dir, drive), ErrNone);
    const Platform::Disc disc = drive.State();
    ASSERT_GE(disc.tracks.size(), 3u);

    // No read-error correction: a block the recorder cannot give fails the job.
    const std::string image = dir.File("image.bin");
    ImageCreateParameters request{};
    const std::u16string path = std::filesystem::path(image).u16string();
    std::memcpy(request.ImagePath, path.c_str(), (path.size() + 1) * sizeof(char16_t));
    request.ImageFormat = 2;
    request.SectorsPerRead = 27;
    FakeCallBacks events;
    ASSERT_EQ(Projects::CreateImageCreateTask(request, &events, Projects::kImageJobCreate)->Run(drive.device.get()),
              ErrNone);

    EXPECT_EQ(std::filesystem::file_size(image), std::uint64_t(disc.RecordedEnd()) * 2352);
    EXPECT_EQ(CdInfoLayout(dir.File("image.cue")), DiscLayout(disc));
    // Block for block what the recorder holds, the pauses included.
    ASSERT_TRUE(drive.Export(dir.File("disc.cue"), Platform::ExportFormat::BinCue));
    const CommandResult same =
        RunCommand("cmp " + ShellQuote(image) + " " + ShellQuote(dir.File("disc.bin")) + " 2>&1");
    EXPECT_EQ(same.exitCode, 0) << same.output;
    if (disc.tracks.front().IsData()) {
        // The pauses too are sectors of the tracks' mode, at their own addresses.
        EXPECT_EQ(FirstBadHeader(TempDir::Read(image), 2), -1);
        const CommandResult info = RunCommand("vcd-info --no-banner --bin-file " + ShellQuote(image) + " 2>&1");
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_NE(info.output.find("entries: 2"), std::string::npos) << info.output;
        EXPECT_EQ(info.output.find("error"), std::string::npos) << info.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Discs, TrackAtOnceImage,
                         ::testing::Values(TaoDisc{"AudioCd", &BurnAudioCd}, TaoDisc{"VideoCd", &BurnVideoCd}),
                         [](const ::testing::TestParamInfo<TaoDisc>& info) { return std::string(info.param.name); });
