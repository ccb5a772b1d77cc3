// The erase step against a software recorder whose BLANK runs on in the
// background, as a real drive's does after an immediate command.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "engine/drive/disc/DiscQueries.h"
#include "engine/projects/tasks/EraseTask.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/RandomBytes.h"

namespace {

// Recorder time that moves a second on at every look: a background
// operation of ten seconds ends after a few polls, in no real time.
class SecondsClock : public Platform::IRecorderClock {
public:
    std::chrono::nanoseconds Now() const override { return std::chrono::seconds(++m_seconds); }

private:
    mutable std::atomic<std::int64_t> m_seconds{0};
};

} // namespace

TEST(EraseTask, QuickCdRwEraseFollowsTheDrivesProgressUntilTheDiscIsBlank)
{
    TempDir dir;
    Platform::RecorderConfig config;
    config.loadedMedium = Platform::MediumKind::CdRw;
    config.initialState = Platform::MediumState::Closed;
    config.backingFile = dir.Write("disc.img", RandomBytes(300 * 2048, 1));
    config.clock = std::make_shared<SecondsClock>();
    config.immediateOperationTime = std::chrono::seconds(10);
    std::string error;
    auto recorder = Platform::SoftwareRecorder::Create(config, error);
    ASSERT_TRUE(recorder) << error;
    TargetPhysicalDevice device(*recorder, MakeDescriptor("E:", "KORVANE ", "SOFT RECORDER   ", "1.00"));

    FakeCallBacks callbacks;
    Projects::EraseParams quick;
    quick.fast = 1;
    EXPECT_EQ(Projects::CreateEraseTask(quick, &callbacks)->Run(&device), ErrNone);
    EXPECT_EQ(callbacks.eraseDone, std::vector<KString>{KString()});

    // The drive's own progress indication, between start and end, in order.
    int between = 0;
    float last = 0;
    for (const auto& step : callbacks.progress) {
        EXPECT_GE(step.done, last);
        last = step.done;
        between += step.done > 0 && step.done < 1;
    }
    EXPECT_GT(between, 0) << "no progress while the drive was blanking";
    bool notBlank = true;
    ASSERT_EQ(DrvLib::IsDiscNotBlank(device, &notBlank), ErrNone);
    EXPECT_FALSE(notBlank);
}
