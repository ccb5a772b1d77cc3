// Reading back a mounted disc's files: the walk's order and counts, reads
// of 1024 bytes, short files found, and a cancel that lets the file being
// read finish.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/disc/nimbrel/NimbrelVerify.h"
#include "tools/framework/forms/ReadBackVerifier.h"

using namespace Quorvex;

namespace {

// Creates the parent folders first; a size of 0 leaves an empty file.
void Put(const std::filesystem::path& path, std::size_t size)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// Work that runs only when the test says so, one piece at a time.
class HeldWorkers : public IWorkers {
public:
    // Queues the work together with its end callback and returns a bare worker. Nothing runs until
    // RunOne, so a test can act while a read is pending.
    std::unique_ptr<IWorker> Start(std::function<void()> work, std::function<void()> finished) override
    {
        held.emplace_back(std::move(work), std::move(finished));
        return std::make_unique<IWorker>();
    }
    // Runs the oldest piece; false when none waits.
    bool RunOne()
    {
        if (held.empty())
            return false;
        // The piece is moved out and erased before it runs, because its end callback may call
        // Start again. That appends to the same vector, and a reference into it could then dangle.
        auto [work, finished] = std::move(held.front());
        held.erase(held.begin());
        work();
        finished();
        return true;
    }
    std::vector<std::pair<std::function<void()>, std::function<void()>>> held;
};

// Only drive E has a mount point here; other letters get an empty one.
class MountedSystem : public FormFakes::System {
public:
    std::string MountPoint(char drive) override { return drive == 'E' ? mountPoint : std::string(); }
    std::string mountPoint;
};

// Keeps what the form shows. The files grow by one for each path set, which tells how far the walk
// has come, and closing is counted so that a second close would be noticed.
class VerifyView : public Nimbrel::IVerifyView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetLabels(const std::string&, const std::string&, const std::string&, const std::string&,
                   const std::string&) override
    {
    }
    void SetFile(const std::string& path) override { files.push_back(path); }
    void SetSize(const std::string& text) override { size = text; }
    void SetFilesCount(std::int64_t) override {}
    void SetErrorCount(std::int64_t) override {}
    void SetCancelEnabled(bool enabled) override { cancelEnabled = enabled; }
    void Close() override { ++closed; }
    std::string caption, size;
    std::vector<std::string> files;
    bool cancelEnabled = true;
    int closed = 0;
};

} // namespace

// The sizes sit around the read length: 1024 bytes fill one read exactly, 1025 need a second read
// for a single byte, and 0 give nothing to read.
TEST(MountedReadBackTest, ReadsEveryFileToItsEndInKilobyteReads)
{
    TempDir dir;
    Put(dir.Path() / "one.bin", 1024);
    Put(dir.Path() / "a" / "b" / "two.bin", 1025);
    Put(dir.Path() / "a" / "empty.dat", 0);
    std::int64_t size = 0;
    // The return value is the number of bytes really read and the second argument receives the
    // file's size. A short file is one where the two differ.
    EXPECT_EQ(ReadBackVerifier::ReadMountedFile(dir.File("a/b/two.bin"), size), 1025);
    EXPECT_EQ(size, 1025);
    EXPECT_EQ(ReadBackVerifier::ReadMountedFile(dir.File("missing"), size), -1);

    std::vector<ReadBackVerifier::File> files = ReadBackVerifier::ListMounted(dir.Path());
    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back(file.path);
    // Directory order is not fixed, so the paths are sorted before comparing. They start at the
    // disc's root and use backslashes, although the mounted folder is an ordinary path.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"\\a\\b\\two.bin", "\\a\\empty.dat", "\\one.bin"}));

    FormFakes::Workers workers;
    std::vector<std::pair<std::string, std::int64_t>> checked;
    bool finished = false;
    // The first callback is left empty, so the verifier has to work without it. The other two
    // receive each file's byte count and the end of the run.
    ReadBackVerifier verifier(
        workers, dir.Path(),
        {{},
         [&](const ReadBackVerifier::File& file, std::int64_t read) { checked.emplace_back(file.path, read); },
         [&] { finished = true; }});
    verifier.Start(files);
    // These workers run their work inside Start, so the end is already reported when it returns.
    EXPECT_TRUE(finished);
    ASSERT_EQ(checked.size(), 3u);
    for (const auto& [path, read] : checked)
        EXPECT_EQ(read, path == "\\one.bin" ? 1024 : path == "\\a\\empty.dat" ? 0 : 1025) << path;
}

TEST(MountedReadBackTest, FileThatCannotBeOpenedReportsNoBytes)
{
    TempDir dir;
    Put(dir.Path() / "good.bin", 3000);
    Put(dir.Path() / "gone.bin", 3000);
    std::vector<ReadBackVerifier::File> files = ReadBackVerifier::ListMounted(dir.Path());
    // The path is still in the list taken before, so the failure happens at opening time. It is
    // reported as -1, because 0 is the valid count of an empty file, and the walk still reads
    // good.bin.
    std::filesystem::remove(dir.Path() / "gone.bin"); // listed, but it cannot be opened any more
    FormFakes::Workers workers;
    std::map<std::string, std::int64_t> read;
    ReadBackVerifier verifier(
        workers, dir.Path(),
        {{}, [&](const ReadBackVerifier::File& file, std::int64_t bytes) { read[file.path] = bytes; }, {}});
    verifier.Start(files);
    EXPECT_EQ(read, (std::map<std::string, std::int64_t>{{"\\gone.bin", -1}, {"\\good.bin", 3000}}));
}

// Steps through a verification one file at a time, so that the cancel falls exactly between the
// start of the second read and its end.
TEST(MountedReadBackTest, CancelLetsTheFileBeingReadFinishAndListsNothingForIt)
{
    TempDir dir;
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        Put(dir.Path() / name, 5000);
    FormFakes::Services fakes;
    HeldWorkers workers;
    MountedSystem system;
    system.mountPoint = dir.Path();
    // The held workers and the mounted system replace the usual fakes, while messages, timers,
    // texts and files stay with the shared set.
    FormServices services{fakes.messages, fakes.timers, workers, system, fakes.texts, {}, &fakes.files};
    Quorvex::TQuorvexSDK sdk;
    TMainFormContract main(sdk, services);
    main.DriveItems() = {"E: ACME READER"};
    main.SetSelectedDrive(0);
    std::vector<Nimbrel::VerifyResultRow> rows;
    Nimbrel::Tfrm_Verify verify(main, {[&](const Nimbrel::VerifyResultRow& row) { rows.push_back(row); }, {}});
    VerifyView view;
    verify.Attach(view);
    verify.Shown();
    // The timer set off by showing the form queues the first read.
    fakes.timers.Fire(100);
    // Running the first piece reads one file. Its end callback then shows the second path and
    // queues that read, hence two paths after one piece.
    ASSERT_TRUE(workers.RunOne());
    EXPECT_EQ(view.files.size(), 2u) << "the second file is being read";
    // The second read is queued but has not run. Cancel disables its button at once, while closing
    // waits for the end callback of that read.
    verify.CancelClicked();
    EXPECT_FALSE(view.cancelEnabled);
    EXPECT_EQ(view.closed, 0) << "the file being read is finished first";
    ASSERT_TRUE(workers.RunOne());
    EXPECT_EQ(view.closed, 1);
    EXPECT_FALSE(workers.RunOne()) << "nothing more is opened";
    // Two of the three files were read, and neither leaves a result row, not even the one that was
    // pending when cancel was clicked.
    EXPECT_EQ(verify.FilesChecked(), 2);
    EXPECT_TRUE(rows.empty());
}
