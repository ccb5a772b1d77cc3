// The audio project: tracks from files of any rate and channel count, their
// CD-Text, codes, pauses and indexes, burned disc-at-once and track-at-once
// onto the software recorder's CD-R and read back by cd-info; the PCM of
// every track is the decoded source padded to whole sectors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <regex>
#include <sstream>

#include "engine/media/audio/AudioDecoder.h"
#include "engine/media/audio/AudioFileFunctions.h"
#include "engine/media/audio/PcmSource.h"
#include "engine/media/audioprojects/AudioAttribs.h"
#include "engine/media/audioprojects/AudioItems.h"
#include "engine/media/audioprojects/AudioProject.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/options/ProjectOptions.h"
#include "engine/projects/dao/SAOJob.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/media/AudioBurnKit.h"
#include "tests/media/CDTextDiscKit.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"

using namespace Media;

namespace {

// Makes short tones with ffmpeg, adds them to an audio project as tracks, burns them on a software
// recorder and compares the resulting disc with the decoded sources. The project tests share a
// fixture with a temporary directory, a recorder of events and a project with default options. A
// burn goes through Prepare, CreateBurnTasks and then the tasks in order; tests that must damage a
// source midway make these calls themselves. Results come from the recorder's state, its exported
// BIN/CUE and the messages the project sent. Lengths are in sectors of 2352 bytes, 75 a second, so
// one second is 176,400 bytes.
constexpr std::uint32_t kSector = 2352;

AudioFileProperty Property(const char16_t* source)
{
    // The empty braces leave no field indeterminate, so a test sets only the fields it is about.
    AudioFileProperty p{};
    p.SourceFilePath = source;
    return p;
}

// The path helpers return codes or paths rather than asserting, so the same calls serve tests that
// expect a failure.
class AudioProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TOOLS("ffmpeg");
        m_project = std::make_unique<AudioProject>(&m_events);
        ASSERT_EQ(m_project->SetDefaultOptions(), ErrNone);
    }

    std::string Fixture(const std::string& name, const std::string& options, double seconds, int rate = 44100)
    {
        // A repeated name overwrites the earlier file, since ffmpeg runs with -y. When ffmpeg
        // fails this records a failure but returns an empty path, and the test goes on.
        return MakeAudioFixture(m_dir, name, options, seconds, rate);
    }

    int Add(const std::string& path)
    {
        // No destination or name is given: tracks are numbered in the order they are added, the
        // first being "\01". The code is returned unasserted because some tests add files that
        // must be refused.
        return m_project->AddFile(KString::FromUtf8(path.c_str()), KString(), KString(), 0);
    }

    void UseWriteMethod(int method)
    {
        // Starts from a fresh ProjectOptions, so the other options are applied with their initial
        // values as well. A failed ASSERT here leaves only this helper, not the calling test.
        Projects::ProjectOptions options;
        options.WriteMethod = static_cast<std::uint8_t>(method);
        ASSERT_EQ(m_project->ApplyOptions(options), ErrNone);
    }

    // Prepares, builds the tasks and runs them: the first failing code.
    int Burn(RecorderUnderTest& drive)
    {
        // Prepare has to succeed before tasks can be created; after a refused Prepare,
        // CreateBurnTasks answers ErrNotAllowed. The short form of these checks relies on ErrNone
        // being zero.
        if (const int prepared = m_project->Prepare(drive.device.get()))
            return prepared;
        std::unique_ptr<TaskList> tasks;
        if (const int built = m_project->CreateBurnTasks(drive.device.get(), tasks))
            return built;
        // Tasks run one after another on this thread, and the first failure keeps the later ones
        // from running.
        for (std::size_t i = 0; i < tasks->GetTaskCount(); ++i)
            if (const int result = tasks->GetTask(i)->Run(drive.device.get()))
                return result;
        return ErrNone;
    }

    // The project holds a pointer to m_events, so it is declared last: members are destroyed in
    // reverse order, and the project goes before the events and the directory.
    TempDir m_dir;
    FakeCallBacks m_events;
    std::unique_ptr<AudioProject> m_project;
};

} // namespace

TEST(AudioAttribs, IndexAndCodeRules)
{
    struct IndexCase {
        std::vector<std::int32_t> indexes;
        int expected;
    };
    // 98 is the largest count accepted: a CD numbers indexes up to 99, and index 1 is the start of
    // the track itself, which leaves 2 to 99.
    std::vector<std::int32_t> many(98);
    for (int i = 0; i < 98; ++i)
        many[static_cast<std::size_t>(i)] = i + 1;
    // The values 1 to 99 all lie in the track and ascend, so only their count can be the reason
    // for the refusal.
    std::vector<std::int32_t> tooMany(99);
    for (int i = 0; i < 99; ++i)
        tooMany[static_cast<std::size_t>(i)] = i + 1;
    // For a track of 300 frames, indexes must lie from 1 to 299 and rise strictly. 0 is the track
    // start, 300 is one past the last frame, {150, 150} repeats and {200, 100} falls.
    const IndexCase indexCases[] = {
        {{150, 299}, ErrNone},
        {{150, 150}, ErrAudioTrackIndex},
        {{0}, ErrAudioTrackIndex},
        {{300}, ErrAudioTrackIndex},
        {{200, 100}, ErrAudioTrackIndex},
        {many, ErrNone},
        {tooMany, ErrTooManyTrackIndexes},
    };
    for (const IndexCase& c : indexCases)
        EXPECT_EQ(ValidateTrackIndexes(c.indexes.data(), static_cast<int>(c.indexes.size()), 300), c.expected)
            << c.indexes.size() << " indexes from " << c.indexes.front();

    // With true the code is checked as an MCN, which needs 13 digits; the next one has 12. An
    // empty string passes, as it means that no code is set.
    EXPECT_EQ(ValidateMCNOrISRC(KString(u"0123456789012"), true), ErrNone);
    EXPECT_EQ(ValidateMCNOrISRC(KString(u"012345678901"), true), ErrCueInvalidCatalog);
    EXPECT_EQ(ValidateMCNOrISRC(KString(), true), ErrNone);
    EXPECT_EQ(ValidateMCNOrISRC(KString(u"USKV01234567"), false), ErrNone);
    // This has 12 characters like the valid ISRC above it, so it is the dash that gets it refused,
    // not the length.
    EXPECT_EQ(ValidateMCNOrISRC(KString(u"US-KV0123456"), false), ErrCueInvalidIsrc);

    AudioAttribs pause;
    // A pause counts seconds unless pauseInFrames is set: 3 gives 3 * 75 = 225 frames, and with
    // the flag just 3.
    pause.pause = 3;
    EXPECT_EQ(pause.PauseFrames(), 225u);
    pause.pauseInFrames = true;
    EXPECT_EQ(pause.PauseFrames(), 3u);
}

TEST(AudioProjectFactory, CreateProjectMakesTheAudioProjectOnceRegistered)
{
    // The factory can make this type only after registration, so this call comes first.
    RegisterAudioProject();
    // Starts at a value other than ErrNone, so a factory that never wrote the code would fail the
    // assertion below.
    int error = -1;
    auto project = Projects::CreateProjectByType(Projects::kProjectAudio, nullptr, &error);
    ASSERT_EQ(error, ErrNone);
    EXPECT_EQ(project->GetProjectType(), Projects::kProjectAudio);
    EXPECT_EQ(project->GetSupportedOptions(), 0x42u);
    EXPECT_EQ(project->SetIgnoreFileExist(true), ErrNotForProjectType);
    // Callers that hold only the general project type reach the audio properties through this
    // interface.
    EXPECT_NE(dynamic_cast<Projects::ISupportAudioProperties*>(project.get()), nullptr);
}

TEST_F(AudioProjectTest, ShortFilesTakeFourSecondsAndRemovingATrackRenumbersTheRest)
{
    const std::string second = Fixture("one.wav", "", 1.0);
    const std::string longer = Fixture("five.flac", "", 5.0);
    std::uint64_t bytes = 0;
    // One second is 44,100 samples of 4 bytes, 176,400 bytes, which is exactly 75 sectors. The
    // four-second minimum belongs to the track in a project, not to this function.
    ASSERT_EQ(AudioFileSizeOnDisc(KString::FromUtf8(second.c_str()), bytes), ErrNone);
    EXPECT_EQ(bytes, 176400u); // 75 frames, no minimum

    // Each path is added twice on purpose: the same source may stand behind several tracks.
    for (const std::string& path : {second, longer, second, longer})
        ASSERT_EQ(Add(path), ErrNone);
    ASSERT_EQ(m_project->Tracks().size(), 4u);
    EXPECT_EQ(m_project->Tracks()[0]->GetSize(), 705600u); // raised to 300 sectors
    EXPECT_EQ(m_project->Tracks()[1]->GetSize(), 375u * kSector);

    // These pointers are kept across the removal to show that the remaining tracks are renamed in
    // place, not made anew.
    FileSys::File* third = m_project->Tracks()[2];
    FileSys::File* fourth = m_project->Tracks()[3];
    ASSERT_EQ(m_project->RemoveFile(KString(), KString(u"02")), ErrNone);
    ASSERT_EQ(m_project->Tracks().size(), 3u);
    EXPECT_EQ(third->GetName(), KString(u"02"));
    EXPECT_EQ(fourth->GetName(), KString(u"03"));
    // For the root, GetSize counts the entries, whereas for a track above it gives bytes.
    EXPECT_EQ(m_project->GetRoot()->GetSize(), 3u);

    // The name ends in .wav, so the refusal has to come from the content.
    const std::string text = m_dir.Write("not-audio.wav", "plain text, not audio");
    EXPECT_EQ(Add(text), ErrInvalidFileFormat);
    // The switch does not belong to this project and would outlast the test. The check between the
    // two calls is therefore an EXPECT: a failing ASSERT would return before the library is made
    // available again.
    gBassLib::SetUnavailableForTesting(true);
    EXPECT_EQ(Add(second), ErrBassNotFound);
    gBassLib::SetUnavailableForTesting(false);
}

TEST_F(AudioProjectTest, PropertiesAreCheckedAndStoredOnTheTrackOrTheDisc)
{
    const std::string path = Fixture("a.wav", "", 1.0);
    ASSERT_EQ(Add(path), ErrNone);
    const KString source = KString::FromUtf8(path.c_str());

    // A lone backslash names the root, whose attributes are those of the whole disc; the burn
    // tests use an empty path for the same purpose.
    AudioFileProperty disc = Property(u"\\");
    disc.MCN_ISRC = u"012345678901";
    EXPECT_EQ(m_project->SetAudioFileProperty(disc), ErrCueInvalidCatalog);
    disc.MCN_ISRC = u"0123456789012";
    disc.Title = u"Album";
    EXPECT_EQ(m_project->SetAudioFileProperty(disc), ErrNone);
    EXPECT_EQ(GetAudioAttribs(*m_project->GetRoot()).code, KString(u"0123456789012"));
    EXPECT_EQ(GetAudioAttribs(*m_project->GetRoot()).texts[kTagTitle], KString(u"Album"));

    AudioFileProperty track = Property(source.WideStr());
    track.MCN_ISRC = u"0123456789012"; // an MCN is no ISRC
    EXPECT_EQ(m_project->SetAudioFileProperty(track), ErrCueInvalidIsrc);
    track.MCN_ISRC = u"USKV01234567";
    // The one-second source is raised to 300 sectors, so 300 is the first index outside the track.
    const std::int32_t outside[] = {300};
    track.Indexes = outside;
    track.IndexCount = 1;
    EXPECT_EQ(m_project->SetAudioFileProperty(track), ErrAudioTrackIndex);
    // Indexes are held against the raised length, not the audio: 75 is the first sector after the
    // one second of sound, and 299 the last sector of the padding.
    const std::int32_t inside[] = {75, 299};
    track.Indexes = inside;
    track.IndexCount = 2;
    // With PauseInFrames set, 5 stays 5 frames; as seconds it would be 375.
    track.Pause = 5;
    track.PauseInFrames = 1;
    EXPECT_EQ(m_project->SetAudioFileProperty(track), ErrNone);
    const AudioAttribs& attribs = GetAudioAttribs(*m_project->Tracks()[0]);
    EXPECT_EQ(attribs.indexes, (std::vector<std::int32_t>{75, 299}));
    EXPECT_EQ(attribs.PauseFrames(), 5u);
    EXPECT_EQ(attribs.code, KString(u"USKV01234567"));

    // The track by its project path works too; an unknown path does not.
    track.SourceFilePath = u"\\01";
    EXPECT_EQ(m_project->SetAudioFileProperty(track), ErrNone);
    track.SourceFilePath = u"/no/such/track.wav";
    EXPECT_EQ(m_project->SetAudioFileProperty(track), ErrInvalidDestinationPath);
}

namespace {

// Adds the write method as a parameter to the shared fixture, so the test below runs once for each
// method in kCdWriteMethods.
class AudioCdBurn : public AudioProjectTest, public ::testing::WithParamInterface<CdWriteMethod> {};

} // namespace

TEST_P(AudioCdBurn, TracksPausesCodesAndCdTextReadBackByCdInfo)
{
    REQUIRE_TOOLS("cd-info");
    // Every method but track-at-once counts as disc-at-once here. Pregaps, CD-Text and codes are
    // checked only for those.
    const bool discAtOnce = GetParam().writeMethod != Projects::WriteMethodTAO;
    // Three rates and channel counts; the second shorter than four seconds.
    const std::vector<std::string> sources = {
        Fixture("first.flac", "-ac 1 -ar 48000", 4.5, 48000),
        Fixture("second.mp3", "-ar 22050", 2.0, 22050),
        Fixture("third.wav", "", 5.2),
    };
    for (const std::string& path : sources)
        ASSERT_EQ(Add(path), ErrNone);
    const KString second = KString::FromUtf8(sources[1].c_str());
    const KString third = KString::FromUtf8(sources[2].c_str());

    // The empty path addresses the disc, so these texts become entry 0 of the CD-Text.
    AudioFileProperty disc = Property(u"");
    disc.Title = u"Korvane Tones";
    disc.Performer = u"Test Band";
    disc.MCN_ISRC = u"0123456789012";
    ASSERT_EQ(m_project->SetAudioFileProperty(disc), ErrNone);
    AudioFileProperty two = Property(second.WideStr());
    two.Title = u"Second Tone";
    two.Performer = u"Singer";
    two.MCN_ISRC = u"USKV01234567";
    // In seconds, so the pregap expected below is 225 sectors. The third track sets 0 explicitly
    // to have none at all.
    two.Pause = 3;
    const std::int32_t index[] = {150};
    two.Indexes = index;
    two.IndexCount = 1;
    ASSERT_EQ(m_project->SetAudioFileProperty(two), ErrNone);
    AudioFileProperty three = Property(third.WideStr());
    three.Title = u"Third Tone";
    three.Pause = 0;
    ASSERT_EQ(m_project->SetAudioFileProperty(three), ErrNone);

    UseWriteMethod(GetParam().writeMethod);

    HurryingClock clock;
    KClockScope scope(clock);
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    ASSERT_EQ(Burn(drive), ErrNone);

    ExpectFinalized(drive);
    const Platform::Disc state = drive.State();
    ASSERT_EQ(state.tracks.size(), 3u);
    // Part sectors are rounded up: 4.5 s * 75 = 337.5 gives 338. Two seconds are 150 sectors,
    // raised to 300, and 5.2 s are exactly 390.
    const std::uint32_t sizes[] = {338, 300, 390}; // 4.5 s; 2 s raised to 4 s; 5.2 s
    // The first track sets no pause and gets the usual two seconds, 150 sectors; the others follow
    // the pauses set above.
    const std::uint32_t pregaps[] = {150, 225, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(state.tracks[i].size, sizes[i]) << "track " << i + 1;
        EXPECT_FALSE(state.tracks[i].IsData());
        // A raw write starts at the first track's index 1: its pregap lies
        // before the recorded area.
        const bool pregapRecorded = i > 0 || GetParam().writeMethod == Projects::WriteMethodDAO;
        if (discAtOnce && pregapRecorded) {
            EXPECT_EQ(state.tracks[i].pregap, pregaps[i]) << "track " << i + 1;
        }
    }

    const std::string cue = m_dir.File("disc.cue");
    ASSERT_TRUE(drive.Export(cue, Platform::ExportFormat::BinCue));
    const std::string image = ReadFileText(m_dir.File("disc.bin"));
    ExpectTracksHoldDecodedSources(image, state, 0, sources);

    // A CD-format source is taken sample for sample, as ffmpeg decodes it.
    const std::vector<std::uint8_t> ffmpeg = FfmpegPcm(m_dir, sources[2]);
    // Comparing zero bytes would succeed, so an empty decoding must stop the test here.
    ASSERT_FALSE(ffmpeg.empty());
    // The offset uses the start the recorder reports, because it depends on the write method.
    // Disc-at-once puts track 3 at sector 863, byte 863 * 2352 = 2,029,776. The 5.2 s fill its 390
    // sectors exactly, so no padding enters the comparison.
    EXPECT_TRUE(image.compare(std::uint64_t(state.tracks[2].start) * kSector, ffmpeg.size(),
                              reinterpret_cast<const char*>(ffmpeg.data()), ffmpeg.size()) == 0);

    // cd-info reads the exported sheet, with the lead-in's packs as its
    // CD-Text file.
    std::string sheet = ReadFileText(cue);
    if (discAtOnce) {
        ASSERT_FALSE(state.cdText.empty());
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // on disk before cd-info opens it. The same holds for the sheet written below.
        std::ofstream(m_dir.File("disc.cdt"), std::ios::binary)
            .write(reinterpret_cast<const char*>(state.cdText.data()),
                   static_cast<std::streamsize>(state.cdText.size()));
        // The line is put into the variable as well as the file, so the later search of the sheet
        // sees what cd-info read.
        sheet = "CDTEXTFILE \"" + m_dir.File("disc.cdt") + "\"\r\n" + sheet;
        std::ofstream(cue, std::ios::binary) << sheet;
    }
    const CommandResult info =
        RunCommand("cd-info --no-device-info --no-disc-mode --cue-file " + ShellQuote(cue) + " 2>&1");
    ASSERT_EQ(info.exitCode, 0) << info.output;
    std::smatch found;
    ASSERT_TRUE(std::regex_search(info.output, found, std::regex("CD-ROM Track List \\(1 - (\\d+)\\)"))) << info.output;
    EXPECT_EQ(found[1], "3");
    // A track-at-once run ends here: no CD-Text file was written for it, and its positions are not
    // those expected below.
    if (!discAtOnce)
        return;
    // Pregaps: track 2 after 338 + 225 sectors, track 3 right after it.
    EXPECT_TRUE(std::regex_search(info.output, std::regex("\\n +2: [0-9:]+ +000563 audio"))) << info.output;
    // Track 2 begins at 338 + 225 = 563 and holds 300 sectors; with no pause after it, track 3
    // begins at 863.
    EXPECT_TRUE(std::regex_search(info.output, std::regex("\\n +3: [0-9:]+ +000863 audio"))) << info.output;
    EXPECT_NE(info.output.find("Media Catalog Number (MCN): 0123456789012"), std::string::npos) << info.output;
    // cd-info does not print ISRCs of an image: the sheet and the disc hold it.
    EXPECT_EQ(state.tracks[1].isrc, "USKV01234567");
    // The match spans the line break, so the ISRC must stand directly under its own track.
    EXPECT_NE(sheet.find("TRACK 02 AUDIO\r\n    ISRC USKV01234567"), std::string::npos) << sheet;
    const CdInfoTexts texts = KeepFields(CdInfoCdText(m_dir, m_dir.File("disc.cdt"), 3), kEntryFields);
    CdInfoTexts expected;
    expected[0] = {{"TITLE", "Korvane Tones"}, {"PERFORMER", "Test Band"}};
    // No title was set for the first track, yet the disc has text, so a title made from its number
    // is expected.
    expected[1] = {{"TITLE", "Track 1"}};
    expected[2] = {{"TITLE", "Second Tone"}, {"PERFORMER", "Singer"}};
    expected[3] = {{"TITLE", "Third Tone"}};
    // The whole maps are compared, so an extra field fails too, such as a performer on track 3.
    EXPECT_EQ(texts, expected) << info.output;
}

INSTANTIATE_TEST_SUITE_P(WriteMethods, AudioCdBurn, ::testing::ValuesIn(kCdWriteMethods), CdWriteMethodName);

// A raw write's catalogue and ISRC Q frames carry no position; here every
// track start, the pause of track 4 and the lead-out fall on one of them.
TEST_F(AudioProjectTest, RawBoundariesOnCodeFramesReadBackInPlace)
{
    REQUIRE_TOOLS("cd-info");
    // 450 sectors, then three of 375: starts 0, 450, 825, 1200 (pause of
    // 225) and 1425, lead-out 1800. Catalogue frames lie on multiples of
    // 50, ISRC frames 25 past them.
    const std::vector<std::string> sources = {Fixture("one.wav", "", 6.0), Fixture("two.wav", "", 5.0),
                                              Fixture("three.wav", "", 5.0), Fixture("four.wav", "", 5.0)};
    for (const std::string& path : sources)
        ASSERT_EQ(Add(path), ErrNone);
    AudioFileProperty disc = Property(u"");
    disc.MCN_ISRC = u"0123456789012";
    ASSERT_EQ(m_project->SetAudioFileProperty(disc), ErrNone);
    // Both arrays are in track order, but the loop starts at the second track; the first keeps its
    // default pause and has no ISRC.
    const char16_t* isrcs[] = {nullptr, nullptr, u"USKV01234567", u"USKV07654321"};
    const int pauses[] = {2, 0, 0, 3};
    for (std::size_t i = 1; i < sources.size(); ++i) {
        const KString source = KString::FromUtf8(sources[i].c_str());
        AudioFileProperty track = Property(source.WideStr());
        track.Pause = pauses[i];
        // Tracks without a code skip the assignment, leaving the field as Property made it.
        if (isrcs[i])
            track.MCN_ISRC = isrcs[i];
        ASSERT_EQ(m_project->SetAudioFileProperty(track), ErrNone);
    }
    UseWriteMethod(Projects::WriteMethodDAO96);

    HurryingClock clock;
    KClockScope scope(clock);
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    ASSERT_EQ(Burn(drive), ErrNone);

    const Platform::Disc state = drive.State();
    ASSERT_EQ(state.tracks.size(), 4u);
    // The starts add up as 0 + 450 = 450, + 375 = 825, + 375 = 1200, + 225 of pause = 1425. 450
    // and 1200 are multiples of 50; 825 = 16 * 50 + 25 and 1425 = 28 * 50 + 25 fall on ISRC
    // frames.
    const std::uint32_t starts[] = {0, 450, 825, 1425};
    const std::uint32_t sizes[] = {450, 375, 375, 375};
    const std::uint32_t pregaps[] = {0, 0, 0, 225};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("track " + std::to_string(i + 1));
        EXPECT_EQ(state.tracks[i].start, starts[i]);
        EXPECT_EQ(state.tracks[i].size, sizes[i]);
        // The first track is left out because in a raw write its pregap lies before the recorded
        // area.
        if (i > 0) {
            EXPECT_EQ(state.tracks[i].pregap, pregaps[i]);
        }
        // A track without a code must read back as empty, so an ISRC that slipped to a
        // neighbouring track is caught.
        EXPECT_EQ(state.tracks[i].isrc, isrcs[i] ? KString(isrcs[i]).Utf8Str() : std::string());
    }

    // Each track holds its source sample for sample from its first sector.
    const std::string cue = m_dir.File("disc.cue");
    ASSERT_TRUE(drive.Export(cue, Platform::ExportFormat::BinCue));
    ExpectTracksHoldDecodedSources(ReadFileText(m_dir.File("disc.bin")), state, 0, sources);
    const CommandResult info =
        RunCommand("cd-info --no-device-info --no-disc-mode --no-cddb --cue-file " + ShellQuote(cue) + " 2>&1");
    ASSERT_EQ(info.exitCode, 0) << info.output;
    // The leading line break keeps a track number from matching inside a longer one. Entry 170 is
    // the lead-out, at 1425 + 375 = 1800.
    for (const char* line : {"\n +2: [0-9:]+ +000450 audio", "\n +3: [0-9:]+ +000825 audio",
                             "\n +4: [0-9:]+ +001425 audio", "\n170: [0-9:]+ +001800 leadout"})
        EXPECT_TRUE(std::regex_search(info.output, std::regex(line))) << line << "\n" << info.output;
    const std::string sheet = ReadFileText(cue);
    // Sheet times are minutes, seconds and frames: 00:16:00 is 16 * 75 = sector 1200, where the
    // pause begins, and 00:19:00 is 1425, where the music does.
    EXPECT_NE(sheet.find("TRACK 04 AUDIO\r\n    ISRC USKV07654321\r\n    INDEX 00 00:16:00\r\n    INDEX 01 00:19:00"),
              std::string::npos)
        << sheet;
}

TEST_F(AudioProjectTest, ASourceThatStopsDecodingFailsTheBurnNamingIt)
{
    const std::string good = Fixture("good.flac", "", 6.0);
    ASSERT_EQ(Add(good), ErrNone);
    HurryingClock clock;
    KClockScope scope(clock);
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    // Prepare and the building of tasks still see the intact file, so the error below can only
    // come from running the task.
    ASSERT_EQ(m_project->Prepare(drive.device.get()), ErrNone);
    std::unique_ptr<TaskList> tasks;
    ASSERT_EQ(m_project->CreateBurnTasks(drive.device.get(), tasks), ErrNone);
    // The file is damaged once the burn has begun: its decoder fails midway.
    const std::string bytes = ReadFileText(good);
    // The first half stays valid, so the file still opens and decodes for a while before the
    // decoder meets the run of x bytes.
    std::ofstream(good, std::ios::binary | std::ios::trunc)
        << bytes.substr(0, bytes.size() / 2) << std::string(4096, 'x');
    EXPECT_EQ(tasks->GetTask(0)->Run(drive.device.get()), ErrInvalidFileFormat);
    bool named = false;
    // Only the presence of the path is required, in whichever message, so the wording is left
    // free.
    for (const auto& line : m_events.infoTexts)
        named = named || std::string(line.text.Utf8Str()).find(good) != std::string::npos;
    EXPECT_TRUE(named);
}

namespace {

// Opens the writing end of a FIFO should a call still wait on it for its
// reading end after half a minute: the call then returns, and the test
// fails instead of hanging.
class FifoRescue {
public:
    // The path is captured by copy, as the thread uses it on its own time. Finish must be called
    // exactly once before the object goes: destroying a thread that was not joined ends the
    // program.
    explicit FifoRescue(const std::string& path)
        : m_thread([this, path] {
              std::unique_lock<std::mutex> lock(m_mutex);
              // The predicate covers both a wake-up without cause and a Finish that came before
              // the wait began. It returns false only when the 30 seconds pass with the call still
              // running.
              if (m_ended.wait_for(lock, std::chrono::seconds(30), [this] { return m_finished; }))
                  return;
              // Set under the lock, which is then released before open: opening a FIFO for writing
              // can itself block, and Finish needs the mutex to go on.
              m_rescued = true;
              lock.unlock();
              const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    // True when the call ended without help.
    bool Finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_ended.notify_all();
        // After the join the thread can no longer write m_rescued, so it is read below without the
        // lock.
        m_thread.join();
        return !m_rescued;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_finished = false;
    bool m_rescued = false;
    // Declared last because members are initialised in this order: the thread starts at once and
    // uses the mutex, the condition and both flags.
    std::thread m_thread;
};

} // namespace

TEST_F(AudioProjectTest, AFifoIsRefusedByNameWithoutWaitingForAWriter)
{
    const std::string fifo = m_dir.File("pipe.wav");
    // A plain open of a FIFO for reading blocks until some process opens it for writing, and
    // nobody does here, so a call must check the file type first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const KString path = KString::FromUtf8(fifo.c_str());
    // Every entry point that takes a path goes through the same checks. The lambdas drop the
    // measured values, since only the code and the message matter.
    const struct {
        const char* name;
        std::function<int()> call;
    } calls[] = {
        {"play time",
         [&] {
             int seconds = 0;
             return AudioFilePlayTime(path, seconds, &m_events);
         }},
        {"precise play time",
         [&] {
             double seconds = 0;
             return AudioFilePrecisePlayTime(path, seconds, &m_events);
         }},
        {"size on disc",
         [&] {
             std::uint64_t bytes = 0;
             return AudioFileSizeOnDisc(path, bytes, &m_events);
         }},
        {"preview", [&] { return AudioFilePlay(path, &m_events); }},
        {"add to the project", [&] { return Add(fifo); }},
    };
    for (const auto& c : calls) {
        // Cleared for each call, so the count of one below means exactly one message from this
        // call.
        m_events.infoTexts.clear();
        FifoRescue rescue(fifo);
        const int result = c.call();
        // Finish comes before any ASSERT that could leave the test, so the helper thread is joined
        // on every path.
        EXPECT_TRUE(rescue.Finish()) << c.name << " waited for a writer";
        EXPECT_EQ(result, ErrInvalidFileFormat) << c.name;
        // An ASSERT, since the next check reads the first element.
        ASSERT_EQ(m_events.infoTexts.size(), 1u) << c.name;
        EXPECT_EQ(m_events.infoTexts[0].text, KString(u"\"") + path + KString(u"\": it is not a regular file"))
            << c.name;
    }
    EXPECT_EQ(m_project->GetRoot()->GetSize(), 0u) << "no track was added";

    // A track whose file became a FIFO after it was added fails the burn by name.
    const std::string track = Fixture("track.wav", "", 1.0);
    ASSERT_EQ(Add(track), ErrNone);
    // mkfifo fails on a path that exists, so the file is removed first.
    ASSERT_EQ(::unlink(track.c_str()), 0);
    ASSERT_EQ(::mkfifo(track.c_str(), 0600), 0);
    HurryingClock clock;
    KClockScope scope(clock);
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    m_events.infoTexts.clear();
    FifoRescue rescue(track);
    // The burn reports that the source cannot be opened, unlike the direct calls above, which
    // report a wrong format.
    EXPECT_EQ(Burn(drive), ErrCannotOpenFile);
    EXPECT_TRUE(rescue.Finish()) << "the burn waited for a writer";
    bool named = false;
    for (const auto& line : m_events.infoTexts)
        named = named || std::string(line.text.Utf8Str()).find(track) != std::string::npos;
    EXPECT_TRUE(named);
}

namespace {

// Cuts a WAVE file after `seconds` of its samples: it decodes to its end
// without an error.
void CutWave(const std::string& path, int seconds)
{
    // Finds the name of the chunk that holds the samples. The 8 bytes added below skip that name
    // and the chunk's 4-byte size.
    const auto data = ReadFileText(path).find("data");
    ASSERT_NE(data, std::string::npos);
    // Counts 176,400 bytes a second, so the file must be 16-bit stereo at 44,100 Hz. The header
    // keeps its old size; one second leaves data + 8 + 176,400 bytes.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(data + 8 + seconds * 176400)), 0);
}

// Compares whole messages, and a repeated one fails just like a missing one.
bool SaidOnce(const FakeCallBacks& events, const std::string& text)
{
    int found = 0;
    for (const auto& line : events.infoTexts)
        found += std::string(line.text.Utf8Str()) == text ? 1 : 0;
    return found == 1;
}

} // namespace

TEST_F(AudioProjectTest, ASourceChangedSinceItWasAddedIsRefusedByNameBeforeAnyWrite)
{
    // Each row changes the file between Add and Burn and gives the expected code and the end of
    // the message. A null text marks the row that must burn.
    const struct {
        const char* change;
        std::function<void(const std::string&)> make;
        int code;
        const char* said; // after the path
    } changes[] = {
        {"cut", [](const std::string& path) { CutWave(path, 1); }, ErrSourceChanged,
         "\" changed since it was added: it now holds 1.00 s of audio instead of 6.00 s"},
        {"replaced",
         [this](const std::string& path) {
             // The rename puts a different file at the same path, so the project has to notice by
             // looking at the path again.
             ASSERT_EQ(::rename(Fixture("shorter.wav", "", 2.0).c_str(), path.c_str()), 0);
         },
         ErrSourceChanged, "\" changed since it was added: it now holds 2.00 s of audio instead of 6.00 s"},
        {"removed", [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }, ErrCannotOpenFile,
         "\" (file may be in use by other software.)"},
        // Written again with the same audio: measured again and burned.
        {"rewritten",
         [this](const std::string& path) {
             ASSERT_EQ(::rename(Fixture("again.wav", "-c:a pcm_s16le", 6.0).c_str(), path.c_str()), 0);
         },
         ErrNone, nullptr},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        // One project serves all rows, so the previous track has to go before the next is added.
        ASSERT_EQ(m_project->Clear(), ErrNone);
        // Made again for every row, because the row before has cut, replaced or removed it.
        const std::string track = Fixture("track.wav", "-c:a pcm_s16le", 6.0);
        ASSERT_EQ(Add(track), ErrNone);
        UseWriteMethod(Projects::WriteMethodTAO);
        c.make(track);
        m_events.infoTexts.clear();
        HurryingClock clock;
        KClockScope scope(clock);
        // Each row has its own directory for the recorder, declared first so that it outlives the
        // drive.
        TempDir disc;
        RecorderUnderTest drive(disc, Platform::MediumKind::CdR);
        EXPECT_EQ(Burn(drive), c.code);
        // The row that succeeds has no message, and appending its null pointer to a string would
        // be undefined.
        if (c.code == ErrNone)
            continue;
        // The refusal must come before the recorder gets a single write command, so the blank disc
        // is not spent.
        EXPECT_EQ(drive.recorder->Counters().writeCommands, 0u);
        const std::string opening = c.code == ErrCannotOpenFile ? "Could not open file \"" : "The file \"";
        EXPECT_TRUE(SaidOnce(m_events, opening + track + c.said));
    }
}

TEST_F(AudioProjectTest, ASourceCutDuringTheBurnFailsItNamingTheChangeAndLeavesNoTrackOpen)
{
    const std::string track = Fixture("track.wav", "-c:a pcm_s16le", 6.0);
    ASSERT_EQ(Add(track), ErrNone);
    UseWriteMethod(Projects::WriteMethodTAO);
    HurryingClock clock;
    KClockScope scope(clock);
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    ASSERT_EQ(m_project->Prepare(drive.device.get()), ErrNone);
    std::unique_ptr<TaskList> tasks;
    ASSERT_EQ(m_project->CreateBurnTasks(drive.device.get(), tasks), ErrNone);
    // Cut after Prepare has measured the file, so the change can only be noticed while the samples
    // are read.
    CutWave(track, 1);
    EXPECT_EQ(tasks->GetTask(0)->Run(drive.device.get()), ErrSourceChanged);
    EXPECT_TRUE(SaidOnce(m_events, "The file \"" + track +
                                       "\" changed since it was added: it ended after 1.00 s of its 6.00 s of audio"));
    ASSERT_EQ(m_events.decodeDone.size(), 1u);
    EXPECT_EQ(m_events.decodeDone[0].second, ErrSourceChanged) << "the decoding's end says why, not a general error";

    // What reached the disc is a closed track of a session still open.
    const Platform::Disc state = drive.State();
    // The loop below would pass on a disc without tracks, so at least one is required first.
    ASSERT_FALSE(state.tracks.empty());
    for (const Platform::TrackRecord& t : state.tracks)
        EXPECT_TRUE(t.closed) << "track " << t.number;
    EXPECT_FALSE(state.finalized);
}

TEST_F(AudioProjectTest, PrepareRefusesNoTracksOtherMediaAndUsedDiscs)
{
    HurryingClock clock;
    KClockScope scope(clock);
    RecorderUnderTest cd(m_dir, Platform::MediumKind::CdR);
    // Nothing has been added yet, so even a suitable blank disc is refused.
    EXPECT_EQ(m_project->Prepare(cd.device.get()), ErrNotAllowed);
    ASSERT_EQ(Add(Fixture("a.wav", "", 1.0)), ErrNone);
    TempDir other;
    RecorderUnderTest dvd(other, Platform::MediumKind::DvdPlusR);
    EXPECT_EQ(m_project->Prepare(dvd.device.get()), ErrWrongMedium);
    TempDir small;
    // The disc is sized at 200, while the one-second file takes 300 sectors once raised to the
    // minimum.
    RecorderUnderTest tiny(small, Platform::MediumKind::CdR, 200);
    EXPECT_EQ(m_project->Prepare(tiny.device.get()), ErrTooMuchData);
    std::unique_ptr<TaskList> tasks;
    // A refused Prepare leaves nothing to burn from, so asking for the tasks is refused as well.
    EXPECT_EQ(m_project->CreateBurnTasks(tiny.device.get(), tasks), ErrNotAllowed);
}
