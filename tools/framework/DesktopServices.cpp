/*
 * Talks to the desktop over D-Bus: one class sends progress signals for the launcher icon, the
 * other holds a logind lock against sleep and idling. Both get their connection from OpenBus. The
 * launcher entry keeps its connection for life and sends its full state on every change, while the
 * keep-awake object opens one just for the request and afterwards holds only a file descriptor.
 * Failures to send or to get the lock are silent, so a tool runs on without these services.
 */
#include "tools/framework/DesktopServices.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>

namespace Quorvex {

namespace {

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusPtr = std::unique_ptr<sd_bus, BusCloser>;

// A bus at an address, or the user's session bus (system: the system bus).
BusPtr OpenBus(const std::string& address, bool system)
{
    sd_bus* bus = nullptr;
    // The system flag counts only without an address; a given address is used as it stands.
    if (address.empty()) {
        if ((system ? sd_bus_open_system(&bus) : sd_bus_open_user(&bus)) < 0)
            return nullptr;
        return BusPtr(bus);
    }
    if (sd_bus_new(&bus) < 0)
        return nullptr;
    // Ownership passes to BusPtr before the set-up calls, so a failure in one of them still
    // releases the bus. Marking it as a bus client makes sd-bus greet the message bus, as a bus
    // daemon requires before other traffic.
    BusPtr owned(bus);
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0)
        return nullptr;
    return owned;
}

class LauncherEntry : public ITaskbarList {
public:
    LauncherEntry(BusPtr bus, std::string appUri) : m_bus(std::move(bus)), m_appUri(std::move(appUri)) {}

    void SetProgressValue(std::uint64_t completed, std::uint64_t total) override
    {
        // A total of 0 gives 0 instead of a division by zero, and completed is capped at total: 30
        // of 120 gives 0.25, 130 of 120 gives 1.
        m_progress = total == 0 ? 0.0 : static_cast<double>(std::min(completed, total)) / static_cast<double>(total);
        Send();
    }

    void SetProgressState(TaskbarState state) override
    {
        m_state = state;
        Send();
    }

private:
    // Unity's launcher entry knows a fraction, its visibility and an urgent
    // mark; an indeterminate state has no picture of its own and shows none.
    void Send()
    {
        const bool visible =
            m_state == TaskbarState::Normal || m_state == TaskbarState::Error || m_state == TaskbarState::Paused;
        const int urgent = m_state == TaskbarState::Error ? 1 : 0;
        sd_bus_message* message = nullptr;
        if (sd_bus_message_new_signal(m_bus.get(), &message, "/com/canonical/unity/launcherentry/korvane",
                                      "com.canonical.Unity.LauncherEntry", "Update") < 0)
            return;
        // The 3 is the number of dictionary entries that follow, each a key, a type and a value;
        // adding an entry means raising it. A "b" value is read as an int, which is why visible is
        // passed as 1 or 0.
        if (sd_bus_message_append(message, "sa{sv}", m_appUri.c_str(), 3, "progress", "d", m_progress,
                                  "progress-visible", "b", visible ? 1 : 0, "urgent", "b", urgent) >= 0)
            sd_bus_send(m_bus.get(), message, nullptr);
        sd_bus_message_unref(message);
        // No event loop drives this connection here, so the queued signal is written out at once.
        sd_bus_flush(m_bus.get());
    }

    BusPtr m_bus;
    std::string m_appUri;
    double m_progress = 0;
    TaskbarState m_state = TaskbarState::NoProgress;
};

class LogindKeepAwake : public IKeepAwake {
public:
    LogindKeepAwake(std::string who, std::string why, std::string address)
        : m_who(std::move(who)), m_why(std::move(why)), m_address(std::move(address))
    {
    }
    ~LogindKeepAwake() override { SetAwake(false); }

    void SetAwake(bool awake) override
    {
        // logind keeps the lock for as long as a copy of its descriptor is open, so closing ours
        // gives it up. The -1 makes a repeated release, such as the destructor's, do nothing.
        if (!awake) {
            if (m_inhibitor >= 0)
                close(m_inhibitor);
            m_inhibitor = -1;
            return;
        }
        // One lock is enough; a second request would overwrite the first descriptor, which could
        // then no longer be closed.
        if (m_inhibitor >= 0)
            return;
        BusPtr bus = OpenBus(m_address, true);
        if (!bus)
            return;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        if (sd_bus_call_method(bus.get(), "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss", "sleep:idle",
                               m_who.c_str(), m_why.c_str(), "block") >= 0) {
            int fd = -1;
            // The descriptor belongs to the reply: keep a copy of our own.
            if (sd_bus_message_read(reply, "h", &fd) >= 0 && fd >= 0)
                m_inhibitor = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
    }

private:
    std::string m_who, m_why, m_address;
    int m_inhibitor = -1;
};

} // namespace

std::unique_ptr<ITaskbarList> CreateLauncherEntry(const std::string& desktopId, const std::string& busAddress)
{
    // Without a bus the caller gets a null pointer and must allow for it. CreateLogindKeepAwake
    // below returns an object in any case, as it connects only when SetAwake(true) is called.
    BusPtr bus = OpenBus(busAddress, false);
    if (!bus)
        return nullptr;
    return std::make_unique<LauncherEntry>(std::move(bus), "application://" + desktopId + ".desktop");
}

std::unique_ptr<IKeepAwake> CreateLogindKeepAwake(const std::string& who, const std::string& why,
                                                  const std::string& busAddress)
{
    return std::make_unique<LogindKeepAwake>(who, why, busAddress);
}

} // namespace Quorvex
