// The mixed-mode CD project: the fixed "data" and "audio" folders and their
// rules, track numbering on remove and move, and burns onto the software
// recorder's CD-R in each write method, read back by cd-info and isoinfo;
// the audio tracks hold the decoded sources padded to whole sectors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <regex>

#include "engine/media/audioprojects/AudioAttribs.h"
#include "engine/media/audioprojects/MixedModeProject.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/options/ProjectOptions.h"
#include "engine/projects/dao/SAOJob.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/media/AudioBurnKit.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/RandomBytes.h"

using namespace Media;

namespace {

// Size in bytes of a raw CD sector, and the stride for walking the exported image, whose data
// sectors are stored raw as well.
constexpr std::uint32_t kAudioSector = 2352;

KString Wide(const std::string& text)
{
    return KString::FromUtf8(text.c_str());
}

// The project holds a pointer to m_events, so m_events is declared first: members go in reverse
// order and the project is destroyed before what it points to. Each test gets a fresh project with
// default options.
class MixedModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TOOLS("ffmpeg");
        m_project = std::make_unique<MixedModeProject>(&m_events);
        ASSERT_EQ(m_project->SetDefaultOptions(), ErrNone);
    }

    // Returns the engine's error code so that callers can expect a refusal too. The name is left
    // empty, since a track is named after its position.
    int AddTrack(const std::string& path) { return m_project->AddFile(Wide(path), KString(u"\\audio"), KString(), 0); }

    // Names in the order of Tracks(), so that one comparison checks both the numbering and the
    // order.
    std::vector<std::string> TrackNames() const
    {
        std::vector<std::string> names;
        for (FileSys::File* track : m_project->Tracks())
            names.push_back(track->GetName().Utf8Str());
        return names;
    }

    TempDir m_dir;
    FakeCallBacks m_events;
    std::unique_ptr<MixedModeProject> m_project;
};

} // namespace

TEST(MixedModeFactory, CreateProjectMakesTheMixedModeProjectOnceRegistered)
{
    RegisterMixedModeProject();
    // Starts at -1 so that a factory that never sets the error does not pass for a success.
    int error = -1;
    auto project = Projects::CreateProjectByType(Projects::kProjectMixedMode, nullptr, &error);
    ASSERT_EQ(error, ErrNone);
    EXPECT_EQ(project->GetProjectType(), Projects::kProjectMixedMode);
    // The whole mask is compared, so an option gained fails the test just as one lost does.
    EXPECT_EQ(project->GetSupportedOptions(), 0x1F7u);
    // The optional interfaces are reached by a cast from the project, which gives null when the
    // class does not implement them.
    EXPECT_NE(dynamic_cast<Projects::ISupportAudioProperties*>(project.get()), nullptr);
    EXPECT_NE(dynamic_cast<Projects::ISupportISOInfoEx*>(project.get()), nullptr);
}

TEST(MixedModeDataFiles, FilesOverTwoGigabytesNeedLevelThree)
{
    TempDir dir;
    const std::string path = dir.File("over.bin");
    // truncate() needs an existing file, so an empty one is made first and then extended without
    // writing its content. The size is 2^31 + 1 bytes, one more than two gigabytes.
    std::ofstream(path, std::ios::binary).close();
    ASSERT_EQ(truncate(path.c_str(), 2147483649LL), 0);
    MixedModeProject project(nullptr);
    ASSERT_EQ(project.SetDefaultOptions(), ErrNone);
    const KString data(u"\\data");
    EXPECT_EQ(project.AddFile(Wide(path), data, KString(), 0), ErrFileTooBig);
    EXPECT_EQ(project.AddFileEx(Wide(path), data, KString(), 0, 0, -1), ErrFileTooBig);
    // The source is the one just refused; only the name and the last argument differ. The refusal
    // therefore does not depend on the size of the file on disk alone.
    EXPECT_EQ(project.AddFileEx(Wide(path), data, KString(u"part"), 0, 0, 1), ErrNone);
    FileSys::ISOVolumeInfoChange change;
    change.level = 3;
    project.SetISOInfoEx(change);
    // The very call refused above now passes, so the level is looked at on each add and the
    // refusal left nothing behind that blocks a second try.
    EXPECT_EQ(project.AddFile(Wide(path), data, KString(), 0), ErrNone);
}

// One project runs through the whole test, and each block builds on the state the last one left:
// the file put in "docs" is used again by the refused renames, and the property checks need the
// three tracks that remain.
TEST_F(MixedModeTest, TheFixedFoldersKeepTheirRulesAndTrackNamesFollowTheirPositions)
{
    EXPECT_EQ(m_project->GetParentDirectory(KString(u"\\audio")), m_project->AudioFolder());
    EXPECT_EQ(m_project->GetParentDirectory(KString(u"\\data")), m_project->DataFolder());
    // The first comparison above would also hold if both sides were null, and the folder is
    // dereferenced further down.
    ASSERT_NE(m_project->AudioFolder(), nullptr);
    const std::string text = m_dir.Write("readme.txt", "mixed mode");
    const std::string tone = MakeAudioFixture(m_dir, "tone.wav", "", 1.0);

    // What the root and "audio" refuse.
    EXPECT_EQ(m_project->CreateDir(KString(u"extra"), KString()), ErrNotAllowed);
    EXPECT_EQ(m_project->CreateDir(KString(u"extra"), KString(u"\\audio")), ErrNotAllowed);
    EXPECT_EQ(m_project->AddFile(Wide(text), KString(), KString(), 0), ErrNotAllowed);
    EXPECT_EQ(m_project->RemoveDir(KString(u"\\data")), ErrNotAllowed);
    EXPECT_EQ(m_project->CreateDir(KString(u"docs"), KString(u"\\data")), ErrNone);
    EXPECT_EQ(m_project->AddFile(Wide(text), KString(u"\\data\\docs"), KString(), 0), ErrNone);

    // A project without tracks cannot be prepared.
    HurryingClock clock;
    KClockScope scope(clock);
    RecorderUnderTest cd(m_dir, Platform::MediumKind::CdR);
    // "docs" already holds a file here, so it is the missing tracks that are refused and not an
    // empty project.
    EXPECT_EQ(m_project->Prepare(cd.device.get()), ErrNotAllowed);

    // The same source four times: duplicates are accepted, and each becomes a track of its own.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(AddTrack(tone), ErrNone);
    // One second of CD audio is 75 sectors or 176400 bytes, less than a track may have, so the
    // track reports the minimum instead of its own length.
    EXPECT_EQ(m_project->Tracks()[0]->GetSize(), AudioTrackList::kMinTrackBytes);
    // 150 frames at 75 a second are the two seconds of pause a track gets by default.
    EXPECT_EQ(GetAudioAttribs(*m_project->Tracks()[0]).PauseFrames(), 150u);
    // Pointers are kept to show that the same objects are renumbered and not replaced. After the
    // removal before[1] must not be used, and the checks leave it out.
    std::vector<FileSys::File*> before = m_project->Tracks();

    // Removing "02" of four: "03" and "04" become "02" and "03".
    ASSERT_EQ(m_project->RemoveFile(KString(u"\\audio"), KString(u"02")), ErrNone);
    EXPECT_EQ(TrackNames(), (std::vector<std::string>{"01", "02", "03"}));
    EXPECT_EQ(m_project->Tracks()[1], before[2]);
    EXPECT_EQ(m_project->Tracks()[2], before[3]);

    // Moving "03" onto "01" makes it the first; the others move down.
    before = m_project->Tracks();
    ASSERT_EQ(m_project->RenameFile(KString(u"\\audio\\03"), KString(u"\\audio\\01")), ErrNone);
    EXPECT_EQ(TrackNames(), (std::vector<std::string>{"01", "02", "03"}));
    // With A, B, C before, the order is now C, A, B. A swap of the two names would have given C,
    // B, A.
    EXPECT_EQ(m_project->Tracks(), (std::vector<FileSys::File*>{before[2], before[0], before[1]}));
    // The lookup by path must agree with the track list, so the folder tree has to follow the move
    // as well.
    FileSys::FSObject* first = m_project->GetRoot()->FindByPath(KString(u"\\audio\\01"));
    EXPECT_EQ(first, before[2]);
    // And back: "01" onto "03".
    ASSERT_EQ(m_project->RenameFile(KString(u"\\audio\\01"), KString(u"\\audio\\03")), ErrNone);
    EXPECT_EQ(m_project->Tracks(), before);

    // Across the folders, or onto a name that is no track: refused.
    EXPECT_EQ(m_project->RenameFile(KString(u"\\audio\\01"), KString(u"\\data\\01")), ErrNotAllowed);
    // "04" would be the next free number after three tracks, yet a data file cannot become a track
    // by being renamed.
    EXPECT_EQ(m_project->RenameFile(KString(u"\\data\\docs\\readme.txt"), KString(u"\\audio\\04")), ErrNotAllowed);
    EXPECT_EQ(m_project->RenameFile(KString(u"\\audio\\01"), KString(u"\\audio\\07")), ErrNotAllowed);
    EXPECT_EQ(m_project->Tracks(), before);

    // Properties: a track by its name, the disc by the folder's path.
    AudioFileProperty disc{};
    disc.SourceFilePath = u"\\audio";
    // One field serves two codes: a 13-digit catalogue number for the disc, a 12-character ISRC
    // for a track. The same 13 digits are therefore refused for track "02" below.
    disc.MCN_ISRC = u"0123456789012";
    EXPECT_EQ(m_project->SetAudioFileProperty(disc), ErrNone);
    EXPECT_EQ(GetAudioAttribs(*m_project->AudioFolder()).code, KString(u"0123456789012"));
    AudioFileProperty track{};
    track.SourceFilePath = u"02";
    track.MCN_ISRC = u"0123456789012";
    EXPECT_EQ(m_project->SetAudioFileProperty(track), ErrCueInvalidIsrc);
    track.MCN_ISRC = u"USKV01234567";
    EXPECT_EQ(m_project->SetAudioFileProperty(track), ErrNone);
    EXPECT_EQ(GetAudioAttribs(*m_project->Tracks()[1]).code, KString(u"USKV01234567"));
    track.SourceFilePath = u"09";
    EXPECT_EQ(m_project->SetAudioFileProperty(track), ErrInvalidDestinationPath);
}

namespace {

// WithParamInterface is used instead of TestWithParam because the latter derives from Test itself,
// which would give the class two Test bases.
class MixedModeBurn : public MixedModeTest, public ::testing::WithParamInterface<CdWriteMethod> {};

} // namespace

TEST_P(MixedModeBurn, DataTrackThenAudioTracksReadBackByCdInfoAndIsoinfo)
{
    REQUIRE_TOOLS("cd-info", "isoinfo");
    const bool discAtOnce = GetParam().writeMethod != Projects::WriteMethodTAO;
    const std::string folder = m_dir.File("content");
    std::filesystem::create_directories(folder + "/sub");
    const std::string payload = RandomBytes(300000, 7);
    // The temporary stream is closed at the end of the statement, so the content is on disk before
    // AddFile looks at the file.
    std::ofstream(folder + "/sub/payload.bin", std::ios::binary) << payload;
    std::ofstream(folder + "/notes.txt") << "the data track of a mixed disc\n";
    ASSERT_EQ(m_project->CreateDir(KString(u"sub"), KString(u"\\data")), ErrNone);
    ASSERT_EQ(m_project->AddFile(Wide(folder + "/sub/payload.bin"), KString(u"\\data\\sub"), KString(), 0), ErrNone);
    ASSERT_EQ(m_project->AddFile(Wide(folder + "/notes.txt"), KString(u"\\data"), KString(), 0), ErrNone);
    // The first source is mono at 48000 Hz, so it has to be converted to CD audio on the way to
    // the disc.
    const std::vector<std::string> sources = {
        MakeAudioFixture(m_dir, "first.flac", "-ac 1 -ar 48000", 4.5, 48000),
        MakeAudioFixture(m_dir, "second.wav", "", 5.2),
    };
    for (const std::string& path : sources)
        ASSERT_EQ(AddTrack(path), ErrNone);
    AudioFileProperty second{};
    // Names count within "audio": "02" is track 3 of the disc, behind the data track. Without a
    // pause it must start right where track 2 ends.
    second.SourceFilePath = u"02";
    second.Pause = 0;
    ASSERT_EQ(m_project->SetAudioFileProperty(second), ErrNone);

    Projects::ProjectOptions options;
    options.WriteMethod = GetParam().writeMethod;
    options.PadDataTracks = true;
    options.VolumeLabel = KString(u"MIXED");
    ASSERT_EQ(m_project->ApplyOptions(options), ErrNone);

    HurryingClock clock;
    KClockScope scope(clock);
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    ASSERT_EQ(BurnProject(*m_project, *drive.device), ErrNone);
    ExpectFinalized(drive);
    const std::uint32_t dataSectors = m_project->DataSectors();
    // The payload alone fills 147 sectors of 2048 bytes. 300 sectors, four seconds, is the
    // shortest track a CD allows, and PadDataTracks is there to reach it.
    EXPECT_GE(dataSectors, 300u);

    const Platform::Disc state = drive.State();
    ASSERT_EQ(state.tracks.size(), 3u);
    EXPECT_TRUE(state.tracks[0].IsData());
    EXPECT_EQ(state.tracks[0].size, dataSectors);
    // At 75 sectors a second, 4.5 s make 337.5 sectors, rounded up to 338, and 5.2 s make exactly
    // 390.
    const std::uint32_t sizes[] = {338, 390};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(state.tracks[i + 1].IsData()) << "track " << i + 2;
        EXPECT_EQ(state.tracks[i + 1].size, sizes[i]) << "track " << i + 2;
    }
    if (discAtOnce) {
        // Track 2 keeps its two-second pause after the data track.
        EXPECT_EQ(state.tracks[1].pregap, 150u);
        EXPECT_EQ(state.tracks[1].start, dataSectors + 150);
        EXPECT_EQ(state.tracks[2].start, state.tracks[1].start + sizes[0]);
    }
    // Data counts 2048 user bytes a sector, audio 2352. The pause is part of the image only when
    // the disc is not written track at once: 338 + 390 + 150 = 878 audio sectors.
    EXPECT_EQ(m_project->GetImageSize(),
              std::uint64_t(dataSectors) * 2048 + std::uint64_t(sizes[0] + sizes[1] + (discAtOnce ? 150 : 0)) * 2352);

    // The audio: each track's sectors are its decoded source, padded.
    const std::string cue = m_dir.File("disc.cue");
    ASSERT_TRUE(drive.Export(cue, Platform::ExportFormat::BinCue));
    const std::string bin = ReadFileText(m_dir.File("disc.bin"));
    ExpectTracksHoldDecodedSources(bin, state, 1, sources);
    const CommandResult info =
        RunCommand("cd-info --no-device-info --no-disc-mode --no-cddb --cue-file " + ShellQuote(cue) + " 2>&1");
    ASSERT_EQ(info.exitCode, 0) << info.output;
    EXPECT_TRUE(std::regex_search(info.output, std::regex("CD-ROM Track List \\(1 - 3\\)"))) << info.output;
    EXPECT_TRUE(std::regex_search(info.output, std::regex("\\n +1: [0-9:]+ +000000 data"))) << info.output;
    EXPECT_TRUE(std::regex_search(info.output, std::regex("\\n +2: [0-9:]+ +[0-9]+ audio"))) << info.output;
    EXPECT_TRUE(std::regex_search(info.output, std::regex("\\n +3: [0-9:]+ +[0-9]+ audio"))) << info.output;

    // The data track: its user data out of the raw sheet's sectors, which
    // isoinfo lists and extracts.
    EXPECT_NE(ReadFileText(cue).find("TRACK 01 MODE1/2352"), std::string::npos) << ReadFileText(cue);
    std::string userData;
    // The data track opens the image, so the sector number gives the offset directly. In a raw
    // MODE1 sector 12 sync and 4 header bytes come before the 2048 bytes of user data.
    for (std::uint32_t lba = 0; lba < dataSectors; ++lba)
        userData.append(bin, std::size_t(lba) * kAudioSector + 16, 2048);
    const std::string image = m_dir.Write("data.iso", userData);
    const CommandResult volume = RunCommand("isoinfo -d -i " + ShellQuote(image) + " 2>&1");
    EXPECT_NE(volume.output.find("Volume id: MIXED"), std::string::npos) << volume.output;
    // Sorting in the C locale makes the result independent of the directory order and of the
    // machine's language.
    const CommandResult listing = RunCommand("isoinfo -f -J -i " + ShellQuote(image) + " 2>&1 | LC_ALL=C sort");
    EXPECT_EQ(listing.output, "/notes.txt\n/sub\n/sub/payload.bin\n");
    // Error output is not merged in here, as the output is compared with the payload byte for
    // byte. The plain comparison below keeps 300000 random bytes out of a failure message.
    const CommandResult extracted = RunCommand("isoinfo -J -i " + ShellQuote(image) + " -x /sub/payload.bin");
    EXPECT_TRUE(extracted.output == payload) << "payload differs, " << extracted.output.size() << " bytes";
}

TEST_P(MixedModeBurn, AnAudioSourceCutSinceItWasAddedIsRefusedByNameBeforeAnyWrite)
{
    const std::string text = m_dir.Write("notes.txt", "the data track of a mixed disc\n");
    ASSERT_EQ(m_project->AddFile(Wide(text), KString(u"\\data"), KString(), 0), ErrNone);
    const std::string track = MakeAudioFixture(m_dir, "cut.wav", "-c:a pcm_s16le", 3.0);
    ASSERT_EQ(AddTrack(track), ErrNone);
    Projects::ProjectOptions options;
    options.WriteMethod = GetParam().writeMethod;
    ASSERT_EQ(m_project->ApplyOptions(options), ErrNone);
    // One second of the samples left: the file still decodes to its end.
    const auto data = ReadFileText(track).find("data");
    ASSERT_NE(data, std::string::npos);
    // The 8 bytes are the chunk's id and size fields; 176400 bytes are one second of 16-bit stereo
    // at 44100 Hz. The size field is not changed and still states the old length.
    ASSERT_EQ(::truncate(track.c_str(), static_cast<off_t>(data + 8 + 176400)), 0);

    HurryingClock clock;
    KClockScope scope(clock);
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    EXPECT_EQ(BurnProject(*m_project, *drive.device), ErrSourceChanged);
    // The refusal must come before the first write, so that the blank disc is not spoiled.
    EXPECT_EQ(drive.recorder->Counters().writeCommands, 0u);
    const std::string said =
        "The file \"" + track + "\" changed since it was added: it now holds 1.00 s of audio instead of 3.00 s";
    // Counted rather than searched for, so that a message given twice fails as well as a missing
    // one.
    int found = 0;
    for (const auto& line : m_events.infoTexts)
        found += std::string(line.text.Utf8Str()) == said ? 1 : 0;
    EXPECT_EQ(found, 1) << said;
}

INSTANTIATE_TEST_SUITE_P(WriteMethods, MixedModeBurn, ::testing::ValuesIn(kCdWriteMethods), CdWriteMethodName);
