// The burn dialog and its settings pages through a scripted view and
// engine: simulation and copies, aborts, the time estimate, the image
// device, and the pages' reading and writing of the options.
#include <gtest/gtest.h>

#include "engine/api/dialogs/BurnPresenter.h"
#include "engine/api/records/ProjectOptionsRecord.h"
#include "tests/api/dialogs/DialogFakes.h"

using namespace DialogTests;

namespace {

// Drives the burn presenter and its settings pages with a fake view, a fake engine and a clock the
// test sets. A test fills the engine's options and scripted codes first, then opens the dialog,
// changes controls in the view, clicks, and reads back the texts, questions and recorded engine
// calls. Starting a burn happens on a worker thread, so tests wait for the call to show up while
// delivering the dialog's events. Engine events are raised through the pointer the dialog hooked,
// and take effect when they are delivered. The settings pages are also tested alone, by Init, a
// change in the view and ApplyToOptions.
class BurnDialogTest : public ::testing::Test {
protected:
    // Starts from a record with every option marked as not set, so a test makes the project have a
    // field simply by giving it a value.
    void SetUp() override { m_engine.options = RavIZA::NotSetOptionsRecord(); }

    void Open(BurnPresenter::Settings settings = {}, MediumWatch::Pace watch = {})
    {
        // The clock reads m_nowMs on each call, so adding to it in a test moves the dialog's time
        // forward. The empty function keeps the presenter from spending real time there.
        m_dialog = std::make_unique<BurnPresenter>(
            m_engine, settings, BurnPresenter::Timing{[this] { return m_nowMs; }, [](int) {}, watch});
        m_dialog->Attach(&m_view);
        m_dialog->Shown();
    }
    FakeDialogView& Page(int page) { return m_view.PageView(page); }
    std::u16string Status() { return m_view[BurnPresenter::kStatus].text; }
    int Count(const std::string& call)
    {
        // Works on a copy of the list, since the worker may be adding calls at the same moment.
        const std::vector<std::string> calls = m_engine.Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    // Clicks Burn and waits until the worker has started the job.
    void Burn()
    {
        // Counted before the click, so a second run in the same test waits for its own start and
        // not for one already recorded. Both calls are summed because an image device uses
        // BurnImage. A run that fails before burning is caught by Running() turning false.
        const int burns = Count("Burn") + Count("BurnImage");
        m_dialog->Clicked(BurnPresenter::kBurn);
        ASSERT_TRUE(DeliverUntil(*m_dialog,
                                 [&] { return Count("Burn") + Count("BurnImage") > burns || !m_dialog->Running(); }));
    }
    // The engine says the job has ended.
    void JobDone()
    {
        // Raising the event only reaches the dialog; its reaction, including any question to the
        // user, comes with the delivery on the next line. Answers must therefore be queued in the
        // view before this helper is called.
        m_engine.events->OnJobDone();
        m_dialog->DeliverEvents();
    }

    FakeDialogEngine m_engine;
    FakeDialogView m_view;
    std::unique_ptr<BurnPresenter> m_dialog;
    std::int64_t m_nowMs = 1000000;
};

} // namespace

TEST_F(BurnDialogTest, OpensWithTheProjectsPagesAndStatus)
{
    // Without UDF options in the project there is no UDF page, which is why four templates are
    // expected. The compression page stays because the fake has compression by default.
    m_engine.hasUdf = false;
    // Gives the project a test burn field that is off. Finalize stays not set, so its box is
    // disabled while this one is enabled.
    m_engine.options.TestBurn = 0;
    Open({.openSettings = true, .viewSettings = true, .caption = u"", .imagePath = u""});
    EXPECT_EQ(m_view.caption, u"CD/DVD Burner");
    EXPECT_EQ(m_dialog->PageTemplates(), (std::vector<int>{kMediumPage, kGeneralPage, kBurningPage, kCompressionPage}));
    EXPECT_EQ(Status(), u"Waiting for user interaction.");
    EXPECT_FALSE(m_view[BurnPresenter::kAbort].visible);
    EXPECT_TRUE(m_view[BurnPresenter::kShowSettings].checked);
    EXPECT_TRUE(m_view.pagesShown);
    EXPECT_EQ(m_view[BurnPresenter::kWriteBar].high, 1030);
    // Only the fields the project has are offered.
    EXPECT_TRUE(Page(kBurningPage)[BurningSettings::kTestBurn].enabled);
    EXPECT_FALSE(Page(kBurningPage)[BurningSettings::kFinalize].enabled);
    // The engine offers no speeds here, which leaves the one entry that needs no list from the
    // drive.
    EXPECT_EQ(Page(kBurningPage)[BurningSettings::kSpeed].items, std::vector<std::u16string>{u"max."});

    // A second dialog on the same engine with its own view, to see the settings switched off
    // altogether: both the button and the pages are gone.
    BurnPresenter hidden(m_engine, {.openSettings = true, .viewSettings = false});
    FakeDialogView view;
    hidden.Attach(&view);
    hidden.Shown();
    EXPECT_FALSE(view[BurnPresenter::kShowSettings].visible);
    EXPECT_FALSE(view.pagesShown);
}

TEST_F(BurnDialogTest, AutoRunBurnsWithoutAClick)
{
    Open({.autoRun = true});
    // The burn starts on the worker, so the call has to be waited for even though nobody clicks.
    ASSERT_TRUE(DeliverUntil(*m_dialog, [&] { return Count("Burn") == 1; }));
    // The options are read before any other recorded call to the engine.
    EXPECT_EQ(m_engine.Calls().front(), "GetOptions");
    EXPECT_EQ(Count("Prepare"), 1);
    EXPECT_TRUE(m_dialog->Running());
    EXPECT_TRUE(m_view[BurnPresenter::kAbort].visible);
    EXPECT_FALSE(m_view[BurnPresenter::kBurn].enabled);
}

TEST_F(BurnDialogTest, ASimulationAsksBeforeTheRealBurn)
{
    m_engine.options.TestBurn = 1;
    m_engine.options.EjectAfterBurn = 1;
    m_engine.options.NCopies = 3;
    Open();
    Page(kMediumPage)[MediumSettings::kCopies].value = 3;
    Burn();
    ASSERT_EQ(m_engine.optionsSet.size(), 1u);
    EXPECT_EQ(+m_engine.optionsSet[0].TestBurn, 1);
    // The project asks for ejecting, but the same disc is needed for the real burn that may
    // follow.
    EXPECT_EQ(+m_engine.optionsSet[0].EjectAfterBurn, 0) << "the simulated disc stays in";

    // The question comes up while the end of the job is delivered, so its answer is queued first.
    m_view.yesNoAnswers = {true};
    JobDone();
    // The second burn follows from the answer alone, with no further click.
    ASSERT_TRUE(DeliverUntil(*m_dialog, [&] { return Count("Burn") == 2; }));
    EXPECT_EQ(m_view.questions, std::vector<std::u16string>{u"Simulation was successful.\nBurn the medium now?"});
    EXPECT_EQ(+m_engine.optionsSet.back().TestBurn, 0) << "the real burn";
    EXPECT_TRUE(m_dialog->Running());

    // No to the real burn: no further copies are asked for.
    m_engine.options.TestBurn = 1;
    // Uses the same engine, whose options were turned to a real burn by the first dialog; the line
    // above restores the simulation. Hooking its events makes this dialog the one that receives
    // the next OnJobDone.
    BurnPresenter declined(m_engine, {}, {[this] { return m_nowMs; }, [](int) {}, {}});
    FakeDialogView view;
    declined.Attach(&view);
    declined.Shown();
    view.PageView(kBurningPage)[BurningSettings::kTestBurn].checked = true;
    declined.Clicked(BurnPresenter::kBurn);
    // The third burn of the engine in all: the first dialog made a simulated and a real one.
    ASSERT_TRUE(DeliverUntil(declined, [&] { return Count("Burn") == 3; }));
    view.yesNoAnswers = {false};
    m_engine.events->OnJobDone();
    declined.DeliverEvents();
    // Only the question about the real burn. One for a further disc would be a second entry, and
    // would fail as unexpected because no answer is queued for it.
    EXPECT_EQ(view.questions.size(), 1u);
    EXPECT_FALSE(declined.Running());
}

TEST_F(BurnDialogTest, AsksForEachFurtherCopyAndAgainWithoutADisc)
{
    m_engine.options.NCopies = 3;
    Open();
    Page(kMediumPage)[MediumSettings::kCopies].value = 3;
    Burn();
    EXPECT_EQ(+m_engine.optionsSet.back().NCopies, 3);
    // Scripted only after the first burn has started, so the two codes go to the next two calls:
    // one try without a disc, then one that works.
    m_engine.results["Burn"] = {ErrNoMedium, ErrNone};
    m_view.okCancelAnswers = {true, true};
    JobDone(); // first copy made; the second needs two tries
    // The copy under way is already counted: the second has started but its job has not ended.
    EXPECT_EQ(m_dialog->CopiesMade(), 2);
    // The text of the failed try stays in place after the next one has started.
    EXPECT_EQ(Status(), EnglishText(ErrNoMedium));
    m_view.okCancelAnswers = {true};
    JobDone();
    EXPECT_EQ(m_dialog->CopiesMade(), 3);
    // Ends the third and last copy, so no question follows.
    JobDone();
    EXPECT_EQ(m_view.questions, std::vector<std::u16string>(3, u"Please insert next CD/DVD."));
    // One burn for the first copy, two tries for the second and one for the third make 4. Each try
    // after the first burn was preceded by its own question, which makes 3.
    EXPECT_EQ(Count("Burn"), 4);
    EXPECT_FALSE(m_dialog->Running());
    EXPECT_TRUE(m_view[BurnPresenter::kBurn].enabled);
}

TEST_F(BurnDialogTest, AbortRules)
{
    m_engine.options.NCopies = 3;
    Open();
    Page(kMediumPage)[MediumSettings::kCopies].value = 3;

    // Aborting the writing of the first copy ends the run.
    Burn();
    // No answers are queued, so any question after this abort would fail the test by itself.
    m_dialog->Clicked(BurnPresenter::kAbort);
    EXPECT_EQ(Status(), u"Aborting Process ...");
    EXPECT_EQ(Count("Abort"), 1);
    JobDone();
    EXPECT_TRUE(m_view.questions.empty());
    EXPECT_FALSE(m_dialog->Running());

    // Aborting its verification does not stop the copies.
    Burn();
    // From here the run counts as verifying, which changes what an abort means for the remaining
    // copies.
    m_engine.events->OnStartVerify();
    m_dialog->DeliverEvents();
    EXPECT_EQ(Status(), u"Starting Verify ...");
    EXPECT_TRUE(m_view[BurnPresenter::kAbort].enabled);
    m_dialog->Clicked(BurnPresenter::kAbort);
    // Answering Cancel ends the run at the question for the second copy. The question having been
    // asked at all is what shows that the abort did not stop the copies.
    m_view.okCancelAnswers = {false};
    JobDone();
    EXPECT_EQ(m_view.questions, std::vector<std::u16string>{u"Please insert next CD/DVD."});

    // A failed start ends the run with its text.
    m_engine.results["Prepare"] = {ErrNoMedium};
    Burn();
    ASSERT_TRUE(DeliverUntil(*m_dialog, [&] { return !m_dialog->Running(); }));
    EXPECT_EQ(Status(), EnglishText(ErrNoMedium));
    // Still the one question from the verification case: a failed start does not ask for another
    // disc.
    EXPECT_EQ(m_view.questions.size(), 1u);
}

TEST_F(BurnDialogTest, CancelWhileBurningKeepsTheDialogOpen)
{
    Open();
    Burn();
    m_dialog->CloseRequested();
    EXPECT_EQ(m_view.messages, std::vector<std::u16string>{u"Cannot close dialog\nPlease stop process first."});
    // No result yet means the view was not told to close.
    EXPECT_FALSE(m_view.closedWith);
    JobDone();
    m_dialog->CloseRequested();
    EXPECT_EQ(m_view.closedWith, 0);
    // Closing has to take the dialog out of the engine, or later events would go to a presenter
    // that may be gone.
    EXPECT_EQ(m_engine.events, nullptr);
}

TEST_F(BurnDialogTest, ProgressEventsMoveBarsAndTimes)
{
    Open();
    Burn();
    // 3723 s = 3600 + 120 + 3, shown as 01:02:03. The time has to move before the event, since the
    // elapsed text is expected once that event is delivered.
    m_nowMs += 3723000; // 1 h 2 min 3 s
    m_engine.events->OnProgress(12.34f, 55.5f, 3.5 * 1024 * 1024, 100.0 * 1024 * 1024);
    m_dialog->DeliverEvents();
    // Both values fit ten steps per percent plus 30: 12.34 % gives 123.4 + 30, cut to 153, and
    // 55.5 % gives 555 + 30 = 585. At 100 % this reaches 1030, the top of the bar's range.
    EXPECT_EQ(m_view[BurnPresenter::kWriteBar].value, 153);
    EXPECT_EQ(m_view[BurnPresenter::kBufferBar].value, 585);
    EXPECT_EQ(m_view[BurnPresenter::kElapsed].text, u"01:02:03");
    EXPECT_EQ(m_view[BurnPresenter::kWritten].text, u"3.50 MB");
    m_engine.events->OnVerifyFile(u"\\Folder\\a.txt");
    m_dialog->DeliverEvents();
    EXPECT_EQ(Status(), u"Verifying file \\Folder\\a.txt ...");
    m_engine.events->OnBurnDone(u"Write error");
    m_dialog->DeliverEvents();
    // An error text in the done event counts as one error and is appended to the summary.
    EXPECT_EQ(Status(), u"Process completed with 1 error(s). Write error");
}

TEST(RemainingTimeTest, AveragesSamplesASecondApart)
{
    // The steps share one estimate and depend on their order. Sampling begins at 100 ms, so the
    // first sample is taken at 1100 and the next ones at 3100 and 4100. Seconds are cut, not
    // rounded: at 1500 there are 98.5 MB left at 1 MB/s, shown as 98 s; at 3100 there are 95 MB
    // left at 1.5 MB/s, 63.3 s, shown as 1:03. At 4100 the rates 2, 1 and 0 average to 1 MB/s,
    // giving 95 s.
    RemainingTime estimate;
    estimate.Restart(0);
    const struct {
        std::int64_t nowMs;
        double written;
        const char16_t* shown;
    } steps[] = {
        {100, 0, u"..."},                 // nothing written: sampling starts again
        {600, 1000, u"infinity..."},      // no sample yet, no rate
        {1100, 1'000'000, u"00:01:39"},   // one sample: 1 MB/s, 99 MB left
        {1500, 1'500'000, u"00:01:38"},   // under a second: the old average
        {3100, 5'000'000, u"00:01:03"},   // 2 MB/s over two seconds: average 1.5 MB/s
        {4100, 5'000'000, u"00:01:35"},   // no progress: average 1 MB/s, then weighs as two
        {5100, 100'000'000, u"00:00:00"}, // done
    };
    for (const auto& step : steps)
        EXPECT_EQ(estimate.Update(step.nowMs, step.written, 100'000'000), step.shown) << step.nowMs;

    RemainingTime slow;
    slow.Restart(0);
    // The 9200 bytes left would take 23 s at this rate, so the answer comes from a lower limit on
    // the rate and not from a division by zero.
    EXPECT_EQ(slow.Update(2000, 800, 10'000), u"infinity...") << "400 bytes/s is too slow to tell";
}

TEST(SettingsPagesTest, MediumPageLeavesAMissingLabelAlone)
{
    FakeDialogEngine engine;
    engine.options = RavIZA::NotSetOptionsRecord();
    // The only field this project has; the label and the number of copies stay not set.
    engine.options.Bootable = 0;
    FakeDialogView view;
    MediumSettings page(engine);
    page.Init(view);
    EXPECT_FALSE(view[MediumSettings::kLabel].enabled);
    EXPECT_FALSE(view[MediumSettings::kLabelCaption].enabled);
    // An unset number of copies is shown as 1.
    EXPECT_EQ(view[MediumSettings::kCopies].value, 1);
    EXPECT_EQ(view[MediumSettings::kCopies].high, 99);
    view[MediumSettings::kBootable].checked = true;
    // The fake view keeps values outside the range it was given, so the limit of 99 has to come
    // from the page when it writes the options.
    view[MediumSettings::kCopies].value = 150;
    ProjectOptions written = RavIZA::NotSetOptionsRecord();
    page.ApplyToOptions(written);
    // The marker for a label that is not set must survive, or applying the page would give the
    // project a label it never had.
    EXPECT_EQ(std::u16string(written.VolumeLabel), u"BS_NDEF");
    EXPECT_EQ(+written.Bootable, 1);
    EXPECT_EQ(+written.NCopies, 99);

    std::u16string label(200, u'L');
    // Five units: the four letters and the terminator. With a real label in the engine, the second
    // Init enables writing it back.
    std::copy_n(u"DISC", 5, engine.options.VolumeLabel);
    page.Init(view);
    EXPECT_EQ(view[MediumSettings::kLabel].text, u"DISC");
    view[MediumSettings::kLabel].text = label;
    page.ApplyToOptions(written);
    // The 200 characters are cut to fit the field, leaving room for the terminator.
    EXPECT_EQ(std::u16string(written.VolumeLabel), label.substr(0, 127)) << "127 characters and the terminator";
}

TEST(SettingsPagesTest, GeneralPageCacheSliderInHalfMegabytes)
{
    FakeDialogEngine engine;
    engine.options = RavIZA::NotSetOptionsRecord();
    engine.options.CacheSize = 8 * 1024 * 1024;
    engine.options.JolietFileSystem = 1;
    FakeDialogView view;
    GeneralSettings page(engine);
    page.Init(view);
    // 8 MB in steps of 524288 bytes is 16.
    EXPECT_EQ(view[GeneralSettings::kCacheSize].value, 16);
    EXPECT_TRUE(view[GeneralSettings::kJoliet].checked);
    EXPECT_FALSE(view[GeneralSettings::kRockRidge].enabled);
    view[GeneralSettings::kCacheSize].value = 3;
    view[GeneralSettings::kJoliet].checked = false;
    ProjectOptions written = RavIZA::NotSetOptionsRecord();
    page.ApplyToOptions(written);
    EXPECT_EQ(+written.CacheSize, 3 * 524288);
    EXPECT_EQ(+written.JolietFileSystem, 0);
    // Rock Ridge was never set in the engine's options, so its marker 255 passes through
    // unchanged, while the cleared Joliet box writes a plain 0.
    EXPECT_EQ(+written.RockRidgeFileSystem, 255);
}

TEST(SettingsPagesTest, SpeedListFromTheDriveFastestLast)
{
    FakeDialogEngine engine;
    engine.speeds = {{4.0f, 600, {}}, {8.0f, 1200, {}}, {16.0f, 2400, {}}};
    engine.burnSpeed = 1200;
    FakeDialogView view;
    BurningSettings page(engine);
    page.Init(view);
    // The list is filled from the drive when it is opened, not by Init.
    page.SpeedsDroppingDown();
    // The engine lists speeds in rising order and the page reverses them, with "max." added at the
    // end.
    EXPECT_EQ(view[BurningSettings::kSpeed].items,
              (std::vector<std::u16string>{u"16.0x (2400 KB/s)", u"8.0x (1200 KB/s)", u"4.0x (600 KB/s)", u"max."}));
    // The engine's current 1200 KB/s picks the matching entry, the second of the four.
    EXPECT_EQ(view[BurningSettings::kSpeed].selected, 1);
    view[BurningSettings::kSpeed].selected = 0;
    page.SpeedChosen();
    EXPECT_EQ(engine.burnSpeed, 2400);

    engine.burnSpeed = 999; // not offered: back to the fastest
    page.SpeedsDroppingDown();
    EXPECT_EQ(view[BurningSettings::kSpeed].selected, 3);
    // Falling back to "max." also changes the engine's setting; 0 is the speed that stands for
    // that entry.
    EXPECT_EQ(engine.burnSpeed, 0);
}

TEST(SettingsPagesTest, CompressionPageChecksThePassword)
{
    FakeDialogEngine engine;
    engine.compress.Compression = 1;
    engine.compress.CompressionLevel = 6;
    FakeDialogView view;
    CompressionSettings page(engine);
    page.Init(view);
    EXPECT_EQ(view[CompressionSettings::kCompression].text, u"Compression");
    EXPECT_TRUE(view[CompressionSettings::kLevel].enabled);
    EXPECT_EQ(view[CompressionSettings::kLevel].value, 6);
    EXPECT_FALSE(view[CompressionSettings::kPassword].enabled);

    view[CompressionSettings::kEncryption].checked = true;
    // The fake view only stores the check mark, so the click has to be passed to the page for the
    // password fields to be enabled.
    page.Clicked(CompressionSettings::kEncryption);
    EXPECT_TRUE(view[CompressionSettings::kPassword].enabled);
    // A nonzero result refuses the page's input. The password is checked for being empty first,
    // since both fields are empty here and so agree.
    EXPECT_EQ(page.ApplyToOptions(), 777) << "empty password";
    view[CompressionSettings::kPassword].text = u"geheim";
    view[CompressionSettings::kConfirmation].text = u"geheimx";
    EXPECT_EQ(page.ApplyToOptions(), 776) << "confirmation differs";
    // Neither refused attempt may reach the engine, not even with the compression settings alone.
    EXPECT_FALSE(engine.compressSet);
    view[CompressionSettings::kConfirmation].text = u"geheim";
    EXPECT_EQ(page.ApplyToOptions(), 0);
    ASSERT_TRUE(engine.compressSet);
    EXPECT_EQ(+engine.compressSet->Encryption, 1);
    EXPECT_EQ(+engine.compressSet->CompressionLevel, 6);
    EXPECT_EQ(engine.passwordSet, "geheim");
}

TEST(SettingsPagesTest, UdfPageSendsOnlyTheChangedFields)
{
    FakeDialogEngine engine;
    engine.udf.Version = 0x201;
    engine.udf.PartitionType = 2;
    engine.udf.WriteFileStreams = 1;
    FakeDialogView view;
    UdfSettings page(engine);
    page.Init(view);
    // The list entries seen in this test are 0 for 0x102, 1 for 0x150, 3 for 0x201 and 5 for
    // 0x260.
    EXPECT_EQ(view[UdfSettings::kRevision].selected, 3);
    EXPECT_EQ(view[UdfSettings::kPartition].selected, 2);
    EXPECT_TRUE(view[UdfSettings::kFileStreams].checked);
    EXPECT_FALSE(view[UdfSettings::kAvchd].enabled) << "AVCHD only for Blu-ray projects";

    // Each step starts from the state the one before left in the engine, so the order matters.
    // Mask bits are 1 for the version, 2 for the partition type and 4 for file streams. Choosing
    // 0x102 sends 7 because the partition falls back to 0 and streams are given up along with the
    // version; going from 0x150 to 0x260 sends just 1, as partition 1 may stay.
    const struct {
        int control;
        int choice; // list entry, or -1 for a click on the check box
        uint32_t mask;
        int32_t revision, partition;
        bool partitionEnabled, streamsEnabled;
    } steps[] = {
        {UdfSettings::kRevision, 0, 7, 0x102, 0, false, false},   {UdfSettings::kRevision, 1, 5, 0x150, 0, true, false},
        {UdfSettings::kPartition, 1, 2, 0x150, 1, true, false},   {UdfSettings::kRevision, 5, 1, 0x260, 1, true, true},
        {UdfSettings::kFileStreams, -1, 4, 0x260, 1, true, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.mask);
        if (step.choice >= 0) {
            view[step.control].selected = step.choice;
            // Setting the fake control does not notify anyone, so the page is told of the change
            // separately.
            page.SelectionChanged(step.control);
        } else {
            view[step.control].checked = true;
            page.Clicked(step.control);
        }
        ASSERT_FALSE(engine.udfChanges.empty());
        EXPECT_EQ(+engine.udfChanges.back().Mask, step.mask);
        EXPECT_EQ(+engine.udfChanges.back().Size, 41u);
        // The fake engine takes over only the fields named by the mask, so these checks would fail
        // if the page changed a field without setting its bit.
        EXPECT_EQ(+engine.udf.Version, step.revision);
        EXPECT_EQ(+engine.udf.PartitionType, step.partition);
        EXPECT_EQ(view[UdfSettings::kPartition].enabled, step.partitionEnabled);
        EXPECT_EQ(view[UdfSettings::kFileStreams].enabled, step.streamsEnabled);
    }
    EXPECT_EQ(+engine.udf.WriteFileStreams, 1);

    engine.projectType = 8;
    // The project type is read in Init, so the page has to be set up again for the AVCHD box to
    // react.
    page.Init(view);
    EXPECT_TRUE(view[UdfSettings::kAvchd].enabled);
}

TEST_F(BurnDialogTest, ImageDeviceAsksForTheImageFileByProjectType)
{
    m_engine.writers = {u"#: Image writer", u"F: F RECORDER"};
    m_engine.burners = {u"#: Image writer"};
    for (const auto& [type, filter, path] : {std::tuple{2, u"ISO Files (*.iso)", u"/tmp/out.iso"},
                                             std::tuple{0, u"CUE/BIN Files (*.bin)", u"/tmp/out.bin"}}) {
        m_engine.projectType = type;
        // Both rounds use the same fakes, so the records of the first are emptied before the
        // second is checked.
        m_engine.imagePaths.clear();
        m_view.saveFilters.clear();
        // The answer has no extension; the page of expected paths shows that .iso or .bin is added
        // according to the project type.
        m_view.saveAnswers = {u"/tmp/out"};
        Open();
        Burn();
        EXPECT_EQ(m_view.saveFilters, std::vector<std::u16string>{filter});
        EXPECT_EQ(m_engine.imagePaths, std::vector<std::u16string>{path});
        // An image is made once: the number of copies is forced to 1, although the options here
        // leave it unset.
        EXPECT_EQ(+m_engine.optionsSet.back().NCopies, 1);
        JobDone();
        // The run has to be over before the next round replaces the dialog.
        ASSERT_FALSE(m_dialog->Running());
    }
    // Cancelling the question ends the run at once.
    m_view.saveAnswers = {std::nullopt};
    Open();
    m_dialog->Clicked(BurnPresenter::kBurn);
    m_dialog->DeliverEvents();
    EXPECT_FALSE(m_dialog->Running());
    EXPECT_EQ(Status(), u"Waiting for user interaction.");
}

TEST_F(BurnDialogTest, ADiscArrivingOrLeavingRefreshesTheMediumPage)
{
    using std::chrono::milliseconds;
    // Short intervals for the watch thread, so that a change of disc is noticed within
    // milliseconds. The fake starts without a disc.
    Open({}, {.poll = milliseconds(2), .settle = milliseconds(2)});
    const auto label = [&] { return Page(kMediumPage)[MediumSettings::kLabel].text; };
    ASSERT_EQ(label(), u"");

    // The disc's project now has a label: the page shows it once the disc is in.
    std::u16string name = u"NEWDISC";
    std::copy(name.begin(), name.end() + 1, m_engine.options.VolumeLabel);
    m_engine.PutDisc(true);
    EXPECT_TRUE(DeliverUntil(*m_dialog, [&] { return label() == u"NEWDISC"; }));

    // While the engine cannot tell (a job holds the drive) nothing changes.
    name = u"OTHER";
    std::copy(name.begin(), name.end() + 1, m_engine.options.VolumeLabel);
    m_engine.PutDisc(std::nullopt);
    // Long enough for many polls at 2 ms, so an unwanted refresh would have time to show up.
    std::this_thread::sleep_for(milliseconds(30));
    m_dialog->DeliverEvents();
    EXPECT_EQ(label(), u"NEWDISC");

    m_engine.PutDisc(false);
    // The label set during the unknown state is read only now, which shows that a disc leaving
    // triggers a refresh as well as one arriving.
    EXPECT_TRUE(DeliverUntil(*m_dialog, [&] { return label() == u"OTHER"; }));
}
