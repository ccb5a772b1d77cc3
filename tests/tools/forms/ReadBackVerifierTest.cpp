// Reading back a mounted disc's files: the walk's order and counts, reads
// of 1024 bytes, and a file that cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/forms/ReadBackVerifier.h"

using namespace Quorvex;

namespace {

// Builds small folder trees that stand in for a mounted disc and runs the read-back over them.
// ListMounted turns a tree into entries whose paths start at its root and use backslashes, and
// Start reads those entries and reports each byte count to a callback. The results are checked
// straight after Start, so the tests rely on the fake workers having finished by then.
void PutReadBackFile(const std::filesystem::path& path, std::size_t size)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

} // namespace

TEST(MountedReadBackTest, ReadsEveryFileToItsEndInKilobyteReads)
{
    TempDir dir;
    PutReadBackFile(dir.Path() / "one.bin", 1024);
    // One byte more than a single read holds: 1024 bytes and then 1, so a loop that stops after
    // the first read would report 1024.
    PutReadBackFile(dir.Path() / "a" / "b" / "two.bin", 1025);
    PutReadBackFile(dir.Path() / "a" / "empty.dat", 0);
    std::int64_t size = 0;
    EXPECT_EQ(ReadBackVerifier::ReadMountedFile(dir.File("a/b/two.bin"), size), 1025);
    EXPECT_EQ(size, 1025);
    // A file that cannot be opened gives -1, which keeps it apart from an empty file's 0.
    EXPECT_EQ(ReadBackVerifier::ReadMountedFile(dir.File("missing"), size), -1);

    std::vector<ReadBackVerifier::File> files = ReadBackVerifier::ListMounted(dir.Path());
    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back(file.path);
    // The order in which a directory walk returns entries is not specified, so the paths are
    // sorted before they are compared.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"\\a\\b\\two.bin", "\\a\\empty.dat", "\\one.bin"}));

    FormFakes::Workers workers;
    std::vector<std::pair<std::string, std::int64_t>> checked;
    bool finished = false;
    ReadBackVerifier verifier(
        workers, dir.Path(),
        {{},
         [&](const ReadBackVerifier::File& file, std::int64_t read) { checked.emplace_back(file.path, read); },
         [&] { finished = true; }});
    verifier.Start(files);
    EXPECT_TRUE(finished);
    ASSERT_EQ(checked.size(), 3u);
    for (const auto& [path, read] : checked)
        EXPECT_EQ(read, path == "\\one.bin" ? 1024 : path == "\\a\\empty.dat" ? 0 : 1025) << path;
}

TEST(MountedReadBackTest, FileThatCannotBeOpenedReportsNoBytes)
{
    TempDir dir;
    PutReadBackFile(dir.Path() / "good.bin", 3000);
    PutReadBackFile(dir.Path() / "gone.bin", 3000);
    std::vector<ReadBackVerifier::File> files = ReadBackVerifier::ListMounted(dir.Path());
    // Removing the file only after the listing keeps its entry in the list.
    std::filesystem::remove(dir.Path() / "gone.bin"); // listed, but it cannot be opened any more
    FormFakes::Workers workers;
    std::map<std::string, std::int64_t> read;
    // The finish callback is left empty here, so the verifier has to reach its end without one.
    ReadBackVerifier verifier(
        workers, dir.Path(),
        {{}, [&](const ReadBackVerifier::File& file, std::int64_t bytes) { read[file.path] = bytes; }, {}});
    verifier.Start(files);
    // The failed file gives -1 and the other one is still read in full: 3000 bytes are two reads
    // of 1024 and one of 952.
    EXPECT_EQ(read, (std::map<std::string, std::int64_t>{{"\\gone.bin", -1}, {"\\good.bin", 3000}}));
}
