// The wrapper over the real engine library on a software recorder: a disc
// holding a session xorriso wrote is listed and copied out through the
// wrapper's reading calls, and compared with what xorriso makes of it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/RandomBytes.h"
#include "tests/testkit/TempDir.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

namespace fs = std::filesystem;
using namespace Quorvex;

namespace {

// Writes a small tree of random files to an image with xorriso, then reads that image back twice,
// once through the wrapper and once through xorriso, and expects equal results. Both listings are
// reduced to maps from disc path to size, with -1 marking a folder, so they compare directly. The
// image and the drive description naming it have to exist before the wrapper is activated, and
// device and session are chosen before anything is listed. The copy runs as a job whose end
// arrives through the dispatcher, and only after that are the copied trees compared.
struct Listed {
    std::int64_t size = -1; // -1 for a folder
    TDateTime modified = 0;
};

// Local time as days since 1899-12-30, the wrapper's date form.
TDateTime LocalDateTime(std::time_t when)
{
    // timegm reads the local clock fields as if they were UTC, so the seconds carry the local
    // offset; 25569 is the number of days from 1899-12-30 to 1970-01-01. Local noon on 2 January
    // 1970 gives 129600 / 86400 + 25569 = 25570.5.
    std::tm local{};
    localtime_r(&when, &local);
    const std::time_t asUtc = timegm(&local);
    return double(asUtc) / 86400.0 + 25569.0;
}

// Every entry below a folder of the wrapper's open session, by disc path.
void ListThroughWrapper(TQuorvexSDK& sdk, const SdkString& folder, const std::string& prefix,
                        std::map<std::string, Listed>& out)
{
    TFileEntryArray entries;
    // A failed ASSERT leaves only this call, so the calling levels carry on with their remaining
    // entries; the test is marked failed by then.
    ASSERT_TRUE(sdk.LoadDirectory(folder, entries)) << sdk.LastError();
    for (const TFileEntry& entry : entries) {
        // Following these two would list the same folder or its parent again, and xorriso's
        // listing has no such paths.
        if (entry.FileName == u"." || entry.FileName == u"..")
            continue;
        const std::string path = prefix + "/" + Utf16ToUtf8(entry.FileName);
        const bool isFolder = entry.Attrib.Contains(ftDirectory);
        // A folder gets -1 whatever size its entry reports, which is the same mark
        // ListThroughXorriso uses.
        out[path] = Listed{isFolder ? -1 : entry.FileSize, entry.DateTime};
        if (isFolder)
            ListThroughWrapper(sdk, folder + entry.FileName + u"\\", path, out);
    }
}

// Paths and sizes of `xorriso -find / -exec lsdl` ("-rw-r--r-- 1 0 0 5000
// Dec 16 22:15 '/top.bin'").
std::map<std::string, std::int64_t> ListThroughXorriso(const std::string& image)
{
    // xorriso's own messages go to stderr and are dropped, so that the parser below sees the
    // listing alone.
    const CommandResult run = RunCommand("xorriso -indev " + ShellQuote(image) + " -find / -exec lsdl 2>/dev/null");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::map<std::string, std::int64_t> listed;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        // The npos test comes first, which also keeps back() from being called on an empty line.
        const auto quote = line.find('\'');
        if (quote == std::string::npos || line.back() != '\'')
            continue;
        // Cuts off both quotes: in "x '/a'" the quote is at 2 and the length is 6, so 6 - 2 - 2 =
        // 2 characters remain, "/a".
        const std::string path = line.substr(quote + 1, line.size() - quote - 2);
        // The wrapper's listing begins below the root, so the root must not count here either.
        if (path == "/")
            continue;
        // Only the part before the quote is split at blanks, so a path with spaces cannot shift
        // the fields.
        std::istringstream fields(line.substr(0, quote));
        std::string mode, links, owner, group;
        std::int64_t size = 0;
        fields >> mode >> links >> owner >> group >> size;
        listed[path] = mode[0] == 'd' ? -1 : size;
    }
    return listed;
}

class WrapperOnRealEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteRandomFile(m_source.Path() / "top.bin", 5000, 1);
        // 6161 bytes: three full 2048-byte sectors and 17 bytes in a fourth, so a size rounded to
        // sectors would show up.
        WriteRandomFile(m_source.Path() / "Folder" / "Inner" / "data.bin", 3 * 2048 + 17, 2);
        // Exactly one sector, the other side of that boundary.
        WriteRandomFile(m_source.Path() / "Folder" / "Long name with spaces.txt", 2048, 3);
        // The literal is split because a hex escape takes in every hex digit that follows it; the
        // "e" would otherwise become part of \x9F.
        WriteRandomFile(m_source.Path() / "Gr\xC3\xBC\xC3\x9F"
                                          "e.txt",
                        100, 4);
        WriteRandomFile(m_source.Path() / "empty", 0, 5);
        // No file leads to this folder, so it appears in a listing or a copy only if folders are
        // handled for their own sake.
        fs::create_directories(m_source.Path() / "Folder" / "Empty");
    }

    TempDir m_source;
    // Kept apart from m_source, so that the image and the copies never become part of the tree
    // that is mapped into the image.
    TempDir m_work;
};

} // namespace

TEST_F(WrapperOnRealEngine, SessionWrittenByXorrisoListsAndImportsAsXorrisoReadsIt)
{
    REQUIRE_TOOLS("xorriso", "diff");
    const std::string image = m_work.File("xorriso.iso");
    const CommandResult made = RunCommand("xorriso -outdev " + ShellQuote(image) + " -map " +
                                          ShellQuote(m_source.Path().string()) + " / 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // The engine reads its drive set once, at its first start in this process.
    const std::string drives =
        m_work.Write("drives.txt", "[E:]\nmedium = DVD+R\nstate = closed\nbacking = " + image + "\n");
    setenv("KORVANE_DRIVES", drives.c_str(), 1);

    auto dispatcher = std::make_shared<OwnerThreadDispatcher>();
    TQuorvexSDK sdk(dispatcher);
    sdk.SetDLLName(KESTROM_LIBRARY);
    sdk.SetActive(true);
    ASSERT_TRUE(sdk.Active()) << sdk.LastError();
    ASSERT_TRUE(sdk.GetDevices()) << sdk.LastError();
    ASSERT_EQ(sdk.DeviceCount(), 1);
    sdk.SetReadDevice(1);
    // The setters are judged by LastError, where 0 means the choice was accepted.
    ASSERT_EQ(sdk.LastError(), 0);
    sdk.SetDiskSession(1);
    ASSERT_EQ(sdk.LastError(), 0);

    std::map<std::string, Listed> wrapper;
    ListThroughWrapper(sdk, u"\\", "", wrapper);
    // Counted first, because two empty listings would also compare equal.
    ASSERT_EQ(wrapper.size(), 8u) << "five files and three folders";
    std::map<std::string, std::int64_t> sizes;
    for (const auto& [path, entry] : wrapper)
        sizes[path] = entry.size;
    EXPECT_EQ(sizes, ListThroughXorriso(image));
    // The dates are the source files' modification times.
    for (const auto& [path, entry] : wrapper) {
        // Disc paths begin with a slash, so appending one to the source folder gives the original
        // file.
        struct stat source {};
        ASSERT_EQ(stat((m_source.Path().string() + path).c_str(), &source), 0) << path;
        // Dates are in days, so the tolerance is one and a half seconds; this leaves room for a
        // dropped fraction of a second.
        EXPECT_NEAR(entry.modified, LocalDateTime(source.st_mtime), 1.5 / 86400) << path;
    }

    const std::string imported = m_work.File("imported");
    fs::create_directories(imported);
    bool done = false;
    // Set before the import starts, so that its end cannot be missed and leave PumpUntil waiting.
    sdk.Events().OnJobDone.Set([&](TQuorvexSDK&) { done = true; });
    ASSERT_TRUE(sdk.ImportFile(u"\\", Utf8ToUtf16(imported))) << sdk.LastError();
    dispatcher->PumpUntil([&] { return done; });

    // xorriso copies files out to the local disk only once -osirrox is switched on.
    const std::string extracted = m_work.File("extracted");
    const CommandResult extract = RunCommand("xorriso -osirrox on -indev " + ShellQuote(image) + " -extract / " +
                                             ShellQuote(extracted) + " 2>&1");
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    // With -r, diff exits with 0 only if both trees hold the same names and the same contents, and
    // otherwise its output names the differences.
    const CommandResult diff = RunCommand("diff -r " + ShellQuote(extracted) + " " + ShellQuote(imported) + " 2>&1");
    EXPECT_EQ(diff.exitCode, 0) << diff.output;
    sdk.SetDiskSession(-1);
    sdk.SetActive(false);
}
