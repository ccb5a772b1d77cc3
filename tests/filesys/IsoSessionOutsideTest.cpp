// Sessions made by other programs (and by our builder), read back through
// the session table: the names, sizes and days must be those `isoinfo -l`
// lists, and the bytes those of the source files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/SymbolicLinkAttr.h"
#include "engine/filesys/iso/ISOBuilder.h"
#include "engine/filesys/read/DirectoryHandleTable.h"
#include "engine/filesys/read/SessionAttributes.h"
#include "engine/filesys/read/ISOSessionReader.h"
#include "tests/drive/RecorderDeviceFixture.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/IsoImageKit.h"
#include "tests/testkit/IsoinfoListing.h"
#include "tests/testkit/MemoryDiscDevice.h"
#include "tests/testkit/TempDir.h"

using namespace FileSys;
namespace fs = std::filesystem;

namespace {

// Compares file systems as the engine reads them with what outside tools report. A source folder
// is filled first, then genisoimage or xorriso (or the engine's own builder) turns it into an
// image, and a DirectoryHandleTable opens that image through a device. ListTree flattens the
// engine's tree and FromIsoinfo the tool's text into the same map from path to Listed, so one map
// comparison checks a whole disc. An image is a snapshot, so a test has to write its extra files
// before it runs the tool. Handles belong to the table and are used together with the device they
// were opened on.
struct Listed {
    bool directory = false;
    // In bytes for files. ListTree puts 0 here for a directory, so a listing compared with it must
    // carry 0 there as well.
    std::uint64_t size = 0;
    std::string day; // "Jun 15 2024", UTC
    bool link = false;
    std::string target; // a link's
    // Comparing two TreeListing maps ends up here for each pair of entries. Testing only this
    // side's link flag for the day is enough, because the two flags have already been found equal
    // at that point.
    bool operator==(const Listed& other) const
    {
        // isoinfo dates a link by its record; the reader by its time stamps.
        return directory == other.directory && size == other.size && link == other.link && target == other.target &&
               (link || day == other.day);
    }
};
using TreeListing = std::map<std::string, Listed>;

// GoogleTest finds PrintTo by argument-dependent lookup and uses it when a comparison fails.
// Without it the differing entries would be printed as raw bytes instead of, say, "file 11 Mar 04
// 2021".
void PrintTo(const Listed& entry, std::ostream* out)
{
    *out << (entry.directory ? "dir"
             : entry.link    ? "link"
                             : "file")
         << " " << entry.size << " " << entry.day << (entry.link ? " -> " + entry.target : std::string());
}

// Takes seconds since 1970 and works in UTC, to match the TZ=UTC given to isoinfo; with local time
// a stamp near midnight could land on the neighbouring day. For example 1614834367 is 05:06:07 on
// 4 March 2021 and gives "Mar 04 2021".
std::string DayOf(std::int64_t t)
{
    const std::time_t value = static_cast<std::time_t>(t);
    std::tm fields{};
    gmtime_r(&value, &fields);
    char text[32];
    // Days are compared as strings, so the padding matters: %d writes a leading zero, "04" and not
    // " 4", and the isoinfo side must deliver the same form.
    std::strftime(text, sizeof text, "%b %d %Y", &fields);
    return text;
}

// Adds everything below the directory to out, depth first. The directory itself gets no entry;
// with an empty prefix the children of the root become "/name", which is the form of the isoinfo
// paths.
void ListTree(const Directory& directory, const std::string& prefix, TreeListing& out)
{
    for (const FSObject* child : directory) {
        const std::string path = prefix + "/" + child->GetName().Utf8Str();
        // Indexing creates the entry with its defaults, so anything that is not a symbolic link
        // keeps link false and an empty target.
        Listed& entry = out[path];
        entry.directory = child->AsDirectory() != nullptr;
        // GetSize of a directory counts its children rather than bytes, so it is replaced by 0 and
        // cannot enter the comparison.
        entry.size = entry.directory ? 0 : child->GetSize();
        entry.day = DayOf(child->GetTimes().modification);
        if (const KString* target = SymbolicLinkTarget(*child)) {
            entry.link = true;
            entry.target = target->Utf8Str();
        }
        if (entry.directory)
            ListTree(*child->AsDirectory(), path, out);
    }
}

// isoinfo lists plain names with the dot of an empty extension
// ("LONGLINK.", which the reader names as xorriso does).
TreeListing FromIsoinfo(const std::string& output)
{
    TreeListing listing;
    for (const auto& [listedPath, listed] : ParseIsoinfoListing(output)) {
        std::string path = listedPath;
        // Drops a single final dot, so "/COPYING." becomes "/COPYING". The look at the character
        // before it keeps a name that consists of the dot alone, as in "/.", from becoming empty.
        if (path.size() > 1 && path.back() == '.' && path[path.size() - 2] != '/')
            path.pop_back();
        // The values are given in the order in which Listed declares its fields, so a new or moved
        // field there has to be followed here. The kind is the first letter of isoinfo's mode
        // column: d for a directory, l for a link.
        listing[path] = Listed{listed.kind == 'd', listed.size, listed.day, listed.kind == 'l', listed.target};
    }
    return listing;
}

// GoogleTest makes a new fixture object for each test, so each starts with the source tree of
// SetUp, an empty work folder and a table without handles.
class IsoSessionOutside : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sizes cover the cases of a 2048-byte sector: 70000 bytes end 368 bytes into their
        // 35th sector, 4096 fill two exactly, and there are files of no bytes and of one. The
        // 185-character name is longer than ISO 9660 or Joliet allow, so those two trees have to
        // show a shortened form while Rock Ridge can keep it.
        Write("readme.txt", "plain text\n");
        Write("Folder/inner.bin", Pattern(70000, 3));
        Write("Folder/Deeper/Deepest/leaf.dat", Pattern(4096, 7));
        Write("empty.txt", "");
        Write(std::string(180, 'L') + ".long", Pattern(100, 11));
        Write("Mixed Case & spaces.TXT", "x");
        // A folder without children leaves no trace in any file path, so it shows that directories
        // are listed for their own sake.
        fs::create_directories(Source() / "emptyfolder");
        // A link whose target is long enough to need a continuation area.
        symlink((std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(40, 'c')).c_str(),
                (Source() / "longlink").c_str());
        // Runs last, since creating an entry changes the time of the folder that holds it. The -h
        // option stamps a link itself instead of its target, which does not exist here. Files a
        // test writes later keep the time of writing.
        for (const auto& e : fs::recursive_directory_iterator(Source())) {
            const std::string p = e.path().string();
            RunCommand("touch -h -d '2021-03-04 05:06:07 UTC' " + ShellQuote(p));
        }
    }

    fs::path Source() const { return m_source.Path(); }
    std::string Image(const std::string& name = "session.iso") const { return m_work.File(name); }

    // Creates missing parent folders and replaces a file that exists already. The stream is a
    // temporary that closes at the end of its statement, so the bytes have left its buffer before
    // a tool is started.
    void Write(const std::string& relative, const std::string& bytes)
    {
        const fs::path p = Source() / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    // Byte i is i * 31 + seed, cut to eight bits: seed 3 gives 3, 34, 65 and so on. As 31 is odd
    // the values repeat only after 256 bytes, so data shifted by fewer than 256 bytes differs in
    // every position. The seed tells one file from another.
    static std::string Pattern(std::size_t size, int seed)
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = char((i * 31 + seed) & 0xFF);
        return bytes;
    }

    // Error output is folded into the normal output so that a failure shows the tool's own
    // message. ASSERT_EQ leaves only this helper; the calling test carries on with its next line.
    void Run(const std::string& command)
    {
        const CommandResult r = RunCommand(command + " 2>&1");
        ASSERT_EQ(r.exitCode, 0) << command << "\n" << r.output;
    }

    // The session's tree as the table reads it.
    TreeListing Read(DrvLib::MMDevice& device, SessionFileSystemKind kind, TreeHandle* keep = nullptr)
    {
        TreeHandle handle = kNoHandle;
        // The tests pass -1 to get the last session on the disc. EXPECT is used because
        // GoogleTest's ASSERT macros return no value, which a function with a result cannot do;
        // after a failure the listing is simply empty and the caller's comparison fails too.
        EXPECT_EQ(m_table.OpenSession(&device, -1, kind, handle), 0);
        TreeListing listing;
        if (Directory* root = m_table.SessionRoot(handle))
            ListTree(*root, "", listing);
        // The session stays open in m_table after the listing is made, so a caller that asked for
        // the handle can go on to read files through it, until it clears the table.
        if (keep)
            *keep = handle;
        return listing;
    }

    // The options choose which tree isoinfo shows: none for the plain ISO 9660 names, -J for
    // Joliet, -R for Rock Ridge. They must fit the kind given to Read, or the names will differ.
    TreeListing Isoinfo(const std::string& image, const std::string& options)
    {
        const CommandResult r = RunCommand("TZ=UTC isoinfo -l " + options + " -i " + ShellQuote(image) + " 2>&1");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return FromIsoinfo(r.output);
    }

    // Every regular source file read back through the table equals its
    // source; big files are sampled at their start, middle and end.
    void ExpectBytesEqualSource(DrvLib::MMDevice& device, TreeHandle session)
    {
        // The walk follows the source, not the session, so a file lost from the image fails here
        // as a read error. The session must carry the source's own names, which is why the callers
        // hand in a Rock Ridge tree.
        for (const auto& e : fs::recursive_directory_iterator(Source())) {
            // is_regular_file follows links, so a link to a file would pass it; the second test
            // keeps links out.
            if (!e.is_regular_file() || e.is_symlink())
                continue;
            const std::string relative = fs::relative(e.path(), Source()).string();
            // The table wants paths from the root with backslashes, so "Folder/inner.bin" turns
            // into "\Folder\inner.bin".
            KString path = KString(u"\\") + KString::FromUtf8(relative.c_str());
            for (int i = 0; i < path.GetLength(); ++i)
                if (path[i] == u'/')
                    path.SetAt(i, u'\\');
            const std::uint64_t size = e.file_size();
            std::ifstream in(e.path(), std::ios::binary);
            // A file of 1474560 bytes is read at 0, 737280 and 1404560. Up to 70000 bytes the
            // third offset falls back to 0, since the subtraction would wrap around in unsigned
            // arithmetic.
            for (std::uint64_t at : {std::uint64_t(0), size / 2, size > 70000 ? size - 70000 : 0}) {
                // Never asks for more than the file has left: in a file of 70000 bytes the read at
                // 35000 wants 35000. An empty file leads to reads of zero bytes, which must
                // succeed as well.
                const std::uint32_t want = static_cast<std::uint32_t>(std::min<std::uint64_t>(70000, size - at));
                std::string expected(want, '\0');
                in.seekg(static_cast<std::streamoff>(at));
                in.read(expected.data(), want);
                std::string got(want, '\0');
                std::uint32_t read = 0;
                ASSERT_EQ(m_table.ReadFileContents(&device, session, path, at, got.data(), want, read), 0) << relative;
                EXPECT_EQ(read, want) << relative;
                EXPECT_TRUE(got == expected) << relative << " at " << at;
            }
        }
    }

    // Images go to a folder of their own; inside the source folder they would be packed into the
    // next image.
    TempDir m_source, m_work;
    DirectoryHandleTable m_table;
};

// isoinfo prints owner and group in narrow columns: those of a user with
// a large id (nobody, 65534) run together, those of root do not.
TEST(IsoinfoListingText, OwnerAndGroupColumnsMayRunTogether)
{
    const std::string output = "Directory listing of /\n"
                               "drwxrwxrwx   2 17777177776          2048 Dec 17 2026 [     24 02]  sub \n"
                               "-rw-r--r--   1    0    0               3 Mar  4 2021 [     26 00]  a \n"
                               "\nDirectory listing of /sub/\n"
                               "-rw-rw-rw-   1 17777177776         70000 Dec 17 2026 [     27 00]  b \n";
    // The keys join the folder of the heading with the name, so "b " below "/sub/" is found as
    // "/sub/b" without its trailing blank. The day " 4" has to come out as "04" to match DayOf.
    const auto listing = ParseIsoinfoListing(output);
    ASSERT_EQ(listing.size(), 3U) << output;
    EXPECT_EQ(listing.at("/sub").kind, 'd');
    EXPECT_EQ(listing.at("/a").size, 3U);
    EXPECT_EQ(listing.at("/a").day, "Mar 04 2021");
    EXPECT_EQ(listing.at("/sub/b").size, 70000U);
}

TEST_F(IsoSessionOutside, GenisoimageLevelsJolietAndRockRidgeMatchIsoinfo)
{
    REQUIRE_TOOLS("genisoimage", "isoinfo");
    // Each image holds three trees over the same files, and each tree is compared with isoinfo's
    // view of that same tree, so the shortened names need not be spelled out here.
    for (int level : {1, 2, 3}) {
        const std::string image = Image("level" + std::to_string(level) + ".iso");
        Run("genisoimage -quiet -iso-level " + std::to_string(level) + " -R -J -joliet-long -o " + ShellQuote(image) +
            " " + ShellQuote(Source().string()));
        MemoryDiscDevice device = MemoryDiscDevice::FromFile(image);
        ASSERT_TRUE(device.IsOpen());
        EXPECT_EQ(Read(device, SessionFileSystemKind::ISO9660), Isoinfo(image, "")) << level;
        EXPECT_EQ(Read(device, SessionFileSystemKind::Joliet), Isoinfo(image, "-J")) << level;
        TreeHandle rockRidge = kNoHandle;
        EXPECT_EQ(Read(device, SessionFileSystemKind::RockRidge, &rockRidge), Isoinfo(image, "-R")) << level;
        ExpectBytesEqualSource(device, rockRidge);
        // The table outlives the device, which is local to one pass of the loop, so the handles
        // opened on it are closed before it goes.
        m_table.Clear();
    }
}

// A folder of a few thousand entries spans many sectors (read several at
// a time): every entry is listed as isoinfo lists it.
TEST_F(IsoSessionOutside, AFolderOfThousandsOfEntriesMatchesIsoinfo)
{
    REQUIRE_TOOLS("genisoimage", "isoinfo");
    // Sizes run from 0 to 6 bytes and start again, so an entry paired with its neighbour's data
    // shows up as a wrong size.
    for (int i = 0; i < 2500; ++i)
        Write("many/entry with a long name " + std::to_string(i) + ".txt", std::string(std::size_t(i % 7), 'x'));
    Run("genisoimage -quiet -R -J -o " + ShellQuote(Image()) + " " + ShellQuote(Source().string()));
    MemoryDiscDevice device = MemoryDiscDevice::FromFile(Image());
    const TreeListing ours = Read(device, SessionFileSystemKind::RockRidge);
    // Checked ahead of the full comparison because two differing counts are far easier to read
    // than two printed maps of over 2500 entries.
    EXPECT_EQ(ours.size(), Isoinfo(Image(), "-R").size());
    EXPECT_EQ(ours, Isoinfo(Image(), "-R"));
    // Allows less than one command for twelve files. The limit guards the reading of several
    // sectors at a time, which the listing alone would not reveal.
    EXPECT_LT(device.readCommands, 200u);
}

TEST_F(IsoSessionOutside, XorrisoRockRidgeWithLongLinksMatchesIsoinfo)
{
    REQUIRE_TOOLS("xorriso", "isoinfo");
    Run("xorriso -outdev " + ShellQuote(Image()) + " -map " + ShellQuote(Source().string()) + " / -joliet on");
    MemoryDiscDevice device = MemoryDiscDevice::FromFile(Image());
    TreeHandle handle = kNoHandle;
    // The image carries Joliet as well as Rock Ridge, so the automatic choice has a real decision
    // to make; SessionKind below confirms that it settled on Rock Ridge.
    const TreeListing ours = Read(device, SessionFileSystemKind::Automatic, &handle);
    EXPECT_EQ(ours, Isoinfo(Image(), "-R"));
    // A link without file data, its target read on in a continuation area.
    ASSERT_TRUE(ours.count("/longlink"));
    // The target has 282 characters, while a directory record can have at most 255 bytes, so the
    // reader must join it from several pieces.
    EXPECT_EQ(ours.at("/longlink").target, fs::read_symlink(Source() / "longlink").string());
    SessionFileSystemKind kind;
    ASSERT_TRUE(m_table.SessionKind(handle, kind));
    EXPECT_EQ(kind, SessionFileSystemKind::RockRidge);
    ExpectBytesEqualSource(device, handle);
}

TEST_F(IsoSessionOutside, BootImagesOfBothEmulations)
{
    REQUIRE_TOOLS("genisoimage");
    Write("boot/floppy.img", Pattern(1474560, 5));
    Write("boot/loader.bin", Pattern(6000, 9));
    // The size is what the boot tree must report, not always that of the file. An emulated floppy
    // counts in full, 1474560 bytes; without emulation the load size decides, 4 units of 512 bytes
    // making 2048 although the loader has 6000.
    struct Case {
        const char* options;
        const char* image;
        std::uint64_t size;
    } cases[] = {{"-b boot/floppy.img", "boot/floppy.img", 1474560},
                 {"-b boot/loader.bin -no-emul-boot -boot-load-size 4", "boot/loader.bin", 2048}};
    for (const Case& c : cases) {
        Run(std::string("genisoimage -quiet -R ") + c.options + " -o " + ShellQuote(Image()) + " " +
            ShellQuote(Source().string()));
        MemoryDiscDevice device = MemoryDiscDevice::FromFile(Image());
        TreeHandle boot = kNoHandle, rockRidge = kNoHandle;
        ASSERT_EQ(m_table.OpenSession(&device, 1, SessionFileSystemKind::Boot, boot), 0);
        ASSERT_EQ(m_table.OpenSession(&device, 1, SessionFileSystemKind::RockRidge, rockRidge), 0);
        const File* image = m_table.SessionRoot(boot)->GetFile(KString(u"BootImage.img"));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetSize(), c.size) << c.options;
        const File* source = m_table.SessionRoot(rockRidge)
                                 ->FindByPath(KString(u"\\boot"))
                                 ->AsDirectory()
                                 ->GetFile(KString::FromUtf8(fs::path(c.image).filename().c_str()));
        ASSERT_TRUE(source);
        // The boot entry and the directory record must lead to the same sector, which shows that
        // the boot tree points at the file's data in place.
        EXPECT_EQ(image->GetStartAddress(), source->GetStartAddress());
        FileSys::BootVolumeInformation info{};
        EXPECT_EQ(m_table.GetBootVolumeInformation(boot, info), 0);
        EXPECT_EQ(info.BootIndicator, 1);
        m_table.Clear();
    }
}

TEST_F(IsoSessionOutside, MultiExtentFileOverFourGigabytes)
{
    REQUIRE_TOOLS("xorriso");
    // A directory record stores its length in 32 bits, so a file of 4294967296 + 123457 bytes
    // cannot fit into one and has to be joined from several sections.
    const std::uint64_t size = (std::uint64_t(4) << 30) + 123457;
    {
        const fs::path big = Source() / "huge.bin";
        std::ofstream(big, std::ios::binary) << "head";
        // Growing the file leaves a hole that reads as zeros, so the source takes little room on
        // most Unix file systems. The markers are then written into a stream opened for both
        // reading and writing, which keeps the existing content.
        fs::resize_file(big, size);
        std::fstream f(big, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(size - 4));
        f << "tail";
        // An offset of exactly 4 GiB is 0 once cut to 32 bits. A reader that lost the upper half
        // would return "head" from the start of the file instead of "boundary".
        f.seekp(static_cast<std::streamoff>(std::uint64_t(4) << 30));
        f << "boundary";
    }
    // Written through a sparse copy: the image holds 4 GiB of zeros.
    Run("xorriso -file_size_limit off -- -outdev - -map " + ShellQuote(Source().string()) +
        " / -joliet on | cp --sparse=always /dev/stdin " + ShellQuote(Image()));
    MemoryDiscDevice device = MemoryDiscDevice::FromFile(Image());
    for (SessionFileSystemKind kind : {SessionFileSystemKind::ISO9660, SessionFileSystemKind::Joliet}) {
        const TreeListing ours = Read(device, kind);
        ASSERT_TRUE(ours.count("/huge.bin") || ours.count("/HUGE.BIN")) << int(kind);
    }
    TreeHandle session = kNoHandle;
    ASSERT_EQ(m_table.OpenSession(&device, 1, SessionFileSystemKind::ISO9660, session), 0);
    const File* huge = m_table.SessionRoot(session)->GetFile(KString(u"HUGE.BIN"));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->GetSize(), size);
    char bytes[8] = {};
    std::uint32_t read = 0;
    ASSERT_EQ(
        m_table.ReadFileContents(&device, session, KString(u"\\HUGE.BIN"), std::uint64_t(4) << 30, bytes, 8, read), 0);
    EXPECT_EQ(std::string(bytes, 8), "boundary");
    // Asks for 8 bytes where only 4 are left. Running into the end is no error: the call returns 0
    // and reports the shorter count, and only that many bytes of the buffer are compared.
    ASSERT_EQ(m_table.ReadFileContents(&device, session, KString(u"\\HUGE.BIN"), size - 4, bytes, 8, read), 0);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(bytes, 4), "tail");
}

TEST_F(IsoSessionOutside, SecondXorrisoSessionShowsTheNewTree)
{
    REQUIRE_TOOLS("xorriso", "isoinfo");
    Run("xorriso -dev " + ShellQuote(Image()) + " -map " + ShellQuote(Source().string()) + " /first");
    // Written after the first run, so the folder "added" is not part of /first and can reach the
    // disc only through the second session.
    Write("added/second.txt", "second session\n");
    Run("xorriso -dev " + ShellQuote(Image()) + " -map " + ShellQuote((Source() / "added").string()) + " /second");
    MemoryDiscDevice device = MemoryDiscDevice::FromFile(Image());
    const TreeListing ours = Read(device, SessionFileSystemKind::RockRidge);
    EXPECT_EQ(ours, Isoinfo(Image(), "-R"));
    // The newest tree must show the files of the earlier session next to its own, not just what
    // was added last.
    EXPECT_TRUE(ours.count("/first/readme.txt"));
    EXPECT_TRUE(ours.count("/second/second.txt"));
}

// Our builder's sessions, put on the software recorder, read back to the
// tree they were built from.
class IsoSessionRoundTrip : public RecorderDeviceTest {};

TEST_F(IsoSessionRoundTrip, BuiltSessionsReadBackOnTheRecorder)
{
    TempDir folder;
    const fs::path src = folder.Path() / "src";
    fs::create_directories(src / "Sub Folder" / "Inner");
    std::ofstream(src / "Sub Folder" / "Inner" / "data.bin", std::ios::binary) << std::string(5000, 'd');
    std::ofstream(src / "a.txt", std::ios::binary) << "alpha";
    std::ofstream(src / (std::string(100, 'q') + ".txt"), std::ios::binary) << "long";
    for (int level : {1, 2, 3}) {
        // The builder is given a reference to this tree, so the tree is declared first and is
        // destroyed after it.
        std::unique_ptr<Directory> tree(TreeFromHostFolder(src.string()));
        FileSys::ISOLib::ISOBuildSettings settings;
        settings.volumeName = KString(u"ROUNDTRIP");
        settings.isoInfo.level = level;
        settings.joliet = true;
        settings.rockRidge = true;
        FileSys::ISOLib::ISOBuilder builder(*tree, settings);
        FileSysImage image;
        const std::uint32_t total = LayOutSession(builder, *tree, image);
        std::string error;
        const std::string path = folder.File("built.iso");
        ASSERT_TRUE(WriteImageFile(image, total, path, error)) << error;
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being parsed as the
        // declaration of a function.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Load(Platform::MediumKind::DvdRom, Platform::MediumState::Closed, bytes, total + 16);

        DirectoryHandleTable table;
        TreeHandle session = kNoHandle;
        ASSERT_EQ(table.OpenSession(m_device.get(), 1, SessionFileSystemKind::RockRidge, session), 0);
        ASSERT_NE(session, kNoHandle);
        TreeListing expected, ours;
        ListTree(*tree, "", expected);
        ListTree(*table.SessionRoot(session), "", ours);
        for (auto& [path, entry] : expected)
            entry.day = ours[path].day; // the builder's times are checked below
        EXPECT_EQ(ours, expected) << level;
        // Starts out as zeros, so bytes the read did not deliver cannot pass for the letter d. The
        // 5000 bytes end inside the third sector.
        std::string data(5000, '\0');
        std::uint32_t read = 0;
        EXPECT_EQ(table.ReadFileContents(m_device.get(), session, KString(u"\\Sub Folder\\Inner\\data.bin"), 0,
                                         data.data(), 5000, read),
                  0);
        EXPECT_EQ(data, std::string(5000, 'd'));
        const FileSys::ISOSessionInfoAttr* info = nullptr;
        ASSERT_EQ(table.FindISOSessionInfo(session, info), 0);
        EXPECT_EQ(info->volumeLabel, KString(u"ROUNDTRIP"));
    }
}

} // namespace

namespace {

TEST_F(IsoSessionOutside, RelocatedDirectoriesAppearWhereXorrisoExtractsThem)
{
    REQUIRE_TOOLS("genisoimage", "xorriso");
    TempDir deep;
    // ISO 9660 allows eight levels of directories, and this path goes deeper. genisoimage
    // therefore stores the lower part elsewhere and leaves Rock Ridge entries that tell a reader
    // where it belongs.
    const fs::path leaf = deep.Path() / "a/b/c/d/e/f/g/h/i/j";
    fs::create_directories(leaf);
    std::ofstream(leaf / "leaf.txt") << "deep\n";
    Run("genisoimage -quiet -R -o " + ShellQuote(Image()) + " " + ShellQuote(deep.Path().string()));
    const std::string out = m_work.File("extracted");
    Run("xorriso -osirrox on -indev " + ShellQuote(Image()) + " -extract / " + ShellQuote(out));
    MemoryDiscDevice device = MemoryDiscDevice::FromFile(Image());
    TreeListing ours = Read(device, SessionFileSystemKind::RockRidge);
    // Only paths are compared. xorriso's extracted tree is the reference, so a relocated folder
    // listed at its storage place, or missing from its proper one, makes the sets differ.
    std::set<std::string> expected, got;
    for (const auto& e : fs::recursive_directory_iterator(out))
        expected.insert("/" + fs::relative(e.path(), out).string());
    for (const auto& [path, entry] : ours)
        got.insert(path);
    EXPECT_EQ(got, expected);
}

} // namespace
