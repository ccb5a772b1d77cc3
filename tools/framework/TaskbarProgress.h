// A job's progress on the program's entry in the desktop's task bar, and
// the keep-awake state while a job runs. The desktop side sits behind two
// small interfaces; without a desktop to talk to, both are inert.
#pragma once

#include <cstdint>
#include <memory>

namespace Quorvex {

// The task bar's progress states, with the flag values the tools use.
enum class TaskbarState : std::uint8_t { NoProgress = 0, Indeterminate = 1, Normal = 2, Error = 4, Paused = 8 };

// One program's entry in the task bar.
class ITaskbarList {
public:
    virtual ~ITaskbarList() = default;
    virtual void SetProgressValue(std::uint64_t completed, std::uint64_t total) = 0;
    virtual void SetProgressState(TaskbarState state) = 0;
};

// Holds the system awake while held.
class IKeepAwake {
public:
    virtual ~IKeepAwake() = default;
    virtual void SetAwake(bool awake) = 0;
};

enum TTaskBarProgressStyle : std::uint8_t { tbpsNone, tbpsIndeterminate, tbpsNormal, tbpsError, tbpsPaused };

// The progress of the main window's entry: every writer is safe to call on
// an inert object (no entry, no desktop) and then only stores its value.
class TWin7TaskProgressBar {
public:
    // handle: the main window (0: none); taskbar: the desktop's entry,
    // none for an inert object.
    TWin7TaskProgressBar(std::uintptr_t handle, std::unique_ptr<ITaskbarList> taskbar);
    ~TWin7TaskProgressBar();
    TWin7TaskProgressBar(const TWin7TaskProgressBar&) = delete;
    TWin7TaskProgressBar& operator=(const TWin7TaskProgressBar&) = delete;

    std::int32_t Max() const { return m_max; }
    void SetMax(std::int32_t value);
    std::uint8_t Min() const { return m_min; }
    std::int32_t Progress() const { return m_value; }
    void SetProgress(std::int32_t value);
    bool Marquee() const { return m_marquee; }
    void SetMarquee(bool value);
    TTaskBarProgressStyle Style() const { return m_style; }
    void SetStyle(TTaskBarProgressStyle value);
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);

private:
    bool Live() const { return m_taskbar && m_handle != 0; }

    std::uintptr_t m_handle = 0;
    std::uint8_t m_min = 0;
    std::int32_t m_max = 100;
    std::int32_t m_value = 0;
    TTaskBarProgressStyle m_style = tbpsNone;
    bool m_visible = false;
    bool m_marquee = false;
    std::unique_ptr<ITaskbarList> m_taskbar;
};

// Keeps the system awake while a job runs: one instance per program, set
// and cleared on the main thread; equal values change nothing.
class TSystemCritical {
public:
    explicit TSystemCritical(std::unique_ptr<IKeepAwake> keepAwake);
    virtual ~TSystemCritical();
    TSystemCritical(const TSystemCritical&) = delete;
    TSystemCritical& operator=(const TSystemCritical&) = delete;

    bool IsCritical() const { return m_isCritical; }
    void SetIsCritical(bool value);

protected:
    virtual void UpdateState(bool critical);

private:
    bool m_isCritical = false;
    std::unique_ptr<IKeepAwake> m_keepAwake;
};

} // namespace Quorvex
