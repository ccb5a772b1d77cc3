// Verification after a burn, through the exports, on a recorder that cannot
// read some of the sectors it wrote: every damaged file is reported and
// counted, the readable ones pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/api/Orbisk.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/host/EngineInstance.h"
#include "engine/support/public/kestrom.h"
#include "tests/api/EmulatedDrives.h"
#include "tests/api/EngineJobKit.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/RandomBytes.h"

namespace fs = std::filesystem;

namespace {

// The verification events as the host receives them.
struct VerifyEvents {
    // Guards the lists, which callbacks fill during the job and the test reads at the end. The
    // callbacks take no object of their own: each gets the address of this struct back as its last
    // argument and casts it.
    std::mutex mutex;
    std::vector<std::u16string> checked;
    std::vector<std::u16string> failed;
    std::vector<std::u16string> failureTexts;
    std::vector<int32_t> done;
    // Atomic, so the wait for the end of the job can poll it without taking the mutex.
    std::atomic<int> jobsDone{0};

    static void OnFile(const char16_t* name, void* self)
    {
        auto* events = static_cast<VerifyEvents*>(self);
        std::lock_guard<std::mutex> lock(events->mutex);
        events->checked.emplace_back(name);
    }
    static void OnError(const char16_t* name, const char16_t* text, void* self)
    {
        auto* events = static_cast<VerifyEvents*>(self);
        std::lock_guard<std::mutex> lock(events->mutex);
        events->failed.emplace_back(name);
        events->failureTexts.emplace_back(text);
    }
    static void OnDone(int32_t errors, void* self)
    {
        auto* events = static_cast<VerifyEvents*>(self);
        std::lock_guard<std::mutex> lock(events->mutex);
        events->done.push_back(errors);
    }
    static void OnJobDone(void* self) { ++static_cast<VerifyEvents*>(self)->jobsDone; }
};

// The first sector the prepared project gives a file of its root.
std::uint32_t StartOf(const char16_t* name)
{
    // Stays 0 when the root has no file of that name; the caller asserts on a start above 0 before
    // it uses the address.
    std::uint32_t start = 0;
    GetEngine()->WithProject([&](Projects::IProject& project) {
        if (const FileSys::File* file = project.GetRoot()->GetFile(name))
            start = file->GetStartAddress();
        return 0;
    });
    return start;
}

} // namespace

TEST(VerifyUnreadableDisc, EveryFileWithUnreadableSectorsIsCountedOnce)
{
    // Drive E: is the blank DVD+R the api tests declare for the process.
    Platform::SoftwareRecorder* recorder = RecorderOf("E:");
    ASSERT_TRUE(recorder) << "drive E: is not a software recorder";
    TempDir source;
    // The sizes decide which sectors exist. b.bin fills 20 sectors exactly; c.bin has 40955 bytes,
    // so it also takes 20, the last one holding 2043 bytes. Both have sectors 0 to 19 counted from
    // their start.
    WriteRandomFile(source.Path() / "a.txt", 100, 1);
    WriteRandomFile(source.Path() / "b.bin", 20 * 2048, 2);
    WriteRandomFile(source.Path() / "c.bin", 20 * 2048 - 5, 3);
    WriteRandomFile(source.Path() / "d.txt", 3000, 4);

    ASSERT_EQ(Initialize(0, 0), ErrNone);
    // The engine is handed this address for four callbacks, so the struct has to outlive the job;
    // DeInitialize runs before it goes out of scope.
    VerifyEvents events;
    ASSERT_EQ(SetVerifyFileEventCallback(&VerifyEvents::OnFile, &events), ErrNone);
    ASSERT_EQ(SetVerifyErrorEventCallback(&VerifyEvents::OnError, &events), ErrNone);
    ASSERT_EQ(SetVerifyDoneEventCallback(&VerifyEvents::OnDone, &events), ErrNone);
    ASSERT_EQ(SetJobDoneEventCallback(&VerifyEvents::OnJobDone, &events), ErrNone);
    ASSERT_EQ(CreateProject(2, -1), ErrNone);
    ProjectOptions options;
    ASSERT_EQ(GetOptions(&options), ErrNone);
    options.JolietFileSystem = 1;
    // Without this option the burn would end with no verification and none of the file events
    // checked below.
    options.VerifyAfterBurn = 1;
    options.EjectAfterBurn = 0;
    ASSERT_EQ(SetOptions(options), ErrNone);
    const std::u16string folder = source.Path().u16string();
    AddDirRecord add{};
    add.SourceDirPath = folder.c_str();
    add.DestinationPath = u"\\";
    add.FileSpecification = u"*";
    add.FileAttributes = 0x7F;
    add.Recursive = 1;
    ASSERT_EQ(AddDir(add), ErrNone);
    // The project is prepared before the burn so that the files' start addresses can be looked up
    // and the faults placed on them.
    ASSERT_EQ(DAPrepare(u"E:"), ErrNone);

    // Two sectors inside b.bin and the last sector of c.bin.
    const std::uint32_t b = StartOf(u"b.bin");
    const std::uint32_t c = StartOf(u"c.bin");
    ASSERT_GT(b, 0u);
    ASSERT_GT(c, 0u);
    // Sectors 7 and 8 of b.bin: two faults in one file, which must still count as one error.
    recorder->Faults().UnreadableSectors(b + 7, 2);
    // Sector 19 is the last of c.bin, the one only partly filled with file data.
    recorder->Faults().UnreadableSectors(c + 19, 1);

    ASSERT_EQ(DABurn(u"E:"), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return events.jobsDone.load() == 1; }));
    // The recorder belongs to the whole process, so faults left behind would reach whatever uses
    // drive E: next.
    recorder->Faults().Clear();
    EXPECT_EQ(DeInitialize(), ErrNone);

    std::lock_guard<std::mutex> lock(events.mutex);
    // One verification, two errors. Three sectors are unreadable, so a count by sector would give
    // 3; the count is by file.
    EXPECT_EQ(events.done, std::vector<int32_t>{2});
    // Sorted because the test does not fix the order in which files are reported.
    std::sort(events.failed.begin(), events.failed.end());
    EXPECT_EQ(events.failed, (std::vector<std::u16string>{u"E:\\b.bin", u"E:\\c.bin"}));
    for (const std::u16string& text : events.failureTexts)
        EXPECT_EQ(text, u"The burned file differs from the source file.");
    // A damaged file appears here as well as in the failed list: the file event comes for all four
    // files, whatever the result.
    std::sort(events.checked.begin(), events.checked.end());
    EXPECT_EQ(events.checked, (std::vector<std::u16string>{u"E:\\a.txt", u"E:\\b.bin", u"E:\\c.bin", u"E:\\d.txt"}));
}
