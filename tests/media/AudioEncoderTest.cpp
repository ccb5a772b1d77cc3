// Ripped audio: the encoder command lines the rip settings stand for, the
// five formats checked by their own tools with the tags as metadata, and
// the WAVE writer's header.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "engine/media/audio/AudioDecoder.h"
#include "engine/media/audio/BassEncoder.h"
#include "engine/media/audio/WaveFileWriter.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "tests/media/AudioFixtures.h"

using namespace Media;

namespace {

// Fills the rip settings, with fields not named here left at zero. The kind is cast without a
// range check, which lets tests pass encoder numbers that do not exist, such as 7 and 9.
AudioGrabParameters Parameters(EncoderKind kind, int bitrateType, int bitRate = 128, int quality = 5, int minRate = 96,
                               int maxRate = 256)
{
    AudioGrabParameters p{};
    p.BitRate = bitRate;
    p.MinBitRate = minRate;
    p.MaxBitRate = maxRate;
    p.Quality = quality;
    p.BitrateType = static_cast<std::uint8_t>(bitrateType);
    p.EncoderType = static_cast<std::uint8_t>(kind);
    p.NetworkTagsHandle = -1;
    return p;
}

// Tag values that a careless command line would misread: the title starts with dashes and has
// quotes inside, and the comment looks like encoder options. The album stays unset, which shows up
// as an empty value or, for FLAC, as no tag at all.
EncoderTags Tags()
{
    EncoderTags t;
    t.title = KString("--Über \"quoted\" title");
    t.artist = KString("Mia Kitten");
    t.comment = KString("-b 8 --tt injected");
    t.genre = KString("Feline");
    t.year = KString("2026");
    return t;
}

// Three seconds of a tone as CD audio.
std::vector<std::uint8_t> CdTone(double seconds = 3.0)
{
    // Three seconds give 132300 frames of 4 bytes, 529200 bytes in all.
    const std::size_t frames = static_cast<std::size_t>(seconds * 44100);
    std::vector<std::uint8_t> pcm(frames * 4);
    for (std::size_t i = 0; i < frames; ++i) {
        // Left and right get different pitches, so swapped or merged channels change the data. The
        // peak of 8000 stays well inside the 16-bit range.
        const auto l = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * double(i) / 44100));
        const auto r = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 660 * double(i) / 44100));
        // Samples are interleaved, left at offset 0 and right at offset 2 of each frame, in the
        // host's byte order.
        std::memcpy(&pcm[4 * i], &l, 2);
        std::memcpy(&pcm[4 * i + 2], &r, 2);
    }
    return pcm;
}

// Encodes the PCM in rip-sized blocks.
void Encode(BassEncoder& encoder, const std::string& path, const std::vector<std::uint8_t>& pcm)
{
    // A failed ASSERT returns from this helper only; the calling test goes on with its next
    // statement.
    ASSERT_EQ(encoder.StartFile(KString(path.c_str())), ErrNone);
    // The last block may be short: 529200 bytes make eight blocks of 63504 and one of 21168.
    for (std::size_t at = 0; at < pcm.size(); at += 63504) {
        const auto n = static_cast<unsigned>(std::min<std::size_t>(63504, pcm.size() - at));
        ASSERT_EQ(encoder.Write(&pcm[at], n), ErrNone);
    }
    ASSERT_EQ(encoder.Stop(), ErrNone);
}

// Asks for format and stream tags together because the place depends on the container: Ogg files
// carry them on the stream, MP3 and FLAC files on the format.
std::string FfprobeTags(const std::string& path)
{
    return RunCommand("ffprobe -v error -show_entries format_tags:stream_tags -of default=nw=1 " + ShellQuote(path) +
                      " 2>&1")
        .output;
}

} // namespace

TEST(AudioEncoder, CommandLinesOfTheRipSettings)
{
    const EncoderTags t = Tags();
    // The title as the Ogg, MP3 and Opus lines show it; its inner quotes stand there without
    // escapes.
    const std::string tags = "\"--Über \"quoted\" title\"";
    // For MP3, bitrate type 1 gives a constant rate (-b 320), type 0 a variable one between the
    // two limits (-b 96 -B 256) and type 2 an average (--abr 192). Type 2 gives an empty line for
    // Ogg Vorbis and AAC, as does an unknown encoder. AAC states its rate in bits, so 128 becomes
    // 128000, and its line carries no tags.
    struct Case {
        AudioGrabParameters p;
        std::string line;
    } cases[] = {
        {Parameters(EncoderKind::Flac, 1, 128, 8),
         "--compression-level-8 --tag=\"TITLE=--Über \"quoted\" title\" --tag=\"ARTIST=Mia Kitten\" "
         "--tag=\"COMMENT=-b 8 --tt injected\" --tag=\"YEAR=2026\" --tag=\"GENRE=Feline\""},
        {Parameters(EncoderKind::OggVorbis, 1, 160),
         "-b 160 --managed --title " + tags +
             " --album \"\" --artist \"Mia Kitten\" --comment \"-b 8 --tt injected\" --date \"2026\" --tg \"Feline\""},
        {Parameters(EncoderKind::OggVorbis, 0),
         "-m 96 -M 256 --title " + tags +
             " --album \"\" --artist \"Mia Kitten\" --comment \"-b 8 --tt injected\" --date \"2026\" --tg \"Feline\""},
        {Parameters(EncoderKind::OggVorbis, 2), ""},
        {Parameters(EncoderKind::Mp3, 1, 320),
         "-b 320 --tt " + tags +
             " --ta \"Mia Kitten\" --tl \"\" --ty \"2026\" --tc \"-b 8 --tt injected\" --tg \"Feline\" "
             "--id3v2-only --ignore-tag-errors"},
        {Parameters(EncoderKind::Mp3, 0),
         "-V 0 -v --vbr-new -b 96 -B 256 --tt " + tags +
             " --ta \"Mia Kitten\" --tl \"\" --ty \"2026\" --tc \"-b 8 --tt injected\" --tg \"Feline\" "
             "--id3v2-only --ignore-tag-errors"},
        {Parameters(EncoderKind::Mp3, 2, 192),
         "--abr 192 --tt " + tags +
             " --ta \"Mia Kitten\" --tl \"\" --ty \"2026\" --tc \"-b 8 --tt injected\" --tg \"Feline\" "
             "--id3v2-only --ignore-tag-errors"},
        {Parameters(EncoderKind::Aac, 1, 128), "--vbr 0 --bitrate 128000"},
        {Parameters(EncoderKind::Aac, 0, 128, 4), "--vbr 4"},
        {Parameters(EncoderKind::Aac, 2), ""},
        {Parameters(EncoderKind::Opus, 0, 96, 10),
         "--cvbr --bitrate 96 --comp 10 --title " + tags +
             " --album \"\" --artist \"Mia Kitten\" --comment \"-b 8 --tt injected\" --date \"2026\" --tg \"Feline\""},
        {Parameters(static_cast<EncoderKind>(9), 1), ""},
    };
    // The line is ready once the encoder is constructed; StartFile is not called, so this test
    // needs no output file.
    for (const Case& c : cases)
        EXPECT_EQ(BassEncoder(c.p, t).CommandLine().Utf8Str(), c.line);
}

TEST(AudioEncoder, EveryFormatPassesItsOwnCheckerAndCarriesTheTagsAsText)
{
    REQUIRE_TOOLS("ffprobe", "flac", "ogginfo", "opusinfo", "mp3val");
    TempDir dir;
    const std::vector<std::uint8_t> pcm = CdTone();
    struct Case {
        const char* file;
        AudioGrabParameters p;
        std::string check;      // a command that must succeed
        // "rror" below matches both "Error" and "error".
        std::string checkFails; // text in its output that marks damage
        bool tags;
    } cases[] = {
        {"track.flac", Parameters(EncoderKind::Flac, 0, 0, 5), "flac -t -s", "error", true},
        {"track.ogg", Parameters(EncoderKind::OggVorbis, 1, 160), "ogginfo", "WARNING", true},
        {"vbr.ogg", Parameters(EncoderKind::OggVorbis, 0, 0, 0, 96, 192), "ogginfo", "WARNING", true},
        {"track.opus", Parameters(EncoderKind::Opus, 1, 96, 10), "opusinfo", "WARNING", true},
        {"track.mp3", Parameters(EncoderKind::Mp3, 1, 192), "mp3val", "WARNING", true},
        {"vbr.mp3", Parameters(EncoderKind::Mp3, 0), "mp3val", "WARNING", true},
        {"abr.mp3", Parameters(EncoderKind::Mp3, 2, 128), "mp3val", "WARNING", true},
        {"track.m4a", Parameters(EncoderKind::Aac, 1, 128), "ffprobe -v error", "rror", true},
        {"track.aac", Parameters(EncoderKind::Aac, 0, 0, 3), "ffprobe -v error", "rror", false},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.file);
        BassEncoder encoder(c.p, Tags());
        Encode(encoder, path, pcm);
        ASSERT_TRUE(std::filesystem::exists(path)) << c.file;
        // After Stop only the finished name may remain, with no .part file beside it.
        EXPECT_FALSE(std::filesystem::exists(path + ".part")) << c.file;
        // Checkers may complain on the error stream, so it is joined to the output that is
        // searched below. A zero exit code alone does not pass.
        const CommandResult checked = RunCommand(c.check + " " + ShellQuote(path) + " 2>&1");
        EXPECT_EQ(checked.exitCode, 0) << c.file << ": " << checked.output;
        EXPECT_EQ(checked.output.find(c.checkFails), std::string::npos) << c.file << ": " << checked.output;
        double seconds = 0;
        EXPECT_TRUE(gBassLib::GetPrecisePlayTime(KString(path.c_str()), &seconds)) << c.file;
        // Lossy formats code audio in frames of fixed length, so the decoded length may be a few
        // hundredths of a second off.
        EXPECT_NEAR(seconds, 3.0, 0.08) << c.file;
        if (!c.tags)
            continue;
        const std::string tags = FfprobeTags(path);
        // Key names differ between formats, so only the values are searched for. The leading "="
        // pins the start of each value: a title that lost its dashes would not match.
        EXPECT_NE(tags.find("=--Über \"quoted\" title"), std::string::npos) << c.file << ":\n" << tags;
        EXPECT_NE(tags.find("=Mia Kitten"), std::string::npos) << c.file << ":\n" << tags;
        EXPECT_NE(tags.find("=-b 8 --tt injected"), std::string::npos) << c.file << ":\n" << tags;
        EXPECT_NE(tags.find("=Feline"), std::string::npos) << c.file << ":\n" << tags;
        EXPECT_NE(tags.find("=2026"), std::string::npos) << c.file << ":\n" << tags;
    }
}

TEST(AudioEncoder, FlacIsLosslessAndKeepsTheFlacTagNames)
{
    REQUIRE_TOOLS("metaflac");
    TempDir dir;
    const std::vector<std::uint8_t> pcm = CdTone(1.0);
    const std::string path = dir.File("lossless.flac");
    BassEncoder encoder(Parameters(EncoderKind::Flac, 0, 0, 8), Tags());
    Encode(encoder, path, pcm);
    auto decoder = gBassLib::CreateDecoder(nullptr);
    decoder->SetSource(KString(path.c_str()));
    ASSERT_TRUE(decoder->Open(63504));
    std::vector<std::uint8_t> back, block(63504);
    int got = 0;
    // One second is 176400 bytes, read as two full blocks and one of 49392; counting `got` keeps
    // the cleared tail of the last block out of the comparison.
    while (decoder->Read(block.data(), static_cast<unsigned>(block.size()), &got))
        back.insert(back.end(), block.begin(), block.begin() + got);
    decoder->Stop();
    EXPECT_EQ(back, pcm);
    const std::string listed = RunCommand("metaflac --export-tags-to=- " + ShellQuote(path)).output;
    // The newline in the searched text makes sure that the value ends there, and the key shows
    // that the year is stored as YEAR.
    EXPECT_NE(listed.find("YEAR=2026\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("TITLE=--Über \"quoted\" title\n"), std::string::npos) << listed;
}

TEST(AudioEncoder, AnOutputThatCannotBeMadeFailsAndLeavesNoFile)
{
    TempDir dir;
    const std::string path = dir.File("missing-folder/track.flac");
    BassEncoder encoder(Parameters(EncoderKind::Flac, 0), Tags());
    EXPECT_EQ(encoder.StartFile(KString(path.c_str())), ErrFileNotOpened);
    const std::vector<std::uint8_t> pcm = CdTone(0.1);
    // After a failed start the encoder refuses data, yet Stop still succeeds, so a caller may stop
    // it in either case.
    EXPECT_NE(encoder.Write(pcm.data(), static_cast<unsigned>(pcm.size())), ErrNone);
    EXPECT_EQ(encoder.Stop(), ErrNone);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    // An unknown encoder type makes nothing and refuses data.
    BassEncoder unknown(Parameters(static_cast<EncoderKind>(7), 1), Tags());
    // Starting reports no error although nothing was started; only the refused Write tells the
    // caller.
    EXPECT_EQ(unknown.StartFile(KString(dir.File("x.bin").c_str())), ErrNone);
    EXPECT_NE(unknown.Write(pcm.data(), static_cast<unsigned>(pcm.size())), ErrNone);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(AudioEncoder, TheEncoderSwitchedOffDoesNothing)
{
    TempDir dir;
    // The switch is global and is turned back below, after EXPECT checks only, so that a failing
    // check cannot leave the encoder off for later tests.
    SetEncoderUnavailableForTesting(true);
    EXPECT_FALSE(BassEncoderAvailable());
    BassEncoder encoder(Parameters(EncoderKind::Flac, 0), Tags());
    const std::vector<std::uint8_t> pcm = CdTone(0.1);
    EXPECT_EQ(encoder.StartFile(KString(dir.File("t.flac").c_str())), ErrNone);
    // Unlike the unknown encoder type, which refuses data, a switched-off encoder accepts it and
    // drops it. The return codes look like success, and BassEncoderAvailable() is what tells the
    // difference.
    EXPECT_EQ(encoder.Write(pcm.data(), static_cast<unsigned>(pcm.size())), ErrNone);
    EXPECT_EQ(encoder.Stop(), ErrNone);
    SetEncoderUnavailableForTesting(false);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(WaveFileWriter, HeaderIsByteExactAndSizesArePatchedAtClose)
{
    TempDir dir;
    const std::string path = dir.File("track.wav");
    std::vector<std::uint8_t> sector(2352);
    for (std::size_t i = 0; i < sector.size(); ++i)
        sector[i] = static_cast<std::uint8_t>(i);
    {
        WaveFileWriter writer;
        ASSERT_TRUE(writer.Open(KString(path.c_str()), "wb"));
        // Two uneven writes make up the 2352 bytes, so the size in the header has to be the sum of
        // both and not that of the last one.
        EXPECT_EQ(writer.Write(sector.data(), 1000), 1000);
        EXPECT_EQ(writer.Write(sector.data() + 1000, 1352), 1352);
    } // the destructor closes
    const auto bytes = ReadWholeFile(path);
    ASSERT_EQ(bytes.size(), 2396u);
    // The sizes are little-endian: 0x0954 is 2388, the 36 header bytes after that field plus 2352
    // of data, and 0x0930 is 2352. 0xAC44 is the rate of 44100 and 0x02B110 the 176400 bytes per
    // second.
    const std::uint8_t expected[44] = {
        'R',  'I',  'F', 'F', 0x54, 0x09, 0,    0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,   0,    0, 0, 1, 0, 2, 0,
        0x44, 0xAC, 0,   0,   0x10, 0xB1, 0x02, 0, 4,   0,   16,  0,   'd', 'a', 't', 'a', 0x30, 0x09, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 44), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 44, sector.data(), sector.size()), 0);
    if (ToolForCheck("ffprobe")) {
        const std::string probed =
            RunCommand("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts -of "
                       "default=nw=1 " +
                       ShellQuote(path))
                .output;
        // 2352 bytes at 4 bytes a frame are 588 frames.
        EXPECT_EQ(probed, "codec_name=pcm_s16le\nsample_rate=44100\nchannels=2\nduration_ts=588\n");
    }
}

TEST(WaveFileWriter, TextModeIsRefusedWithAFailingCodeAndNoDataLeavesAnEmptyFile)
{
    TempDir dir;
    WaveFileWriter writer;
    try {
        // A wrong mode throws, whereas a path that cannot be opened returns false. The same writer
        // is used for all three attempts, so neither failure may leave it unusable.
        writer.Open(KString(dir.File("t.wav").c_str()), "w");
        FAIL() << "a text mode was taken";
    } catch (const KException& e) {
        EXPECT_NE(e.code, 0);
        EXPECT_EQ(e.message, KString("Opening WAVE file is allowed in binary mode only."));
    }
    EXPECT_FALSE(writer.Open(KString(dir.File("no/such/folder.wav").c_str()), "wb"));
    const std::string empty = dir.File("empty.wav");
    ASSERT_TRUE(writer.Open(KString(empty.c_str()), "wb"));
    writer.Close();
    // Without data not even the 44-byte header is written.
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
}
