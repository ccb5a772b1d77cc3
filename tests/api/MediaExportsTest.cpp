// The media exports: audio files measured and played, CD-Text handles and
// the text answer of the tag getters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/api/exports/ExportFrame.h"
#include "engine/media/audio/AudioDecoder.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/public/kestrom.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

namespace {

// Drives the media calls through the public interface, with an engine started before each test of
// the fixture and shut down after it. The audio tests generate their input with ffmpeg in a
// temporary directory and hand the path over as UTF-16. Playing and measuring need no project,
// while audio properties need an audio project and a track already added from the same source
// path. The length rules for tag text are checked directly on the helper, without an engine.
class MediaExportsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Initialize(0, 0), ErrNone); }
    void TearDown() override { DeInitialize(); }
};

std::u16string Wide(const std::string& path)
{
    return std::u16string(KString(path.c_str()).WideStr());
}

} // namespace

TEST(TagTextAnswer, LengthFirstThenTheTextWhenItFits)
{
    // The length counts UTF-16 units including the terminator: "Night Cats" has 10 characters, so
    // the null-buffer query reports 11. A capacity of 10 is refused and leaves the buffer as it
    // was, so no shortened text ever appears there; 11 is just enough.
    const KString text("Night Cats");
    int32_t length = 0;
    EXPECT_EQ(RavIZA::AnswerTagText(text, ErrNone, nullptr, &length), ErrNone);
    EXPECT_EQ(length, 11);
    char16_t buffer[16] = u"unchanged";
    length = 10;
    EXPECT_EQ(RavIZA::AnswerTagText(text, ErrNone, buffer, &length), ErrNotAllowed);
    EXPECT_EQ(std::u16string(buffer), u"unchanged");
    length = 11;
    EXPECT_EQ(RavIZA::AnswerTagText(text, ErrNone, buffer, &length), ErrNone);
    EXPECT_EQ(std::u16string(buffer), u"Night Cats");
    EXPECT_EQ(length, 11);
    EXPECT_EQ(RavIZA::AnswerTagText(text, ErrNone, buffer, nullptr), ErrBadParameter);
    // A failed fetch answers with its code and an empty text.
    length = 0;
    // The fetch's own code is passed through, yet the length is still set: 1, the terminator of an
    // empty text.
    EXPECT_EQ(RavIZA::AnswerTagText(KString(), ErrNotAllowed, nullptr, &length), ErrNotAllowed);
    EXPECT_EQ(length, 1);
}

TEST_F(MediaExportsTest, CDTextHandlesOfADiscWithoutCdTextAndUnknownHandles)
{
    // Starts at 7 so that the -1 below can only come from the call itself.
    int32_t handle = 7;
    // The first drive holds a DVD: no CD-Text to read.
    EXPECT_EQ(ReadCDText(-2, &handle), ErrCdTextNotFound);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(DAReadCDText(u"Q:", &handle), ErrCdTextNotFound);
    EXPECT_EQ(ReadCDText(0, nullptr), ErrBadParameter);
    int32_t length = 0;
    // This test never got a handle, so 3 is unknown. The getter refuses it but still reports the
    // length of an empty text.
    EXPECT_EQ(GetCDTextDiskTagString(3, 2, nullptr, &length), ErrNotAllowed);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(GetCDTextTrackTagString(3, 1, 2, nullptr, nullptr), ErrBadParameter);
    // Closing is lenient where reading is not: an unknown or negative handle closes with ErrNone.
    EXPECT_EQ(CloseCDTextHandle(3), ErrNone);
    EXPECT_EQ(CloseCDTextHandle(-1), ErrNone);
}

TEST_F(MediaExportsTest, AudioFilesAreMeasuredAndBadOnesRefused)
{
    REQUIRE_TOOLS("ffmpeg");
    TempDir dir;
    const std::string wav = dir.File("one-second.wav");
    // The odd length of 1.01 seconds makes the three measures differ: whole seconds give 1, the
    // precise time keeps the fraction, and the size has a partial frame to round.
    ASSERT_EQ(
        RunCommand("ffmpeg -nostdin -v error -f lavfi -i sine=d=1.01 -ar 44100 -ac 2 " + ShellQuote(wav)).exitCode, 0);
    const std::u16string path = Wide(wav);
    int32_t seconds = 0;
    EXPECT_EQ(GetPlayTime(path.c_str(), &seconds), ErrNone);
    EXPECT_EQ(seconds, 1);
    double precise = 0;
    EXPECT_EQ(GetPrecisePlayTime(path.c_str(), &precise), ErrNone);
    EXPECT_NEAR(precise, 1.01, 0.001);
    double bytes = 0;
    EXPECT_EQ(GetAudioFileSize(path.c_str(), &bytes), ErrNone);
    // At 75 frames a second, 1.01 seconds is 75.75 frames. Rounded up to 76 frames of 2352 bytes,
    // that is 178752 bytes.
    EXPECT_EQ(bytes, 76.0 * 2352); // 75.75 frames rounded up to whole frames
    EXPECT_EQ(GetAudioFileSize(path.c_str(), nullptr), ErrBadParameter);

    // 5000 equal bytes under an .mp3 name: the extension alone does not make a file audio.
    const std::u16string noise = Wide(dir.Write("noise.mp3", std::string(5000, '\x55')));
    EXPECT_EQ(GetPlayTime(noise.c_str(), &seconds), ErrInvalidFileFormat);
    EXPECT_EQ(PlayAudioFile(noise.c_str()), ErrInvalidFileFormat);
    EXPECT_EQ(LoadBassPlugin(u"/nonexistent/plugin.so"), ErrPluginLoad);
    EXPECT_EQ(PlayAudioFile(path.c_str()), ErrNone);
    EXPECT_EQ(AudioFileStop(), ErrNone);

    // The switch is not tied to a local object, so it has to be turned back below. The checks in
    // between are EXPECTs, which carry on after a failure and so still reach that line.
    gBassLib::SetUnavailableForTesting(true);
    EXPECT_EQ(GetPlayTime(path.c_str(), &seconds), ErrBassNotFound);
    EXPECT_EQ(GetAudioFileSize(path.c_str(), &bytes), ErrBassNotFound);
    EXPECT_EQ(PlayAudioFile(path.c_str()), ErrBassNotFound);
    // The answer is ErrBassNotFound and not ErrPluginLoad, so the missing audio library is noticed
    // before the plugin is judged.
    EXPECT_EQ(LoadBassPlugin(u"libz.so.1"), ErrBassNotFound);
    EXPECT_EQ(AudioFileStop(), ErrBassNotFound);
    gBassLib::SetUnavailableForTesting(false);
}

TEST_F(MediaExportsTest, AudioProjectPropertiesAndTheUnicodeSwitch)
{
    REQUIRE_TOOLS("ffmpeg");
    uint8_t unicode = 7;
    AudioFileProperty disc{};
    // A lone backslash addresses the disc as a whole; a track is addressed by its source file
    // path.
    disc.SourceFilePath = u"\\";
    // The default project (ISO) has no audio tracks.
    EXPECT_EQ(SetWriteCDTextInUnicode(1), ErrNotAllowedForBurner);
    EXPECT_EQ(GetWriteCDTextInUnicode(&unicode), ErrNotAllowedForBurner);
    EXPECT_EQ(SetAudioFileProperty(disc), ErrNotAllowedForBurner);

    ASSERT_EQ(CreateProject(0, -1), ErrNone);
    EXPECT_EQ(GetWriteCDTextInUnicode(&unicode), ErrNone);
    EXPECT_EQ(unicode, 0);
    EXPECT_EQ(SetWriteCDTextInUnicode(1), ErrNone);
    EXPECT_EQ(GetWriteCDTextInUnicode(&unicode), ErrNone);
    EXPECT_EQ(unicode, 1);
    EXPECT_EQ(SetWriteCDTextInUnicode(2), ErrNone); // only 1 means on
    EXPECT_EQ(GetWriteCDTextInUnicode(&unicode), ErrNone);
    EXPECT_EQ(unicode, 0);
    EXPECT_EQ(GetWriteCDTextInUnicode(nullptr), ErrBadParameter);

    TempDir dir;
    const std::string wav = dir.File("tone.wav");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -f lavfi -i sine=d=2 " + ShellQuote(wav)).exitCode, 0);
    const std::u16string path = Wide(wav);
    AddFileRecord add{};
    add.SourceFilePath = path.c_str();
    add.DestinationPath = u"\\";
    ASSERT_EQ(AddFile(add), ErrNone);

    AudioFileProperty track{};
    track.SourceFilePath = path.c_str();
    track.Title = u"Tone";
    // A track takes a 12-character ISRC in this field, while the disc record below puts 13 digits
    // in the same field.
    track.MCN_ISRC = u"USKV01234567";
    EXPECT_EQ(SetAudioFileProperty(track), ErrNone);
    track.Pause = -1;
    EXPECT_EQ(SetAudioFileProperty(track), ErrBadParameter);
    // Pause goes back to a valid value so that the bad ISRC is the only fault left in the record.
    track.Pause = 0;
    track.MCN_ISRC = u"bad";
    EXPECT_EQ(SetAudioFileProperty(track), ErrCueInvalidIsrc);
    track.SourceFilePath = u"/not/a/track.wav";
    EXPECT_EQ(SetAudioFileProperty(track), ErrInvalidDestinationPath);
    disc.MCN_ISRC = u"0123456789012";
    EXPECT_EQ(SetAudioFileProperty(disc), ErrNone);

    EXPECT_EQ(DeleteProject(), ErrNone);
    // With no project at all the code is ErrNotAllowed; a project of the wrong kind gave
    // ErrNotAllowedForBurner above.
    EXPECT_EQ(SetAudioFileProperty(disc), ErrNotAllowed);
}

TEST_F(MediaExportsTest, AudioTracksComeFromFilesWhoseNamesHoldAnyCharacterButTheSeparator)
{
    REQUIRE_TOOLS("ffmpeg");
    ASSERT_EQ(CreateProject(0, -1), ErrNone);
    TempDir dir;
    // Both files go into one project, so the second is added and looked up while the first is
    // present. The names also pass through a shell on the way to ffmpeg, hence the quoting.
    for (const char* name : {"with \"quotes\".wav", "what? *now* <a|b>.wav"}) {
        const std::string wav = dir.File(name);
        ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -f lavfi -i sine=d=1 " + ShellQuote(wav)).exitCode, 0);
        const std::u16string path = Wide(wav);
        AddFileRecord add{};
        add.SourceFilePath = path.c_str();
        add.DestinationPath = u"\\";
        EXPECT_EQ(AddFile(add), ErrNone) << name;
        AudioFileProperty track{};
        track.SourceFilePath = path.c_str();
        track.Title = u"Named";
        // Succeeds only if the track is found again under the exact path it was added with.
        EXPECT_EQ(SetAudioFileProperty(track), ErrNone) << name;
    }
    EXPECT_EQ(DeleteProject(), ErrNone);
}
