/*
 * Runs a disc erase from a dialog without blocking the GUI thread. A click on either erase button
 * locks the controls and starts a worker that makes the engine call; the call's result and the
 * engine's events come back as posted lambdas that update the view and the running flag. Events
 * are hooked when the window is shown and given back before it closes.
 */
#include "engine/api/dialogs/ErasePresenter.h"

#include "engine/api/dialogs/CaptionTable.h"
#include "engine/support/errors/EngineErrors.h"

namespace RavIZA::Dialogs {

namespace {

// Cancel is locked as well during an erase; a close request from the window itself is answered in
// CloseRequested.
constexpr int kControls[] = {DeviceChoice::kBox,        ErasePresenter::kEject,  ErasePresenter::kFast,
                             ErasePresenter::kComplete, ErasePresenter::kRescan, kIdCancel};

} // namespace

ErasePresenter::ErasePresenter(IDialogEngine& engine, std::u16string caption)
    : m_engine(engine), m_caption(std::move(caption)), m_devices(engine)
{
    if (m_caption.empty())
        m_caption = m_engine.Text(730);
}

ErasePresenter::~ErasePresenter()
{
    // The worker's lambda uses this object, and destroying a joinable std::thread would end the
    // process.
    if (m_worker.joinable())
        m_worker.join();
    m_engine.HookEvents(nullptr);
}

void ErasePresenter::Shown()
{
    IDialogView& view = *View();
    view.SetCaption(m_caption);
    m_engine.HookEvents(this);
    view.SetRange(kProgress, 0, kProgressEnd);
    m_devices.Fill(view);
    view.SetText(kStatus, m_engine.Text(701));
}

void ErasePresenter::SelectionChanged(int id)
{
    if (id == DeviceChoice::kBox && !m_running)
        View()->SetText(kStatus, m_devices.Choose(*View()));
}

void ErasePresenter::Clicked(int id)
{
    switch (id) {
    case kFast: return StartErase(true);
    case kComplete: return StartErase(false);
    case kRescan:
        if (const int code = m_engine.RescanDevices())
            View()->SetText(kStatus, m_engine.Text(code));
        m_devices.Fill(*View());
        return;
    case kIdCancel: return CloseRequested();
    default: return;
    }
}

void ErasePresenter::EnableControls(bool enabled)
{
    for (const int id : kControls)
        View()->SetEnabled(id, enabled);
}

void ErasePresenter::StartErase(bool fast)
{
    if (m_running)
        return;
    EnableControls(false);
    m_running = true;
    // Read before the worker starts, because a view may be called on the GUI thread only.
    const bool eject = View()->Checked(kEject);
    // A finished worker stays joinable, and assigning over a joinable std::thread calls
    // std::terminate.
    if (m_worker.joinable())
        m_worker.join();
    // The erase call may wait on the drive: it runs off the GUI thread and
    // reports back through the queue.
    m_worker = std::thread([this, fast, eject] {
        const int code = m_engine.Erase(fast, eject);
        Post([this, code] {
            if (code != ErrNone) {
                View()->SetText(kStatus, m_engine.Text(code));
                m_running = false;
                EnableControls(true);
            } else if (m_running) {
                // A quick erase may have reported its end already.
                View()->SetText(kStatus, m_engine.Text(704));
            }
        });
    });
}

void ErasePresenter::OnProgress(float percent, float, double, double)
{
    // Matches the range set in Shown: 0 percent gives 30, 50 gives 530 and 100 gives 1030, the
    // bar's end.
    Post([this, percent] { View()->SetValue(kProgress, static_cast<int>(percent * 10 + 30)); });
}

void ErasePresenter::OnEraseDone(const std::u16string& errorText)
{
    // The text is captured by value since the lambda runs later, after the caller's string may be
    // gone. An empty text means success.
    Post([this, errorText] {
        View()->SetText(kStatus, errorText.empty() ? m_engine.Text(709) : errorText);
        View()->SetValue(kProgress, 0);
        EnableControls(true);
        m_running = false;
    });
}

void ErasePresenter::CloseRequested()
{
    if (m_running) {
        View()->ShowMessage(m_engine.Text(702) + u"\n" + m_engine.Text(703), m_caption);
        return;
    }
    m_engine.HookEvents(nullptr);
    CloseWith(ErrNone);
}

std::u16string ErasePresenter::Localized(const std::u16string& caption)
{
    return LocalizeCaption(caption, [this](int code) { return m_engine.Text(code); });
}

} // namespace RavIZA::Dialogs
