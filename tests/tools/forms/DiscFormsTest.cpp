// Reading the disc, waiting for a disc and erasing, over the fake engine.
#include "tests/tools/forms/FormTestKit.h"
#include "tools/framework/forms/DiscForms.h"

using namespace Quorvex;

namespace {

class DiscFormsTest : public FormTest {};

TEST_F(DiscFormsTest, TheMediumTypeDecidesTheFamilyAndAFailedQueryIsNoDisc)
{
    ListDrives("E: ALPHA WRITER");
    struct Case {
        int type;
        std::int32_t queryResult;
        bool noDisc;
        int family;
    };
    // Type 0 counts as no disc even when the query succeeds. The last row repeats type 11, a DVD
    // in the first row, with a failing query: the error wins, and the family falls back to
    // dfCDOrNone although a type was set.
    const Case cases[] = {
        {11, 0, false, dfDVD},      {18, 0, false, dfBlurayOrHDDVD}, {3, 0, false, dfCDOrNone},
        {13, 0, false, dfDVD},      {27, 0, false, dfBlurayOrHDDVD}, {0, 0, true, dfCDOrNone},
        {11, 23, true, dfCDOrNone},
    };
    for (const Case& c : cases) {
        SetDisc(Medium(u"X", c.type, 2, 1, 1), {}, {});
        SetResult("GetMediumInformation", c.queryResult);
        // The flag is seeded with the opposite of what is expected, so a form that left it alone
        // would fail the row.
        m_main->SetNoDisc(!c.noDisc);
        m_main->SetIsItDVD(0);
        Tfrm_ReadDisc read(*m_main);
        FormFakes::WaitPanel panel;
        read.Attach(panel);
        read.Shown();
        EXPECT_EQ(m_fakes.workers.started, 0) << "the work waits for the form's timer";
        // The form arms a 10 ms timer when shown; firing it runs the query on the fake worker,
        // which finishes before Fire returns. The results can therefore be checked straight away.
        m_fakes.timers.Fire(10);
        // The fakes live as long as the test, so the count is cleared for the next row's check
        // that nothing has started yet.
        m_fakes.workers.started = 0;
        EXPECT_EQ(m_main->NoDisc(), c.noDisc) << "type " << c.type << " result " << c.queryResult;
        EXPECT_EQ(m_main->IsItDVD(), c.family) << "type " << c.type;
        EXPECT_EQ(panel.texts.front(), "Gathering information, please wait...");
        EXPECT_EQ(panel.closed, 1);
    }
}

TEST_F(DiscFormsTest, WaitingForADiscOpensTheSelectedTrayBeforeCancelIsOffered)
{
    // The second argument selects the drive at index 1, which is F:, and the caption and
    // SetReadDevice below must follow it.
    ListDrives("E: ALPHA WRITER|F: BETA WRITER", 1);
    Tfrm_Insert insert(*m_main);
    insert.SetMessage("Insert a blank disc");
    insert.SetMedia("CD-R\rDVD+R");
    FormFakes::InsertView view;
    insert.Attach(view);
    EXPECT_EQ(view.caption, "Waiting for disc [F:]");
    EXPECT_EQ(view.message, "Insert a blank disc");
    EXPECT_EQ(view.buttons, "OK/Cancel");
    // The fake view starts with Cancel enabled, so false here means the form switched it off
    // itself.
    EXPECT_FALSE(view.cancelEnabled);
    insert.Shown();
    EXPECT_TRUE(Calls().empty()) << "the tray opens from the timer, once the form is painted";
    m_fakes.timers.Fire(10);
    // The calls are copied once because the order check below compares iterators, which is
    // meaningful only within one vector.
    const std::vector<std::string> calls = Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetReadDevice(F: BETA WRITER)"), calls.end());
    EXPECT_NE(Last(calls, "LockMedium"), "");
    EXPECT_NE(Last(calls, "EjectDevice"), "");
    // A smaller iterator means an earlier call: the LockMedium call has to come before the eject.
    EXPECT_LT(std::find(calls.begin(), calls.end(), Last(calls, "LockMedium")),
              std::find(calls.begin(), calls.end(), Last(calls, "EjectDevice")));
    EXPECT_TRUE(view.cancelEnabled);

    // The same form is answered twice, which the fake allows because Close merely counts. Each
    // answer sets ModalOK anew and closes once, hence the 2 below.
    insert.CancelClicked();
    EXPECT_FALSE(m_main->ModalOK());
    insert.OkClicked();
    EXPECT_TRUE(m_main->ModalOK());
    EXPECT_EQ(view.closed, 2);
}

// The disc was put in and OK pressed before the tray opened: the tray
// stays shut, also while the tool goes on with the disc.
TEST_F(DiscFormsTest, AnAnswerBeforeTheTrayOpenedLeavesItShut)
{
    ListDrives("E: ALPHA WRITER");
    Tfrm_Insert insert(*m_main);
    FormFakes::InsertView view;
    insert.Attach(view);
    insert.Shown();
    insert.OkClicked();
    // Firing the start timer after the answer proves the point: whether the form stopped it or
    // ignores the tick, no eject may follow.
    m_fakes.timers.Fire(10);
    EXPECT_EQ(Last(Calls(), "EjectDevice"), "");
    EXPECT_TRUE(m_main->ModalOK());
}

// Nobody answers: a disc missing when the run starts ends it with the
// form's message; between discs the form goes on once the drive holds one.
TEST_F(DiscFormsTest, AnUnattendedWaitEndsForTheFirstDiscAndGoesOnWhenTheNextIsIn)
{
    ListDrives("E: ALPHA WRITER");
    m_fakes.messages.unattended = true;
    {
        // The first form lives in its own block, so its timers leave the shared list before the
        // second form arms its own at the same intervals.
        Tfrm_Insert insert(*m_main);
        insert.SetMessage("There is no disc in the drive.");
        insert.SetMedia("Please insert a writable disc to continue.");
        FormFakes::InsertView view;
        insert.Attach(view);
        insert.Shown();
        m_fakes.timers.Fire(10);
        EXPECT_EQ(view.closed, 1);
        EXPECT_FALSE(m_main->ModalOK());
        EXPECT_EQ(Last(Calls(), "EjectDevice"), "") << "the disc the run found stays in";
        // With nobody to answer, the form's texts go out as one message: the message, the media
        // line and the caption, joined by carriage returns.
        EXPECT_EQ(m_fakes.messages.shown,
                  std::vector<std::string>{"There is no disc in the drive.\rPlease insert a writable disc to "
                                           "continue.\rWaiting for disc [E:]"});
    }
    m_fakes.messages.shown.clear();
    Tfrm_Insert insert(*m_main);
    // Marks the wait as one between discs. That changes the unattended behaviour: the tray does
    // open, and the form then looks at the drive on a 1000 ms timer instead of giving up.
    insert.SetNextDisc(true);
    FormFakes::InsertView view;
    insert.Attach(view);
    // Medium type 0 is an empty drive, so the first 1000 ms tick must leave the form open. The
    // change to type 3 below is what the second tick picks up.
    SetDisc(Medium(u"", 0, 0, 0, 0), {}, {});
    insert.Shown();
    m_fakes.timers.Fire(10);
    EXPECT_NE(Last(Calls(), "EjectDevice"), "");
    m_fakes.timers.Fire(1000);
    EXPECT_EQ(view.closed, 0) << "the open tray holds no disc yet";
    SetDisc(Medium(u"CD-R", 3, 0, 1, 1), {}, {});
    m_fakes.timers.Fire(1000);
    EXPECT_EQ(view.closed, 1);
    EXPECT_TRUE(m_main->ModalOK());
    EXPECT_TRUE(m_fakes.messages.shown.empty());
}

TEST_F(DiscFormsTest, EraseCountsMinutesAndSecondsUntilTheToolClosesIt)
{
    ListDrives("E: ALPHA WRITER");
    for (const bool quick : {true, false}) {
        Tfrm_Erase erase(*m_main);
        erase.SetQuickErase(quick);
        FormFakes::WaitPanel panel;
        erase.Attach(panel);
        erase.Shown();
        const std::string action = quick ? "Erasing disc, please wait..." : "Formatting disc, please wait...";
        EXPECT_EQ(panel.texts.back(), action + " 00:00");
        // The call log is emptied so that the Erase found below belongs to this round and not to
        // the one before.
        ClearLog();
        m_fakes.timers.Fire(10);
        EXPECT_EQ(Last(Calls(), "Erase"), "Erase()");
        // 75 * 60 + 7 is 4507 ticks of one second each, which the counter shows as 75:07.
        for (int second = 0; second < 75 * 60 + 7; ++second)
            m_fakes.timers.Fire(1000);
        EXPECT_EQ(panel.texts.back(), action + " 75:07") << "minutes are not wrapped at 60";
        EXPECT_EQ(panel.closed, 0) << "only the erase-done handler closes it";
        erase.Close();
        EXPECT_EQ(panel.closed, 1);
        // Fire returns how many timers ticked, so 0 shows that no one-second timer is still
        // running.
        EXPECT_EQ(m_fakes.timers.Fire(1000), 0) << "the counter stops with the form";
    }
}

TEST_F(DiscFormsTest, AnEraseThatDoesNotStartClosesTheFormWithItsCode)
{
    ListDrives("E: ALPHA WRITER");
    SetResult("Erase", 27);
    Tfrm_Erase erase(*m_main);
    FormFakes::WaitPanel panel;
    erase.Attach(panel);
    erase.Shown();
    m_fakes.timers.Fire(10);
    // A refused start has to close the form on its own, and the code is kept in StartError for the
    // caller to read.
    EXPECT_EQ(panel.closed, 1) << "no erase-done event would ever come";
    EXPECT_EQ(erase.StartError(), 27);
}

// The erase's result comes before the job's end; the drive is free only
// after the latter, so the form waits for it. A tool's own job-end handler
// is kept.
TEST_F(DiscFormsTest, EraseDiscReturnsOnceTheEraseJobHasEnded)
{
    ListDrives("E: ALPHA WRITER");
    // Plays the engine's part while the form is open: it starts the erase, then raises the two end
    // events in order and notes after each whether the form has closed. The base class's Run for
    // this form does nothing, so it is overridden here.
    class EventRunner : public FormFakes::Runner {
    public:
        EventRunner(FormFakes::Timers& timers, TQuorvexSDK& sdk) : Runner(timers), m_eventTimers(timers), m_sdk(sdk) {}
        using Runner::Run;
        void Run(Tfrm_Erase& form) override
        {
            FormFakes::WaitPanel panel;
            form.Attach(panel);
            form.Shown();
            m_eventTimers.Fire(10);
            // The handlers are fetched at the moment of the call, so these are the ones in place
            // while the form runs, not those the tool set earlier.
            m_sdk.Events().OnEraseDone.Get()(m_sdk, u"Medium error");
            closedAtEraseDone = panel.closed;
            m_sdk.Events().OnJobDone.Get()(m_sdk);
            closedAtJobDone = panel.closed;
        }
        // -1 cannot be a close count, so a runner that was never called is told apart from a form
        // that stayed open.
        int closedAtEraseDone = -1;
        int closedAtJobDone = -1;

    private:
        FormFakes::Timers& m_eventTimers;
        TQuorvexSDK& m_sdk;
    };
    int toolsJobEnds = 0;
    // The tool's own handler is set before the erase, so the test can see it silenced during the
    // form and restored afterwards.
    m_sdk->Events().OnJobDone.Set([&toolsJobEnds](TQuorvexSDK&) { ++toolsJobEnds; });
    EventRunner runner(m_fakes.timers, *m_sdk);
    // The text given to OnEraseDone is handed back as the result, although the form stays open
    // until the later OnJobDone.
    EXPECT_EQ(EraseDisc(*m_main, runner, true), "Medium error");
    EXPECT_EQ(runner.closedAtEraseDone, 0) << "the erase job still holds the drive";
    EXPECT_EQ(runner.closedAtJobDone, 1);
    EXPECT_EQ(toolsJobEnds, 0) << "the erase job's end is the form's";
    // The check comes before the call because an unassigned handler could not be invoked in the
    // next line.
    ASSERT_TRUE(m_sdk->Events().OnJobDone.Assigned());
    m_sdk->Events().OnJobDone.Get()(*m_sdk);
    EXPECT_EQ(toolsJobEnds, 1) << "the tool's handler is back";
}

TEST(EraseCounterTest, TwoDigitsEachAndMinutesBeyondAnHour)
{
    EXPECT_EQ(Tfrm_Erase::CounterText("E", 0), "E 00:00");
    EXPECT_EQ(Tfrm_Erase::CounterText("E", 59), "E 00:59");
    EXPECT_EQ(Tfrm_Erase::CounterText("E", 61), "E 01:01");
    EXPECT_EQ(Tfrm_Erase::CounterText("E", 75 * 60), "E 75:00");
    // 100 * 60 + 5 is 6005 seconds. Two digits are a minimum width, so the minutes simply grow to
    // three.
    EXPECT_EQ(Tfrm_Erase::CounterText("E", 100 * 60 + 5), "E 100:05");
}

} // namespace
