// Selvaro run from its command line ("playlist E -B -X") onto an emulated
// blank CD-R: tracks made by ffmpeg in several formats, rates and channel
// counts, read back by cd-info (tracks, pauses, CD-Text) and compared with
// ffmpeg's own decoding; playlists of other programs' styles; files that
// are no audio end the run with exit code 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/emulated/DriveSetFile.h"
#include "platform/recorder/DiscStateFile.h"
#include "platform/recorder/SoftwareRecorder.h"
#include "tests/media/CDTextDiscKit.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tools/multimedia/selvaro/Playlists.h"

namespace SelvaroProgramTest {

// Bytes in one sector of CD audio: 44100 samples * 2 channels * 2 bytes / 75 sectors a second.
constexpr std::uint64_t kSector = 2352;

// Binary mode keeps the bytes as they are, which the PCM comparison relies on. A file that cannot
// be opened gives an empty string, so a missing log shows up as a failed search in the caller.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The largest difference between two 16-bit sample streams.
int LargestDifference(const std::string& a, const std::string& b)
{
    int largest = 0;
    // Walks whole samples up to the end of the shorter stream; a difference in length is not
    // reported here and has to be checked by the caller.
    for (std::size_t i = 0; i + 1 < std::min(a.size(), b.size()); i += 2) {
        // The low byte goes through unsigned char because a negative char would fill the upper
        // bits with ones: bytes FF 00 must give 255, not -1. The outer cast restores the sign of
        // the sample, so FF FF gives -1.
        const int x = static_cast<std::int16_t>(static_cast<unsigned char>(a[i]) | a[i + 1] << 8);
        const int y = static_cast<std::int16_t>(static_cast<unsigned char>(b[i]) | b[i + 1] << 8);
        largest = std::max(largest, std::abs(x - y));
    }
    return largest;
}

// Gives each test its own directory holding the drive description, the settings, the log and the
// disc image. Burn runs the real program as a child process on that directory, and the other
// helpers read back what it left there, so RunLog and DiscState have something to show only after
// a Burn.
class SelvaroProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir.Write("drives.txt", "[E:]\nproduct = AUDIO WRITER\nwrites = CD-R CD-RW\nmedium = CD-R\n"
                                  "backing = disc.img\n");
        std::filesystem::create_directories(m_dir.File("config/Korvane/Korvane"));
        // Pause=1 is the second of silence that the first test finds again as 75 sectors before
        // tracks 2 to 5.
        m_dir.Write("config/Korvane/Korvane/korvane.ini", "[Korvane]\nPause=1\nMethod=1\nAudioLowSpeed=0\n");
    }

    // A tone of `seconds` made by ffmpeg with the output options given.
    std::string Tone(const std::string& name, const std::string& options, double seconds, int rate,
                     const std::string& tags = {})
    {
        std::string path = m_dir.File(name);
        const std::string tone =
            "sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds);
        // The second channel gets another pitch, so that swapped or mixed channels would show when
        // the samples are compared.
        const std::string other =
            "sine=frequency=660:sample_rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds);
        const CommandResult made =
            RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i " + tone + " -f lavfi -i " + other +
                       " -filter_complex amerge=inputs=2 " + options + " " + tags + " " + ShellQuote(path) + " 2>&1");
        // EXPECT, because the ASSERT macros cannot be used in a function that returns a value. The
        // path is returned even when ffmpeg failed, and the failure is already recorded.
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return path;
    }

    // ffmpeg's decoding as CD audio.
    std::string FfmpegPcm(const std::string& path)
    {
        // One output file serves all calls and -y overwrites it; the caller keeps the samples
        // because they are returned as a string.
        const std::string out = m_dir.File("ffmpeg.pcm");
        const CommandResult run =
            RunCommand("ffmpeg -nostdin -v error -y -i " + ShellQuote(path) +
                       " -f s16le -acodec pcm_s16le -ar 44100 -ac 2 " + ShellQuote(out) + " 2>&1");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return ReadAll(out);
    }

    // The environment points the program at this test's settings and drive, and the offscreen
    // platform lets Qt run without a display. A run that hangs is ended after 240 seconds with
    // timeout's exit code 124, which matches neither the 0 nor the 1 that the tests expect.
    int Burn(const std::string& playlist)
    {
        const std::string command = "env XDG_CONFIG_HOME=" + ShellQuote(m_dir.File("config")) +
                                    " KORVANE_DRIVES=" + ShellQuote(m_dir.File("drives.txt")) +
                                    " QT_QPA_PLATFORM=offscreen KORVANE_NO_SHUTDOWN=1 timeout 240 " +
                                    ShellQuote(SELVARO_PROGRAM) + " " + ShellQuote(playlist) + " E -B -X 2>&1";
        const CommandResult result = RunCommand(command);
        m_output = result.output;
        return result.exitCode;
    }

    std::string RunLog() const { return ReadAll(m_dir.File("config/Korvane/Korvane/log.txt")); }

    // Reads the state file that lies beside the disc image. A failed load is recorded as a test
    // failure, and the caller still gets the disc object as Load left it.
    Platform::Disc DiscState() const
    {
        Platform::Disc disc;
        std::uint32_t stride = 0;
        bool missing = false;
        std::string error;
        EXPECT_TRUE(Platform::DiscStateFile::Load(m_dir.File("disc.img.state"), disc, stride, missing, error)) << error;
        return disc;
    }

    // Opens the first drive of the set in this process and exports its disc as a cue sheet with a
    // bin file, which the caller reads under the same base name. The short circuit keeps Export
    // from being called when no recorder could be created; the error text then comes from Create.
    bool ExportBinCue(const std::string& cue)
    {
        Platform::DriveSet set = Platform::ReadDriveSetFile(m_dir.File("drives.txt"));
        std::string error;
        auto recorder = Platform::SoftwareRecorder::Create(set.drives.front().recorder, error);
        Platform::ExportRequest request;
        request.format = Platform::ExportFormat::BinCue;
        request.path = cue;
        const bool exported = recorder && recorder->Export(request, error);
        EXPECT_TRUE(exported) << error;
        return exported;
    }

    TempDir m_dir;
    // Standard output and error of the latest Burn, kept for failure messages and replaced by the
    // next call.
    std::string m_output;
};

TEST_F(SelvaroProgramTest, PlaylistOfManyFormatsBurnsWithPausesAndCdText)
{
    REQUIRE_TOOLS("ffmpeg", "cd-info");
    // The sources differ in codec, sample rate and channel count, so resampling and widening mono
    // to stereo are both covered. Their order must match the sheet below, since tracks are
    // compared by index.
    const std::vector<std::string> sources = {
        Tone("one.mp3", "-ar 44100 -b:a 192k", 4.5, 44100, "-metadata artist=Tagged -metadata title=\"From Tags\""),
        Tone("two.flac", "-ar 48000", 4.2, 48000),
        Tone("three.ogg", "-ac 1 -ar 44100 -c:a libvorbis", 4.1, 44100),
        Tone("four.wav", "", 5.3, 44100),
        Tone("five.wav", "-ac 1 -ar 48000", 4.4, 48000),
    };
    // A sheet as another program writes it: disc texts, one FILE per track,
    // the first track's texts left to its tags.
    m_dir.Write("list.cue", "REM GENRE Test\r\nPERFORMER \"Band\"\r\nTITLE \"Album\"\r\n"
                            "FILE \"one.mp3\" MP3\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                            "FILE \"two.flac\" WAVE\r\n  TRACK 02 AUDIO\r\n    TITLE \"Second Tone\"\r\n"
                            "    PERFORMER \"Flac Band\"\r\n    INDEX 01 00:00:00\r\n"
                            "FILE \"three.ogg\" WAVE\r\n  TRACK 03 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                            "FILE \"four.wav\" WAVE\r\n  TRACK 04 AUDIO\r\n    TITLE \"Fourth Tone\"\r\n"
                            "    PERFORMER \"Wave Band\"\r\n    INDEX 01 00:00:00\r\n"
                            "FILE \"five.wav\" WAVE\r\n  TRACK 05 AUDIO\r\n    INDEX 01 00:00:00\r\n");
    // Everything after this reads the burnt disc, so a failed run ends the test here.
    ASSERT_EQ(Burn(m_dir.File("list.cue")), 0) << m_output << RunLog();
    EXPECT_NE(RunLog().find("Burn process completed successfully"), std::string::npos) << RunLog();

    const Platform::Disc disc = DiscState();
    EXPECT_TRUE(disc.finalized);
    EXPECT_EQ(disc.DiscStatus(), 2) << "the disc is closed";
    ASSERT_EQ(disc.tracks.size(), sources.size());
    for (std::size_t i = 1; i < disc.tracks.size(); ++i)
        EXPECT_EQ(disc.tracks[i].pregap, 75u) << "the pause of one second before track " << i + 1;

    const std::string cue = m_dir.File("out.cue");
    ASSERT_TRUE(ExportBinCue(cue));
    const std::string bin = ReadAll(m_dir.File("out.bin"));
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(sources[i]);
        const std::string want = FfmpegPcm(sources[i]);
        const auto& track = disc.tracks[i];
        // A track occupies whole sectors and must have room for all decoded samples. 5.3 s of
        // stereo is 934920 bytes or 397.5 sectors, so that track needs at least 398, with 1176
        // bytes left over in the last one.
        ASSERT_GE(std::uint64_t{track.size} * kSector, want.size());
        const std::string got = bin.substr(std::uint64_t{track.start} * kSector, std::uint64_t{track.size} * kSector);
        // The match must be exact to the byte. The largest difference is worked out only on
        // failure, where it tells a rounding error of 1 from wrong audio.
        EXPECT_EQ(got.substr(0, want.size()), want) << "largest difference " << LargestDifference(got, want);
        EXPECT_EQ(got.find_first_not_of('\0', want.size()), std::string::npos) << "only silence pads the sector";
    }

    // The temporary stream is closed at the end of this statement, so the file is complete before
    // cd-info reads it.
    std::ofstream(m_dir.File("disc.cdt"), std::ios::binary)
        .write(reinterpret_cast<const char*>(disc.cdText.data()), static_cast<std::streamsize>(disc.cdText.size()));
    const CommandResult info =
        RunCommand("cd-info --no-device-info --no-disc-mode --no-cddb --cue-file " + ShellQuote(cue) + " 2>&1");
    EXPECT_TRUE(std::regex_search(info.output, std::regex("CD-ROM Track List \\(1 - 5\\)"))) << info.output;
    const CdInfoTexts texts = KeepFields(CdInfoCdText(m_dir, m_dir.File("disc.cdt"), 5), kEntryFields);
    // Rows without a title of their own are named by the engine.
    CdInfoTexts expected;
    // Entry 0 holds the disc's texts and the tracks count from 1. Track 1 has no texts in the
    // sheet and takes them from its tags. Tracks 3 and 5 get no performer at all: the disc's
    // "Band" is not copied to them.
    expected[0] = {{"TITLE", "Album"}, {"PERFORMER", "Band"}};
    expected[1] = {{"TITLE", "From Tags"}, {"PERFORMER", "Tagged"}};
    expected[2] = {{"TITLE", "Second Tone"}, {"PERFORMER", "Flac Band"}};
    expected[3] = {{"TITLE", "Track 3"}};
    expected[4] = {{"TITLE", "Fourth Tone"}, {"PERFORMER", "Wave Band"}};
    expected[5] = {{"TITLE", "Track 5"}};
    EXPECT_EQ(texts, expected) << info.output;
}

TEST_F(SelvaroProgramTest, FileThatIsNoAudioFailsTheRunWithItsPath)
{
    REQUIRE_TOOLS("ffmpeg");
    Tone("good.wav", "", 1.0, 44100);
    // The name promises MP3, but a run of "x" holds no frame sync, so the content has to be what
    // decides.
    m_dir.Write("fake.mp3", std::string(64000, 'x'));
    // The entries are bare names, yet the log is expected to show the full path: they are resolved
    // against the playlist's own directory.
    m_dir.Write("list.m3u", "good.wav\nfake.mp3\n");
    EXPECT_EQ(Burn(m_dir.File("list.m3u")), 1) << m_output << RunLog();
    EXPECT_NE(RunLog().find("Cannot add track " + m_dir.File("fake.mp3")), std::string::npos) << RunLog();
    EXPECT_EQ(DiscState().tracks.size(), 1u) << "the good track alone, never silence in its place";

    // A list with no file that can be added: nothing to burn, the run ends.
    m_dir.Write("none.m3u", "fake.mp3\nmissing.wav\n");
    // Exit code 1, and not the 124 of the timeout, shows that the program ended by itself instead
    // of waiting for input.
    EXPECT_EQ(Burn(m_dir.File("none.m3u")), 1) << m_output << RunLog();
    EXPECT_NE(RunLog().find("Please add at least one file to the list."), std::string::npos) << RunLog();
}

// The lists the tool writes, read by another player: every file found,
// names outside ASCII included.
TEST_F(SelvaroProgramTest, WrittenPlaylistsPlayInAnotherPlayer)
{
    REQUIRE_TOOLS("ffmpeg", "mpg123");
    std::vector<Selvaro::TrackRow> rows;
    for (const char* name : {"Ünïcödé – 1.mp3", "日本語.mp3", "plain name.mp3"}) {
        Selvaro::TrackRow row = Selvaro::MakeTrackRow(name, Tone(name, "-ar 44100", 1.0, 44100), 1, 0);
        row.performer = "Ärtist";
        row.title = name;
        rows.push_back(row);
    }
    for (const char* list : {"list.m3u", "list.m3u8", "list.pls"}) {
        SCOPED_TRACE(list);
        ASSERT_TRUE(Selvaro::WritePlaylist(m_dir.File(list), rows));
        // Started from the root directory, so that an entry looked up in the working directory
        // would not be found. mpg123 only decodes with -t, without playing. "of 3" in its output
        // shows that all rows were read from the list, and the index shows their order.
        const CommandResult played = RunCommand("cd / && mpg123 -t -@ " + ShellQuote(m_dir.File(list)) + " 2>&1");
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_NE(played.output.find("Playing MPEG stream " + std::to_string(i + 1) + " of 3: " + rows[i].fileName),
                      std::string::npos)
                << played.output;
    }
}

} // namespace SelvaroProgramTest
