// The readers every burn item's data comes through, and the stored
// (compressed and/or encrypted) file format decoded by an outside script.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/projects/items/CachedAttr.h"
#include "engine/projects/items/SizeOnDiscAttr.h"
#include "engine/projects/readers/PlainReaders.h"
#include "engine/projects/readers/StoredFileFormat.h"
#include "engine/projects/readers/StoringReaders.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/WideText.h"

using namespace Readers;

namespace {

// The path must exist, because `file_size` throws when it doesn't. The size measured here goes
// into the returned object, so resizing the file on disk afterwards leaves the object with the old
// figure; the tests on shrinking sources depend on that gap.
std::unique_ptr<FileSys::File> OpenHostFile(const std::string& path)
{
    const auto size = std::filesystem::file_size(path);
    return std::unique_ptr<FileSys::File>(
        FileSys::NewFile(KString::FromUtf8(path.c_str()), FileSys::FileTimes(), 0, size));
}

// Everything a reader delivers, asked for in 64 KiB steps; "!" on an error.
std::string Drain(Projects::IReader& reader, std::uint32_t step = 65536)
{
    // One buffer of `step` bytes serves each round, and what was read is appended to `out`. After
    // an error the bytes gathered so far are dropped and just "!" comes back.
    std::string out;
    std::string buffer(step, '\0');
    for (;;) {
        const std::int32_t n = reader.Read(buffer.data(), step);
        if (n < 0)
            return "!";
        out.append(buffer.data(), static_cast<std::size_t>(n));
        // A short read counts as the end. 10000 bytes asked for in steps of 65536 end after one
        // read; a length that is an exact multiple of the step takes one more read, which returns
        // 0. A reader that delivered less than asked in mid-stream would be cut off here.
        if (static_cast<std::uint32_t>(n) < step)
            return out;
    }
}

// The seed fixes the bytes, so a failure repeats on the next run. `alphabet` limits the values: 4
// gives bytes 0 to 3, which compress well, while 256 allows every byte value and leaves a
// compressor little to gain.
std::string RandomBytesOf(std::size_t n, unsigned seed, int alphabet = 256)
{
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() % alphabet);
    return bytes;
}

} // namespace

TEST(PlainReaders, DeliverWhatTheItemHolds)
{
    // A map holding sectors 10 and 12 only: 11 reads as zeros.
    FileSys::FileSysImage image;
    image.SetHeadStart(10);
    for (std::uint32_t lba : {10u, 12u}) {
        FileSys::SectorBlock block = FileSys::NewSector();
        // Each sector is filled with its own number, so the text compared below shows which sector
        // landed where.
        std::memset(block.get(), int(lba), 2048);
        image.Write(lba, std::move(block), false);
    }
    // Starts at sector 10 and covers three, 6144 bytes in all, so the unwritten sector 11 falls in
    // the middle.
    KFileSysReader sectors(image, 10, 3);
    const std::string read = Drain(sectors);
    ASSERT_EQ(read.size(), 3u * 2048);
    EXPECT_EQ(read, std::string(2048, char(10)) + std::string(2048, '\0') + std::string(2048, char(12)));

    BlankReader blank(2048, 1);
    char buffer[4096];
    // Ones beforehand, so that the zero found at byte 2047 must have been put there by the reader.
    std::memset(buffer, 1, sizeof buffer);
    EXPECT_EQ(blank.Read(buffer, 4096), 2048);
    EXPECT_EQ(buffer[2047], 0);
    // The single sector went out with the first read, although 4096 bytes were asked for; from
    // then on the reader reports its end with 0.
    EXPECT_EQ(blank.Read(buffer, 4096), 0);

    BlankReader raw(2352, 3);
    // The step is 27 whole raw sectors, 63504 bytes, so the 7056 bytes arrive in one short read.
    EXPECT_EQ(Drain(raw, 2352 * 27).size(), 3u * 2352);
}

TEST(PlainReaders, FileRangesAndInMemoryContent)
{
    TempDir dir;
    const std::string content = RandomBytesOf(10000, 1);
    auto file = OpenHostFile(dir.Write("source.bin", content));
    FakeCallBacks events;

    // A length of -1 stands for everything from the offset to the end of the file.
    auto whole = CreateFileReader(*file, &events, 0, -1);
    EXPECT_EQ(Drain(*whole), content);
    auto range = CreateFileReader(*file, &events, 4096, 3000);
    EXPECT_EQ(Drain(*range), content.substr(4096, 3000));

    // The memory copy differs from the file on disk in both length and bytes, so what the reader
    // delivers tells which of the two it came from.
    std::shared_ptr<std::uint8_t[]> bytes(new std::uint8_t[6000]);
    for (int i = 0; i < 6000; ++i)
        bytes[i] = std::uint8_t(i * 7);
    // From here on `CreateFileReader` takes this file's data from memory. The local `bytes`
    // pointer stays in use, as the expected text is built from it.
    file->SetAttribute(&Projects::kCachedAttrKey, std::make_unique<Projects::CachedAttr>(bytes, 6000));
    auto cached = CreateFileReader(*file, &events, 1000, 2000);
    EXPECT_EQ(Drain(*cached), std::string(reinterpret_cast<char*>(bytes.get()) + 1000, 2000));

    // Both ranges would fit the 10000 bytes on disk, so it is the cached size of 6000 that refuses
    // them. The first starts exactly at the end; the second ends at 6001, one byte too far.
    const struct {
        std::int64_t offset, length;
        const char16_t* message;
    } refused[] = {{6000, 1, u"Invalid cached file offset"}, {5000, 1001, u"Invalid cached file size"}};
    for (const auto& c : refused) {
        try {
            CreateFileReader(*file, &events, c.offset, c.length);
            ADD_FAILURE() << "range " << c.offset << "+" << c.length << " accepted";
        } catch (const KException& e) {
            EXPECT_EQ(e.code, ErrGeneral);
            EXPECT_EQ(U(e.message), c.message);
        }
    }
}

// Holes read as zeros however the reads fall on them, and a sparse source
// that shrinks while its hole is being handed out is still a read error.
TEST(PlainReaders, SparseFilesReadAsTheirBytes)
{
    TempDir dir;
    const std::string path = dir.File("sparse.bin");
    // Data between holes, at the very end, and a hole to close the file.
    const struct {
        std::uint64_t at;
        std::string bytes;
    } pieces[] = {{200000, RandomBytesOf(70000, 2)}, {1048575, "x"}, {1500000, RandomBytesOf(5000, 3)}};
    const std::uint64_t size = 2000000;
    std::string expected(size, '\0');
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        for (const auto& piece : pieces) {
            // Writing at an offset beyond the current end leaves a gap that reads as zeros, which
            // is why `expected` starts out as all zeros and takes on just the pieces.
            ASSERT_EQ(::pwrite(fd, piece.bytes.data(), piece.bytes.size(), off_t(piece.at)),
                      ssize_t(piece.bytes.size()));
            expected.replace(piece.at, piece.bytes.size(), piece.bytes);
        }
        // Lengthens the file to 2000000 without writing, which makes the closing hole.
        ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
        ::close(fd);
    }
    auto file = OpenHostFile(path);
    const struct {
        std::int64_t offset, length;
        // The third range runs from hole through data into hole. The fourth takes 10 bytes as 3,
        // 3, 3 and 1, with the "x" as the last byte of the second read. The fifth begins right
        // behind the first piece and ends with the file.
        std::uint32_t step;
    } reads[] = {{0, -1, 65536}, {0, -1, 524288}, {150000, 130000, 4096}, {1048570, 10, 3}, {270000, 1730000, 65536}};
    for (const auto& r : reads) {
        auto reader = CreateFileReader(*file, nullptr, r.offset, r.length);
        const auto length = r.length < 0 ? size - std::uint64_t(r.offset) : std::uint64_t(r.length);
        // Comparing inside `EXPECT_TRUE` keeps a mismatch from printing up to two megabytes of
        // binary text.
        EXPECT_TRUE(Drain(*reader, r.step) == expected.substr(std::size_t(r.offset), length))
            << "from " << r.offset << " in steps of " << r.step;
    }

    // The range lies wholly in the closing hole, which starts at 1505000.
    auto shrinking = CreateFileReader(*file, nullptr, 1600000, 400000);
    char buffer[4096];
    ASSERT_EQ(shrinking->Read(buffer, sizeof buffer), 4096);
    // The reader stands at 1604096 and still has bytes up to 1700000 before the file ends early.
    // Zeros handed out beyond that point would look just like the hole, so an error is the one
    // sign of the loss.
    std::filesystem::resize_file(path, 1700000);
    EXPECT_EQ(Drain(*shrinking), "!");
}

// A source that cannot be opened fails the burn and names the file; one
// that shrank since it was added is a read error, not a shorter item.
TEST(PlainReaders, MissingOrShrunkenSourceIsAnError)
{
    TempDir dir;
    const std::string path = dir.Write("gone.bin", std::string(5000, 'g'));
    auto file = OpenHostFile(path);
    FakeCallBacks events;
    // The host supplies the message text, and the path takes the place of `%ls`. The check further
    // down needs this wording.
    events.texts[ErrCannotOpenFile] = KString(u"Could not open file \"%ls\" (file may be in use by other software.)");

    std::filesystem::resize_file(path, 3000);
    // Creating the reader succeeds, as the file still opens. The loss shows when reading stops at
    // 3000 of the 5000 bytes recorded in `file`.
    auto shrunk = CreateFileReader(*file, &events, 0, -1);
    EXPECT_EQ(Drain(*shrunk), "!");

    std::filesystem::remove(path);
    try {
        CreateFileReader(*file, &events, 0, -1);
        FAIL() << "a missing source was accepted";
    } catch (const KException& e) {
        EXPECT_EQ(e.code, ErrCannotOpenFile);
        EXPECT_NE(U(e.message).find(U(KString::FromUtf8(path.c_str()))), std::u16string::npos);
    }
    // Exactly one text: the missing file was reported, while the shrunken one before it added
    // nothing to the list.
    ASSERT_EQ(events.infoTexts.size(), 1u);
    EXPECT_EQ(events.infoTexts[0].level, 0);
    // The searched piece spans the end of the path and the words after it, so it matches only if
    // the path was put into the host's text.
    EXPECT_NE(U(events.infoTexts[0].text).find(u"gone.bin\" (file may"), std::u16string::npos);

    // A FIFO in the source's place is refused at once: opening it for
    // reading would wait for a writer for ever.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // The open runs on another thread so that this one can give up after 10 seconds. A result of 0
    // would mean the FIFO was accepted.
    auto opening = std::async(std::launch::async, [&] {
        try {
            CreateFileReader(*file, &events, 0, -1);
        } catch (const KException& e) {
            return e.code;
        }
        return 0;
    });
    // A future from `std::async` waits for its thread when destroyed. Leaving the test with the
    // open still blocked would therefore hang here, so the open has to be released first.
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Releases the waiting open so the test can end.
        ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
        FAIL() << "opening a FIFO waited for a writer";
    }
    EXPECT_EQ(opening.get(), ErrCannotOpenFile);
}

class StoredFormat : public ::testing::Test {
protected:
    static constexpr const char* kPassword = "correct horse";

    // The order matters: `Decode` uses the value as an index into its table of script arguments.
    enum Mode { Compress, Encrypt, Both };

    // The stored bytes of the file through the project's reader chain.
    std::string Store(FileSys::File& file, Mode mode, int level = 5)
    {
        // The chain takes ownership of this plain reader, and `Drain` pulls the source through it.
        // `file` is also passed to the outer reader, and the tests afterwards find the stored size
        // on it.
        auto source = CreateFileReader(file, nullptr, 0, -1);
        const auto* key = reinterpret_cast<const unsigned char*>(kPassword);
        const int keyLength = static_cast<int>(std::strlen(kPassword));
        std::unique_ptr<Projects::IReader> chain;
        if (mode == Compress)
            chain = CreateCompressAppender(&file, std::move(source), level);
        else if (mode == Encrypt)
            chain = CreateEncryptReader(&file, std::move(source), key, keyLength);
        else
            chain = CreateCompressEncryptAppender(&file, std::move(source), level, key, keyLength);
        return Drain(*chain);
    }

    // Decoded by the outside script; "" when it refused the file.
    std::string Decode(const std::string& stored, Mode mode)
    {
        static const char* modes[] = {"c", "e", "ce"};
        const std::string in = m_dir.Write("stored.bin", stored);
        const std::string out = m_dir.File("decoded.bin");
        const CommandResult r = RunCommand(
            "/usr/bin/python3 " +
            ShellQuote(std::string(KORVANE_SOURCE_DIR) + "/tests/projects/decode_stored_file.py") + " " +
            ShellQuote(in) + " " + ShellQuote(out) + " " + modes[mode] + " " + ShellQuote(kPassword) + " 2>&1");
        // The failure is recorded here as well as returned as "". A test that expects empty
        // content therefore still fails when the script refuses the file.
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.exitCode == 0 ? TempDir::Read(out) : std::string();
    }

    void SetUp() override
    {
        // Asks the same interpreter that `Decode` runs. Without the module the tests are skipped
        // on a developer's machine but fail where `CI` is set, so they can't go missing there
        // unnoticed.
        if (RunCommand("/usr/bin/python3 -c 'import Cryptodome.Cipher.Blowfish' 2>/dev/null").exitCode != 0) {
            if (std::getenv("CI"))
                FAIL() << "python3-pycryptodome is not installed";
            GTEST_SKIP() << "python3-pycryptodome is not installed";
        }
    }

    TempDir m_dir;
};

// 20000 bytes: blocks of 8192, 8192 and 3616 input bytes, 48 index bytes,
// a trailer recording 64; every mode decodes back to the source.
TEST_F(StoredFormat, OutsideDecoderGetsTheSourceBack)
{
    // The pieces follow the block borders: four values, then all values, then sixteen. One file
    // thus holds blocks that shrink well and one that hardly can.
    const std::string content = RandomBytesOf(8192, 2, 4) + RandomBytesOf(8192, 3) + RandomBytesOf(3616, 4, 16);
    auto file = OpenHostFile(m_dir.Write("source.bin", content));

    const std::string compressed = Store(*file, Compress);
    // Three index entries of 16 bytes and the 16-byte trailer are the least a three-block file can
    // hold.
    ASSERT_GE(compressed.size(), 16u + 48u);
    EXPECT_EQ(compressed.substr(compressed.size() - 4), "QrxC");
    std::uint32_t indexBytes = 0;
    // The count sits 8 bytes before the end, just ahead of the mark. It covers the index and the
    // trailer together: 3 * 16 + 16 = 64.
    std::memcpy(&indexBytes, compressed.data() + compressed.size() - 8, 4);
    EXPECT_EQ(indexBytes, 64u);
    EXPECT_EQ(Decode(compressed, Compress), content);
    EXPECT_EQ(Projects::GetOrCreateSizeOnDiscAttr(*file).size, compressed.size());

    const std::string both = Store(*file, Both);
    // Encryption adds no padding, so both forms have the same length.
    EXPECT_EQ(both.size(), compressed.size());
    EXPECT_EQ(both.substr(both.size() - 16), compressed.substr(compressed.size() - 16)) << "trailer stays plain";
    EXPECT_EQ(Decode(both, Both), content);
    // The size is recorded anew by each `Store`, so it has to be checked before the next one runs.
    EXPECT_EQ(Projects::GetOrCreateSizeOnDiscAttr(*file).size, both.size());

    const std::string encrypted = Store(*file, Encrypt);
    EXPECT_EQ(encrypted.size(), content.size());
    EXPECT_EQ(Decode(encrypted, Encrypt), content);
    // Each chunk starts afresh: the third one alone decodes with the key.
    EXPECT_EQ(Decode(encrypted.substr(4096, 2048), Encrypt), content.substr(4096, 2048));
}

TEST_F(StoredFormat, EmptyFileIsTheTrailerAlone)
{
    auto file = OpenHostFile(m_dir.Write("empty.bin", ""));
    const std::string stored = Store(*file, Compress);
    ASSERT_EQ(stored.size(), 16u);
    // No blocks and no index, so the count is 16, the trailer itself. The explicit length is
    // needed because the text holds zero bytes, at which a plain C string would end.
    EXPECT_EQ(stored, std::string("\0\0\0\0\0\0\0\0\x10\0\0\0QrxC", 16));
    EXPECT_EQ(Decode(stored, Compress), "");
}

namespace {

// Zeros without end of file until `left` runs out; cheap to produce.
class ZeroSource : public Projects::IReader {
public:
    explicit ZeroSource(std::uint64_t bytes) : m_left(bytes) {}
    std::int32_t Read(void* buffer, std::uint32_t length) override
    {
        // Clamped to what is left, so the last read is short and later ones return 0, the end that
        // readers here report.
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_left, length));
        std::memset(buffer, 0, n);
        m_left -= n;
        return static_cast<std::int32_t>(n);
    }
    std::uint32_t GetSectorSize() override { return 2048; }

private:
    std::uint64_t m_left;
};

} // namespace

// Stored without compression (level 0) a file of over 4 GiB has blocks
// beyond 4 GiB: their index offsets keep the high half.
TEST(StoredFormatIndex, OffsetsPastFourGiBKeepTheirHighHalf)
{
    // 4295032832 bytes, or 524296 blocks: eight blocks more than fit in 4 GiB.
    const std::uint64_t sourceBytes = (std::uint64_t(1) << 32) + 8 * 8192;
    auto chain = CreateCompressAppender(nullptr, std::make_unique<ZeroSource>(sourceBytes), 0);
    // Keep only the tail, where the index and trailer are.
    const std::size_t blocks = sourceBytes / 8192;
    // The index and trailer take 524297 * 16 = 8388752 bytes, and 64 KiB of block data is kept as
    // a margin.
    const std::size_t keep = (blocks + 1) * 16 + 65536;
    std::string tail;
    std::string buffer(1 << 20, '\0');
    std::uint64_t total = 0;
    for (;;) {
        const std::int32_t n = chain->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        ASSERT_GE(n, 0);
        tail.append(buffer.data(), static_cast<std::size_t>(n));
        // Trimming waits until the tail has doubled, so the costly move of its bytes is rare and
        // memory stays bounded. At least `keep` bytes remain afterwards, which covers the whole
        // index.
        if (tail.size() > 2 * keep)
            tail.erase(0, tail.size() - keep);
        total += static_cast<std::uint64_t>(n);
        if (static_cast<std::size_t>(n) < buffer.size())
            break;
    }
    ASSERT_GE(tail.size(), (blocks + 1) * 16);
    // The trailer is as long as one entry, so the index starts `blocks + 1` entries before the
    // end.
    const char* index = tail.data() + tail.size() - (blocks + 1) * 16;
    std::uint64_t expected = 0;
    for (std::size_t i = 0; i < blocks; ++i) {
        // An entry begins with an 8-byte offset and a 4-byte size. Each offset must equal the sum
        // of the sizes before it; one cut to 32 bits would drop back by 4 GiB and stop the loop at
        // that entry.
        std::uint64_t offset = 0;
        std::uint32_t size = 0;
        std::memcpy(&offset, index + i * 16, 8);
        std::memcpy(&size, index + i * 16 + 8, 4);
        ASSERT_EQ(offset, expected) << "entry " << i;
        expected += size;
    }
    // Shows that the blocks did pass 4 GiB, without which the loop would have proved nothing about
    // the high half.
    EXPECT_GT(expected, std::uint64_t(1) << 32);
    EXPECT_EQ(total, expected + (blocks + 1) * 16);
}
