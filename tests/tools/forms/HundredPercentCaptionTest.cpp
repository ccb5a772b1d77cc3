// The "100%" caption a main window shows a moment after its run ended.
#include <gtest/gtest.h>

#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/forms/HundredPercentCaption.h"
#include "tools/framework/forms/ToolMainForm.h"

namespace HundredPercentCaptionTests {

using namespace Quorvex;

// Writes each caption into the same list that the tool's own step writes to, so a single
// comparison checks both the texts and their order.
class CaptionView : public FormFakes::MainView<> {
public:
    void SetCaption(const std::string& text) override { steps.push_back("caption " + text); }

    std::vector<std::string> steps;
};

struct CaptionCase {
    const char* name;
    bool attached;
    bool ownStep;
    std::vector<std::string> steps;
};

TEST(HundredPercentCaptionTest, ShowsTheCaptionOfTheTickOnlyWhileTheWindowIsThere)
{
    // In the last case there is an own step but no window, and the expected list is empty: without
    // a window the own step must not run either.
    const CaptionCase cases[] = {
        {"plain", true, false, {"caption 100% Image.iso - Tool"}},
        {"tool's step first", true, true, {"own step", "caption 100% Image.iso - Tool"}},
        {"no window", false, true, {}},
    };
    for (const CaptionCase& c : cases) {
        FormFakes::Timers timers;
        CaptionView view;
        std::string caption = "Tool";
        std::function<void()> ownStep;
        if (c.ownStep)
            ownStep = [&view] { view.steps.emplace_back("own step"); };
        // The window and the caption are handed over as functions over the locals below, so the
        // timer can ask for them at the tick instead of keeping what was true at creation.
        auto timer = CreateHundredPercentTimer(
            timers, [&]() -> IToolMainView* { return c.attached ? &view : nullptr; }, [&] { return caption; }, ownStep);
        EXPECT_EQ(timers.Fire(100), 0) << c.name << ": stopped until the run ends";
        timer->Start();
        // The caption the run set after the timer was made is the one shown.
        caption = "Image.iso - Tool";
        // One timer fires even in the case without a window; only the list of steps shows that the
        // tick then did nothing.
        EXPECT_EQ(timers.Fire(100), 1) << c.name;
        EXPECT_EQ(view.steps, c.steps) << c.name;
        EXPECT_EQ(timers.Fire(100), 0) << c.name << ": one shot";
    }
}

} // namespace HundredPercentCaptionTests
