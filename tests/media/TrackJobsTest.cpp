// One track of a burned audio CD ripped, saved and played: the rip passes
// flac -t with the disc's CD-Text as tags and decodes (ffmpeg) to the burned
// PCM without its leading silence; WAVE and BIN+CUE saves give the track
// back (bchunk); playing into ALSA's file PCM captures the track's PCM.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "discformat/CdSectorCoder.h"
#include "engine/drive/jobs/ITask.h"
#include "engine/media/audio/SoundSink.h"
#include "engine/media/audioprojects/AudioProject.h"
#include "engine/media/tasks/DiscTrackTasks.h"
#include "engine/projects/options/ProjectOptions.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/media/AudioFixtures.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"

using namespace Media;

namespace {

// Returns the whole file as raw bytes. A file that cannot be opened gives an empty string rather
// than an error, so callers compare the size or content.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// ffmpeg's decoding of a file as CD audio.
std::string FfmpegDecoded(const TempDir& dir, const std::string& path)
{
    // The samples become a string so that they compare directly with the track slices in
    // m_trackPcm.
    const std::vector<std::uint8_t> pcm = FfmpegPcm(dir, path);
    return std::string(pcm.begin(), pcm.end());
}

// A finished audio CD of two tracks with CD-Text, burned session-at-once by
// the audio project; the second track starts with three seconds of digital
// silence.
class BurnedAudioCd : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TOOLS("ffmpeg");
        const std::string first = MakeAudioFixture(m_dir, "first.wav", "", 4.2);
        const std::string tone = MakeAudioFixture(m_dir, "tone.wav", "", 2.0);
        const std::string second = m_dir.File("second.wav");
        // The filter delays all channels by 3000 ms, so the two-second tone becomes a track of
        // about five seconds whose first three are silent.
        const CommandResult made = RunCommand("ffmpeg -nostdin -v error -y -i " + ShellQuote(tone) +
                                              " -af adelay=3000:all=1 " + ShellQuote(second) + " 2>&1");
        ASSERT_EQ(made.exitCode, 0) << made.output;

        AudioProject project(&m_events);
        ASSERT_EQ(project.SetDefaultOptions(), ErrNone);
        // The order of adding sets the track numbers: first.wav becomes track 1, second.wav track
        // 2.
        for (const std::string& path : {first, second})
            ASSERT_EQ(project.AddFile(KString::FromUtf8(path.c_str()), KString(), KString(), 0), ErrNone);
        AudioFileProperty property{};
        // The path names the file that gets the texts. Only the first file has them, which is why
        // the tags are later read from the rip of track 1.
        const KString source = KString::FromUtf8(first.c_str());
        property.SourceFilePath = source.WideStr();
        // Quotes and dashes in the title must reach the TITLE tag unchanged, neither split nor
        // taken for an option.
        property.Title = u"Opening \"--title\"";
        property.Performer = u"Kor Band";
        property.Message = u"from CD-Text";
        ASSERT_EQ(project.SetAudioFileProperty(property), ErrNone);

        m_drive = std::make_unique<RecorderUnderTest>(m_dir, Platform::MediumKind::CdR);
        // Prepare comes before CreateBurnTasks, and the burn must have run before the drive's
        // state shows two tracks.
        ASSERT_EQ(project.Prepare(m_drive->device.get()), ErrNone);
        std::unique_ptr<TaskList> tasks;
        ASSERT_EQ(project.CreateBurnTasks(m_drive->device.get(), tasks), ErrNone);
        ASSERT_EQ(tasks->GetTask(0)->Run(m_drive->device.get()), ErrNone);
        const Platform::Disc disc = m_drive->State();
        ASSERT_EQ(disc.tracks.size(), 2u);
        // The backing file is read as raw sectors from block 0 on, so a track's PCM starts at its
        // start block times the raw sector size and runs for its block count. The tests compare
        // against these slices of the recorded disc, not against the source WAVE files.
        const std::string image = ReadFile(m_drive->recorder->Config().backingFile);
        for (const Platform::TrackRecord& track : disc.tracks)
            m_trackPcm.push_back(image.substr(std::size_t(track.start) * DiscFormat::kRawSectorSize,
                                              std::size_t(track.size) * DiscFormat::kRawSectorSize));
    }

    int Run(Projects::ITask& task) { return task.Run(m_drive->device.get()); }

    // Job settings that differ only in where tags come from. The braces zero every field not set
    // here.
    AudioGrabParameters Flac(std::uint8_t tags) const
    {
        AudioGrabParameters p{};
        p.EncoderType = 4;
        p.Quality = 5;
        p.TagExtraction = tags;
        p.NetworkTagsHandle = -1;
        return p;
    }

    // Members are built in this order and destroyed in reverse: the scope needs the clock, and the
    // drive must go before the folder that holds its files.
    HurryingClock m_clock;
    KClockScope m_scope{m_clock};
    TempDir m_dir;
    FakeCallBacks m_events;
    std::unique_ptr<RecorderUnderTest> m_drive;
    // Index 0 holds track 1, hence the "track - 1" in the tests.
    std::vector<std::string> m_trackPcm;
};

} // namespace

TEST_F(BurnedAudioCd, RippedFlacPassesCarriesTheCdTextAndHoldsTheBurnedPcm)
{
    REQUIRE_TOOLS("flac", "ffprobe");
    for (std::uint16_t track = 1; track <= 2; ++track) {
        const std::string out = m_dir.File("rip" + std::to_string(track) + ".flac");
        auto task = CreateAudioGrabbingTask(Flac(kTagsCDText), track, KString::FromUtf8(out.c_str()), &m_events,
                                            nullptr, nullptr);
        ASSERT_EQ(Run(*task), ErrNone);
        const CommandResult test = RunCommand("flac -t -s " + ShellQuote(out) + " 2>&1");
        EXPECT_EQ(test.exitCode, 0) << test.output;

        // Leading digital silence is left out, silence later stays.
        std::string expected = m_trackPcm[track - 1];
        // The first sound may begin inside a stereo sample of 4 bytes, so the cut is rounded down
        // to a whole one: a first non-zero byte at 529203 cuts 529200 bytes.
        const std::size_t sound = expected.find_first_not_of('\0');
        ASSERT_NE(sound, std::string::npos);
        expected.erase(0, sound - sound % 4);
        if (track == 2) {
            // Guards the fixture: without real silence at the start of track 2 the trimming would
            // go untested. Three seconds are 529200 bytes, less a tolerance of four sectors (9408
            // bytes).
            EXPECT_GE(sound, 3u * 176400 - 4 * 2352);
        }
        const std::string decoded = FfmpegDecoded(m_dir, out);
        // The sizes are compared first because a failure then prints two numbers; the content
        // check prints no PCM.
        EXPECT_EQ(decoded.size(), expected.size()) << "track " << track;
        EXPECT_TRUE(decoded == expected) << "track " << track;
    }
    const CommandResult tags = RunCommand("ffprobe -v error -show_entries format_tags -of default=nw=1 " +
                                          ShellQuote(m_dir.File("rip1.flac")) + " 2>&1");
    EXPECT_NE(tags.output.find("TAG:TITLE=Opening \"--title\""), std::string::npos) << tags.output;
    EXPECT_NE(tags.output.find("TAG:ARTIST=Kor Band"), std::string::npos) << tags.output;
    EXPECT_NE(tags.output.find("TAG:comment=from CD-Text"), std::string::npos) << tags.output;
    EXPECT_FALSE(m_events.progress.empty());
    EXPECT_FLOAT_EQ(m_events.progress.back().done, 1.0f);
}

TEST_F(BurnedAudioCd, AnAbortedRipLeavesNoFile)
{
    const std::string out = m_dir.File("aborted.flac");
    auto task =
        CreateAudioGrabbingTask(Flac(kTagsNone), 1, KString::FromUtf8(out.c_str()), &m_events, nullptr, nullptr);
    // Aborting before Run needs no second thread and gives the same result each time: Run has to
    // notice a request made before it began.
    task->Abort();
    EXPECT_EQ(Run(*task), ErrAbortedByUser);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(out + ".part"));
}

TEST_F(BurnedAudioCd, SavedWaveAndBinGiveTheTrackBack)
{
    REQUIRE_TOOLS("bchunk");
    const std::string wave = m_dir.File("track.wav");
    // The check takes the format first and the track second; CreateSaveTrackTask takes them the
    // other way round.
    ASSERT_EQ(CheckTrackForSave(kTrackWave, 1, *m_drive->device), ErrNone);
    ASSERT_EQ(Run(*CreateSaveTrackTask(1, kTrackWave, KString::FromUtf8(wave.c_str()), &m_events)), ErrNone);
    const std::string saved = ReadFile(wave);
    // A 44-byte header and the PCM make up the whole file, so the equal size also rules out chunks
    // after the samples.
    ASSERT_EQ(saved.size(), 44 + m_trackPcm[0].size());
    EXPECT_TRUE(saved.compare(44, std::string::npos, m_trackPcm[0]) == 0);

    // The CUE sheet's name comes from the file name, not from a dot in a
    // folder's name.
    std::filesystem::create_directories(m_dir.File("saved.tracks"));
    // The file name has no dot but its folder has. Cutting the whole path at its last dot would
    // give "saved.cue" instead of "saved.tracks/second.cue".
    const std::string bin = m_dir.File("saved.tracks/second");
    ASSERT_EQ(Run(*CreateSaveTrackTask(2, kTrackBin, KString::FromUtf8(bin.c_str()), &m_events)), ErrNone);
    const std::string cue = m_dir.File("saved.tracks/second.cue");
    ASSERT_TRUE(std::filesystem::exists(cue));
    EXPECT_NE(ReadFile(cue).find("FILE \"second\" BINARY"), std::string::npos) << ReadFile(cue);
    // The sheet names the image without a folder, so bchunk has to run inside that folder.
    const CommandResult split =
        RunCommand("cd " + ShellQuote(m_dir.File("saved.tracks")) + " && bchunk -w second second.cue out 2>&1");
    ASSERT_EQ(split.exitCode, 0) << split.output;
    const std::string back = ReadFile(m_dir.File("saved.tracks/out01.wav"));
    // Keeps the unsigned subtraction below from wrapping. Only the tail is compared, which skips
    // the WAVE header without relying on its length.
    ASSERT_GE(back.size(), m_trackPcm[1].size());
    EXPECT_TRUE(back.compare(back.size() - m_trackPcm[1].size(), std::string::npos, m_trackPcm[1]) == 0);
}

TEST_F(BurnedAudioCd, FormatsThatDoNotFitTheTrackAreRefusedBeforeAnyJob)
{
    // Pairs of format and track, each matched with the result at the same index in the next array.
    const int checks[][2] = {{kTrackIso, 1}, {kTrackMpeg, 1}, {7, 1}, {kTrackBin, 1}, {kTrackWave, 2}};
    const int expected[] = {ErrNotAllowed, ErrNotAllowed, ErrNotAllowed, ErrNone, ErrNone};
    for (std::size_t i = 0; i < std::size(checks); ++i)
        EXPECT_EQ(CheckTrackForSave(checks[i][0], static_cast<std::uint16_t>(checks[i][1]), *m_drive->device),
                  expected[i])
            << "format " << checks[i][0];
    // The disc has two tracks. Any error will do for track 9; no particular code is promised.
    EXPECT_NE(CheckTrackForSave(kTrackWave, 9, *m_drive->device), ErrNone);

    // A save that cannot open its file fails with 16 and leaves nothing.
    const std::string nowhere = m_dir.File("no/such/folder/t.wav");
    EXPECT_EQ(Run(*CreateSaveTrackTask(1, kTrackWave, KString::FromUtf8(nowhere.c_str()), &m_events)),
              ErrFileNotOpened);
}

TEST_F(BurnedAudioCd, PlayingATrackSendsItsPcmToTheSoundDevice)
{
    const std::string captured = m_dir.File("played.raw");
    // ALSA's file plugin writes what it is given to the file and passes it on to the null device,
    // so no sound card is needed. The raw format adds no header, and the capture compares directly
    // with the track.
    SetPlaybackDevice(
        {"capture", "pcm.capture { type file slave { pcm { type null } } file \"" + captured + "\" format \"raw\" }"});
    auto task = CreateAudioTrackPlayTask(1, &m_events);
    const int result = Run(*task);
    // The playback device is set for the whole process. It is put back before the assertion, which
    // would leave the test at once and let later tests play into this capture.
    SetPlaybackDevice(SoundDevice());
    ASSERT_EQ(result, ErrNone);
    EXPECT_EQ(task->GetTotalBytes(), m_trackPcm[0].size());
    // The task still exists here, so Run itself must have flushed the last samples to the file.
    EXPECT_TRUE(ReadFile(captured) == m_trackPcm[0]);
    EXPECT_FLOAT_EQ(m_events.progress.back().done, 1.0f);

    auto aborted = CreateAudioTrackPlayTask(1, &m_events);
    aborted->Abort();
    EXPECT_EQ(Run(*aborted), ErrAbortedByUser);
    EXPECT_EQ(Run(*CreateAudioTrackPlayTask(5, &m_events)), ErrGeneral); // no such track
}
