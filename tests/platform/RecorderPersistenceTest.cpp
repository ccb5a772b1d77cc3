/*
 * Checks that a disc outlives the recorder that wrote it, through its image file and the ".state"
 * file beside it, and that exported images match the written data. Open builds a recorder on a
 * path; tests let one recorder go out of scope before the next opens the same files, so that what
 * the second sees comes from disk. Other tests put hand-written state files in place and expect a
 * refusal whose message names the reason. Exports are compared byte for byte with the source and,
 * for an ISO image, read by outside tools.
 */
#include "tests/platform/RecorderHarness.h"
#include "tests/testkit/ExternalTool.h"

#include "platform/recorder/DiscStateFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace RecorderTest;
using Platform::MediumKind;

namespace {

// Returns null when the recorder cannot be created. The message goes to `error` if the caller
// passed one, overwriting what it held. Capacity 0 suits an existing disc, whose size is in the
// state file.
std::shared_ptr<Platform::SoftwareRecorder> Open(MediumKind kind, const std::string& file, uint32_t capacity = 0,
                                                 std::string* error = nullptr)
{
    auto c = Host::Config(kind, capacity);
    c.backingFile = file;
    std::string e;
    auto r = Platform::SoftwareRecorder::Create(c, e);
    if (error)
        *error = e;
    return r;
}

// A file that cannot be opened gives an empty vector and no error, so callers compare sizes or
// contents.
std::vector<uint8_t> Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Returns the raw status of std::system, of which the tests use only zero as success. The
// redirection is appended to the end of the text, so in a chain or pipeline it applies to the last
// command.
int Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

} // namespace

TEST(RecorderPersistence, AnotherRecorderOnTheSameFileSeesTheSameDisc)
{
    TempDir dir;
    const std::string file = dir.File("disc.img");
    auto one = Pattern(48, 1);
    uint32_t next = 0;
    {
        // The capacity is given for the first opening only; later recorders pass 0 and still find
        // the disc and its next writable address.
        Host h(Open(MediumKind::DvdPlusR, file, 50000));
        h.Settle();
        ASSERT_TRUE(h.Write(0, 48, one));
        ASSERT_TRUE(h.Close(1, 1));
        ASSERT_TRUE(h.Close(2)); // session closed, disc left appendable
        next = h.NextWritable();
    }
    {
        Host h(Open(MediumKind::DvdPlusR, file));
        h.Settle();
        EXPECT_EQ(h.DiscInfo()[2] & 3, 1);
        EXPECT_EQ(h.NextWritable(), next);
        EXPECT_EQ(h.Read(0, 48), one);
        auto two = Pattern(16, 2);
        ASSERT_TRUE(h.Write(next, 16, two));
        ASSERT_TRUE(h.Sync());
        ASSERT_TRUE(h.Run({0x1B, 0, 0, 0, 0x02, 0})); // eject: the state file says so
        // The state file is read while the recorder is still alive, so the eject itself must have
        // written it. Matching the newlines on both sides keeps the search to a whole line.
        const std::vector<uint8_t> state = Slurp(file + ".state");
        EXPECT_NE(std::string(state.begin(), state.end()).find("\nejected 1\n"), std::string::npos);
    }
    {
        // The ejected disc put into the next drive is loaded again.
        Host h(Open(MediumKind::DvdPlusR, file));
        h.Settle();
        // 16 blocks were added at `next` by the previous recorder, so its write survived along
        // with the first session.
        EXPECT_EQ(h.NextWritable(), next + 16);
        EXPECT_EQ(h.Read(next, 16), Pattern(16, 2));
    }
    // Read once the third recorder is gone: loading the disc has cleared the ejected mark.
    const std::vector<uint8_t> state = Slurp(file + ".state");
    EXPECT_NE(std::string(state.begin(), state.end()).find("\nejected 0\n"), std::string::npos);
}

TEST(RecorderPersistence, UnusableStateFilesAreRefusedWithAReason)
{
    TempDir dir;
    const std::string file = dir.File("disc.img");
    // The recorder is dropped at once, but it leaves a CD-R image and state file for the cases
    // below.
    ASSERT_TRUE(Open(MediumKind::CdR, file, 1000));
    std::string error;
    // The same file offered as another kind of disc.
    EXPECT_FALSE(Open(MediumKind::DvdPlusR, file, 0, &error));
    // The message names the kind found on disk, not the one asked for.
    EXPECT_NE(error.find("CD-R"), std::string::npos);
    {
        // The inner scope closes the stream, so the text is flushed before Open reads it. The
        // track claims 5000 blocks on a disc of 1000.
        std::ofstream state(file + ".state", std::ios::trunc);
        state << "korvane-recorder-disc 1\nkind CD-R\ncapacity 1000\nstride 2352\n"
                 "track 1 1 0 5000 5000 1 0 0 4 1 0 -\nend\n";
    }
    EXPECT_FALSE(Open(MediumKind::CdR, file, 0, &error));
    EXPECT_NE(error.find("beyond capacity"), std::string::npos);
    {
        std::ofstream state(file + ".state", std::ios::trunc);
        // The text stops after the kind, without the "end" line that closes the other samples.
        state << "korvane-recorder-disc 1\nkind CD-R\n";
    }
    EXPECT_FALSE(Open(MediumKind::CdR, file, 0, &error));
    EXPECT_NE(error.find("truncated"), std::string::npos);
    {
        // Raw CD sectors for a DVD: a later write would encode CD sectors from 2048-byte blocks.
        std::ofstream state(file + ".state", std::ios::trunc);
        state << "korvane-recorder-disc 1\nkind DVD+R\ncapacity 1000\nstride 2352\nend\n";
    }
    EXPECT_FALSE(Open(MediumKind::DvdPlusR, file, 0, &error));
    EXPECT_NE(error.find("stride"), std::string::npos);

    // Raw-written sub-channel: CDs only, inside the disc, whole frames.
    const std::string frame = "410101000000000000000000";
    const struct {
        const char* kind;
        std::string line;
        const char* reason;
    } subChannel[] = {
        {"DVD+R", "raw-q 0 " + frame, "no CD"},
        {"CD-R", "raw-q 999 " + frame + frame, "beyond capacity"},
        {"CD-R", "raw-q 4294967295 " + frame, "raw-q address"},
        {"CD-R", "raw-q 0 4101", "raw-q"},
        {"CD-R", "leadin-toc 1 41000100", "leadin-toc"},
        {"CD-R", "leadin-toc 0 41000100000000000000", "leadin-toc"},
    };
    for (const auto& c : subChannel) {
        {
            std::ofstream state(file + ".state", std::ios::trunc);
            // A stride of 2048 keeps the DVD+R case clear of the stride refusal above, so it fails
            // for its sub-channel line.
            state << "korvane-recorder-disc 1\nkind " << c.kind << "\ncapacity 1000\nstride 2048\n"
                  << c.line << "\nend\n";
        }
        Platform::Disc disc;
        uint32_t stride = 0;
        bool missing = false;
        EXPECT_FALSE(Platform::DiscStateFile::Load(file + ".state", disc, stride, missing, error)) << c.line;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.line << ": " << error;
    }
}

TEST(RecorderPersistence, CatalogueNumberAndIsrcBytesSurviveTheStateFile)
{
    TempDir dir;
    const std::string path = dir.File("disc.img.state");
    // Each text would upset a line of fields if stored as it is: a newline ends the line, a space
    // splits the field, "%41" must not come back as "A", and "-" is what the sample track line
    // above holds in its last field.
    for (const std::string text : {"12\n34", "1 2", "%41", "-", "a\tb\r\xff", "%"}) {
        Platform::Disc disc(MediumKind::CdR, 1000);
        disc.mcn = text;
        Platform::TrackRecord track;
        track.number = 1;
        track.session = 1;
        // Ten blocks fit the capacity of 1000, so Load does not refuse the track for its size.
        track.size = 10;
        track.isrc = text;
        disc.tracks.push_back(track);
        std::string error;
        ASSERT_TRUE(Platform::DiscStateFile::Save(path, disc, 2352, error)) << error;
        Platform::Disc loaded;
        uint32_t stride = 0;
        bool missing = false;
        ASSERT_TRUE(Platform::DiscStateFile::Load(path, loaded, stride, missing, error)) << error;
        EXPECT_EQ(loaded.mcn, text);
        ASSERT_EQ(loaded.tracks.size(), 1u);
        EXPECT_EQ(loaded.tracks[0].isrc, text);
    }
}

// A finished DVD+R written with plain WRITE(10) commands, exported and read
// by outside ISO 9660 readers.
TEST(RecorderPersistence, ExportedDvdPlusRImageIsTheIsoThatWasWritten)
{
    REQUIRE_TOOLS("genisoimage", "xorriso", "isoinfo");
    TempDir dir;
    const std::string tree = dir.File("tree");
    const std::string iso = dir.File("source.iso");
    // The random file alone fills 147 blocks, so the image needs several write commands.
    ASSERT_EQ(Shell("mkdir -p '" + tree + "/docs' && printf 'hello recorder\\n' > '" + tree +
                    "/hello.txt' && head -c 300000 /dev/urandom > '" + tree + "/docs/blob.bin'"),
              0);
    ASSERT_EQ(Shell("genisoimage -quiet -R -J -V KORVANETEST -o '" + iso + "' '" + tree + "'"), 0);
    const auto source = Slurp(iso);
    // The block count below drops a remainder, so a partial last block would be lost.
    ASSERT_EQ(source.size() % 2048, 0u);
    const uint32_t blocks = static_cast<uint32_t>(source.size() / 2048);

    const std::string file = dir.File("dvd.img");
    {
        Host h(Open(MediumKind::DvdPlusR, file));
        h.Settle();
        for (uint32_t at = 0; at < blocks; at += 32) {
            // The last command is shortened to what is left; with 200 blocks it would start at 192
            // and take 8. Without this the chunk would run past the end of `source`.
            const uint32_t n = std::min<uint32_t>(32, blocks - at);
            std::vector<uint8_t> chunk(source.begin() + size_t(at) * 2048, source.begin() + size_t(at + n) * 2048);
            ASSERT_TRUE(h.Write(at, n, chunk)) << at;
        }
        ASSERT_TRUE(h.Sync());
        ASSERT_TRUE(h.Close(1, 1));
        ASSERT_TRUE(h.Close(6));
    }
    // Another program opens the finished disc and exports it.
    auto reader = Open(MediumKind::DvdPlusR, file);
    ASSERT_TRUE(reader);
    // The host shares the recorder with `reader`, so Export below works on the same loaded disc.
    Host h(reader);
    h.Settle();
    EXPECT_EQ(h.DiscInfo()[2] & 3, 2);
    const std::string out = dir.File("export.iso");
    std::string error;
    ASSERT_TRUE(reader->Export({Platform::ExportFormat::UserData, out, 0}, error)) << error;
    EXPECT_EQ(Slurp(out), source);
    EXPECT_EQ(Shell("xorriso -indev '" + out + "' -find / -name blob.bin"), 0);
    // The status of a pipeline is that of grep, so 0 means that the volume name was found.
    EXPECT_EQ(Shell("isoinfo -d -i '" + out + "' | grep -q KORVANETEST"), 0);
    EXPECT_EQ(Shell("isoinfo -J -i '" + out + "' -x /hello.txt | grep -q 'hello recorder'"), 0);
}

TEST(RecorderPersistence, CdExportsRawSectorsAndBinCue)
{
    TempDir dir;
    auto r = Open(MediumKind::CdR, dir.File("cd.img"), 5000);
    ASSERT_TRUE(r);
    Host h(r);
    h.Settle();
    auto data = Pattern(20, 4);
    ASSERT_TRUE(h.Write(0, 20, data));
    ASSERT_TRUE(h.Close(1, 1));
    ASSERT_TRUE(h.Close(2));
    std::string error;
    const std::string cue = dir.File("disc.cue");
    ASSERT_TRUE(r->Export({Platform::ExportFormat::BinCue, cue, 0}, error)) << error;
    // The sector data lands beside the sheet under the same base name, with .bin for .cue.
    const auto bin = Slurp(dir.File("disc.bin"));
    // The host sent 2048-byte blocks, but the export holds full raw sectors: 20 * 2352 = 47040
    // bytes. Byte 15 is the mode, and user data starts at 16, so block 5 lies at 5 * 2352 + 16 =
    // 11776.
    ASSERT_EQ(bin.size(), 20u * 2352);
    EXPECT_EQ(bin[15], 1);
    EXPECT_TRUE(std::equal(data.begin() + 5 * 2048, data.begin() + 6 * 2048, bin.begin() + 5 * 2352 + 16));
    const auto sheet = Slurp(cue);
    // The sheet names the data file without its directory and counts from the start of that file,
    // so the index is 00:00:00 without the two-second offset of disc addresses.
    EXPECT_EQ(std::string(sheet.begin(), sheet.end()),
              "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");
    const std::string user = dir.File("user.iso");
    ASSERT_TRUE(r->Export({Platform::ExportFormat::UserData, user, 0}, error)) << error;
    EXPECT_EQ(Slurp(user), data);
    // Nothing is left behind when the export cannot be done.
    EXPECT_FALSE(r->Export({Platform::ExportFormat::UserData, dir.File("no/such/dir/x.iso"), 0}, error));
    // With 9 in the last field, where the exports above pass 0, the request is refused, and the
    // check below makes sure that no output file was created.
    EXPECT_FALSE(r->Export({Platform::ExportFormat::UserData, dir.File("s9.iso"), 9}, error));
    EXPECT_FALSE(std::ifstream(dir.File("s9.iso")).good());
}
