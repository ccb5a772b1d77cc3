/*
 * Drives a progress display on the program's task-bar entry and a keep-awake switch, each through
 * an interface object it owns and may lack. The progress object holds value, maximum, style,
 * visibility and marquee flag; its setters lead to SetProgress and SetStyle, which pass values on
 * when a window handle and a task bar are present. The keep-awake object forwards changes of its
 * flag, and its destructor releases a hold still set.
 */
#include "tools/framework/TaskbarProgress.h"

namespace Quorvex {

namespace {

// tbpsNone and a value outside the enum both end in NoProgress.
TaskbarState StateOf(TTaskBarProgressStyle style)
{
    switch (style) {
    case tbpsIndeterminate: return TaskbarState::Indeterminate;
    case tbpsNormal: return TaskbarState::Normal;
    case tbpsError: return TaskbarState::Error;
    case tbpsPaused: return TaskbarState::Paused;
    case tbpsNone: break;
    }
    return TaskbarState::NoProgress;
}

} // namespace

TWin7TaskProgressBar::TWin7TaskProgressBar(std::uintptr_t handle, std::unique_ptr<ITaskbarList> taskbar)
{
    // Without a handle or a task bar m_taskbar stays empty, so Live() is false from then on.
    if (handle == 0 || !taskbar)
        return;
    m_handle = handle;
    m_taskbar = std::move(taskbar);
    m_taskbar->SetProgressState(TaskbarState::NoProgress);
    m_min = 0;
    m_max = 100;
    m_value = 10;
    m_style = tbpsNormal;
    SetStyle(m_style);
    SetVisible(false);
}

TWin7TaskProgressBar::~TWin7TaskProgressBar()
{
    if (m_taskbar)
        m_taskbar->SetProgressState(TaskbarState::NoProgress);
}

void TWin7TaskProgressBar::SetProgress(std::int32_t value)
{
    if (!Live())
        return;
    m_value = value;
    // While the marquee runs the value is just stored, and SetMarquee(false) sends it later.
    // Negatives become 0 because the cast to unsigned would turn -1 into a huge number.
    if (!m_marquee)
        m_taskbar->SetProgressValue(value < 0 ? 0 : static_cast<std::uint64_t>(value),
                                    m_max < 0 ? 0 : static_cast<std::uint64_t>(m_max));
}

void TWin7TaskProgressBar::SetMax(std::int32_t value)
{
    m_max = value;
    // Sends the value again, since the task bar takes value and total together.
    SetProgress(m_value);
}

void TWin7TaskProgressBar::SetStyle(TTaskBarProgressStyle value)
{
    if (Live())
        m_taskbar->SetProgressState(StateOf(value));
    m_style = value;
}

void TWin7TaskProgressBar::SetVisible(bool value)
{
    if (!value)
        SetStyle(tbpsNone);
    else if (m_style != tbpsNormal)
        SetStyle(tbpsNormal);
    m_visible = value;
}

void TWin7TaskProgressBar::SetMarquee(bool value)
{
    if (value) {
        SetStyle(tbpsIndeterminate);
    } else {
        SetStyle(tbpsNone);
        if (m_visible) {
            // Cleared first, so the stored value goes out again.
            m_marquee = false;
            SetProgress(m_value);
            SetStyle(tbpsNormal);
        }
    }
    m_marquee = value;
}

TSystemCritical::TSystemCritical(std::unique_ptr<IKeepAwake> keepAwake) : m_keepAwake(std::move(keepAwake)) {}

TSystemCritical::~TSystemCritical()
{
    // The program's end always lets the system sleep again.
    if (m_isCritical && m_keepAwake)
        m_keepAwake->SetAwake(false);
}

void TSystemCritical::SetIsCritical(bool value)
{
    if (value == m_isCritical)
        return;
    m_isCritical = value;
    UpdateState(value);
}

void TSystemCritical::UpdateState(bool critical)
{
    if (m_keepAwake)
        m_keepAwake->SetAwake(critical);
}

} // namespace Quorvex
