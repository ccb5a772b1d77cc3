/*
 * Checks the file classes against real files: positions and sizes, the rules for opening, names
 * outside ASCII, line reading in text and binary mode, UTF-8 output, and the status and folder
 * calls. Each test works in its own TempDir and passes names through Path. Written data is
 * compared as raw bytes, which needs the stream closed first because it buffers.
 */
#include "engine/support/files/KFile.h"
#include "engine/support/files/KStat.h"
#include "engine/support/files/KStdioFile.h"

#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// Takes the name as UTF-8; an empty string gives an empty path, which the open calls must refuse.
KString Path(const std::string& utf8)
{
    return KString(utf8.c_str());
}

TEST(KFileTest, ReadNearTheEndReturnsWhatIsThere)
{
    TempDir dir;
    const std::string p = dir.Write("data.bin", std::string(1000, 'x'));
    KFile f(Path(p), "rb");
    ASSERT_NE(f.GetHandle(), nullptr);
    EXPECT_EQ(f.GetSize(), 1000u);
    // Origin 2 counts from the end, so the position becomes 1000 - 40 = 960 and a read of 100
    // bytes finds only 40.
    ASSERT_EQ(f.Seek(-40, 2), 0);
    EXPECT_EQ(f.Tell(), 960);
    std::vector<char> buf(100);
    EXPECT_EQ(f.Read(buf.data(), 100), 40);
    EXPECT_EQ(f.Read(buf.data(), 100), 0); // the end alone is no error
    EXPECT_EQ(f.Read(buf.data(), 0), 0);
    f.Rewind();
    EXPECT_EQ(f.Tell(), 0);
}

TEST(KFileTest, FailedOpenLeavesTheFileClosedWithoutName)
{
    TempDir dir;
    KFile f;
    EXPECT_FALSE(f.Open(Path(dir.File("missing/none.bin")), "rb"));
    EXPECT_EQ(f.GetHandle(), nullptr);
    EXPECT_TRUE(f.GetName().IsEmpty());
    EXPECT_FALSE(f.Open(KString(), "rb"));

    // A constructor has no result to return, so a failed open shows in the null handle; the size,
    // position and seek calls must still answer on such an object.
    KFile g(Path(dir.File("missing.bin")), "rb");
    EXPECT_EQ(g.GetHandle(), nullptr);
    EXPECT_TRUE(g.GetName().IsEmpty());
    EXPECT_EQ(g.GetSize(), 0u);
    EXPECT_EQ(g.Tell(), -1);
    EXPECT_EQ(g.Seek(0, 0), -1);
}

// The bare descriptor answers as the stream's open would, and neither
// waits on a FIFO; the right to read is asked of the system without an open.
TEST(KFileTest, RegularFilesOnlyAreOpenedForReadingAndProbedAlike)
{
    TempDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A folder can be opened for reading on Linux, so the file type has to be checked. A plain
    // blocking open of the FIFO would wait for a writer that never comes and hang the test.
    const struct {
        std::string path;
        bool opens;
    } cases[] = {
        {dir.Write("data.bin", "abc"), true},
        {dir.File("missing.bin"), false},
        {dir.Path().string(), false},
        {fifo, false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        KFile file;
        EXPECT_EQ(file.OpenRegularForReading(Path(c.path)), c.opens);
        EXPECT_EQ(file.GetHandle() != nullptr, c.opens);
        // The descriptor blocks like the stream's: a read of a regular file
        // never fails for want of data at hand.
        const int fd = KFile::OpenRegularDescriptorForReading(Path(c.path));
        EXPECT_EQ(fd >= 0, c.opens);
        // The descriptor belongs to the caller, who has to close it; no KFile does so.
        if (fd >= 0) {
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            ::close(fd);
        }
    }
    EXPECT_TRUE(KFile::MayOpenForReading(Path(cases[0].path)));
    EXPECT_FALSE(KFile::MayOpenForReading(Path(dir.File("missing.bin"))));
    EXPECT_FALSE(KFile::MayOpenForReading(Path("")));
}

TEST(KFileTest, OpenKeepsAnOpenFileAndCloseForgetsTheName)
{
    TempDir dir;
    const std::string a = dir.Write("a.bin", "aaaa");
    const std::string b = dir.Write("b.bin", "bb");
    KFile f;
    // Hint letters of other systems' modes are accepted.
    ASSERT_TRUE(f.Open(Path(a), "rbS"));
    // Open on an object that already has a file returns true but does not switch: name and size
    // remain those of the first file. Close must come first to open another.
    EXPECT_TRUE(f.Open(Path(b), "rb"));
    EXPECT_TRUE(f.GetName() == Path(a));
    EXPECT_EQ(f.GetSize(), 4u);
    f.Close();
    EXPECT_EQ(f.GetHandle(), nullptr);
    EXPECT_TRUE(f.GetName().IsEmpty());
    ASSERT_TRUE(f.Open(Path(b), "rb"));
    EXPECT_EQ(f.GetSize(), 2u);
}

TEST(KFileTest, WidePathsAndSizesBeyond32Bits)
{
    TempDir dir;
    // A name with characters outside ASCII, one of them a surrogate pair.
    const KString name = Path(dir.File("")) + u"caf\u00e9-\U0001F600.bin";
    KFile f(name, "wb+");
    ASSERT_NE(f.GetHandle(), nullptr);
    // The last character is two UTF-16 units but one four-byte UTF-8 sequence; converting each
    // unit by itself would produce a different file name.
    EXPECT_TRUE(std::filesystem::exists(dir.File("caf\xC3\xA9-\xF0\x9F\x98\x80.bin")));

    // Beyond 2^32 = 4,294,967,296: an offset cut to 32 bits would land at 705,032,704.
    const std::int64_t far = 5'000'000'000LL; // sparse on the file systems tests run on
    ASSERT_EQ(f.Seek(far, 0), 0);
    EXPECT_EQ(f.Write("z", 1), 1);
    EXPECT_EQ(f.Tell(), far + 1);
    // Bytes still in the stream's buffer count towards the size.
    EXPECT_EQ(f.GetSize(), static_cast<std::uint64_t>(far + 1));
    // C requires a seek or flush between writing and reading on the same stream; this one also
    // moves back to the byte just written.
    ASSERT_EQ(f.Seek(-1, 2), 0);
    char c = 0;
    EXPECT_EQ(f.Read(&c, 1), 1);
    EXPECT_EQ(c, 'z');
}

TEST(KStdioFileTest, ReadLineReturnsWholeLinesWithoutLineEnds)
{
    TempDir dir;
    // Long enough that a reader with a small fixed buffer has to join several pieces into one
    // line.
    const std::string longLine(300, 'L');
    const std::string p = dir.Write("lines.txt", longLine + "\n" + "crlf\r\n" + "\n" + "caf\xC3\xA9\n" + "last");
    KStdioFile f(Path(p), "r");
    ASSERT_NE(f.GetHandle(), nullptr);
    KString line;
    ASSERT_TRUE(f.ReadLine(line));
    EXPECT_EQ(line.GetLength(), 300);
    EXPECT_TRUE(line == KString(longLine.c_str()));
    ASSERT_TRUE(f.ReadLine(line));
    EXPECT_TRUE(line == u"crlf"); // text mode drops the CR
    ASSERT_TRUE(f.ReadLine(line));
    EXPECT_TRUE(line.IsEmpty());
    ASSERT_TRUE(f.ReadLine(line));
    EXPECT_TRUE(line == u"caf\u00e9");
    ASSERT_TRUE(f.ReadLine(line));
    // The last line counts although no line feed ends it; only the call after it returns false,
    // and that call also empties the string.
    EXPECT_TRUE(line == u"last");
    EXPECT_FALSE(f.ReadLine(line));
    EXPECT_TRUE(line.IsEmpty());
}

TEST(KStdioFileTest, BinaryModeKeepsTheCrAndAFinalLineFeedEndsTheFile)
{
    TempDir dir;
    const std::string p = dir.Write("bin.txt", "one\r\ntwo\n");
    KStdioFile f(Path(p), "rb");
    KString line;
    ASSERT_TRUE(f.ReadLine(line));
    // In binary mode only the line feed is removed, so the CR stays as part of the text.
    EXPECT_TRUE(line == u"one\r");
    ASSERT_TRUE(f.ReadLine(line));
    EXPECT_TRUE(line == u"two");
    EXPECT_FALSE(f.ReadLine(line)); // the empty last line
}

TEST(KStdioFileTest, BufferReadsStopAtSizeAndKeepTheLineFeed)
{
    TempDir dir;
    const std::string p = dir.Write("buf.txt", "abcdef\r\nxy\n\xF0\x9F\x98\x80z\n");
    KStdioFile f(Path(p), "r");
    // Room for four characters and the closing zero: "abcdef" comes in two reads. The line feed is
    // kept, which tells the end of a line from a piece cut by the buffer size.
    char narrow[5];
    ASSERT_TRUE(f.ReadLine(narrow, sizeof narrow));
    EXPECT_STREQ(narrow, "abcd");
    ASSERT_TRUE(f.ReadLine(narrow, sizeof narrow));
    EXPECT_STREQ(narrow, "ef\n");

    char16_t wide[3];
    // Two units and the zero fill the buffer, so the line feed is left for the next read.
    ASSERT_TRUE(f.ReadLine(wide, 3));
    EXPECT_EQ(std::u16string(wide), u"xy");
    ASSERT_TRUE(f.ReadLine(wide, 3));
    EXPECT_EQ(std::u16string(wide), u"\n");
    // A surrogate pair is never split over two reads.
    char16_t pair[3];
    // The pair fills both places, so "z" and its line feed follow in the next read.
    ASSERT_TRUE(f.ReadLine(pair, 3));
    EXPECT_EQ(std::u16string(pair), u"\U0001F600");
    ASSERT_TRUE(f.ReadLine(pair, 3));
    EXPECT_EQ(std::u16string(pair), u"z\n");
    EXPECT_FALSE(f.ReadLine(pair, 3));
    EXPECT_FALSE(f.ReadLine(narrow, sizeof narrow));
}

TEST(KStdioFileTest, WriteStringWritesUtf8)
{
    TempDir dir;
    const std::string p = dir.File("out.txt");
    {
        KStdioFile f(Path(p), "wb");
        ASSERT_NE(f.GetHandle(), nullptr);
        EXPECT_EQ(f.WriteString(u"w\u00e9\r\n"), 0);
        EXPECT_EQ(f.WriteString("n\r\n"), 0);
        EXPECT_EQ(f.WriteString(KString(u"k\u20ac")), 0);
    }
    // The block above has ended and closed the file, so nothing is left in its buffer. CR LF is
    // written as given, and no byte-order mark is put in front.
    EXPECT_EQ(TempDir::Read(p), "w\xC3\xA9\r\nn\r\nk\xE2\x82\xAC");

    KStdioFile append(Path(p), "a");
    EXPECT_EQ(append.WriteString("+"), 0);
    // Without closing, the "+" could still sit in the stream's buffer when the file is read.
    append.Close();
    EXPECT_EQ(TempDir::Read(p).back(), '+');
}

TEST(KStatTest, StatusAndFolderCreation)
{
    TempDir dir;
    struct stat st;
    EXPECT_EQ(KStat(KString(), &st), -1);
    const KString folder = Path(dir.File("new \u00e9"));
    EXPECT_EQ(KStat(folder, &st), -1);
    ASSERT_EQ(KCreateDirectory(folder), 0);
    ASSERT_EQ(KStat(folder, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Cleared first, so that EEXIST can only come from the call that follows.
    errno = 0;
    EXPECT_EQ(KCreateDirectory(folder), -1);
    EXPECT_EQ(errno, EEXIST);
    // Only the last folder of a path is created; missing parents make the call fail.
    EXPECT_EQ(KCreateDirectory(Path(dir.File("no/such/parent"))), -1);
}

} // namespace
