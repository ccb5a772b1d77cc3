// The modal window of an engine dialog, and the library's two entry points.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

#include "engine/api/dialogs/DialogViews.h"
#include "engine/api/dialogs/qt/QtControlView.h"

using RavIZA::Dialogs::DialogPresenter;
using RavIZA::Dialogs::IDialogView;

namespace KestromDialogsQt {

namespace {

QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Wakes the GUI thread for the presenter's queued events. A queued Qt call
// would hand its functor over under Qt's own locks, which a race detector
// cannot see; here only an empty event crosses, and the events themselves
// pass through the presenter's locked queue.
class EventWaker : public QObject {
public:
    EventWaker(DialogPresenter& dialog, QObject* parent) : QObject(parent), m_dialog(dialog) {}
    // postEvent may be called from any thread, and Qt delivers the event on the thread this object
    // belongs to. Qt also takes ownership of the event, so it must come from new and not be
    // touched afterwards.
    void Wake() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

protected:
    // Runs on the thread that created the waker, which is the GUI thread. The event's type is not
    // checked, so whatever arrives here leads to DeliverEvents.
    bool event(QEvent* event) override
    {
        // The event is not read: its fields were written inside Qt.
        m_dialog.DeliverEvents();
        return QObject::event(event);
    }

private:
    DialogPresenter& m_dialog;
};

// Joins a Qt dialog with the presenter's view interface. Calls about controls go on to m_controls,
// while messages, file choice, nested dialogs and closing are handled here. The presenter is only
// referenced and must outlive the window.
class QtDialogWindow : public QDialog, public IDialogView {
public:
    explicit QtDialogWindow(DialogPresenter& dialog) : m_dialog(dialog)
    {
        // The engine ships no icon files: its windows show the style's disc.
        setWindowIcon(style()->standardIcon(QStyle::SP_DriveCDIcon));
        auto* layout = new QVBoxLayout(this);
        if (const DialogTemplate* own = FindTemplate(dialog.Template())) {
            // User actions go straight to the presenter. The 0 given to DroppedDown stands for the
            // window's own controls; settings pages pass their template number there.
            m_controls = new QtControlView(*own,
                                           {[this](int id) { m_dialog.Clicked(id); },
                                            [this](int id) { m_dialog.SelectionChanged(id); },
                                            [this](int id) { m_dialog.DroppedDown(0, id); }},
                                           this);
            layout->addWidget(m_controls);
            // The pages have to exist before Localize runs, because it translates only the labels
            // and buttons it finds below m_controls at that moment.
            AddPages();
            m_controls->Localize([this](const std::u16string& caption) { return m_dialog.Localized(caption); });
        }
        // Events from other threads reach the presenter on this thread.
        auto* waker = new EventWaker(m_dialog, this);
        // The lambda holds a plain pointer to the waker, which is a child of this window. The
        // destructor has to withdraw it before Qt deletes the children.
        m_dialog.SetWaker([waker] { waker->Wake(); });
        // Comes last because the presenter may call the view from here on, and those calls go
        // directly to the controls built above.
        m_dialog.Attach(this);
    }
    ~QtDialogWindow() override
    {
        // Both links are cut while the window is still whole; the child widgets and the waker are
        // deleted only later, in the base class destructor.
        m_dialog.SetWaker(nullptr);
        m_dialog.Attach(nullptr);
    }

    void SetCaption(const std::u16string& text) override { setWindowTitle(Q(text)); }
    void SetText(int id, const std::u16string& text) override { m_controls->SetText(id, text); }
    std::u16string Text(int id) override { return m_controls->Text(id); }
    void SetChecked(int id, bool checked) override { m_controls->SetChecked(id, checked); }
    bool Checked(int id) override { return m_controls->Checked(id); }
    void SetEnabled(int id, bool enabled) override { m_controls->SetEnabled(id, enabled); }
    bool Enabled(int id) override { return m_controls->Enabled(id); }
    void SetVisible(int id, bool visible) override { m_controls->SetVisible(id, visible); }
    void SetItems(int id, const std::vector<std::u16string>& items) override { m_controls->SetItems(id, items); }
    void Select(int id, int index) override { m_controls->Select(id, index); }
    int Selected(int id) override { return m_controls->Selected(id); }
    void SelectRows(int id, const std::vector<int>& rows) override { m_controls->SelectRows(id, rows); }
    std::vector<int> SelectedRows(int id) override { return m_controls->SelectedRows(id); }
    void SetColumns(int id, const std::vector<std::pair<std::u16string, int>>& columns) override
    {
        m_controls->SetColumns(id, columns);
    }
    void SetRows(int id, const std::vector<std::vector<std::u16string>>& rows) override
    {
        m_controls->SetRows(id, rows);
    }
    void SetRange(int id, int low, int high) override { m_controls->SetRange(id, low, high); }
    void SetValue(int id, int value) override { m_controls->SetValue(id, value); }
    int Value(int id) override { return m_controls->Value(id); }

    void ShowMessage(const std::u16string& text, const std::u16string& title) override
    {
        // Blocks until the user answers, but runs an event loop meanwhile, so the waker can still
        // deliver presenter events during the message. Qt takes the title before the text, the
        // reverse of this interface.
        QMessageBox::information(this, Q(title), Q(text));
    }
    bool AskYesNo(const std::u16string& text) override
    {
        // Closing the box without an answer does not count as Yes, so it gives false.
        return QMessageBox::question(this, windowTitle(), Q(text), QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }
    bool AskOkCancel(const std::u16string& text) override
    {
        return QMessageBox::information(this, windowTitle(), Q(text), QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    }
    std::optional<std::u16string> AskSaveFile(const std::u16string& filter) override
    {
        const QString path = QFileDialog::getSaveFileName(this, windowTitle(), QString(), Q(filter));
        // Qt returns an empty path when the user cancels; that becomes nullopt, so a caller never
        // gets an empty file name.
        if (path.isEmpty())
            return std::nullopt;
        return path.toStdU16String();
    }
    int RunNested(DialogPresenter& dialog) override
    {
        QtDialogWindow nested(dialog);
        // The constructor takes no parent, so it is set here. Qt::Dialog has to be passed along,
        // or the nested dialog would become a plain child widget inside this window.
        nested.setParent(this, Qt::Dialog);
        // Queued, so Shown runs inside the event loop that exec starts below. A direct call would
        // run before the dialog is open.
        QMetaObject::invokeMethod(
            &nested, [&dialog] { dialog.Shown(); }, Qt::QueuedConnection);
        nested.exec();
        // The answer comes from the presenter, not from exec, and is read before nested is
        // destroyed and detaches from it.
        return dialog.Result();
    }
    void SetBusyCursor(bool busy) override
    {
        // Qt keeps override cursors on a stack, so each call with true needs one with false. After
        // two calls with true, a single false still leaves the wait cursor.
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    IDialogView* Page(int page) override
    {
        const auto found = m_pageViews.find(page);
        // Null for a page number that AddPages did not create. The window keeps ownership of the
        // view.
        return found == m_pageViews.end() ? nullptr : found->second.get();
    }
    void ShowPages(bool shown) override
    {
        if (QTabWidget* sheet = m_controls->Sheet()) {
            sheet->setVisible(shown);
            // Fits the window to its contents again, so it grows with the sheet and leaves no gap
            // when the sheet is hidden.
            adjustSize();
        }
    }
    void Close(int result) override
    {
        // Set before done, so a reject or close event that arrives while the window goes down does
        // not ask the presenter again. It is never reset: a window closes once.
        m_closing = true;
        done(result);
    }

protected:
    void reject() override
    {
        // Esc and the window's close button ask the presenter, which closes
        // the window itself when it agrees.
        if (!m_closing)
            m_dialog.CloseRequested();
    }
    void closeEvent(QCloseEvent* event) override
    {
        // Ignoring the event keeps Qt from closing the window by itself. The way out runs from
        // CloseRequested through the presenter to Close, whose done ends the exec loop with the
        // presenter's result.
        event->ignore();
        if (!m_closing)
            m_dialog.CloseRequested();
    }

private:
    void AddPages()
    {
        QTabWidget* sheet = m_controls->Sheet();
        if (!sheet)
            return;
        // Unknown page numbers are skipped. The lambdas capture the page by value, so the
        // presenter can tell equal control numbers on different pages apart.
        for (const int page : m_dialog.PageTemplates()) {
            const DialogTemplate* layout = FindTemplate(page);
            if (!layout)
                continue;
            auto* controls = new QtControlView(*layout,
                                               {[this, page](int id) { m_dialog.PageClicked(page, id); },
                                                [this, page](int id) { m_dialog.PageSelectionChanged(page, id); },
                                                [this, page](int id) { m_dialog.DroppedDown(page, id); }},
                                               sheet);
            controls->setObjectName(QStringLiteral("page%1").arg(page));
            sheet->addTab(controls, QString::fromUtf16(layout->tabTitle));
            // The adapter refers to the page's controls, which the sheet owns. It is a member of
            // this window and so is destroyed before the base class deletes those widgets.
            m_pageViews[page] = std::make_unique<QtPageView>(*controls, *this);
        }
    }

    DialogPresenter& m_dialog;
    QtControlView* m_controls = nullptr;
    std::map<int, std::unique_ptr<QtPageView>> m_pageViews;
    bool m_closing = false;
};

} // namespace

} // namespace KestromDialogsQt

// True only if a QApplication exists, since a bare QCoreApplication cannot show widgets, and if
// the caller is on its thread. Ask this before KestromDialogs_Run, which creates the window
// without testing either condition.
extern "C" __attribute__((visibility("default"))) bool KestromDialogs_GuiReady()
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    return application && QThread::currentThread() == application->thread();
}

// Blocks until the dialog is closed. The window lives on this stack frame and detaches from the
// presenter on the way out, so the presenter must outlive the call. The value of exec is dropped;
// a caller gets the outcome from the presenter.
extern "C" __attribute__((visibility("default"))) void KestromDialogs_Run(DialogPresenter& dialog)
{
    KestromDialogsQt::QtDialogWindow window(dialog);
    // Shown once the window is on screen, so it is painted before any work.
    QMetaObject::invokeMethod(
        &window, [&dialog] { dialog.Shown(); }, Qt::QueuedConnection);
    window.exec();
}
