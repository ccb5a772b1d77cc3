// libKestrom.so checked from outside: its exported names, its ABI against
// the baseline in the tree, its record layouts as the debug information
// shows them, and two hosts that load it (one in C, one in Python).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

namespace {

// Fails under CI when the program is missing, skips elsewhere.
#define REQUIRE_PROGRAM(name)                                                                                          \
    do {                                                                                                               \
        if (!HaveProgram(name)) {                                                                                      \
            if (std::getenv("CI"))                                                                                     \
                FAIL() << name << " is missing (scripts/setup.sh)";                                                    \
            GTEST_SKIP() << name << " is not installed";                                                               \
        }                                                                                                              \
    } while (0)

// The functions the public header declares.
std::set<std::string> HeaderFunctions()
{
    std::ifstream in(KESTROM_HEADER);
    std::stringstream text;
    text << in.rdbuf();
    const std::string header = text.str();
    const std::string list = header.substr(header.find("#define KESTROM_FUNCTIONS(X)"));
    std::set<std::string> names;
    const std::regex entry(R"(X\(\w+, (\w+),)");
    for (std::sregex_iterator it(list.begin(), list.end(), entry), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

// What a program not built with the sanitizer needs before it can load an
// instrumented library.
std::string SanitizerPreload()
{
#ifdef KESTROM_SANITIZER_RUNTIME
    return "LD_PRELOAD=" + ShellQuote(KESTROM_SANITIZER_RUNTIME) + " ASAN_OPTIONS=detect_leaks=0 ";
#else
    return "";
#endif
}

// A drive-set file with two recorders for the hosts.
std::string DriveSet(const TempDir& dir)
{
    return dir.Write("drives.txt", "[E:]\nproduct = E RECORDER\nmedium = DVD+R\n[F:]\nproduct = F RECORDER\n");
}

} // namespace

TEST(LibraryTest, ExportsExactlyTheHeadersFunctions)
{
    REQUIRE_PROGRAM("nm");
    const CommandResult listing = RunCommand("nm -D --defined-only " + ShellQuote(KESTROM_LIBRARY));
    ASSERT_EQ(listing.exitCode, 0);
    std::set<std::string> exported;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name)
            exported.insert(name);
    }
    const std::set<std::string> declared = HeaderFunctions();
    ASSERT_FALSE(declared.empty());
    EXPECT_EQ(exported, declared);
}

TEST(LibraryTest, AbiMatchesTheBaseline)
{
    REQUIRE_PROGRAM("abidiff");
    const std::string include = std::string(KORVANE_SOURCE_DIR) + "/engine/support/public";
    const CommandResult diff =
        RunCommand("abidiff --exported-interfaces-only --drop-private-types --headers-dir2 " + ShellQuote(include) +
                   " " + ShellQuote(KESTROM_ABI_BASELINE) + " " + ShellQuote(KESTROM_LIBRARY) + " 2>&1");
    EXPECT_EQ(diff.exitCode, 0) << diff.output
                                << "\nAfter an intended change: abidw --no-corpus-path --no-show-locs "
                                   "--exported-interfaces-only --headers-dir engine/support/public "
                                   "--drop-private-types --out-file tests/api/abi/libKestrom.abi libKestrom.so";
}

// Read with gdb: the engine keeps records of its own under some of the same
// names inside its namespaces, and gdb, unlike pahole, tells them apart.
// Natural alignment would pad every record here but SpeedEntry, so a right
// size also shows the packing.
TEST(LibraryTest, PackedRecordsHaveTheirPublishedSizes)
{
    REQUIRE_PROGRAM("gdb");
    const struct {
        const char* record;
        int size;
    } records[] = {{"VideoFormat", 41},        {"DeviceInformation", 4228},     {"SpeedEntry", 16},
                   {"MediumInformation", 174}, {"SessionInformation", 45},      {"TrackInformation", 14},
                   {"DiscCopyParameters", 39}, {"ImageCreateParameters", 2150}, {"AudioGrabParameters", 103},
                   {"TrackStorage", 32}};
    std::string command = "gdb -batch -nx";
    for (const auto& r : records)
        command += " -ex " + ShellQuote(std::string("ptype/o struct ") + r.record);
    const CommandResult layout = RunCommand(command + " " + ShellQuote(KESTROM_LIBRARY) + " 2>&1");
    const std::regex total(R"(total size \(bytes\):\s+(\d+))");
    std::vector<int> sizes;
    for (std::sregex_iterator it(layout.output.begin(), layout.output.end(), total), end; it != end; ++it)
        sizes.push_back(std::stoi((*it)[1]));
    ASSERT_EQ(sizes.size(), std::size(records)) << layout.output;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], records[i].size) << records[i].record;
}

TEST(LibraryTest, HostWrittenInCLoadsAndDrivesTheLibrary)
{
    TempDir dir;
    const CommandResult run = RunCommand("KORVANE_DRIVES=" + ShellQuote(DriveSet(dir)) + " " +
                                         ShellQuote(KESTROM_C_HOST) + " " + ShellQuote(KESTROM_LIBRARY) + " 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("text 27: Not allowed while burning."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("device: E:  ["), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("device: F:  ["), std::string::npos) << run.output;
}

TEST(LibraryTest, PythonHostLoadsTheLibraryWithTheHeadersLayouts)
{
#ifdef KESTROM_NO_PYTHON_HOST
    GTEST_SKIP() << "the thread sanitizer's runtime cannot be loaded into Python; the C host covers this build";
#endif
    REQUIRE_PROGRAM("python3");
    TempDir dir;
    const CommandResult run = RunCommand("KORVANE_DRIVES=" + ShellQuote(DriveSet(dir)) + " " + SanitizerPreload() +
                                         "python3 " + ShellQuote(KESTROM_CTYPES_HOST) + " " +
                                         ShellQuote(KESTROM_LIBRARY) + " " + ShellQuote(KESTROM_HEADER) + " 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("device: E:  ["), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("E: medium DVD+R 11"), std::string::npos) << run.output;
}
