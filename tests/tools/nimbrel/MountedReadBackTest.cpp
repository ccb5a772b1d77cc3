// Nimbrel's read-back of a mounted disc: a cancel lets the file being read
// finish and lists nothing for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/disc/nimbrel/NimbrelVerify.h"

using namespace Quorvex;

namespace {

// The folders are made first because an ofstream creates a file but not the folders above it. The
// stream is a temporary, so the file is flushed and closed when the statement ends.
void PutMountedFile(const std::filesystem::path& path, std::size_t size)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// Work that runs only when the test says so, one piece at a time.
class HeldWorkers : public IWorkers {
public:
    // Nothing runs here: the two callbacks wait in the queue until the test calls RunOne, so a
    // test can act between two pieces of work.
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
        // The piece is moved out and erased before it runs, because finished may call Start again
        // and grow the vector, which would leave a reference to its front dangling.
        auto [work, finished] = std::move(held.front());
        held.erase(held.begin());
        work();
        finished();
        return true;
    }
    std::vector<std::pair<std::function<void()>, std::function<void()>>> held;
};

class MountedSystem : public FormFakes::System {
public:
    // The letter has to match the drive item the test selects, "E: ACME READER"; any other drive
    // gets an empty path.
    std::string MountPoint(char drive) override { return drive == 'E' ? mountPoint : std::string(); }
    std::string mountPoint;
};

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
    // Counted, not just flagged, so that a second close would show up in the test.
    void Close() override { ++closed; }
    std::string caption, size;
    std::vector<std::string> files;
    bool cancelEnabled = true;
    int closed = 0;
};

} // namespace

TEST(MountedReadBackTest, CancelLetsTheFileBeingReadFinishAndListsNothingForIt)
{
    TempDir dir;
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        PutMountedFile(dir.Path() / name, 5000);
    FormFakes::Services fakes;
    HeldWorkers workers;
    MountedSystem system;
    system.mountPoint = dir.Path();
    FormServices services{fakes.messages, fakes.timers, workers, system, fakes.texts, {}, &fakes.files};
    Quorvex::TQuorvexSDK sdk;
    TMainFormContract main(sdk, services);
    main.DriveItems() = {"E: ACME READER"};
    main.SetSelectedDrive(0);
    std::vector<Nimbrel::VerifyResultRow> rows;
    // The row callback captures rows by reference, so rows is declared first and outlives the
    // presenter.
    Nimbrel::Tfrm_Verify verify(main, {[&](const Nimbrel::VerifyResultRow& row) { rows.push_back(row); }, {}});
    VerifyView view;
    verify.Attach(view);
    verify.Shown();
    fakes.timers.Fire(100);
    // Running the first piece also runs its finished callback, which moves on to the next file.
    // That is why two names have been shown although one file has been read.
    ASSERT_TRUE(workers.RunOne());
    EXPECT_EQ(view.files.size(), 2u) << "the second file is being read";
    verify.CancelClicked();
    EXPECT_FALSE(view.cancelEnabled);
    EXPECT_EQ(view.closed, 0) << "the file being read is finished first";
    // This is the piece that was already held when the cancel came. The view closes after it has
    // run, not at the click.
    ASSERT_TRUE(workers.RunOne());
    EXPECT_EQ(view.closed, 1);
    EXPECT_FALSE(workers.RunOne()) << "nothing more is opened";
    // Of the three files two count as checked: the one read before the cancel and the one finished
    // after it.
    EXPECT_EQ(verify.FilesChecked(), 2);
    EXPECT_TRUE(rows.empty());
}
