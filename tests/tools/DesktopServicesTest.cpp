// The desktop services over D-Bus, on a private bus of our own (never the
// user's session bus or the system bus): the launcher entry's progress
// signals as dbus-monitor sees them, and logind's inhibitor, answered here
// by a stand-in service, held exactly while the program asks to stay awake.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tools/framework/DesktopServices.h"

using namespace Quorvex;

namespace {

// A dbus-daemon of the test's own, ended with the test.
class PrivateBus {
public:
    PrivateBus()
    {
        // The daemon forks into the background, so the command returns, and prints its address on
        // the first line and its process id on the second. If it fails to start, the id stays 0
        // and Running() is false.
        const CommandResult started = RunCommand("dbus-daemon --session --fork --print-address=1 --print-pid=1");
        std::istringstream lines(started.output);
        std::getline(lines, m_address);
        lines >> m_pid;
    }
    ~PrivateBus()
    {
        // The check matters: kill with an id of 0 would signal the test's own process group.
        if (m_pid > 0)
            kill(m_pid, SIGTERM);
    }
    const std::string& Address() const { return m_address; }
    bool Running() const { return m_pid > 0 && !m_address.empty(); }

private:
    std::string m_address;
    pid_t m_pid = 0;
};

// Answers logind's Inhibit with the write end of a pipe, so the test sees
// the inhibitor end when every copy of that end is closed.
class FakeLogind {
public:
    explicit FakeLogind(const std::string& address)
    {
        // Passing descriptors has to be negotiated before the connection starts, or the reply
        // could not carry the pipe. The name is requested last, so whoever finds the service on
        // the bus also finds its object.
        sd_bus_new(&m_bus);
        sd_bus_set_address(m_bus, address.c_str());
        sd_bus_set_bus_client(m_bus, 1);
        sd_bus_negotiate_fds(m_bus, 1);
        m_ready = sd_bus_start(m_bus) >= 0 &&
                  sd_bus_add_object_vtable(m_bus, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                           kVtable, this) >= 0 &&
                  sd_bus_request_name(m_bus, "org.freedesktop.login1", 0) >= 0;
        // Started after the setup, because a bus connection must not be used by two threads at
        // once; from here on only this thread touches it until it is joined.
        m_thread = std::thread([this] {
            while (!m_stop) {
                // Zero means nothing is left to process. The wait is limited to 50000
                // microseconds, so a stop request is noticed within about 50 ms.
                if (sd_bus_process(m_bus, nullptr) == 0)
                    sd_bus_wait(m_bus, 50000);
            }
        });
    }
    ~FakeLogind()
    {
        // The thread has to be finished before the connection it uses is closed.
        m_stop = true;
        m_thread.join();
        sd_bus_flush_close_unref(m_bus);
        if (m_readEnd >= 0)
            close(m_readEnd);
    }
    bool Ready() const { return m_ready; }
    int Calls() const { return m_calls; }
    const std::string& What() const { return m_what; }
    // True while some process still holds the inhibitor.
    bool Held() const
    {
        // Nothing is ever written to the pipe, so a timeout means a write end is still open. When
        // the last one closes, poll reports the hang-up even though only POLLIN was asked for. A
        // true answer thus takes the full 200 ms, and a release may arrive within that time.
        pollfd poller{m_readEnd, POLLIN, 0};
        return m_readEnd >= 0 && poll(&poller, 1, 200) == 0;
    }

private:
    static int Inhibit(sd_bus_message* call, void* self, sd_bus_error*)
    {
        auto* logind = static_cast<FakeLogind*>(self);
        const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
        // The strings belong to the message, so they are copied into m_what before the handler
        // returns.
        sd_bus_message_read(call, "ssss", &what, &who, &why, &mode);
        logind->m_what = std::string(what) + "|" + who + "|" + why + "|" + mode;
        int ends[2];
        if (pipe(ends) != 0)
            return -errno;
        // A new call replaces the pipe being watched, so Held() speaks of the latest inhibitor
        // only.
        if (logind->m_readEnd >= 0)
            close(logind->m_readEnd);
        logind->m_readEnd = ends[0];
        // Counted after the text and the pipe are stored: a test that sees the new count through
        // this atomic also sees them.
        ++logind->m_calls;
        const int result = sd_bus_reply_method_return(call, "h", ends[1]);
        // The reply holds its own duplicate of the descriptor. Were this copy left open, the pipe
        // would never hang up and Held() would stay true after the release.
        close(ends[1]);
        return result;
    }

    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Inhibit", "ssss", "h", Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };

    sd_bus* m_bus = nullptr;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    int m_readEnd = -1;
    std::atomic<int> m_calls{0};
    std::string m_what;
};

} // namespace

TEST(DesktopServicesTest, LauncherEntrySignalsTheProgress)
{
    REQUIRE_TOOLS("dbus-daemon", "dbus-monitor");
    PrivateBus bus;
    ASSERT_TRUE(bus.Running());
    TempDir dir;
    const std::string seen = dir.File("monitor.txt");
    // The monitor's output goes to the file, which keeps the background process from holding the
    // command's own output open; that carries just the process id from echo.
    const CommandResult monitor = RunCommand("dbus-monitor --address " + ShellQuote(bus.Address()) +
                                             " \"type='signal',interface='com.canonical.Unity.LauncherEntry'\" > " +
                                             ShellQuote(seen) + " 2>&1 & echo $!");
    const pid_t monitorPid = std::stoi(monitor.output);
    // dbus-monitor prints its own name's NameAcquired first: then it listens.
    for (int i = 0; i < 100 && TempDir::Read(seen).find("NameAcquired") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // Signals are not kept for late listeners, so the entry is created only once the monitor is
    // listening.
    auto entry = CreateLauncherEntry("korvane-brasko", bus.Address());
    ASSERT_NE(entry, nullptr);
    entry->SetProgressState(TaskbarState::Normal);
    entry->SetProgressValue(57, 100);
    entry->SetProgressState(TaskbarState::Error);
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text = TempDir::Read(seen);
        // The error state must arrive as a true value after the progress of 57 / 100. While 0.57
        // is missing, find returns npos, which no position exceeds, so the loop goes on, for about
        // two seconds at most.
        if (text.find("urgent") != std::string::npos && text.rfind("boolean true") > text.find("double 0.57"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(monitorPid, SIGTERM);
    EXPECT_NE(text.find("string \"application://korvane-brasko.desktop\""), std::string::npos) << text;
    EXPECT_NE(text.find("double 0.57"), std::string::npos) << text;
    EXPECT_NE(text.find("\"progress-visible\""), std::string::npos) << text;

    EXPECT_EQ(CreateLauncherEntry("korvane", "unix:path=/nonexistent/bus"), nullptr) << "no bus: inert";
}

TEST(DesktopServicesTest, KeepAwakeHoldsLogindsInhibitorWhileAwake)
{
    REQUIRE_TOOLS("dbus-daemon");
    PrivateBus bus;
    ASSERT_TRUE(bus.Running());
    // Declared after the bus, so it is destroyed first and disconnects while the daemon still
    // runs.
    FakeLogind logind(bus.Address());
    ASSERT_TRUE(logind.Ready());

    auto keepAwake = CreateLogindKeepAwake("Korvane", "Burning a disc", bus.Address());
    keepAwake->SetAwake(true);
    keepAwake->SetAwake(true);
    EXPECT_EQ(logind.Calls(), 1) << "one inhibitor however often it is asked";
    EXPECT_EQ(logind.What(), "sleep:idle|Korvane|Burning a disc|block");
    EXPECT_TRUE(logind.Held());
    keepAwake->SetAwake(false);
    EXPECT_FALSE(logind.Held());

    // A second round after a release must get a new inhibitor, and destroying the object without
    // SetAwake(false) must release it too.
    keepAwake->SetAwake(true);
    EXPECT_TRUE(logind.Held());
    keepAwake.reset();
    EXPECT_FALSE(logind.Held()) << "released when the program ends";

    // Unlike the launcher entry, which is null without a bus, this one is still an object, and its
    // calls must simply do no harm.
    auto inert = CreateLogindKeepAwake("Korvane", "Burning a disc", "unix:path=/nonexistent/bus");
    inert->SetAwake(true);
    inert->SetAwake(false);
}
