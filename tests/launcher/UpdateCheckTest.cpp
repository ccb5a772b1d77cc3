/*
 * Tests how versions are compared, how the update check runs, and what the update dialog does with
 * the user's answer. A check is played step by step: FirstShown() arms it, the fake timers are
 * fired, a real thread does the download from a loopback server, and Collect() waits for that
 * thread and runs the end handler on the test's thread. Since the test's thread stands for the GUI
 * thread, the timers can tell whether one was started from anywhere else.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "launcher/UpdateCheck.h"
#include "tests/launcher/WebTestServer.h"
#include "tests/tools/forms/FormFakes.h"

namespace {

using Launcher::IsNewerVersion;
using Launcher::Tfrm_Update;
using Launcher::UpdateCheck;

// Each part counts as a number: 19.10 is newer than 19.4 because 10 is more than 4, though as text
// it would sort first. Anything that isn't exactly two plain numbers is never newer, so "19.5.1",
// "19.-5" and "19.5" with a line end give false even though they look higher.
TEST(UpdateVersion, NumbersNotTextsAreCompared)
{
    struct Case {
        const char* remote;
        bool newer;
    };
    const Case cases[] = {
        {"19.4", false}, {"19.10", true}, {"20.0", true}, {"18.9", false},   {"19.5\n", false},
        {"19", false},   {"", false},     {"x.5", false}, {"19.5.1", false}, {"19.-5", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(c.remote, "19.4"), c.newer) << '"' << c.remote << '"';
}

// Work on a thread of its own; the end handler runs when the test, as the
// GUI thread, collects it.
class ThreadWorkers : public Quorvex::IWorkers {
public:
    struct Worker : Quorvex::IWorker {
        std::thread thread;
        // Destroying a std::thread that is still joinable ends the process, and joining twice
        // throws. The check covers both a worker that Collect() has joined and one it never
        // reached.
        ~Worker() override
        {
            if (thread.joinable())
                thread.join();
        }
    };
    // The caller owns the worker, and m_last merely points to it, so Collect() must run while the
    // caller still keeps it. A second start replaces both the pointer and the end handler.
    std::unique_ptr<Quorvex::IWorker> Start(std::function<void()> work, std::function<void()> finished) override
    {
        auto worker = std::make_unique<Worker>();
        worker->thread = std::thread(std::move(work));
        m_last = worker.get();
        m_finished = std::move(finished);
        return worker;
    }
    void Collect()
    {
        // Stops here when no work was ever started, instead of joining through a null pointer.
        // ASSERT leaves this function, not the calling test.
        ASSERT_NE(m_last, nullptr);
        m_last->thread.join();
        m_finished();
    }

private:
    Worker* m_last = nullptr;
    std::function<void()> m_finished;
};

// Timers that note every thread that started one: only the GUI thread may.
class GuiThreadTimers : public Quorvex::ITimers {
public:
    // The thread that builds this object counts as the GUI thread, see m_gui.
    explicit GuiThreadTimers(FormFakes::Timers& timers) : m_timers(timers) {}
    struct Timer : Quorvex::ITimer {
        Timer(std::unique_ptr<Quorvex::ITimer> inner, GuiThreadTimers& owner) : inner(std::move(inner)), owner(owner) {}
        void Start() override
        {
            // Notes the foreign thread but starts the timer all the same, so the run goes on and
            // the test reports it at the end.
            if (std::this_thread::get_id() != owner.m_gui)
                owner.startedElsewhere = true;
            inner->Start();
        }
        void Stop() override { inner->Stop(); }
        bool Running() const override { return inner->Running(); }
        std::unique_ptr<Quorvex::ITimer> inner;
        GuiThreadTimers& owner;
    };
    std::unique_ptr<Quorvex::ITimer> Create(int intervalMs, bool singleShot, std::function<void()> onTick) override
    {
        return std::make_unique<Timer>(m_timers.Create(intervalMs, singleShot, std::move(onTick)), *this);
    }
    bool startedElsewhere = false;

private:
    FormFakes::Timers& m_timers;
    std::thread::id m_gui = std::this_thread::get_id();
};

// The members are built in the order they are declared: services refers to the fakes, timers and
// workers above it, and check takes services. Being last, check is destroyed first, while all of
// these still exist.
struct CheckRun {
    explicit CheckRun(const std::string& address)
        : timers(fakes.timers), services{fakes.messages, timers, workers, fakes.system, fakes.texts, {}},
          check(
              services, [this](const std::string& version) { shown.push_back(version); }, nullptr, address)
    {
        setenv("no_proxy", "127.0.0.1", 1);
    }
    FormFakes::Services fakes;
    GuiThreadTimers timers;
    ThreadWorkers workers;
    Quorvex::FormServices services;
    std::vector<std::string> shown;
    UpdateCheck check;
};

TEST(UpdateCheck, OffersOnlyANewerVersion)
{
    WebTestServer server;
    struct Case {
        std::string path;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"/text/19.10", {"19.10"}}, {"/text/19.4", {}}, {"/text/19.5%0A", {}}, {"/status/500", {}}, {"/status/404", {}},
    };
    for (const Case& c : cases) {
        CheckRun run(server.Url(c.path));
        run.check.FirstShown(true);
        ASSERT_EQ(run.fakes.timers.Fire(10), 1);
        // From here the download thread has ended, so shown and startedElsewhere can be read
        // without a race.
        run.workers.Collect();
        run.fakes.timers.Fire(100);
        EXPECT_EQ(run.shown, c.shown) << c.path;
        EXPECT_FALSE(run.timers.startedElsewhere) << c.path;
    }
}

// The server would answer 20.0, which is newer, so an empty list of requests shows that the switch
// stopped the check and not the version.
TEST(UpdateCheck, SwitchedOffTouchesNoNetwork)
{
    WebTestServer server;
    CheckRun run(server.Url("/text/20.0"));
    run.check.FirstShown(false);
    EXPECT_EQ(run.fakes.timers.Fire(10), 0);
    EXPECT_TRUE(server.Requests().empty());
}

// dontCheck is the user's tick, set by the test; the other fields record what the dialog did.
class UpdateView : public Launcher::IUpdateView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetMessage(const std::string&) override {}
    void SetMedia(const std::string& text) override { media = text; }
    void SetDownload(const std::string&) override {}
    void SetDontCheckText(const std::string&) override {}
    void SetButtonTexts(const std::string&, const std::string&) override {}
    bool DontCheckChecked() const override { return dontCheck; }
    void Close() override { closed = true; }
    std::string caption, media;
    bool dontCheck = false;
    bool closed = false;
};

TEST(UpdateDialog, YesOpensTheSiteAndTheBoxDecidesFutureChecks)
{
    struct Case {
        bool yes;
        bool dontCheck;
        bool checkAfter;
        std::size_t opened;
    };
    const Case cases[] = {
        {true, false, true, 1}, {true, true, false, 1}, {false, true, false, 0}, {false, false, true, 0}};
    for (const Case& c : cases) {
        FormFakes::Services fakes;
        // Begins as the opposite of the expected value, so the check passes only if the dialog
        // really calls its handler. Even No with an unticked box must report true.
        bool checkForUpdates = !c.checkAfter;
        Tfrm_Update form(fakes.services, "19.10", [&](bool on) { checkForUpdates = on; });
        UpdateView view;
        view.dontCheck = c.dontCheck;
        form.Attach(view);
        EXPECT_EQ(view.media, "Korvane 19.10");
        c.yes ? form.OkClicked() : form.CancelClicked();
        EXPECT_TRUE(view.closed);
        EXPECT_EQ(checkForUpdates, c.checkAfter);
        EXPECT_EQ(fakes.system.opened.size(), c.opened);
    }
}

} // namespace
