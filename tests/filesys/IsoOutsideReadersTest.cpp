// Images built from host trees, read back by programs nobody here wrote.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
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
#include "engine/filesys/iso/ISOBuilder.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/IsoImageKit.h"
#include "tests/testkit/IsoinfoListing.h"
#include "tests/testkit/TempDir.h"

using namespace FileSys;
using FileSys::ISOLib::ISOBuilder;
using FileSys::ISOLib::ISOBuildSettings;
namespace fs = std::filesystem;

namespace {

struct Entry {
    bool directory = false;
    std::uint64_t size = 0;
    std::string mode;
    std::string date;
    bool operator==(const Entry&) const = default;
};
using Listing = std::map<std::string, Entry>;

std::string DateOf(std::time_t t)
{
    std::tm fields{};
    gmtime_r(&t, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%b %d %Y", &fields);
    return text;
}

// The source tree as the Rock Ridge listing should show it: every object
// read-only and executable for all, with its modification date.
Listing SourceListing(const fs::path& root, bool withModes)
{
    Listing listing;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        lstat(e.path().c_str(), &st);
        Entry entry;
        entry.directory = S_ISDIR(st.st_mode);
        entry.size = entry.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
        if (withModes) {
            entry.mode = entry.directory ? "dr-xr-xr-x" : "-r-xr-xr-x";
            entry.date = DateOf(st.st_mtime);
        }
        listing["/" + fs::relative(e.path(), root).string()] = entry;
    }
    return listing;
}

// The kit's parse of `isoinfo -l` in this file's terms.
Listing ParseIsoinfo(const std::string& output, bool withModes)
{
    Listing listing;
    for (const auto& [path, listed] : ParseIsoinfoListing(output)) {
        Entry& entry = listing[path];
        entry.directory = listed.kind == 'd';
        entry.size = listed.size;
        if (withModes) {
            entry.mode = listed.mode;
            entry.date = listed.day;
        }
    }
    return listing;
}

// Walks the image with an independent parser; one line per object:
// kind, size, path.
Listing WalkWithPycdlib(const std::string& image, const std::string& kind)
{
    const std::string script = "import sys, pycdlib\n"
                               "iso = pycdlib.PyCdlib(); iso.open(sys.argv[1]); kind = sys.argv[2]\n"
                               "for root, dirs, files in iso.walk(**{kind: '/'}):\n"
                               "    base = root.rstrip('/')\n"
                               "    for d in dirs: print('d 0 ' + base + '/' + d)\n"
                               "    for f in files:\n"
                               "        rec = iso.get_record(**{kind: base + '/' + f})\n"
                               "        print('f %d %s' % (rec.get_data_length(), base + '/' + f))\n"
                               "iso.close()\n";
    const CommandResult r =
        RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(image) + " " + kind + " 2>&1");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    Listing listing;
    std::istringstream in(r.output);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        std::string type, path;
        std::uint64_t size = 0;
        fields >> type >> size;
        std::getline(fields, path);
        if (path.size() > 1)
            listing[path.substr(1)] = Entry{type == "d", size, "", ""};
    }
    return listing;
}

class OutsideReaders : public ::testing::Test {
protected:
    fs::path Source() const { return m_source.Path(); }
    std::string Image() const { return m_work.File("session.iso"); }

    void Write(const std::string& relative, const std::string& bytes)
    {
        const fs::path p = Source() / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    // Builds the image of the source folder; false on any failure.
    bool Build(const ISOBuildSettings& settings)
    {
        std::unique_ptr<Directory> root = TreeFromHostFolder(Source().string());
        ISOBuilder builder(*root, settings);
        FileSysImage image;
        const std::uint32_t total = LayOutSession(builder, *root, image);
        std::string error;
        const bool ok = WriteImageFile(image, total, Image(), error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    // Builds the image, or gives the code and reason the build stopped
    // with.
    int BuildOrRefuse(const ISOBuildSettings& settings, std::string& reason)
    {
        try {
            return Build(settings) ? 0 : -1;
        } catch (const KException& e) {
            reason = e.message.Utf8Str();
            return e.code;
        }
    }

    static ISOBuildSettings Settings(int level)
    {
        ISOBuildSettings settings;
        settings.volumeName = KString(u"Test Volume");
        settings.isoInfo.level = level;
        settings.isoInfo.allowManyDirectories = true;
        settings.joliet = true;
        settings.rockRidge = true;
        return settings;
    }

    void ExpectVerifierClean()
    {
        const CommandResult r = RunCommand("isovfy " + ShellQuote(Image()) + " 2>&1");
        EXPECT_NE(r.output.find("No errors found"), std::string::npos) << r.output;
    }

    std::string Isoinfo(const std::string& options)
    {
        return RunCommand("TZ=UTC isoinfo " + options + " -i " + ShellQuote(Image()) + " 2>&1").output;
    }

    // Extracts with xorriso (Rock Ridge or Joliet names) and compares the
    // bytes with the source.
    void ExpectExtractionEqualsSource(bool joliet)
    {
        const std::string out = m_work.File(joliet ? "joliet-out" : "rr-out");
        RemoveTree(out);
        const std::string names = joliet ? "-read_fs norock -joliet on " : "";
        const CommandResult x = RunCommand("xorriso -osirrox on " + names + "-indev " + ShellQuote(Image()) +
                                           " -extract / " + ShellQuote(out) + " 2>&1");
        ASSERT_EQ(x.exitCode, 0) << x.output;
        const CommandResult d =
            RunCommand("diff -r " + ShellQuote(Source().string()) + " " + ShellQuote(out) + " 2>&1");
        EXPECT_EQ(d.exitCode, 0) << d.output;
    }

    TempDir m_source;
    TempDir m_work;
};

} // namespace

// Deep folders, long names, empty files and folders, a folder spanning many
// sectors: every reader sees the source tree.
TEST_F(OutsideReaders, LevelTwoTreeWithJolietAndRockRidge)
{
    REQUIRE_TOOLS("isovfy", "isoinfo", "xorriso");
    std::string deep;
    for (int i = 1; i <= 11; ++i)
        deep += "level" + std::to_string(i) + "/";
    Write(deep + "bottom.txt", "deep");
    Write("readme.txt", "read me\n");
    Write("empty.bin", "");
    Write("odd/x", "1");
    fs::create_directories(Source() / "empty folder");
    Write(std::string(100, 'n') + ".data", std::string(5000, 'q'));
    Write("mixed Case Name.TXT", "m");
    for (int i = 0; i < 200; ++i)
        Write("many/entry number " + std::to_string(i) + " of many.txt",
              std::string(static_cast<std::size_t>(i) * 37, 'a' + i % 26));
    ASSERT_TRUE(Build(Settings(2)));

    ExpectVerifierClean();
    const std::string info = Isoinfo("-d");
    EXPECT_NE(info.find("Volume id: TEST_VOLUME"), std::string::npos) << info;
    EXPECT_NE(info.find("Joliet with UCS level 1 found"), std::string::npos) << info;
    EXPECT_NE(info.find("Rock Ridge signatures version 1 found"), std::string::npos) << info;

    EXPECT_EQ(ParseIsoinfo(Isoinfo("-l -R"), true), SourceListing(Source(), true));
    // Joliet keeps names up to 64 characters; the one longer name is cut.
    Listing joliet = SourceListing(Source(), false);
    const Entry longEntry = joliet.at("/" + std::string(100, 'n') + ".data");
    joliet.erase("/" + std::string(100, 'n') + ".data");
    joliet["/" + std::string(59, 'n') + ".data"] = longEntry;
    EXPECT_EQ(ParseIsoinfo(Isoinfo("-l -J"), false), joliet);
    ExpectExtractionEqualsSource(false);

    if (ToolForCheck("7z")) {
        const CommandResult r = RunCommand("7z l " + ShellQuote(Image()) + " 2>&1");
        EXPECT_NE(r.output.find("206 files, 14 folders"), std::string::npos) << r.output;
    }
    if (ToolForCheck("pycdlib")) {
        EXPECT_EQ(WalkWithPycdlib(Image(), "rr_path"), SourceListing(Source(), false));
        EXPECT_EQ(WalkWithPycdlib(Image(), "joliet_path"), joliet);
        EXPECT_EQ(WalkWithPycdlib(Image(), "iso_path").size(), joliet.size());
    }
}

// Names outside ASCII and names that clash once filtered or cut: Joliet
// keeps them all, the ISO and Rock Ridge trees stay unique.
TEST_F(OutsideReaders, NonAsciiAndClashingNames)
{
    REQUIRE_TOOLS("isovfy", "xorriso");
    Write("Grüße.txt", "1");
    Write("Grüse.txt", "2");
    Write("日本語のファイル.txt", "3");
    Write("a b.txt", "4");
    Write("a_b.txt", "5");
    Write("a+b.txt", "6");
    Write("report.document", "7");
    Write("report.documentation", "8");
    Write("report.docs", "9");
    Write("Ordner ä/inner.txt", "10");
    Write("Ordner ö/inner.txt", "11");
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(Build(Settings(level)));
        ExpectVerifierClean();
        ExpectExtractionEqualsSource(true);
        if (!ToolForCheck("pycdlib"))
            continue;
        const Listing source = SourceListing(Source(), false);
        EXPECT_EQ(WalkWithPycdlib(Image(), "joliet_path"), source);
        // Distinct paths in the other trees, as many as in the source.
        EXPECT_EQ(WalkWithPycdlib(Image(), "iso_path").size(), source.size());
        EXPECT_EQ(WalkWithPycdlib(Image(), "rr_path").size(), source.size());
    }
}

// A 5 GiB file (sparse, so the test stays fast) at level 3 is recorded in
// three extents that readers join into one file with the right bytes.
TEST_F(OutsideReaders, FileOverFourGiBInSeveralExtents)
{
    REQUIRE_TOOLS("isovfy", "isoinfo", "xorriso");
    const std::uint64_t size = 5ull << 30;
    {
        std::ofstream big(Source() / "big.bin", std::ios::binary);
        big.seekp(static_cast<std::streamoff>(3ull << 30));
        big << "MIDDLE";
        big.seekp(static_cast<std::streamoff>(size - 4));
        big << "TAIL";
    }
    Write("small.txt", "small\n");
    ASSERT_TRUE(Build(Settings(3)));

    // The verifier knows no multi-extent files: it may list their records,
    // and nothing else.
    const CommandResult v = RunCommand("isovfy " + ShellQuote(Image()) + " 2>&1");
    std::istringstream lines(v.output);
    for (std::string text; std::getline(lines, text);)
        if (text.find("Flags=(80)") == std::string::npos && text.rfind("Root at", 0) != 0 && text != "[0 0]")
            ADD_FAILURE() << text;

    EXPECT_EQ(ParseIsoinfo(Isoinfo("-l -R"), true), SourceListing(Source(), true));
    const CommandResult find =
        RunCommand("xorriso -indev " + ShellQuote(Image()) + " -find /big.bin -exec lsdl 2>/dev/null");
    EXPECT_NE(find.output.find(" 5368709120 "), std::string::npos) << find.output;
    // The bytes where the listed extents put them: 0x7FFFF800 bytes per
    // extent.
    std::vector<std::uint64_t> extents;
    std::istringstream listing(Isoinfo("-l"));
    std::smatch m;
    for (std::string text; std::getline(listing, text);)
        if (std::regex_search(text, m, std::regex(R"(\[\s*(\d+) [0-9A-F]+\]?\s+BIG\.BIN)")))
            extents.push_back(std::stoull(m[1]));
    ASSERT_EQ(extents.size(), 3u);
    std::ifstream image(Image(), std::ios::binary);
    for (auto [offset, text] : {std::pair<std::uint64_t, std::string>{3ull << 30, "MIDDLE"}, {size - 4, "TAIL"}}) {
        const std::uint64_t extent = offset / 0x7FFFF800;
        image.seekg(static_cast<std::streamoff>(extents[extent] * 2048 + offset % 0x7FFFF800));
        std::string read(text.size(), '\0');
        image.read(read.data(), static_cast<std::streamsize>(read.size()));
        EXPECT_EQ(read, text);
    }
    if (ToolForCheck("7z")) {
        const CommandResult r = RunCommand("7z l " + ShellQuote(Image()) + " 2>&1");
        EXPECT_NE(r.output.find("5368709126   5368709126  2 files"), std::string::npos) << r.output;
    }
}

// A boot image with no emulation: the catalogue as a reader reports it and
// the image's bytes where the catalogue points.
TEST_F(OutsideReaders, BootCatalogueAndImage)
{
    REQUIRE_TOOLS("xorriso", "isovfy");
    Write("readme.txt", "boot disc\n");
    std::string bootBytes(5000, '\0');
    for (std::size_t i = 0; i < bootBytes.size(); ++i)
        bootBytes[i] = static_cast<char>(i * 7 + 3);
    const std::string bootPath = m_work.Write("boot.img", bootBytes);
    ISOBuildSettings settings = Settings(2);
    settings.bootable = true;
    settings.bootImagePath = KString::FromUtf8(bootPath.c_str());
    settings.boot.emulation = 0;
    settings.boot.bootIndicator = 1;
    settings.boot.sectorCount = 4;
    ASSERT_TRUE(Build(settings));

    ExpectVerifierClean();
    const CommandResult r = RunCommand("xorriso -indev " + ShellQuote(Image()) + " -report_el_torito plain 2>&1");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex(R"(El Torito catalog\s*:\s*(\d+))"))) << r.output;
    const long catalog = std::stol(m[1]);
    ASSERT_TRUE(std::regex_search(
        r.output, m, std::regex(R"(El Torito boot img :\s+1\s+BIOS\s+y\s+none\s+0x07c0\s+\S+\s+4\s+(\d+))")))
        << r.output;
    EXPECT_EQ(std::stol(m[1]), catalog + 1);
    const std::string image = TempDir::Read(Image());
    ASSERT_GE(image.size(), static_cast<std::size_t>(catalog + 4) * 2048);
    EXPECT_EQ(image.substr(static_cast<std::size_t>(catalog + 1) * 2048, bootBytes.size()), bootBytes);
    EXPECT_EQ(
        image.substr(static_cast<std::size_t>(catalog + 1) * 2048 + bootBytes.size(), 3 * 2048 - bootBytes.size()),
        std::string(3 * 2048 - bootBytes.size(), '\0'));
    ExpectExtractionEqualsSource(false);
}

// Names a POSIX system may hold, read back through Rock Ridge byte for byte
// under every ISO level, while the ISO and Joliet trees stay within their
// own rules and decode.
TEST_F(OutsideReaders, RockRidgeNamesSurviveEveryLevel)
{
    REQUIRE_TOOLS("xorriso", "pycdlib");
    const std::string emoji = "\xF0\x9F\x98\x80";
    std::string cjk;
    for (int i = 0; i < 85; ++i)
        cjk += "\xE6\x97\xA5"; // 255 bytes: three NM entries' worth of characters
    Write(emoji + "smile.txt", "1");
    Write("trail.", "2");
    Write("trail..", "3");
    Write(std::string(251, 'l') + ".txt", "4");
    Write(cjk, "5");
    Write("a:b*c?.txt", "6");
    Write("back\\slash.txt", "7");
    // Joliet cuts this name to 64 units right after the high half of the
    // emoji's surrogate pair.
    const std::string splitAtPair = std::string(59, 'x') + emoji + "tail.txt";
    Write(splitAtPair, "8");
    std::string longFolder;
    for (int i = 0; i < 120; ++i)
        longFolder += "\xC3\xA4";
    Write(longFolder + "/inner " + emoji + ".txt", "9");
    Write(std::string(200, 'F') + "/" + std::string(200, 'g') + ".dat", "10");

    struct Case {
        const char* what;
        int level;
        bool longISONames;
    } const cases[] = {
        {"level 1", 1, false},
        {"level 2", 2, false},
        {"level 3 with long names", 3, true},
        {"level 4 with long names", 4, true},
    };
    const Listing source = SourceListing(Source(), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ISOBuildSettings settings = Settings(c.level);
        settings.isoInfo.allowLongISO9660Names = c.longISONames;
        ASSERT_TRUE(Build(settings));
        ExpectExtractionEqualsSource(false);
        EXPECT_EQ(WalkWithPycdlib(Image(), "rr_path"), source);
        const Listing joliet = WalkWithPycdlib(Image(), "joliet_path");
        EXPECT_EQ(joliet.size(), source.size());
        EXPECT_EQ(joliet.count("/" + std::string(59, 'x') + ".txt"), 1u);
        const Listing iso = WalkWithPycdlib(Image(), "iso_path");
        EXPECT_EQ(iso.size(), source.size());
        if (c.level == 2) {
            // ECMA-119 level 2: name and extension together 30, folders 31.
            for (const auto& [path, entry] : iso) {
                std::string name = path.substr(path.rfind('/') + 1);
                name = name.substr(0, name.find(';'));
                const bool dotted = name.find('.') != std::string::npos;
                EXPECT_LE(name.size(), entry.directory || dotted ? 31u : 30u) << path;
            }
        }
    }
}

// The primary names hold d-characters and exactly one separator for a file
// (none for a folder) at levels 1 to 3, so isovfy finds nothing and a
// reader that drops an empty extension's dot still sees distinct files.
TEST_F(OutsideReaders, PrimaryNamesFollowEcma119AtEveryLevel)
{
    REQUIRE_TOOLS("isovfy", "pycdlib", "7z");
    for (const char* name : {".dotdir.txt", "..double", "multi.dots.in.name.tar.gz", "trail", "trail.", "trail..",
                             "plain", "dir.with.dots/inner", "Case", "case"})
        Write(name, name);
    const std::regex fileId("[A-Z0-9_]*\\.[A-Z0-9_]*");
    const std::regex folderId("[A-Z0-9_]+");
    const Listing source = SourceListing(Source(), false);
    for (const int level : {1, 2, 3}) {
        SCOPED_TRACE(level);
        ISOBuildSettings settings = Settings(level);
        settings.joliet = false;
        settings.rockRidge = false;
        ASSERT_TRUE(Build(settings));
        ExpectVerifierClean();
        const Listing iso = WalkWithPycdlib(Image(), "iso_path");
        EXPECT_EQ(iso.size(), source.size());
        for (const auto& [path, entry] : iso) {
            std::string name = path.substr(path.rfind('/') + 1);
            name = name.substr(0, name.find(';'));
            EXPECT_TRUE(std::regex_match(name, entry.directory ? folderId : fileId)) << path;
            EXPECT_NE(name, ".") << path;
        }
        const CommandResult listed = RunCommand("7z l -slt " + ShellQuote(Image()) + " 2>&1");
        std::set<std::string> paths;
        std::istringstream lines(listed.output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Path = ", 0) == 0 && line != "Path = " + Image())
                paths.insert(line.substr(7));
        EXPECT_EQ(paths.size(), source.size()) << listed.output;
    }
}

// A disc asked to boot is bootable or not made: the cases as a reader of
// the catalogue reports them.
TEST_F(OutsideReaders, BootImageCasesAreBootableOrRefused)
{
    REQUIRE_TOOLS("xorriso");
    Write("readme.txt", "boot disc\n");
    struct Case {
        const char* what;
        std::size_t bytes; // image size; 0: no image file at all
        std::uint32_t emulation;
        int code;
        const char* reported; // emulation as the reader names it
    } const cases[] = {
        {"missing image", 0, 0, ErrFileNotOpened, nullptr},
        {"1.44 MB floppy", 1474560, 2, 0, "fd1.4"},
        {"short floppy", 1474560 - 2048, 2, ErrInvalidFileFormat, nullptr},
        {"2.88 MB size under 1.2 MB emulation", 2949120, 1, ErrInvalidFileFormat, nullptr},
        {"no emulation, any size", 5000, 0, 0, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bootPath = m_work.File("boot.img");
        fs::remove(bootPath);
        if (c.bytes)
            m_work.Write("boot.img", std::string(c.bytes, '\x5A'));
        ISOBuildSettings settings = Settings(2);
        settings.bootable = true;
        settings.bootImagePath = KString::FromUtf8(bootPath.c_str());
        settings.boot.emulation = c.emulation;
        settings.boot.bootIndicator = 1;
        std::string reason;
        ASSERT_EQ(BuildOrRefuse(settings, reason), c.code) << reason;
        if (c.code != 0) {
            // The reason names the image.
            EXPECT_NE(reason.find(bootPath), std::string::npos) << reason;
            continue;
        }
        const CommandResult r = RunCommand("xorriso -indev " + ShellQuote(Image()) + " -report_el_torito plain 2>&1");
        EXPECT_TRUE(std::regex_search(r.output, std::regex(std::string(R"(BIOS\s+y\s+)") + c.reported))) << r.output;
        // No developer identifier set: the catalogue's identifier is empty
        // (no "not set" marker in the validation entry).
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.output, m, std::regex(R"(El Torito catalog\s*:\s*(\d+))"))) << r.output;
        const std::string image = TempDir::Read(Image());
        EXPECT_EQ(image.substr(std::stoul(m[1]) * 2048 + 4, 24), std::string(24, '\0'));
        if (ToolForCheck("pycdlib")) {
            EXPECT_EQ(WalkWithPycdlib(Image(), "rr_path"), SourceListing(Source(), false));
        }
    }
}

// Trees ISO 9660 cannot describe are refused with the reason, and the
// largest ones it can are read back: folder depth and path length where
// deep folders are not allowed, and path-table parent numbers.
TEST_F(OutsideReaders, DepthPathLengthAndPathTableLimits)
{
    REQUIRE_TOOLS("isoinfo");
    struct Case {
        const char* what;
        int level;
        int folders;            // nested below the root
        std::size_t nameLength; // of each folder
        std::size_t fileLength; // of the file at the bottom, ".TXT" included
        bool allowDeep;
        int code;
    } const cases[] = {
        {"eight levels counting the root", 1, 7, 4, 8, false, 0},
        {"nine levels", 1, 8, 4, 8, false, ErrNestingTooDeep},
        {"nine levels allowed", 1, 8, 4, 8, true, 0},
        // Four folders of 50 with their separators, then the file and ";1".
        {"path of 256 bytes", 3, 4, 50, 50, false, ErrPathTooLong},
        {"path of 255 bytes", 3, 4, 50, 49, false, 0},
        {"long path allowed", 3, 4, 50, 50, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Source());
        fs::create_directories(Source());
        std::string path;
        for (int i = 0; i < c.folders; ++i)
            path += std::string(c.nameLength, static_cast<char>('A' + i)) + "/";
        Write(path + std::string(c.fileLength - 4, 'Z') + ".TXT", "bottom");
        ISOBuildSettings settings = Settings(c.level);
        settings.isoInfo.addSuffix = true;
        settings.rockRidge = false;
        settings.joliet = false;
        settings.isoInfo.allowManyDirectories = c.allowDeep;
        std::string reason;
        ASSERT_EQ(BuildOrRefuse(settings, reason), c.code) << reason;
        if (c.code != 0) {
            EXPECT_NE(reason.find(std::string(c.nameLength, 'A')), std::string::npos) << reason;
            continue;
        }
        // Each folder numbered after its parent, and pointing at it.
        const std::string table = Isoinfo("-p");
        std::map<std::string, std::pair<int, int>> numbers;
        std::istringstream lines(table);
        std::smatch m;
        for (std::string text; std::getline(lines, text);)
            if (std::regex_match(text, m, std::regex(R"(^\s*(\d+):\s+(\d+)\s+[0-9a-f]+\s+(\S*)\s*$)")))
                numbers[m[3]] = {std::stoi(m[1]), std::stoi(m[2])};
        for (int i = 0; i < c.folders; ++i) {
            const auto found = numbers.find(std::string(c.nameLength, static_cast<char>('A' + i)));
            ASSERT_NE(found, numbers.end()) << table;
            EXPECT_EQ(found->second, std::make_pair(i + 2, i + 1)) << table;
        }
        EXPECT_EQ(ParseIsoinfo(Isoinfo("-l"), false).size(), static_cast<std::size_t>(c.folders) + 1);
        if (ToolForCheck("pycdlib")) {
            EXPECT_EQ(WalkWithPycdlib(Image(), "iso_path").size(), static_cast<std::size_t>(c.folders) + 1);
        }
    }
}
