// UDF sessions made by other programs, read through the session table:
// volume facts as udfinfo reports them, names and bytes as 7z extracts
// them, top-level names as udfclient lists them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/read/DirectoryHandleTable.h"
#include "engine/filesys/read/UDFParser.h"
#include "engine/filesys/udf/UDFBuilder.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/IsoImageKit.h"
#include "tests/testkit/MemoryDiscDevice.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/PackedField.h"

using namespace FileSys;
namespace fs = std::filesystem;

namespace {

// Runs udfinfo and splits its key=value lines at the first equals sign; lines without one are
// skipped, and the first value of a repeated key wins. If the tool prints nothing the map is
// empty, and a caller's lookup then gives an empty string that fails its comparison.
std::map<std::string, std::string> UdfinfoFields(const std::string& image)
{
    const CommandResult r = RunCommand("udfinfo " + ShellQuote(image) + " 2>/dev/null");
    std::map<std::string, std::string> fields;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && !fields.count(line.substr(0, eq)))
            fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

// The revision is read as hexadecimal digits: 0x0250 gives 2 and 50, so the text is 2.50, the form
// udfinfo prints.
std::string RevisionText(std::uint32_t revision)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x.%02x", revision >> 8, revision & 0xFF);
    return text;
}

// Path -> size ("dir" for folders) of a host folder or a read tree.
using Shape = std::map<std::string, std::string>;

// Keys begin with a slash, as those of ShapeOfTree do with an empty prefix, so both maps compare
// directly. Only names, kinds and sizes are held, not contents.
Shape ShapeOfFolder(const fs::path& root)
{
    Shape shape;
    for (const auto& e : fs::recursive_directory_iterator(root))
        shape["/" + fs::relative(e.path(), root).string()] = e.is_directory() ? "dir" : std::to_string(e.file_size());
    return shape;
}

// Walks the tree depth first and adds to out, which the caller must pass in empty for a fair
// comparison. The prefix grows by one name at each level: /Folder, then /Folder/Inner.
void ShapeOfTree(const Directory& directory, const std::string& prefix, Shape& out)
{
    for (const FSObject* child : directory) {
        const std::string path = prefix + "/" + child->GetName().Utf8Str();
        out[path] = child->AsDirectory() ? "dir" : std::to_string(child->GetSize());
        if (child->AsDirectory())
            ShapeOfTree(*child->AsDirectory(), path, out);
    }
}

// Gives the tests a temporary folder for images and extractions, a way to run commands, and the
// comparison with 7z.
class UdfSessionOutside : public ::testing::Test {
protected:
    void Run(const std::string& command)
    {
        // A failed assertion in this helper leaves only the helper; the calling test goes on.
        const CommandResult r = RunCommand(command + " 2>&1");
        ASSERT_EQ(r.exitCode, 0) << command << "\n" << r.output;
    }

    // The tree read as UDF equals what 7z extracts, bytes included.
    void ExpectTreeEqualsExtraction(const std::string& image)
    {
        // The extraction folder is named after the image, so two images in one test stay apart:
        // x-bridge.iso and x-pycdlib.iso.
        const std::string out = m_work.File("x-" + fs::path(image).filename().string());
        Run("7z x -y -o" + ShellQuote(out) + " " + ShellQuote(image) + " >/dev/null");
        MemoryDiscDevice device = MemoryDiscDevice::FromFile(image);
        DirectoryHandleTable table;
        TreeHandle session = kNoHandle;
        ASSERT_EQ(table.OpenSession(&device, 1, SessionFileSystemKind::UDF, session), 0);
        // A zero result is not taken as enough: the handle must also be set before its root is
        // dereferenced.
        ASSERT_NE(session, kNoHandle) << image;
        Shape ours;
        ShapeOfTree(*table.SessionRoot(session), "", ours);
        EXPECT_EQ(ours, ShapeOfFolder(out)) << image;
        for (const auto& e : fs::recursive_directory_iterator(out)) {
            if (!e.is_regular_file())
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The buffer has the size of the extracted file, so a longer file would not show here;
            // the sizes in the shapes catch that.
            std::string got(expected.size(), '\0');
            // The path starts at the root and uses backslashes, so Folder/Inner/data.bin becomes
            // \Folder\Inner\data.bin.
            std::string relative = "\\" + fs::relative(e.path(), out).string();
            for (char& c : relative)
                if (c == '/')
                    c = '\\';
            std::uint32_t read = 0;
            ASSERT_EQ(table.ReadFileContents(&device, session, KString::FromUtf8(relative.c_str()), 0, got.data(),
                                             static_cast<std::uint32_t>(got.size()), read),
                      0)
                << relative;
            EXPECT_EQ(read, expected.size());
            // A plain truth test keeps a mismatch from printing the whole contents, 70000 bytes
            // for data.bin.
            EXPECT_TRUE(got == expected) << relative;
        }
    }

    TempDir m_work;
};

TEST_F(UdfSessionOutside, EmptyVolumesOfEveryRevisionAndPartitionKind)
{
    REQUIRE_TOOLS("mkudffs", "udfinfo");
    // The fields partitionKind and metadata are expected answers written down here; the revision
    // and the counts to compare with come from udfinfo.
    struct Case {
        const char* options;
        std::uint32_t blocks;
        std::uint32_t partitionKind; // 0 physical, 1 virtual, 2 sparable
        bool metadata;
    } cases[] = {{"--media-type=hd --udfrev=0x0102", 4000, 0, false},
                 {"--media-type=hd --udfrev=0x0150", 4000, 0, false},
                 {"--media-type=hd --udfrev=0x0200", 4000, 0, false},
                 {"--media-type=hd --udfrev=0x0201", 4000, 0, false},
                 {"--media-type=bdr", 20000, 1, false},
                 {"--media-type=cdr", 4000, 1, false},
                 {"--media-type=cdrw", 20000, 2, false}};
    int n = 0;
    for (const Case& c : cases) {
        // The counter is raised here, before the label is built, so udf0.img carries the label
        // Volume1. The expected label below uses the same raised value as a single digit, which
        // holds for up to nine cases.
        const std::string image = m_work.File("udf" + std::to_string(n++) + ".img");
        Run(std::string("mkudffs --blocksize=2048 --label=Volume") + std::to_string(n) + " " + c.options + " " +
            ShellQuote(image) + " " + std::to_string(c.blocks) + " >/dev/null");
        auto facts = UdfinfoFields(image);
        MemoryDiscDevice device = MemoryDiscDevice::FromFile(image);
        DirectoryHandleTable table;
        TreeHandle session = kNoHandle;
        // Automatic leaves the choice to the reader, and the kind it found must then be UDF.
        ASSERT_EQ(table.OpenSession(&device, 1, SessionFileSystemKind::Automatic, session), 0) << c.options;
        ASSERT_NE(session, kNoHandle) << c.options;
        SessionFileSystemKind kind;
        ASSERT_TRUE(table.SessionKind(session, kind));
        EXPECT_EQ(kind, SessionFileSystemKind::UDF);
        FileSys::UDFVolumeInformation info{};
        ASSERT_EQ(table.GetUDFVolumeInformation(session, info), 0);
        EXPECT_EQ(RevisionText(info.Revision), facts["udfrev"]) << c.options;
        EXPECT_EQ(std::u16string(info.VolumeLabel), u"Volume" + std::u16string(1, char16_t('0' + n))) << c.options;
        EXPECT_EQ(FieldValue(info.PartitionKind), c.partitionKind) << c.options;
        EXPECT_EQ(std::to_string(info.FileCount), facts["numfiles"]) << c.options;
        EXPECT_EQ(std::to_string(info.DirectoryCount), facts["numdirs"]) << c.options;
        // The VAT address is compared only for virtual partitions and the sparing address only for
        // sparable ones, as other kinds have no such table.
        if (c.partitionKind == 1) {
            EXPECT_EQ(std::to_string(info.VatAddress), facts["vatblock"]);
        }
        if (c.partitionKind == 2) {
            EXPECT_NE(FieldValue(info.SparingAddress), 0u);
        }
        EXPECT_EQ(info.MetadataAddress != 0, c.metadata) << c.options;
        // For a folder the size counts its entries: 0 on a fresh volume, 3 in the udfclient test
        // below.
        EXPECT_EQ(table.SessionRoot(session)->GetSize(), 0u);
    }
}

TEST_F(UdfSessionOutside, SparingPacketLengthComesFromTheMap)
{
    REQUIRE_TOOLS("mkudffs");
    const std::string image = m_work.File("cdrw.img");
    Run("mkudffs --blocksize=2048 --media-type=cdrw " + ShellQuote(image) + " 20000 >/dev/null");
    MemoryDiscDevice device = MemoryDiscDevice::FromFile(image);
    TUDFParser parser(device, 1);
    // Uses the parser itself rather than the handle table, because the partition records and
    // Resolve are reached through it. The volume must be read before the partitions are looked at.
    ASSERT_TRUE(parser.ReadVolumeOnly());
    const PartitionRecord& sparable = parser.Partitions().front();
    ASSERT_EQ(sparable.kind, PartitionRecord::Sparable);
    EXPECT_EQ(sparable.packetLength, 32);
    // A run inside a packet never crosses the packet's end.
    std::uint32_t lba = 0, count = 0;
    // Block 40 lies in the second packet of 32, eight blocks in. On this new volume it still
    // resolves to the partition start plus 40, with no replacement packet.
    ASSERT_TRUE(parser.Resolve(0, 40, lba, count));
    EXPECT_EQ(lba, sparable.descriptor.partitionStartingLocation + 40);
}

TEST_F(UdfSessionOutside, GenisoimageAndPycdlibFilesEqualWhat7zExtracts)
{
    REQUIRE_TOOLS("genisoimage", "7z");
    TempDir source;
    fs::create_directories(source.Path() / "Folder" / "Inner");
    std::ofstream(source.Path() / "a.txt", std::ios::binary) << "alpha\n";
    // These 70000 bytes spread over 35 sectors, the last partly filled; the empty file below needs
    // no data sector at all.
    std::ofstream(source.Path() / "Folder" / "Inner" / "data.bin", std::ios::binary) << std::string(70000, 'z');
    std::ofstream(source.Path() / "Folder" / "empty", std::ios::binary).close();
    const std::string bridge = m_work.File("bridge.iso");
    Run("genisoimage -quiet -udf -R -J -o " + ShellQuote(bridge) + " " + ShellQuote(source.Path().string()));
    ExpectTreeEqualsExtraction(bridge);

    // On a developer's machine pycdlib is optional, and the test ends here after the genisoimage
    // half; with CI set in the environment its absence is a failure.
    if (RunCommand("/usr/bin/python3 -c 'import pycdlib' 2>/dev/null").exitCode != 0) {
        if (std::getenv("CI"))
            FAIL() << "pycdlib is needed under CI";
        return;
    }
    const std::string made = m_work.File("pycdlib.iso");
    // Builds a UDF 2.60 image with nested folders. The sizes cover part of a sector (9 bytes),
    // several sectors (5000 bytes make 3) and an exact fit (102400 bytes make 50).
    const std::string script = "import io, sys, pycdlib\n"
                               "iso = pycdlib.PyCdlib(); iso.new(udf='2.60')\n"
                               "iso.add_directory(udf_path='/DOCS')\n"
                               "iso.add_directory(udf_path='/DOCS/DEEP')\n"
                               "for path, data in (('/top.txt', b'top level'), ('/DOCS/note.txt', b'n' * 5000),\n"
                               "                   ('/DOCS/DEEP/big.bin', bytes(range(256)) * 400)):\n"
                               "    iso.add_fp(io.BytesIO(data), len(data), udf_path=path)\n"
                               "iso.write(sys.argv[1]); iso.close()\n";
    Run("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(made));
    ExpectTreeEqualsExtraction(made);
}

TEST_F(UdfSessionOutside, UdfclientSeesTheSameTopLevelNames)
{
    REQUIRE_TOOLS("genisoimage", "udfclient");
    TempDir source;
    std::ofstream(source.Path() / "first.txt") << "1";
    std::ofstream(source.Path() / "Second File.dat") << "22";
    fs::create_directories(source.Path() / "folder");
    const std::string image = m_work.File("client.iso");
    Run("genisoimage -quiet -udf -o " + ShellQuote(image) + " " + ShellQuote(source.Path().string()));
    // udfclient mounts the volume under a folder named after it.
    const CommandResult top = RunCommand("printf 'ls\\nquit\\n' | udfclient -b 2048 " + ShellQuote(image) + " 2>&1");
    // The volume name is the last word of the line after the root listing's heading, so the
    // parsing relies on a name without spaces.
    std::string volume;
    {
        std::istringstream in(top.output);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("Directory listing of /", 0) != std::string::npos && std::getline(in, line))
                volume = line.substr(line.find_last_of(' ') + 1);
    }
    ASSERT_FALSE(volume.empty()) << top.output;
    // A second run is needed, because the folder to enter is known only from the first run's
    // output.
    const CommandResult inside =
        RunCommand("printf 'cd " + volume + "\\nls\\nquit\\n' | udfclient -b 2048 " + ShellQuote(image) + " 2>&1");
    MemoryDiscDevice device = MemoryDiscDevice::FromFile(image);
    DirectoryHandleTable table;
    TreeHandle session = kNoHandle;
    ASSERT_EQ(table.OpenSession(&device, 1, SessionFileSystemKind::UDF, session), 0);
    for (const FSObject* child : *table.SessionRoot(session)) {
        const std::string name = child->GetName().Utf8Str();
        // The leading space and the trailing newline keep a name from matching as part of a longer
        // word.
        EXPECT_NE(inside.output.find(" " + name + "\n"), std::string::npos) << name << "\n" << inside.output;
    }
    // Also guards the loop above, which would pass without checking anything if the root were
    // empty.
    EXPECT_EQ(table.SessionRoot(session)->GetSize(), 3u);
}

} // namespace

namespace {

// Sessions our UDF builder writes, every revision with every partition
// kind it allows, read back to the tree they were built from.
TEST(UdfSessionRoundTrip, EveryRevisionAndPartitionKindReadsBackToItsSource)
{
    TempDir work;
    const fs::path src = work.Path() / "src";
    fs::create_directories(src / "Folder" / "Inner");
    fs::create_directories(src / "empty folder");
    std::ofstream(src / "small.txt", std::ios::binary) << "small";
    std::ofstream(src / "Folder" / "Inner" / "data.bin", std::ios::binary) << std::string(70000, 'd');
    std::ofstream(src / "Folder" / "empty", std::ios::binary).close();
    std::ofstream(src / (std::string(120, 'n') + ".txt"), std::ios::binary) << "long name"; // 124 of the 127 UDF allows
    const Shape expected = ShapeOfFolder(src);
    const std::uint32_t revisions[] = {0x102, 0x150, 0x200, 0x201, 0x250, 0x260};
    // Six revisions with three partition kinds, less the two pairs skipped for 1.02, make 16
    // rounds.
    for (std::uint32_t revision : revisions) {
        for (std::uint32_t partition : {0u, 1u, 2u}) {
            if (revision == 0x102 && partition != 0)
                continue; // 1.02 has physical partitions only
            // Tree and image are made afresh, so no placement from one round carries into the
            // next.
            std::unique_ptr<Directory> tree = TreeFromHostFolder(src.string());
            UDFLib::UDFBuildParams params;
            params.udfOptions.Version = static_cast<std::int32_t>(revision);
            params.udfOptions.PartitionType = static_cast<std::int32_t>(partition);
            params.volumeLabel = KString("ROUND TRIP");
            FileSysImage image;
            const std::uint32_t sectors = LayOutUdfSession(*tree, image, params);
            const std::string path = work.File("udf.img");
            std::string error;
            ASSERT_TRUE(WriteImageFile(image, sectors, path, error)) << error;

            MemoryDiscDevice device = MemoryDiscDevice::FromFile(path);
            DirectoryHandleTable table;
            TreeHandle session = kNoHandle;
            // Names the failing round in the messages, for example 2.50/1.
            const std::string label = RevisionText(revision) + "/" + std::to_string(partition);
            ASSERT_EQ(table.OpenSession(&device, 1, SessionFileSystemKind::UDF, session), 0) << label;
            ASSERT_NE(session, kNoHandle) << label;
            Shape ours;
            ShapeOfTree(*table.SessionRoot(session), "", ours);
            EXPECT_EQ(ours, expected) << label;
            // A file of 35 sectors checks that reading goes on past the first; small.txt checks
            // one shorter than a sector.
            std::string data(70000, '\0');
            std::uint32_t read = 0;
            EXPECT_EQ(table.ReadFileContents(&device, session, KString(u"\\Folder\\Inner\\data.bin"), 0, data.data(),
                                             70000, read),
                      0)
                << label;
            EXPECT_EQ(data, std::string(70000, 'd')) << label;
            std::string small(5, '\0');
            EXPECT_EQ(table.ReadFileContents(&device, session, KString(u"\\small.txt"), 0, small.data(), 5, read), 0);
            EXPECT_EQ(small, "small") << label;
            FileSys::UDFVolumeInformation info{};
            ASSERT_EQ(table.GetUDFVolumeInformation(session, info), 0);
            EXPECT_EQ(RevisionText(info.Revision), RevisionText(revision)) << label;
            EXPECT_EQ(std::u16string(info.VolumeLabel), u"ROUND TRIP") << label;
        }
    }
}

} // namespace
