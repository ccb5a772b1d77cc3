// The job exports as a host calls them: steering the running job, and the
// disc copy refused before its job starts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/support/public/kestrom.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/host/EngineInstance.h"
#include "tests/api/EngineJobKit.h"

namespace {

class JobExportsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Initialize(0, 0), ErrNone); }
    void TearDown() override { DeInitialize(); }
};

struct JobCall {
    const char* name;
    std::function<int32_t()> call;
};

// The copy jobs: 27 while a job runs. Otherwise an unknown source drive
// gives 1, and a verify block outside 1..27 (here 0) stops the copy at
// its prepare step with 4.
struct CopyCall : JobCall {
    int32_t whenIdle;
};
std::vector<CopyCall> CopyJobs()
{
    const DiscCopyParameters copy{};
    return {
        {{"CopyDisk", [=] { return CopyDisk(copy); }}, ErrGeneral},
        {{"DACopyDisk", [=] { return DACopyDisk(u"Q:", copy); }}, ErrNotAllowed},
    };
}

// The track jobs: 27 while a job runs.
std::vector<JobCall> TrackJobs()
{
    const AudioGrabParameters grab{};
    return {
        {"GrabAudioTrack", [=] { return GrabAudioTrack(grab, 1, u"/tmp/t.wav"); }},
        {"DAGrabAudioTrack", [=] { return DAGrabAudioTrack(u"E:", grab, 1, u"/tmp/t.wav"); }},
        {"SaveTrackToFile", [] { return SaveTrackToFile(0, 1, u"/tmp/t.iso", 0); }},
        {"DASaveTrackToFile", [] { return DASaveTrackToFile(u"E:", 1, u"/tmp/t.iso", 0); }},
        {"PlayAudioTrack", [] { return PlayAudioTrack(1); }},
        {"DAPlayAudioTrack", [] { return DAPlayAudioTrack(u"E:", 1); }},
    };
}

} // namespace

TEST_F(JobExportsTest, CopyJobsRefusedBeforeTheJobOrWhileBusy)
{
    for (const CopyCall& job : CopyJobs())
        EXPECT_EQ(job.call(), job.whenIdle) << job.name;

    RavIZA::Orbisk& engine = *GetEngine();
    auto task = std::make_unique<BlockingTask>();
    BlockingTask* step = task.get();
    ASSERT_EQ(engine.StartJob(MakeEngineJob(engine, std::move(task))), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return step->started.load(); }));
    for (const CopyCall& job : CopyJobs())
        EXPECT_EQ(job.call(), ErrBusy) << job.name;
    for (const JobCall& job : TrackJobs())
        EXPECT_EQ(job.call(), ErrBusy) << job.name;
    EXPECT_EQ(CheckSignature(), ErrBusy);
    EXPECT_FALSE(step->aborted.load()); // the refusals left the running job alone
    EXPECT_EQ(Abort(), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return !engine.JobRunning(); }));
}

TEST_F(JobExportsTest, AbortAndVerifyFlagNeedARunningJob)
{
    uint8_t verify = 7;
    EXPECT_EQ(Abort(), ErrNotAllowed);
    EXPECT_EQ(SetVerify(1), ErrNotAllowed);
    EXPECT_EQ(GetVerify(&verify), ErrNotAllowed);
    EXPECT_EQ(verify, 7);
    EXPECT_EQ(GetVerify(nullptr), ErrBadParameter);

    RavIZA::Orbisk& engine = *GetEngine();
    auto task = std::make_unique<BlockingTask>();
    BlockingTask* step = task.get();
    ASSERT_EQ(engine.StartJob(MakeEngineJob(engine, std::move(task))), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return step->started.load(); }));
    EXPECT_EQ(SetVerify(0x100), ErrNone); // only the low byte counts: off
    EXPECT_EQ(GetVerify(&verify), ErrNone);
    EXPECT_EQ(verify, 0);
    // The step runs until it is aborted: the job's end shows the abort.
    EXPECT_EQ(Abort(), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return !engine.JobRunning(); }));
}

// The drives come from the drive-set file of this test program: E: holds a
// blank DVD+R, which carries no signature.
TEST_F(JobExportsTest, CheckSignatureNeedsTheReadDevice)
{
    EXPECT_EQ(DACheckSignature(u"Q:"), ErrNotAllowed);
    EXPECT_EQ(DACheckSignature(u"E:"), ErrNoSignature);
    EXPECT_EQ(SetReadDevice(u"E:"), ErrNone);
    EXPECT_EQ(CheckSignature(), ErrNoSignature);
}

TEST_F(JobExportsTest, TrackJobsRefuseDataTracksAndMissingPaths)
{
    // The drives hold data discs: no audio track to rip or play.
    const AudioGrabParameters grab{};
    EXPECT_EQ(GrabAudioTrack(grab, 1, u"/tmp/t.flac"), ErrNotAllowed);
    EXPECT_EQ(GrabAudioTrack(grab, 1, nullptr), ErrBadParameter);
    EXPECT_EQ(DASaveTrackToFile(u"E:", 1, nullptr, 0), ErrBadParameter);
    EXPECT_EQ(DASaveTrackToFile(u"Q:", 1, u"/tmp/t.wav", 0), ErrNotAllowed); // no such drive
    EXPECT_EQ(DAPlayAudioTrack(u"Q:", 1), ErrNotAllowed);
}
