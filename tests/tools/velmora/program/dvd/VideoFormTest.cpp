/*
 * Runs the conversion dialog's logic against a fake converter, dvdauthor runner, timers, log and
 * view, so each test decides when a conversion ends and when time passes. A run starts with Shown
 * and a firing of the 100 ms timer, which starts the first source that exists. The test then sends
 * the converter's end notice and fires that timer again to reach the next source or the authoring.
 * The outcome is read from the recorded runner calls, the log lines, the view and convertErr in
 * the shared fields. VideoFormTest holds one dialog for a test, while DialogRig gives each table
 * row untouched fakes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tests/tools/velmora/program/dvd/VideoDvdFakes.h"
#include "tools/multimedia/velmora/dvd/TvSystems.h"

namespace VelmoraVideoFormTests {

using namespace Velmora;
using namespace VelmoraDvdFakes;

// One dialog with fakes of its own, for the cases a table runs one by one.
struct DialogRig {
    // The fields and the fakes' faults have to be set before this call, because firing the 100 ms
    // timer already starts the first conversion.
    void Show(const std::string& folder)
    {
        form = std::make_unique<Tfrm_Video>(fakes.services, fields, folder, log, converter, runner);
        form->Attach(view);
        form->Shown();
        fakes.timers.Fire(100);
    }

    // The structured binding in FailureEndsTheRunWithItsReason names these members by position, so
    // a change of order here has to be repeated there.
    FormFakes::Services fakes;
    FormFakes::Log log;
    VideoDvdFields fields;
    FakeConverter converter;
    FakeRunner runner;
    VideoView view;
    // Declared last and so destroyed first, while the fakes it was built with still exist.
    std::unique_ptr<Tfrm_Video> form;
};

class VideoFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The blank in the name tests that paths are passed on unsplit, and the final slash lets
        // file names be appended directly. The folder is not created here, since making it is the
        // dialog's job.
        m_folder = m_dir.Path().string() + "/conversion folder/";
        m_form = std::make_unique<Tfrm_Video>(m_fakes.services, m_fields, m_folder, m_log, m_converter, m_runner);
        m_form->Attach(m_view);
    }

    // A source file that exists.
    std::string Source(const std::string& name) { return m_dir.Write(name, std::string(3 * 1048576, 'v')); }

    void Show()
    {
        m_form->Shown();
        m_fakes.timers.Fire(100);
    }

    // Sends the end notice as the converter would, then fires the 100 ms timer. After that the
    // next source has started or, behind the last one, the authoring has run.
    void EndConversion(bool failed = false, const std::string& message = {})
    {
        m_converter.end({failed, message});
        m_fakes.timers.Fire(100);
    }

    // Drops the colours, so that wording and order of the whole log can be compared at once.
    std::vector<std::string> LogTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& line : m_log.lines)
            texts.push_back(line.text);
        return texts;
    }

    TempDir m_dir;
    std::string m_folder;
    FormFakes::Services m_fakes;
    FormFakes::Log m_log;
    VideoDvdFields m_fields;
    FakeConverter m_converter;
    FakeRunner m_runner;
    VideoView m_view;
    std::unique_ptr<Tfrm_Video> m_form;
};

TEST_F(VideoFormTest, ConvertsPresentSourcesInTurnThenAuthorsThem)
{
    // The first path is only named and never written, which makes it the missing source.
    m_fields.sources = {m_dir.File("gone.avi"), Source("holiday one.avi"), Source("two.mkv")};
    Show();
    EXPECT_TRUE(std::filesystem::is_directory(m_folder));
    EXPECT_EQ(m_view.labels, (std::vector<std::string>{"Time elapsed:", "Time remaining:", "Cancel"}));
    ASSERT_EQ(m_converter.started.size(), 1U);
    // The missing first source keeps its number: the second becomes dvd2.
    EXPECT_EQ(m_converter.started[0].target, m_folder + "dvd2.mpg");
    // A missing source still gets its caption before it is passed over, so the count runs 1, 2, 3
    // without a gap.
    EXPECT_EQ(m_view.captions.front(), "Converting... [1/3]");
    EXPECT_EQ(m_view.captions.back(), "Converting... [2/3]");
    EXPECT_EQ(m_view.file, "holiday one.avi");

    EndConversion();
    // The second conversion starts only after the end notice of the first; two never run side by
    // side.
    ASSERT_EQ(m_converter.started.size(), 2U);
    EXPECT_EQ(m_converter.started[1].target, m_folder + "dvd3.mpg");
    EndConversion();

    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Converting... holiday one.avi (3 MB)", "dvd2.mpg... OK (0 MB)",
                                                    "Converting... two.mkv (3 MB)", "dvd3.mpg... OK (0 MB)",
                                                    "Preparing DVD table of contents"}));
    EXPECT_EQ(m_log.lines[1].color, Quorvex::LogColor::Green);
    // Only converted files become titles, so there is no dvd1.mpg in the list.
    EXPECT_EQ(m_form->Titles(), (std::vector<std::string>{m_folder + "dvd2.mpg", m_folder + "dvd3.mpg"}));
    std::ifstream xml(m_folder + "dvd.xml", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(xml), {}};
    EXPECT_NE(text.find("<vob file=\"" + m_folder + "dvd3.mpg\"/>"), std::string::npos);

    // The folder with blanks reaches dvdauthor as one argument in both runs.
    ASSERT_EQ(m_runner.runs.size(), 2U);
    const std::vector<std::string> env{"VIDEO_FORMAT=PAL"};
    EXPECT_EQ(m_runner.runs[0].first, (std::vector<std::string>{"dvdauthor", "-x", m_folder + "dvd.xml"}));
    // The folder is passed without its final slash. This second run writes the table of contents
    // and so has to follow the one that reads dvd.xml.
    EXPECT_EQ(m_runner.runs[1].first,
              (std::vector<std::string>{"dvdauthor", "-o", m_folder.substr(0, m_folder.size() - 1), "-T"}));
    EXPECT_EQ(m_runner.runs[0].second, env);
    EXPECT_EQ(m_view.closed, 1);
    EXPECT_FALSE(m_fields.convertErr);
}

TEST_F(VideoFormTest, TvSystemPicksOptionsAndVideoFormat)
{
    // Index 9 gives the same PAL result as index 0, while 3 gives NTSC.
    const struct {
        int pal;
        const char* options;
        const char* format;
    } cases[] = {{0, "-target pal-dvd", "PAL"}, {3, "-target ntsc-dvd", "NTSC"}, {9, "-target pal-dvd", "PAL"}};
    for (const auto& c : cases) {
        DialogRig rig;
        rig.fields.pal = c.pal;
        rig.fields.sources = {Source("clip.avi")};
        rig.Show(m_folder);
        ASSERT_EQ(rig.converter.started.size(), 1U);
        EXPECT_EQ(rig.converter.started[0].options, TvSystemAt(c.pal).encoderOptions);
        // A search with rfind limited to position 0 tests for a prefix, so further encoder options
        // may follow the target.
        EXPECT_EQ(rig.converter.started[0].options.rfind(c.options, 0), 0U) << c.pal;
        // An empty end notice counts as success, so both dvdauthor runs follow.
        rig.converter.end({});
        rig.fakes.timers.Fire(100);
        ASSERT_EQ(rig.runner.runs.size(), 2U);
        EXPECT_EQ(rig.runner.runs[0].second, std::vector<std::string>{std::string("VIDEO_FORMAT=") + c.format});
    }
}

TEST_F(VideoFormTest, ProgressShowsPercentAndWrittenSize)
{
    m_fields.sources = {Source("clip.avi")};
    Show();
    // The rows share one dialog and build on each other: the last two expect the 99 that the
    // second row left. Sizes change unit just above 1 MB, so 1048576 bytes show as 1,024 KB and
    // 1048577 as 1.00 MB.
    const struct {
        ConvertProgress notice;
        int progress;
        const char* percent;
        const char* written;
    } cases[] = {
        {{1048576, 250, 1000}, 25, "25%", "1,024 KB"},
        {{1048577, 999, 1000}, 99, "99%", "1.00 MB"},
        {{2'000'000'000, 5000, 0}, 99, "99%", "1,907.35 MB"}, // no length: bar and percentage stay
        {{5000, 1000, 1000}, 99, "99%", "5 KB"},              // at the end: stays until the end notice
    };
    for (const auto& c : cases) {
        m_converter.progress(c.notice);
        EXPECT_EQ(m_view.progress, c.progress);
        EXPECT_EQ(m_view.percent, c.percent);
        EXPECT_EQ(m_view.written, c.written);
    }
}

TEST_F(VideoFormTest, RemainingTimeAfterFiveSecondsOfAFile)
{
    m_fields.sources = {Source("clip.avi")};
    Show();
    // A quarter of the length is done, and this stays fixed while the clock runs.
    m_converter.progress({0, 250, 1000});
    for (int second = 1; second <= 5; ++second)
        m_fakes.timers.Fire(1000);
    EXPECT_EQ(m_view.elapsed, "00:00:05");
    // Five seconds are still too few for an estimate; the sixth tick brings the first one.
    EXPECT_EQ(m_view.remaining, "calculation...");
    m_fakes.timers.Fire(1000);
    EXPECT_EQ(m_view.remaining, "00:00:18"); // 6 s for a quarter: 18 s to go
    // A length of zero gives nothing to estimate from, so the next tick replaces the old time with
    // N/A.
    m_converter.progress({0, 250, 0});
    m_fakes.timers.Fire(1000);
    EXPECT_EQ(m_view.remaining, "N/A");
}

// A source that cannot be read, a converter that cannot start or a
// conversion that fails ends the run with the reason; nothing is authored.
TEST_F(VideoFormTest, FailureEndsTheRunWithItsReason)
{
    enum class Fault { Unreadable, StartRefused, ConversionFailed };
    for (const Fault fault : {Fault::Unreadable, Fault::StartRefused, Fault::ConversionFailed}) {
        SCOPED_TRACE(static_cast<int>(fault));
        DialogRig rig;
        // Bound by reference, so the faults set below reach the fakes that the form is built with.
        auto& [fakes, log, fields, converter, runner, view, form] = rig;
        fields.sources = {Source("bad.avi"), Source("good.avi")};
        converter.unreadable = {fault == Fault::Unreadable ? fields.sources[0] : ""};
        converter.refuseStart = fault == Fault::StartRefused;
        rig.Show(m_folder);
        // The other two faults have ended the run inside Show, so only this one needs an end
        // notice.
        if (fault == Fault::ConversionFailed)
            converter.end({true, fields.sources[0] + ": Error while decoding stream #0:0"});
        fakes.timers.FireWhileRunning(100);

        EXPECT_TRUE(fields.convertErr);
        EXPECT_EQ(view.closed, 1);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.back().color, Quorvex::LogColor::Red);
        const std::string& line = log.lines.back().text;
        if (fault == Fault::Unreadable)
            EXPECT_EQ(line, "Loading file... " + fields.sources[0] + ": Invalid data found when processing input");
        else
            EXPECT_NE(line.find(fault == Fault::StartRefused ? "Cannot start ffmpeg" : "Error while decoding"),
                      std::string::npos)
                << line;
        // Unlike a missing source, which is skipped, a failing one stops the queue: good.avi is
        // never loaded.
        EXPECT_EQ(converter.loaded, std::vector<std::string>{fields.sources[0]});
        EXPECT_TRUE(runner.runs.empty());
        EXPECT_FALSE(std::filesystem::exists(m_folder + "dvd.xml"));
        EXPECT_EQ(fakes.timers.Fire(1000), 0); // the clock stopped with the run
    }
}

TEST_F(VideoFormTest, CancelStopsTheConversionAndClosesOnce)
{
    m_fields.sources = {Source("clip.avi")};
    Show();
    m_form->CancelClicked();
    EXPECT_EQ(m_converter.stops, 1);
    EXPECT_TRUE(m_fields.convertErr);
    EXPECT_EQ(m_view.closed, 1);
    // One line for the started conversion and one for the cancellation.
    ASSERT_EQ(m_log.lines.size(), 2U);
    EXPECT_EQ(m_log.lines[1].color, Quorvex::LogColor::Red);
    // The search begins at the closing bracket, which leaves open what the line carries in front
    // of it.
    EXPECT_NE(m_log.lines[1].text.find("] Operation cancelled by user"), std::string::npos);
    // A second click after the end must not close the view again.
    m_form->CancelClicked();
    EXPECT_EQ(m_view.closed, 1);
    // Neither the 100 ms steps nor the one-second clock may outlive the cancelled run.
    EXPECT_EQ(m_fakes.timers.Fire(100) + m_fakes.timers.Fire(1000), 0);
}

TEST_F(VideoFormTest, NothingToAuthorOrNoConverterClosesWithoutRunning)
{
    // Every source gone: no description, no dvdauthor; the burn road sees
    // no VIDEO_TS folder.
    m_fields.sources = {m_dir.File("gone1.avi"), m_dir.File("gone2.avi")};
    // One firing of the timer passes over both missing sources and closes the dialog.
    Show();
    EXPECT_EQ(m_view.captions.back(), "Converting... [2/2]");
    EXPECT_TRUE(m_runner.runs.empty());
    EXPECT_FALSE(std::filesystem::exists(m_folder + "dvd.xml"));
    EXPECT_EQ(m_view.closed, 1);

    // The fixture's dialog has closed by now, so the second case needs a rig of its own.
    DialogRig rig;
    rig.fields.sources = {Source("clip.avi")};
    rig.converter.ready = false;
    rig.Show(m_folder);
    // The single line shows that the converter is looked for before any source is announced or
    // loaded.
    ASSERT_EQ(rig.log.lines.size(), 1U);
    EXPECT_EQ(rig.log.lines[0], (FormFakes::LogLine{"Cannot find the program ffmpeg.", Quorvex::LogColor::Red}));
    EXPECT_TRUE(rig.converter.loaded.empty());
    EXPECT_EQ(rig.view.closed, 1);
}

TEST_F(VideoFormTest, DvdauthorThatCannotStartEndsTheWorker)
{
    m_fields.sources = {Source("clip.avi")};
    // The first dvdauthor call fails to start. It is still recorded, the second call is not tried,
    // and the dialog closes all the same.
    m_runner.startError = 2;
    Show();
    EndConversion();
    EXPECT_EQ(m_runner.runs.size(), 1U);
    EXPECT_EQ(m_view.closed, 1);
}

} // namespace VelmoraVideoFormTests
