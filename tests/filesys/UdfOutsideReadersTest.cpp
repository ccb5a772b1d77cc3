// UDF images of host trees, read back by programs nobody here wrote: every
// folder listed and every file copied out and compared byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/udf/UDFBuildAttribs.h"
#include "engine/filesys/udf/UDFBuilder.h"
#include "engine/filesys/udf/UDFOptions.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/IsoImageKit.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/Udfclient.h"

using namespace FileSys;
using namespace FileSys::UDFLib;
namespace fs = std::filesystem;

namespace {

// Builds UDF images from a host folder and lets udfinfo, udfclient and 7z judge them. The fixture
// makes one source tree per suite, then for each test lays out and writes a fresh image and
// flattens the Directory tree into a map from disc path to host file. The tests run a tool through
// the shell, search its text output and hand extracted folders to CompareExtracted, which checks
// them against that map in both directions. The file over 4 GiB stays out of the copies: its size
// is read from listings, and a separate test streams its tail. The last test holds the layout
// against an image from mkudffs.
constexpr std::uint64_t kSparseSize = (4ull << 30) + 123;
const char kSparseName[] = "sparse.bin";
// CompareExtracted matches this as a prefix of the path, so another top-level name starting with
// the same letters would not be reported as missing either.
const char kHugeFolder[] = "huge";
constexpr int kManyFiles = 3000;

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are on the host file
    // system before the tree is scanned.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Nested folders, a 255-character name, names outside ASCII, an empty
// folder and file, several thousand files in one folder and a sparse file
// over 4 GiB with data at both ends.
void MakeSourceTree(const fs::path& root)
{
    // Parent folders must exist before WriteFile, which creates files but no folders.
    fs::create_directories(root / "nested/level1/level2/level3");
    WriteFile(root / "nested/level1/level2/level3/deep.txt", "deep inside\n");
    // 70000 bytes need more than one 64 KiB round in SameBytes: 65536 bytes, then 4464.
    WriteFile(root / "nested/level1/notes.txt", std::string(70000, 'n'));
    // 251 letters plus the four of ".txt" give the 255 characters.
    WriteFile(root / (std::string(251, 'L') + ".txt"), "long name\n");
    fs::create_directories(root / "Gr\u00fc\u00dfe \u65e5\u672c");
    WriteFile(root / "Gr\u00fc\u00dfe \u65e5\u672c" / "caf\u00e9.txt", "accents\n");
    fs::create_directories(root / "empty");
    WriteFile(root / "zero.bin", "");
    fs::create_directories(root / "many");
    for (int i = 0; i < kManyFiles; ++i)
        WriteFile(root / "many" / ("f" + std::to_string(i) + ".txt"), "file " + std::to_string(i) + "\n");
    fs::create_directories(root / kHugeFolder);
    const fs::path sparse = root / kHugeFolder / kSparseName;
    const int fd = open(sparse.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    // ASSERT macros return from this function alone, which is why it must return void; the caller
    // goes on after a failure here.
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
    // Writing at an offset leaves a hole that reads as zeros and takes hardly any host space. The
    // ten bytes start at 4294967409, so the file ends exactly at 4294967419.
    ASSERT_EQ(pwrite(fd, "tail-bytes", 10, static_cast<off_t>(kSparseSize - 10)), 10);
    close(fd);
}

struct Expected {
    bool directory = false;
    // Stays empty for folders, whose contents appear as entries of their own.
    std::string source; // host file
};

bool IsAscii(const std::string& text)
{
    // The bytes are taken as unsigned because plain char may be signed, and UTF-8 bytes above 127
    // would then compare as negative and pass.
    for (unsigned char c : text)
        if (c > 127)
            return false;
    return true;
}

// What a reader should show: each object under its name on the disc.
void ExpectedTree(const Directory& directory, const std::string& prefix, std::map<std::string, Expected>& out)
{
    for (const FSObject* child : directory) {
        // Paths have no leading slash and use "/" between parts, so they equal what fs::relative
        // yields in CompareExtracted. The name comes from GetUDFName rather than from the host
        // file.
        const std::string path = prefix + GetUDFName(*child).Utf8Str();
        if (const Directory* sub = child->AsDirectory()) {
            out[path] = {true, {}};
            // The folder is entered before its children, and the recursion hands down its path
            // with a slash, giving keys such as "nested/level1/notes.txt".
            ExpectedTree(*sub, path + "/", out);
        } else {
            out[path] = {false, child->AsFile()->GetSourcePath().Utf8Str()};
        }
    }
}

// Reads both files in step, 64 KiB at a time. A file that cannot be opened skips the loop without
// reaching end of file, so the result is false; two empty files compare equal.
bool SameBytes(const std::string& a, const std::string& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 16), q(1 << 16);
    while (x && y) {
        x.read(p.data(), static_cast<std::streamsize>(p.size()));
        y.read(q.data(), static_cast<std::streamsize>(q.size()));
        // The counts are compared first: a shorter file gives a smaller count, and only the bytes
        // really read are compared, not what an earlier round left in the buffers.
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin()))
            return false;
    }
    // Requiring end of file on both sides tells a finished comparison from one stopped by a read
    // error.
    return x.eof() && y.eof();
}

// Compares a folder a reader extracted with the expected tree; the huge
// folder is left out (its size is checked from the listings). Names
// outside ASCII are skipped where the reader spells them its own way.
void CompareExtracted(const fs::path& folder, const std::map<std::string, Expected>& expected, bool asciiOnly)
{
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // The test for ASCII covers the whole relative path, so an ASCII name inside a folder with
        // accents is skipped as well.
        const std::string path = fs::relative(entry.path(), folder).string();
        if (asciiOnly && !IsAscii(path))
            continue;
        found.insert(path);
        const auto it = expected.find(path);
        if (it == expected.end()) {
            ADD_FAILURE() << "unexpected " << path;
            // There is no source to compare with, so the entry is reported and the walk goes on to
            // collect further differences.
            continue;
        }
        EXPECT_EQ(entry.is_directory(), it->second.directory) << path;
        if (!it->second.directory) {
            EXPECT_TRUE(SameBytes(entry.path().string(), it->second.source)) << path;
        }
    }
    // The second pass finds what the reader left out, which the walk over the extracted files
    // cannot show.
    for (const auto& [path, entry] : expected) {
        const bool skipped = (asciiOnly && !IsAscii(path)) || path.rfind(kHugeFolder, 0) == 0;
        if (!skipped) {
            EXPECT_TRUE(found.count(path)) << "missing " << path;
        }
    }
}

struct Combination {
    // Holds the revision in hexadecimal digits, so 0x201 stands for 2.01.
    std::uint32_t revision;
    // Must be 0, 1 or 2, since Name uses it as an index into its three kinds.
    std::uint32_t partition;
};

std::string Name(const Combination& c)
{
    static const char* kinds[] = {"physical", "virtual", "sparable"};
    std::string text = FormatUDFRevision(static_cast<std::uint16_t>(c.revision)).Utf8Str();
    // Test names may hold only letters, digits and underscores, so the dot goes: 2.01 with
    // partition 1 becomes "udf201_virtual". A text without a dot would make erase throw.
    text.erase(text.find('.'), 1);
    return "udf" + text + "_" + kinds[c.partition];
}

class UdfOutsideReaders : public testing::TestWithParam<Combination> {
protected:
    static void SetUpTestSuite()
    {
        // Made once for the suite because the tree has thousands of files; tests read it but must
        // not change it, as later tests compare against the same files.
        s_folder = std::make_unique<TempDir>();
        MakeSourceTree(s_folder->Path() / "src");
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    // Runs before each test, so each one gets its own image. A failed ASSERT here keeps the test
    // body from running.
    void SetUp() override
    {
        const Combination c = GetParam();
        m_root = TreeFromHostFolder((s_folder->Path() / "src").string());
        UDFBuildParams params;
        params.udfOptions.Version = static_cast<std::int32_t>(c.revision);
        params.udfOptions.PartitionType = static_cast<std::int32_t>(c.partition);
        params.volumeLabel = KString("KORVANE_TEST");
        m_image = m_work.File("disc.img");
        FileSysImage image;
        m_sectors = LayOutUdfSession(*m_root, image, params);
        std::string error;
        ASSERT_TRUE(WriteImageFile(image, m_sectors, m_image, error)) << error;
        // The map keeps host paths, not contents, so the source tree must still exist when the
        // extracted files are compared.
        ExpectedTree(*m_root, "", m_expected);
    }

    static std::unique_ptr<TempDir> s_folder;
    TempDir m_work;
    std::unique_ptr<Directory> m_root;
    std::string m_image;
    // Size of the image in sectors; the last one is therefore m_sectors - 1.
    std::uint32_t m_sectors = 0;
    std::map<std::string, Expected> m_expected;
};

std::unique_ptr<TempDir> UdfOutsideReaders::s_folder;

std::string Field(const std::string& output, const std::string& key)
{
    std::smatch match;
    // The key must start a line, so a longer key that merely ends in the same letters does not
    // match. It goes into the pattern as it is and must hold no regex characters. A missing key
    // gives an empty string, as an empty value does.
    const std::regex pattern("(^|\n)" + key + "=([^\n]*)");
    return std::regex_search(output, match, pattern) ? match[2].str() : std::string();
}

TEST_P(UdfOutsideReaders, UdfinfoReportsTheVolume)
{
    REQUIRE_TOOLS("udfinfo");
    const Combination c = GetParam();
    const CommandResult info = RunCommand("udfinfo " + ShellQuote(m_image) + " 2>&1");
    ASSERT_EQ(info.exitCode, 0) << info.output;
    const std::string revision = FormatUDFRevision(static_cast<std::uint16_t>(c.revision)).Utf8Str();
    EXPECT_EQ(Field(info.output, "udfwriterev"), revision);
    // The two revisions differ for 2.60: the volume must name 2.60 for writing but 2.50 for
    // reading.
    EXPECT_EQ(Field(info.output, "udfrev"), c.revision == 0x260 ? "2.50" : revision);
    EXPECT_EQ(Field(info.output, "numfiles"), std::to_string(CountChildren(*m_root, 1, true)));
    // The added one is the root folder, which is not among its own children.
    EXPECT_EQ(Field(info.output, "numdirs"), std::to_string(CountChildren(*m_root, 0, true) + 1));
    EXPECT_EQ(Field(info.output, "integrity"), "closed");
    EXPECT_EQ(Field(info.output, "lvid"), "KORVANE_TEST");
    EXPECT_EQ(Field(info.output, "impid"), "*Korvane  ");
    const std::uint32_t last = m_sectors - 1;
    EXPECT_NE(info.output.find("start=256, blocks=1, type=ANCHOR"), std::string::npos) << info.output;
    // On a virtual partition the last sector belongs to the VAT, so the second anchor sits 256
    // sectors before it. For 10,000 sectors that is 9743 with a VAT and 9999 without.
    const std::uint32_t anchor = c.partition == kPartitionVirtual ? last - 256 : last;
    EXPECT_NE(info.output.find("start=" + std::to_string(anchor) + ", blocks=1, type=ANCHOR"), std::string::npos)
        << info.output;
    if (c.partition == kPartitionVirtual) {
        EXPECT_EQ(Field(info.output, "vatblock"), std::to_string(last));
    } else {
        // 257 is the sector right after the first anchor; 288 is the next multiple of 32 after it,
        // as 9 * 32.
        const std::uint32_t start = c.revision >= 0x250 || c.partition == kPartitionSparable ? 288 : 257;
        EXPECT_NE(info.output.find("start=" + std::to_string(start) + ", blocks="), std::string::npos) << info.output;
    }
    if (c.partition == kPartitionSparable) {
        EXPECT_NE(info.output.find("type=STABLE"), std::string::npos) << info.output;
    }
    // Stderr is merged into the output, so a complaint fails the test even when the exit code is
    // zero.
    EXPECT_EQ(info.output.find("Error"), std::string::npos) << info.output;
}

TEST_P(UdfOutsideReaders, UdfclientListsAndCopiesEveryFile)
{
    REQUIRE_TOOLS("udfclient");
    if (const std::string refusal = UdfclientCopyRefusal(); !refusal.empty())
        KORVANE_SKIP_UNLESS_CI(refusal);
    const std::string volume = UdfclientVolume(m_image);
    ASSERT_FALSE(volume.empty());
    const fs::path out = m_work.Path() / "udfclient";
    fs::create_directories(out);
    // Every top-level object but the huge folder, whose size the listing
    // shows.
    std::string script = "lcd " + out.string() + "\ncd " + volume + "\n";
    // Only top-level objects are named: mget on a folder has to bring its contents, which the
    // comparison then looks for. Names go in unquoted, which works because the ASCII ones at the
    // top hold no spaces.
    for (const auto& [path, entry] : m_expected)
        if (path.find('/') == std::string::npos && path != kHugeFolder && IsAscii(path))
            script += "mget " + path + "\n";
    script += "cd " + std::string(kHugeFolder) + "\nls\n";
    const std::string scriptFile = m_work.Write("script", script);
    const CommandResult copy = RunCommand(UdfclientCommand(m_image) + " < " + ShellQuote(scriptFile) + " 2>&1");
    ASSERT_EQ(copy.exitCode, 0) << copy.output;
    // Expects "4294967419  sparse.bin"; a size cut to 32 bits would read 123.
    EXPECT_NE(copy.output.find(std::to_string(kSparseSize) + "  " + kSparseName), std::string::npos);
    CompareExtracted(out, m_expected, true);
}

TEST_P(UdfOutsideReaders, SevenZipExtractsEveryFile)
{
    const Combination c = GetParam();
    if (c.partition != kPartitionPhysical)
        GTEST_SKIP() << "7z reads neither virtual nor sparable partitions";
    REQUIRE_TOOLS("7z");
    const fs::path out = m_work.Path() / "7z";
    const std::string quoted = ShellQuote(m_image);
    // The exclusion keeps more than 4 GiB from being written out; the file's size is checked from
    // the listing below.
    const CommandResult extract = RunCommand("7z x -y -o" + ShellQuote(out.string()) + " " + quoted + " -x!" +
                                             kHugeFolder + "/" + kSparseName + " 2>&1");
    EXPECT_EQ(extract.exitCode, 0) << extract.output;
    EXPECT_EQ(extract.output.find("ERROR"), std::string::npos) << extract.output;
    EXPECT_EQ(extract.output.find("WARNING"), std::string::npos) << extract.output;
    // Removes the folder only while it is empty and throws otherwise, so a sparse file extracted
    // in spite of the exclusion would show here.
    fs::remove(out / kHugeFolder);
    CompareExtracted(out, m_expected, false);

    const CommandResult list = RunCommand("7z l -slt " + quoted + " 2>&1");
    // Path, Folder and Size must follow each other directly, which ties the size to this very
    // file.
    EXPECT_NE(list.output.find("Path = " + std::string(kHugeFolder) + "/" + kSparseName +
                               "\nFolder = -\nSize = " + std::to_string(kSparseSize)),
              std::string::npos);
}

// Virtual and sparable partitions came with UDF 1.50, so 1.02 appears with a physical one alone.
// Each combination runs all three fixture tests, and its generated name must be unique.
INSTANTIATE_TEST_SUITE_P(RevisionsAndPartitions, UdfOutsideReaders,
                         testing::Values(Combination{0x102, 0}, Combination{0x150, 0}, Combination{0x150, 1},
                                         Combination{0x150, 2}, Combination{0x200, 0}, Combination{0x200, 1},
                                         Combination{0x200, 2}, Combination{0x201, 0}, Combination{0x201, 1},
                                         Combination{0x201, 2}, Combination{0x250, 0}, Combination{0x250, 1},
                                         Combination{0x250, 2}, Combination{0x260, 0}, Combination{0x260, 1},
                                         Combination{0x260, 2}),
                         [](const testing::TestParamInfo<Combination>& info) { return Name(info.param); });

// The last bytes of the sparse file come back from its last extent.
TEST(UdfOutsideReadersSparse, SevenZipStreamsTheFileOverFourGiB)
{
    REQUIRE_TOOLS("7z");
    TempDir work;
    fs::create_directories(work.Path() / "src" / kHugeFolder);
    const fs::path sparse = work.Path() / "src" / kHugeFolder / kSparseName;
    {
        const int fd = open(sparse.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Only the tail is written, so the ten bytes can come from nowhere but the right offset;
        // the rest reads as zeros.
        ASSERT_EQ(pwrite(fd, "tail-bytes", 10, static_cast<off_t>(kSparseSize - 10)), 10);
        close(fd);
    }
    // Entries in the metadata partition, data in the physical one.
    for (const std::uint16_t revision : {0x260}) {
        std::unique_ptr<Directory> root = TreeFromHostFolder((work.Path() / "src").string());
        UDFBuildParams params;
        params.udfOptions.Version = revision;
        FileSysImage image;
        const std::uint32_t sectors = LayOutUdfSession(*root, image, params);
        const std::string path = work.File("big.img");
        std::string error;
        ASSERT_TRUE(WriteImageFile(image, sectors, path, error)) << error;
        // An extent length has 30 bits, so a file of this size needs at least five extents, and
        // the tail is right only if the reader follows them all. The pipe yields the exit code of
        // tail, which is why the text is checked instead.
        const CommandResult tail = RunCommand("7z x -so " + ShellQuote(path) + " " + kHugeFolder + "/" + kSparseName +
                                              " 2>/dev/null | tail -c 10");
        EXPECT_EQ(tail.output, "tail-bytes") << std::hex << revision;
    }
}

// mkudffs makes the reference for what the layout leaves open: both
// anchors, the partition start and the packet alignment of the spare area.
TEST(UdfOutsideReadersReference, AnchorsAndPartitionStartMatchMkudffs)
{
    REQUIRE_TOOLS("mkudffs", "udfinfo");
    TempDir work;
    const std::string reference = work.File("mk.img");
    // truncate creates no file, so -1 shows that File() only handed out a path and that the image
    // starts from nothing.
    ASSERT_EQ(truncate(reference.c_str(), 0), -1);
    {
        std::ofstream(reference).close();
        // Extends the empty file to 41,943,040 bytes of zeros, the room mkudffs formats.
        ASSERT_EQ(truncate(reference.c_str(), 40 << 20), 0);
    }
    ASSERT_EQ(
        RunCommand("mkudffs --media-type=hd --udfrev=2.01 " + ShellQuote(reference) + " >/dev/null 2>&1").exitCode, 0);
    const std::string theirs = RunCommand("udfinfo " + ShellQuote(reference) + " 2>&1").output;
    // The reference is held to the same fixed positions as the images built below, so a mkudffs
    // that lays out differently fails here first.
    EXPECT_NE(theirs.find("start=256, blocks=1, type=ANCHOR"), std::string::npos) << theirs;
    EXPECT_NE(theirs.find("start=257, blocks="), std::string::npos) << theirs;

    fs::create_directories(work.Path() / "src");
    WriteFile(work.Path() / "src" / "a.txt", "a");
    for (const std::uint32_t partition : {kPartitionPhysical, kPartitionSparable}) {
        std::unique_ptr<Directory> root = TreeFromHostFolder((work.Path() / "src").string());
        UDFBuildParams params;
        params.udfOptions.Version = 0x201;
        params.udfOptions.PartitionType = static_cast<std::int32_t>(partition);
        FileSysImage image;
        const std::uint32_t sectors = LayOutUdfSession(*root, image, params);
        const std::string ours = work.File("ours.img");
        std::string error;
        ASSERT_TRUE(WriteImageFile(image, sectors, ours, error)) << error;
        const std::string info = RunCommand("udfinfo " + ShellQuote(ours) + " 2>&1").output;
        EXPECT_NE(info.find("start=256, blocks=1, type=ANCHOR"), std::string::npos) << info;
        EXPECT_NE(info.find("start=" + std::to_string(sectors - 1) + ", blocks=1, type=ANCHOR"), std::string::npos)
            << info;
        if (partition == kPartitionPhysical) {
            EXPECT_NE(info.find("start=257, blocks="), std::string::npos) << info;
            continue;
        }
        // Like mkudffs on rewritable media: sparing tables and spare area
        // on packet boundaries of 32 sectors.
        std::smatch match;
        std::string rest = info;
        int tables = 0;
        // Each round matches the first table or spare area left in the text and then keeps only
        // what follows it, so each is counted once.
        while (std::regex_search(rest, match, std::regex("start=(\\d+), blocks=\\d+, type=(STABLE|SSPACE)"))) {
            EXPECT_EQ(std::stoul(match[1].str()) % 32, 0u) << info;
            ++tables;
            rest = match.suffix();
        }
        // Without the count, output naming no tables at all would pass the alignment check.
        EXPECT_EQ(tables, 3) << info;
    }
}

} // namespace
