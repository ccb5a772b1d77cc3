// The engine's own dialogs as presenters behind a plain view. A view is a
// set of controls addressed by the numbers of the dialog's template (the
// window layouts are not part of the engine); the presenter holds the
// logic and the texts and is driven through its virtual handlers. The Qt
// windows live in a library of their own that reaches a presenter only
// through its virtual functions, so libKestrom.so never links Qt.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace RavIZA::Dialogs {

// Window results and buttons with fixed numbers.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

class DialogPresenter;

// One window (or one settings page) of controls by number. Called on the
// GUI thread only.
class IDialogView {
public:
    virtual void SetCaption(const std::u16string& text) = 0;
    virtual void SetText(int id, const std::u16string& text) = 0;
    virtual std::u16string Text(int id) = 0;
    virtual void SetChecked(int id, bool checked) = 0;
    virtual bool Checked(int id) = 0;
    virtual void SetEnabled(int id, bool enabled) = 0;
    virtual bool Enabled(int id) = 0;
    virtual void SetVisible(int id, bool visible) = 0;
    // Combo boxes and list boxes.
    virtual void SetItems(int id, const std::vector<std::u16string>& items) = 0;
    virtual void Select(int id, int index) = 0; // -1 selects nothing
    virtual int Selected(int id) = 0;
    virtual void SelectRows(int id, const std::vector<int>& rows) = 0;
    virtual std::vector<int> SelectedRows(int id) = 0;
    // List views: column titles with widths, then rows of cells.
    virtual void SetColumns(int id, const std::vector<std::pair<std::u16string, int>>& columns) = 0;
    virtual void SetRows(int id, const std::vector<std::vector<std::u16string>>& rows) = 0;
    // Progress bars, sliders and up-down controls.
    virtual void SetRange(int id, int low, int high) = 0;
    virtual void SetValue(int id, int value) = 0;
    virtual int Value(int id) = 0;

    // Boxes, nested dialogs and the window itself.
    virtual void ShowMessage(const std::u16string& text, const std::u16string& title) = 0;
    virtual bool AskYesNo(const std::u16string& text) = 0;
    virtual bool AskOkCancel(const std::u16string& text) = 0;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::u16string> AskSaveFile(const std::u16string& filter) = 0;
    virtual int RunNested(DialogPresenter& dialog) = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    // Settings pages shown in the sheet (burn dialog).
    virtual IDialogView* Page(int page) = 0;
    virtual void ShowPages(bool shown) = 0;
    virtual void Close(int result) = 0;

protected:
    ~IDialogView() = default;
};

// What every engine dialog shares: its template number, the caption rule,
// the event queue that carries work done on other threads onto the GUI
// thread, and the handlers a view calls. Everything a view calls is
// virtual so the view library needs none of the engine's symbols; they are
// defined here, so each library has the class's type information.
class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;

    virtual int Template() const = 0;
    // Settings pages (their template numbers) the view puts in its sheet.
    virtual std::vector<int> PageTemplates() const { return {}; }
    virtual void Attach(IDialogView* view) { m_view = view; }
    virtual void Shown() = 0;
    virtual void Clicked(int id) { (void)id; }
    virtual void PageClicked(int page, int id)
    {
        (void)page;
        (void)id;
    }
    virtual void SelectionChanged(int id) { (void)id; }
    virtual void PageSelectionChanged(int page, int id)
    {
        (void)page;
        (void)id;
    }
    virtual void DroppedDown(int page, int id)
    {
        (void)page;
        (void)id;
    }
    // Cancel, Esc or the window's close button; the presenter closes the
    // view when it agrees.
    virtual void CloseRequested() = 0;
    // The caption a control of the template shows in the current language.
    virtual std::u16string Localized(const std::u16string& caption) = 0;

    // The view's way of being woken (any thread) when events wait; it then
    // calls DeliverEvents on the GUI thread.
    virtual void SetWaker(std::function<void()> wake)
    {
        bool pending = false;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            m_wake = std::move(wake);
            pending = m_wake && !m_queue.empty();
        }
        if (pending)
            m_wake();
    }
    virtual void DeliverEvents()
    {
        for (;;) {
            std::function<void()> event;
            {
                std::lock_guard<std::mutex> lock(m_queueLock);
                if (m_queue.empty())
                    return;
                event = std::move(m_queue.front());
                m_queue.pop_front();
            }
            event();
        }
    }
    // Queues an event for the GUI thread; safe from any thread.
    void Post(std::function<void()> event);
    int Result() const { return m_result; }

protected:
    IDialogView* View() const { return m_view; }
    void CloseWith(int result);

    int m_result = 0;

private:
    IDialogView* m_view = nullptr;
    std::mutex m_queueLock;
    std::deque<std::function<void()>> m_queue;
    std::function<void()> m_wake;
};

} // namespace RavIZA::Dialogs
