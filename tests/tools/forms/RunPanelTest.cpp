// The run progress panel: bars, percent, times and the end of a copy, one
// panel per recorder.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/forms/RunPanel.h"

using namespace Quorvex;

namespace {

// Drives RunPanel with a fixed wall clock and timers that are fired by hand. The tests pass
// figures to Progress, fire the 100 ms timer to have them drawn in the fake view, and fire the
// 1000 ms timer to move the elapsed time and the speed estimate on. StartClock, StartProgress and
// StartEstimate come before the figures that depend on them, and EndOfCopy closes the run with a
// summary in the log. Noon supplies the time that the log lines carry, so their stamp is always
// [12:00:00].
std::tm Noon()
{
    std::tm at{};
    at.tm_hour = 12;
    return at;
}

// One panel with a view of its own. The view is declared before the panel, so it is still there
// when the panel is destroyed.
struct Recorder {
    explicit Recorder(FormFakes::Services& fakes) : panel(fakes.services, Noon)
    {
        panel.Attach(view);
        // The callback keeps a pointer to this object, so a Recorder must stay where it was built
        // and not be copied.
        panel.OnPercent([this](int percent) { shown.push_back(percent); });
    }
    FormFakes::RunPanelView view;
    RunPanel panel;
    std::vector<int> shown;
};

} // namespace

TEST(RunPanel, TwoRecordersDrawTheirOwnProgress)
{
    // Both recorders use the same timers, so one firing serves both panels and would reveal any
    // progress they shared.
    FormFakes::Services fakes;
    Recorder first(fakes), second(fakes);
    for (Recorder* r : {&first, &second}) {
        r->panel.Reset();
        r->panel.Begin("Preparing compilation...");
        r->panel.StartClock();
        r->panel.StartProgress("Writing to disc...", 1385);
        r->panel.StartEstimate();
    }
    // No figures have arrived yet, so both times show placeholders.
    EXPECT_EQ(first.view.elapsed, "...");
    EXPECT_EQ(first.view.remaining, "calculation...");
    EXPECT_TRUE(first.view.CancelEnabled());
    // The figures are the percent done, the buffer's fill, the bytes written and the total bytes.
    first.panel.Progress(42.5, 80, 300 * 1048576.0, 700 * 1048576.0);
    second.panel.Progress(7, 100, 10 * 1048576.0, 4000 * 1048576.0);
    fakes.timers.Fire(100);
    // Halves round to even, as the bars do.
    EXPECT_EQ(first.view.action, "Writing to disc... 42%");
    EXPECT_EQ(first.view.disc, std::make_pair(42, 100));
    EXPECT_EQ(first.view.usage, "80%");
    EXPECT_EQ(first.view.written, "300 of 700 MB written");
    EXPECT_EQ(second.view.action, "Writing to disc... 7%");
    // The total is grouped in thousands.
    EXPECT_EQ(second.view.written, "10 of 4,000 MB written");
    EXPECT_EQ(first.shown, std::vector<int>{42});
    EXPECT_EQ(second.shown, std::vector<int>{7});

    // The first 10,000,000 bytes are left out of the speed: 314,572,800 less that is 304,572,800
    // bytes in one second, and the 419,430,400 bytes to go take 1.38 s.
    fakes.timers.Fire(1000);
    EXPECT_EQ(first.view.elapsed, "00:00:01");
    // 300 MB in one second past the first 10 MB: 400 MB to go take about 1 s.
    EXPECT_EQ(first.view.remaining, "00:00:01");
    EXPECT_NE(first.panel.AverageSpeed().find("x ("), std::string::npos);

    first.panel.Finalizing();
    fakes.timers.Fire(100);
    EXPECT_EQ(first.view.action, "Closing track...");
    // Finalizing fills the bar by itself, without a further report to the percent callback.
    EXPECT_EQ(first.view.disc, std::make_pair(100, 100));
    EXPECT_EQ(first.view.remaining, "...");
    EXPECT_EQ(first.shown.size(), 1U) << "the bars stop while the track closes";
    EXPECT_EQ(first.view.log.lines.back().text, "[12:00:00] Closing track");
}

TEST(RunPanel, CancelStopsTheBarsAndTheEndOfACopyResetsTheRest)
{
    FormFakes::Services fakes;
    Recorder r(fakes);
    r.panel.Begin("Preparing compilation...");
    r.panel.StartClock();
    r.panel.StartProgress("Writing to disc...", 1385);
    r.panel.Progress(30, 50, 1048576.0, 2 * 1048576.0);
    fakes.timers.Fire(100);
    r.panel.Cancelling();
    // Cancelling clears the second flag at once, so a second press is not possible. The first flag
    // is cleared only after the run has ended.
    EXPECT_EQ(r.view.cancel, std::make_pair(true, false));
    EXPECT_EQ(r.view.action, "Cancelling...");
    // A report that arrives after the cancel must not move the bar from 30 to 60.
    r.panel.Progress(60, 50, 1048576.0, 2 * 1048576.0);
    fakes.timers.Fire(100);
    // The disc bar stays where the burn stopped.
    EXPECT_EQ(r.view.disc, std::make_pair(30, 100));

    // A short log gets no summary, so these lines take it past the threshold.
    for (int i = 0; i < 8; ++i)
        r.view.log.AppendLine("line", 0);
    r.panel.EndOfCopy();
    r.panel.RunEnded();
    EXPECT_EQ(r.view.remaining, "...");
    EXPECT_EQ(r.view.usage, "0%");
    EXPECT_EQ(r.view.disc, std::make_pair(30, 100));
    EXPECT_TRUE(r.view.advance);
    EXPECT_FALSE(r.view.options);
    EXPECT_FALSE(r.view.cancel.first);
    const auto& lines = r.view.log.lines;
    ASSERT_GE(lines.size(), 3U);
    // The summary ends with the time, the average speed and a blank line, so the time is third
    // from the end.
    EXPECT_EQ(lines[lines.size() - 3].text, "Total time: 00:00:00");
    // The clock stopped with the copy.
    fakes.timers.Fire(1000);
    EXPECT_EQ(r.panel.ElapsedSeconds(), 0);
}

// The written amount, the speed unit and the closing line share their keys
// with the other progress texts of the window's language file.
TEST(RunPanel, ProgressWordsComeFromTheLanguageFile)
{
    TempDir folder;
    // The unit carries "(de)" so that it cannot be mistaken for the English text.
    std::ofstream(folder.File("de.lng")) << "[Strings]\nOf=von\nWritten=MB geschrieben\nKBS=KB/s (de)\n"
                                            "[Messages]\nClosingTrack=Spur wird geschlossen\n";
    FormFakes::Services fakes;
    fakes.texts.GetTranslation(folder.Path().string());
    Recorder r(fakes);
    r.panel.StartProgress("Schreiben...", 1385);
    r.panel.StartEstimate();
    // 20 MB is more than the opening stretch that the speed leaves out, so there is a speed to
    // show.
    r.panel.Progress(50, 0, 20 * 1048576.0, 40 * 1048576.0);
    fakes.timers.Fire(100);
    EXPECT_EQ(r.view.written, "20 von 40 MB geschrieben");
    fakes.timers.Fire(1000);
    // The last bracket is the panel's own, closing the one it opens before the KB/s figure.
    EXPECT_NE(r.panel.AverageSpeed().find("KB/s (de))"), std::string::npos) << r.panel.AverageSpeed();
    r.panel.Finalizing();
    EXPECT_EQ(r.view.action, "Spur wird geschlossen...");
    EXPECT_EQ(r.view.log.lines.back().text, "[12:00:00] Spur wird geschlossen");
}

// An image build names its bar after the image and shows a cancelled job at
// its end; a disc burn keeps the bar where the burn stopped.
TEST(RunPanel, TheLayoutNamesTheBarAndShowsACancel)
{
    FormFakes::Services fakes;
    Recorder image(fakes);
    // The label is given as a section, a key and an English text. The flag after it makes a cancel
    // fill the bar.
    image.panel.SetLayout({{"Captions", "ImageProgress", "Image progress:"}, true});
    image.panel.Reset();
    EXPECT_EQ(image.view.discLabel, "Image progress:");
    image.panel.StartProgress("Writing to image...", 0);
    image.panel.Progress(30, 0, 1048576.0, 2 * 1048576.0);
    fakes.timers.Fire(100);
    image.panel.Cancelling();
    // The bar jumps from 30 to 100 without another timer firing.
    EXPECT_EQ(image.view.disc, std::make_pair(100, 100));
    EXPECT_EQ(image.view.action, "Writing to image... 100%");
    EXPECT_EQ(image.view.log.lines.back().text, "[12:00:00] Cancelling");
    image.panel.EndOfCopy();
    EXPECT_EQ(image.view.discLabel, "Image progress:");
}

TEST(RunPanel, TheSummaryFollowsTheLayoutsThreshold)
{
    RunPanelLayout burner;
    RunPanelLayout imageBurner;
    // The log has to be longer than this number: 8 lines give no summary, 9 do.
    imageBurner.summaryAfterLines = 8;
    imageBurner.summaryOfFailure = false;
    imageBurner.blankAfterSummary = false;
    struct Case {
        // A reference, so the layouts declared above must outlive the cases.
        const RunPanelLayout& layout;
        int logLines;
        bool failed;
        bool summed;
        const char* lastLine;
    } const cases[] = {
        {burner, 7, false, false, "line"},
        {burner, 8, true, true, ""},
        {imageBurner, 8, false, false, "line"},
        {imageBurner, 9, true, false, "line"},
        {imageBurner, 9, false, true, "Average write speed: 4x"},
    };
    for (const Case& c : cases) {
        FormFakes::Services fakes;
        Recorder r(fakes);
        r.panel.SetLayout(c.layout);
        r.panel.SetStartSpeed("4x");
        // Some bytes have to be written, or the summary would leave the speed out.
        r.panel.Progress(50, 0, 1048576.0, 2 * 1048576.0);
        // The panel counts the log's line breaks plus one.
        for (int i = 1; i < c.logLines; ++i)
            r.view.log.AppendLine("line", 0);
        // EndOfCopy returns whether it wrote the summary.
        EXPECT_EQ(r.panel.EndOfCopy(c.failed), c.summed) << c.logLines;
        EXPECT_EQ(r.view.log.lines.back().text, c.lastLine) << c.logLines;
    }
    // A run that wrote nothing sums up its time but tells no speed.
    FormFakes::Services fakes;
    Recorder r(fakes);
    r.panel.SetStartSpeed("4x");
    for (int i = 1; i < 9; ++i)
        r.view.log.AppendLine("line", 0);
    EXPECT_TRUE(r.panel.EndOfCopy(true));
    // Without a speed line, the time is directly before the closing blank line.
    EXPECT_EQ(r.view.log.lines[r.view.log.lines.size() - 2].text, "Total time: 00:00:00");
    for (const FormFakes::LogLine& line : r.view.log.lines)
        EXPECT_EQ(line.text.rfind("Average write speed", 0), std::string::npos);
}

TEST(RunPanel, TheAverageSpeedShowsItsDecimalOnlyWhenThereIsOne)
{
    // The speed is divided by the 1385 given to StartProgress: 5540 / 1385 is exactly 4, 10000 /
    // 1385 is 7.22 and shows as 7.2, and 40 / 1385 is 0.03 and shows as 0.
    const struct {
        double kbPerSecond;
        const char* text;
    } cases[] = {{5540, "4x (5540 KB/s)"}, {10000, "7.2x (10000 KB/s)"}, {40, "0x (40 KB/s)"}};
    for (const auto& c : cases) {
        FormFakes::Services fakes;
        Recorder r(fakes);
        r.panel.StartClock();
        r.panel.StartProgress("Writing to disc...", 1385);
        r.panel.StartEstimate();
        // The first 10,000,000 bytes do not count, so adding them leaves exactly kbPerSecond KB
        // for the one second that follows.
        r.panel.Progress(1, 0, 10000000 + c.kbPerSecond * 1024, 4000 * 1048576.0);
        fakes.timers.Fire(1000);
        EXPECT_EQ(r.panel.AverageSpeed(), c.text);
    }
}
