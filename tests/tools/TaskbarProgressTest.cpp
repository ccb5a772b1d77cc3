// Task-bar progress and keep-awake against recording fakes of the desktop:
// what reaches the desktop for each writer, and inert objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/framework/TaskbarProgress.h"

using namespace Quorvex;

namespace {

using Strings = std::vector<std::string>;

// Turns each call into one line of text. The bar owns this object, so the lines go to a log owned
// by the test, which must outlive the bar because the bar's destructor writes too.
class RecordingTaskbar : public ITaskbarList {
public:
    explicit RecordingTaskbar(Strings& log) : m_log(log) {}
    void SetProgressValue(std::uint64_t completed, std::uint64_t total) override
    {
        m_log.push_back("value " + std::to_string(completed) + "/" + std::to_string(total));
    }
    void SetProgressState(TaskbarState state) override
    {
        // States are logged as their numbers. In the tests below 0 shows no progress, 1 is the
        // marquee, 2 normal and 4 an error.
        m_log.push_back("state " + std::to_string(static_cast<int>(state)));
    }

private:
    Strings& m_log;
};

// Logs each request by the same scheme; the log must outlive the TSystemCritical that owns this
// object.
class RecordingKeepAwake : public IKeepAwake {
public:
    explicit RecordingKeepAwake(Strings& log) : m_log(log) {}
    void SetAwake(bool awake) override { m_log.push_back(awake ? "awake" : "may sleep"); }

private:
    Strings& m_log;
};

TEST(TaskbarProgressTest, ARunAsTheToolsDriveIt)
{
    Strings log;
    {
        TWin7TaskProgressBar bar(1, std::make_unique<RecordingTaskbar>(log));
        EXPECT_EQ(log, (Strings{"state 0", "state 2", "state 0"})) << "created hidden";
        log.clear();
        // This call and the next leave a single "state 2" between them.
        bar.SetStyle(tbpsNormal);
        bar.SetVisible(true);
        bar.SetProgress(0);
        bar.SetProgress(57);
        bar.SetStyle(tbpsError);
        bar.SetVisible(true);
        EXPECT_EQ(log, (Strings{"state 2", "value 0/100", "value 57/100", "state 4", "state 2"}))
            << "visible after an error switches back to normal";
        log.clear();
        // A new maximum sends the stored value again at once, unscaled: 57 of 100 becomes 57 of
        // 200.
        bar.SetMax(200);
        EXPECT_EQ(log, Strings{"value 57/200"});
        log.clear();
    }
    // Read after the inner scope has ended, so this line comes from the bar's destructor.
    EXPECT_EQ(log, Strings{"state 0"}) << "freed: no progress left on the entry";
}

TEST(TaskbarProgressTest, MarqueeHoldsValuesAndRestoresTheStoredOne)
{
    Strings log;
    TWin7TaskProgressBar bar(1, std::make_unique<RecordingTaskbar>(log));
    bar.SetVisible(true);
    bar.SetProgress(30);
    log.clear();
    bar.SetMarquee(true);
    // Stored but not sent, since a value would end the indeterminate display.
    bar.SetProgress(40);
    EXPECT_EQ(log, Strings{"state 1"}) << "progress under a marquee stays indeterminate";
    log.clear();
    bar.SetMarquee(false);
    // The order matters: the marquee is cleared, then the value 40 stored meanwhile is sent, and
    // last the normal state returns.
    EXPECT_EQ(log, (Strings{"state 0", "value 40/100", "state 2"}));
}

TEST(TaskbarProgressTest, InertObjectsTakeEveryWriterQuietly)
{
    // Without a task-bar object a handle makes no difference. Maximum and visibility are still
    // remembered, while style and progress keep their initial values.
    for (bool withHandle : {false, true}) {
        TWin7TaskProgressBar bar(withHandle ? 1 : 0, nullptr);
        bar.SetMax(50);
        bar.SetProgress(10);
        bar.SetMarquee(true);
        bar.SetStyle(tbpsError);
        bar.SetVisible(true);
        EXPECT_EQ(bar.Max(), 50);
        EXPECT_EQ(bar.Style(), tbpsNormal);
        EXPECT_TRUE(bar.Visible());
        EXPECT_EQ(bar.Progress(), 0) << "the value is stored only when there is an entry";
    }
}

TEST(SystemCriticalTest, OneRequestPerChangeAndSleepAllowedAtTheEnd)
{
    Strings log;
    {
        TSystemCritical critical(std::make_unique<RecordingKeepAwake>(log));
        EXPECT_EQ(log, Strings{}) << "nothing sent at creation";
        critical.SetIsCritical(true);
        // A repeated value sends nothing, so the four writes give three requests. The fourth line
        // of the log comes from the destructor, which lets the machine sleep again because the
        // state was still critical.
        critical.SetIsCritical(true);
        critical.SetIsCritical(false);
        critical.SetIsCritical(true);
    }
    EXPECT_EQ(log, (Strings{"awake", "may sleep", "awake", "may sleep"}));

    // With nothing to send to, the flag itself is still kept.
    TSystemCritical inert(nullptr);
    inert.SetIsCritical(true);
    EXPECT_TRUE(inert.IsCritical());
}

} // namespace
