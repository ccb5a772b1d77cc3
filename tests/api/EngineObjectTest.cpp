#include "engine/api/Orbisk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "engine/api/HandleRegistry.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/filesys/read/SessionDetection.h"
#include "tests/api/EngineJobKit.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

using RavIZA::Orbisk;
using namespace std::chrono_literals;

namespace {

// An engine without drives.
class EngineObjectTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_engine.StartUp(0, false), ErrNone); }

    std::unique_ptr<IThreadedJob> MakeJob(std::unique_ptr<Projects::ITask> task)
    {
        return MakeEngineJob(m_engine, std::move(task));
    }

    // After a job ended, the next one starts: a blocking job starts and
    // is aborted again.
    void ExpectTheNextJobStarts()
    {
        auto task = std::make_unique<BlockingTask>();
        BlockingTask* step = task.get();
        ASSERT_EQ(m_engine.StartJob(MakeJob(std::move(task))), ErrNone);
        ASSERT_TRUE(WaitFor([&] { return step->started.load(); }));
        EXPECT_EQ(m_engine.Abort(), ErrNone);
        ASSERT_TRUE(WaitFor([&] { return !m_engine.JobRunning(); }));
    }

    Orbisk m_engine{RavIZA::TransportFactories{}};
};

} // namespace

TEST_F(EngineObjectTest, StartAndShutDownOnlyOnce)
{
    EXPECT_EQ(m_engine.StartUp(0, false), ErrNotAllowed);
    EXPECT_EQ(m_engine.ShutDown(), ErrNone);
    EXPECT_EQ(m_engine.ShutDown(), ErrNotAllowed);
    EXPECT_EQ(m_engine.StartUp(0, false), ErrNone); // a shut-down object starts again
}

TEST_F(EngineObjectTest, DeviceResolutionRefusesBadIndexesAndUnknownNames)
{
    int calls = 0;
    auto body = [&](DrvLib::MMDevice&) { return ++calls, 0; };
    EXPECT_EQ(m_engine.WithDevice(-3, false, body), ErrBadRequest);
    EXPECT_EQ(m_engine.WithDevice(0, false, body), ErrBadRequest);  // no burn device selected
    EXPECT_EQ(m_engine.WithDevice(-2, false, body), ErrNotAllowed); // no read device
    EXPECT_EQ(m_engine.WithNamedDevice(u"Q:", false, body), ErrNotAllowed);
    EXPECT_EQ(calls, 0);
}

TEST_F(EngineObjectTest, AnEngineExceptionBecomesTheResultAndFreesTheMutex)
{
    EXPECT_EQ(m_engine.Call([]() -> int { throw KException(ErrTooMuchData); }), ErrTooMuchData);
    EXPECT_EQ(m_engine.Call([]() -> int { throw std::runtime_error("x"); }), ErrGeneral);
    auto other = std::async(std::launch::async, [&] { return m_engine.Call([] { return 7; }); });
    ASSERT_EQ(other.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(other.get(), 7);
}

TEST_F(EngineObjectTest, ARunningJobRefusesCallsUntilItEnds)
{
    auto task = std::make_unique<BlockingTask>();
    BlockingTask* step = task.get();
    ASSERT_EQ(m_engine.StartJob(MakeJob(std::move(task))), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return step->started.load(); }));

    EXPECT_EQ(m_engine.CallWhenIdle([] { return 0; }), ErrBusy);
    EXPECT_EQ(m_engine.StartJob(MakeJob(std::make_unique<BlockingTask>())), ErrBusy);
    EXPECT_EQ(m_engine.Call([] { return 0; }), ErrNone); // operations without the job check still run

    EXPECT_EQ(m_engine.Abort(), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return !m_engine.JobRunning(); }));
    EXPECT_EQ(m_engine.Abort(), ErrNotAllowed);
    EXPECT_EQ(m_engine.CallWhenIdle([] { return 0; }), ErrNone);
}

// The job thread still calls back into the engine object: shutting down
// stops it and waits for its end first.
TEST_F(EngineObjectTest, ShutDownAbortsAndWaitsForTheRunningJob)
{
    auto task = std::make_unique<BlockingTask>();
    BlockingTask* step = task.get();
    ASSERT_EQ(m_engine.StartJob(MakeJob(std::move(task))), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return step->started.load(); }));
    EXPECT_EQ(m_engine.ShutDown(), ErrNone);
    EXPECT_FALSE(m_engine.JobRunning());
}

namespace {

struct Reentry {
    Orbisk* engine;
    std::atomic<int> texts{0};
};

// Runs on the event thread and calls into the engine again, as a host that
// calls an export from its callback does.
void InfoTextCallingBack(const char16_t*, int32_t, void* user)
{
    auto* reentry = static_cast<Reentry*>(user);
    reentry->engine->Call([] { return 0; });
    ++reentry->texts;
}

} // namespace

// A job thread queues events while holding the engine mutex; the host's
// callback on the event thread takes that mutex in a nested call. Neither
// may wait for the other.
TEST_F(EngineObjectTest, CallbacksThatCallBackDoNotDeadlockAgainstTheJob)
{
    Reentry reentry{&m_engine};
    m_engine.Events().Register(RavIZA::EventDispatcher::Event::InfoText,
                               reinterpret_cast<RavIZA::EventDispatcher::AnyCallback>(InfoTextCallingBack), &reentry);
    auto task = std::make_unique<BlockingTask>([this] {
        m_engine.Call([this] {
            m_engine.Events().OnInfoText(u"step", 1);
            m_engine.Events().SetProgress(0.5f, 0, 0, 1, 2);
            return 0;
        });
    });
    BlockingTask* step = task.get();
    ASSERT_EQ(m_engine.StartJob(MakeJob(std::move(task))), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return reentry.texts.load() > 20; }));
    step->Abort();
    ASSERT_TRUE(WaitFor([&] { return !m_engine.JobRunning(); }));
    EXPECT_EQ(m_engine.ShutDown(), ErrNone);
}

// The engine's image device plays an existing image, and its track
// information names the file systems the session holds.
TEST(EngineImageDevice, PlaysAnImageWhoseTrackNamesItsFileSystems)
{
    REQUIRE_TOOLS("genisoimage");
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "source");
    std::ofstream(dir.Path() / "source" / "file.txt") << "text\n";
    const std::string image = (dir.Path() / "disc.iso").string();
    ASSERT_EQ(
        RunCommand("genisoimage -quiet -J -o " + ShellQuote(image) + " " + ShellQuote((dir.Path() / "source").string()))
            .exitCode,
        0);

    DrvLib::SetSessionFileSystemDetector(nullptr); // the engine's start registers it
    Orbisk engine{RavIZA::TransportFactories{}};
    ASSERT_EQ(engine.StartUp(0, true), ErrNone);
    ASSERT_TRUE(engine.Devices().SetImageFilePath(KString::FromUtf8(image.c_str())));
    DrvLib::TrackInformation track;
    EXPECT_EQ(engine.WithNamedDevice(u"#:", true,
                                     [&](DrvLib::MMDevice& device) {
                                         return DrvLib::QueryTrackInformation(device, 1, track,
                                                                              DrvLib::kQueryFileSystems);
                                     }),
              ErrNone);
    EXPECT_EQ(track.fileSystems, FileSys::kFileSystemISO9660 | FileSys::kFileSystemJoliet);
}

TEST(HandleRegistryTest, HandlesAreNeverReusedAndReleaseOnlyOnce)
{
    RavIZA::HandleRegistry<int> registry;
    const int first = registry.Add(std::make_unique<int>(10));
    const int second = registry.Add(std::make_unique<int>(20));
    EXPECT_EQ(registry.Release(first), ErrNone);
    EXPECT_EQ(registry.Release(first), ErrInvalidHandle);
    EXPECT_FALSE(registry.Find(first).has_value());
    EXPECT_EQ(registry.Find(second).value(), 20);
    const int third = registry.Add(std::make_unique<int>(30));
    EXPECT_GT(third, second);
    for (int bad : {-1, 99})
        EXPECT_EQ(registry.Release(bad), ErrInvalidHandle);
    EXPECT_EQ(registry.LiveCount(), 2u);
}

namespace {

// A job whose thread cannot be created.
class UnstartableJob : public IThreadedJob {
public:
    int Start() override { return ErrGeneral; }
    bool Abort() override { return false; }
    void SetVerifyFlag(bool) override {}
    bool GetVerifyFlag() override { return false; }
};

} // namespace

// A job that never started leaves nothing behind: the next job starts.
TEST_F(EngineObjectTest, AJobWhoseThreadFailsToStartIsNotLeftCurrent)
{
    EXPECT_EQ(m_engine.StartJob(std::make_unique<UnstartableJob>()), ErrGeneral);
    EXPECT_FALSE(m_engine.JobRunning());
    EXPECT_EQ(m_engine.Abort(), ErrNotAllowed);
    ExpectTheNextJobStarts();
}

// An abort once the steps are done stops the verification; the job ends
// with JobDone, is no longer current, and the next job starts.
TEST_F(EngineObjectTest, AbortDuringVerificationEndsTheJobAndTheNextOneStarts)
{
    std::atomic<int> jobsDone{0};
    m_engine.Events().Register(RavIZA::EventDispatcher::Event::JobDone,
                               reinterpret_cast<RavIZA::EventDispatcher::AnyCallback>(
                                   +[](void* done) { ++*static_cast<std::atomic<int>*>(done); }),
                               &jobsDone);
    auto tasks = std::make_unique<TaskList>(false, true, &m_engine.Events());
    tasks->AddTask(std::make_unique<WritingTask>());
    auto verification = std::make_shared<BlockingVerifier::Flags>();
    tasks->SetVerifier(std::make_unique<BlockingVerifier>(verification));
    ASSERT_EQ(m_engine.StartJob(ThreadedJob::Create(&m_engine, std::make_unique<FakeDevice>("E:"), std::move(tasks),
                                                    &m_engine.Events())),
              ErrNone);
    ASSERT_TRUE(WaitFor([&] { return verification->started.load(); }));
    EXPECT_EQ(m_engine.Abort(), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return jobsDone.load() == 1; }));
    EXPECT_TRUE(verification->aborted.load());
    EXPECT_FALSE(m_engine.JobRunning());
    EXPECT_EQ(m_engine.Abort(), ErrNotAllowed);
    ExpectTheNextJobStarts();
    EXPECT_TRUE(WaitFor([&] { return jobsDone.load() == 2; }));
}

namespace {

// A step whose destruction, on the job's thread after the job's end, is
// slow: the job's code still runs then.
class SlowlyDestroyedTask : public Projects::ITask {
public:
    explicit SlowlyDestroyedTask(std::shared_ptr<std::atomic<bool>> destroyed) : m_destroyed(std::move(destroyed)) {}
    ~SlowlyDestroyedTask() override
    {
        std::this_thread::sleep_for(100ms);
        *m_destroyed = true;
    }
    int Run(DrvLib::MMDevice*) override { return ErrNone; }
    bool HasWrittenToMedium() override { return false; }
    std::uint64_t GetTotalBytes() override { return 0; }
    void Abort() override {}

private:
    std::shared_ptr<std::atomic<bool>> m_destroyed;
};

} // namespace

// The host unloads the library once the engine has gone: by then no code of
// an ended job may still run, nor may its end mark the next job ended.
TEST_F(EngineObjectTest, AnEndedJobIsJoinedBeforeTheNextStartsAndBeforeTheEngineGoes)
{
    for (const bool startAnother : {true, false}) {
        auto destroyed = std::make_shared<std::atomic<bool>>(false);
        ASSERT_EQ(m_engine.StartJob(MakeJob(std::make_unique<SlowlyDestroyedTask>(destroyed))), ErrNone);
        ASSERT_TRUE(WaitFor([&] { return !m_engine.JobRunning(); }));
        if (startAnother) {
            ExpectTheNextJobStarts();
            EXPECT_TRUE(destroyed->load());
        } else {
            EXPECT_EQ(m_engine.ShutDown(), ErrNone);
            EXPECT_TRUE(destroyed->load());
        }
    }
}

TEST_F(EngineObjectTest, VerifyFlagBelongsToTheRunningJob)
{
    bool verify = true;
    EXPECT_EQ(m_engine.SetVerify(true), ErrNotAllowed);
    EXPECT_EQ(m_engine.GetVerify(verify), ErrNotAllowed);

    auto task = std::make_unique<BlockingTask>();
    BlockingTask* step = task.get();
    ASSERT_EQ(m_engine.StartJob(MakeJob(std::move(task))), ErrNone);
    // The job takes its list's flag (off here) when its thread starts.
    ASSERT_TRUE(WaitFor([&] { return step->started.load(); }));
    ASSERT_EQ(m_engine.GetVerify(verify), ErrNone);
    EXPECT_FALSE(verify);
    EXPECT_EQ(m_engine.SetVerify(true), ErrNone);
    ASSERT_EQ(m_engine.GetVerify(verify), ErrNone);
    EXPECT_TRUE(verify);
    step->Abort();
    ASSERT_TRUE(WaitFor([&] { return !m_engine.JobRunning(); }));
}
