/*
 * Shows the image browser's window and its checksum dialog with Qt widgets and hands user actions
 * to the presenters, which hold the logic. The window's constructor builds the frame and the panes
 * before it attaches to the presenter, so calls back into the view find their widgets in place.
 * Files can be dropped on the list, where an event filter sees them, or elsewhere on the window,
 * where the drag handlers do; both routes meet in TakeDrop.
 */
#include "tools/image/orlinda/qt/QtOrlindaWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QTextCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtBrowserPanes.h"
#include "tools/framework/qt/forms/QtFileIcons.h"
#include "tools/framework/qt/forms/QtImageDialogs.h"
#include "tools/framework/qt/forms/QtModalForm.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

class QtChecksumDialog : public QtModalForm, public IChecksumView {
public:
    QtChecksumDialog(QWidget* parent, Tfrm_Checksum& presenter) : QtModalForm(parent)
    {
        setObjectName(QStringLiteral("frm_Checksum"));
        auto* layout = new QFormLayout(this);
        m_upper = new QLineEdit(this);
        m_upper->setObjectName(QStringLiteral("txt_MD5"));
        m_lower = new QLineEdit(this);
        m_lower->setObjectName(QStringLiteral("txt_MD5l"));
        // Read-only boxes, unlike disabled ones, still let the user select and copy the digest.
        for (QLineEdit* box : {m_upper, m_lower}) {
            box->setReadOnly(true);
            box->setMinimumWidth(300);
        }
        m_labels[0] = new QLabel(this);
        m_labels[1] = new QLabel(this);
        layout->addRow(m_labels[0], m_upper);
        layout->addRow(m_labels[1], m_lower);
        m_ok = new QPushButton(this);
        m_ok->setObjectName(QStringLiteral("btn_OK"));
        layout->addRow(m_ok);
        connect(m_ok, &QPushButton::clicked, this, [&presenter] { presenter.OkClicked(); });
        // The presenter is attached once all the widgets exist, because it may call the setters
        // from then on. Its work starts from the shown handler.
        presenter.Attach(*this);
        SetShownHandler([&presenter] { presenter.Shown(); });
    }
    void SetTexts(const std::string& caption, const std::string& label, const std::string& ok) override
    {
        setWindowTitle(Q(caption));
        // Both rows carry the same label, as they hold one digest in two letter cases.
        m_labels[0]->setText(Q(label));
        m_labels[1]->setText(Q(label));
        m_ok->setText(Q(ok));
    }
    void SetBusy(bool busy) override
    {
        for (QWidget* widget :
             {static_cast<QWidget*>(m_upper), static_cast<QWidget*>(m_lower), static_cast<QWidget*>(m_ok)})
            widget->setEnabled(!busy);
        // Override cursors form an application-wide stack, so each SetBusy(true) needs its
        // SetBusy(false). A missing one would leave the wait cursor over every window.
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    void SetDigest(const std::string& upper, const std::string& lower) override
    {
        m_upper->setText(Q(upper));
        m_lower->setText(Q(lower));
    }
    void Close() override { CloseForm(); }

private:
    QLineEdit *m_upper, *m_lower;
    QLabel* m_labels[2];
    QPushButton* m_ok;
};

} // namespace

// ---- Dialogs

void QtOrlindaDialogs::RunChecksum(Tfrm_Checksum& form)
{
    // The dialog's handlers refer to the form. exec returns only after the dialog has closed, so
    // the caller's form outlives that use.
    QtChecksumDialog dialog(Parent(), form);
    dialog.exec();
}

// ---- Main window

QtOrlindaWindow::QtOrlindaWindow(Orlinda::Tfrm_Main& presenter)
    : QtMainView(presenter.Actions()), m_presenter(presenter)
{
    m_toolbar = BuildBrowserFrame(*this, presenter.Actions(), "tlb_Main", 24);

    BrowserPaneHandlers handlers = PresenterPaneHandlers(*this, m_presenter, OrlindaActions::kPopupMenu);
    handlers.treeEntered = [this] { m_presenter.TreeEntered(); };
    SetPanes(*new QtBrowserPanes(*this, std::move(handlers)));
    Panes().List()->setAcceptDrops(true);
    // Qt delivers the drag events of a scrolling view to its viewport, so the viewport has to
    // accept drops and carry the filter.
    Panes().List()->viewport()->setAcceptDrops(true);
    Panes().List()->viewport()->installEventFilter(this);
    setAcceptDrops(true);

    AttachBrowserWindow(*this, presenter);
}

void QtOrlindaWindow::ApplyTranslation()
{
    ApplyTexts(*this, m_presenter.Actions().Texts(m_presenter.Services()));
    Panes().SetHeaderTexts(m_presenter.Services());
}

void QtOrlindaWindow::FirstShown()
{
    ApplyTranslation();
    m_presenter.Shown();
}

bool QtOrlindaWindow::TakeDrop(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    // The drag-enter and drag-move events derive from QDropEvent, so one cast serves the three
    // types let through above.
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData()->hasUrls())
        return false;
    // Entering and moving are accepted too, since Qt sends no drop to a widget that refused the
    // drag.
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        // The paths are copied out because the event is gone when the timer fires. URLs that are
        // not local files are skipped, so the list may end up empty, which FilesDropped allows.
        // With the window as the timer's context, the call is dropped if the window is destroyed
        // first.
        std::vector<std::string> paths;
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
        // Opening runs a modal load: leave the drop handler first.
        QTimer::singleShot(0, this, [this, paths] { m_presenter.FilesDropped(paths); });
    }
    return true;
}

// The list takes drops itself (its own handlers would refuse files); the
// rest of the window passes them up to the window.
bool QtOrlindaWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the event before the list's own handlers see it.
    if (watched == Panes().List()->viewport() && TakeDrop(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void QtOrlindaWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag without URLs goes on to Qt's default handling.
    if (!TakeDrop(event))
        QMainWindow::dragEnterEvent(event);
}

void QtOrlindaWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!TakeDrop(event))
        QMainWindow::dragMoveEvent(event);
}

void QtOrlindaWindow::dropEvent(QDropEvent* event)
{
    if (!TakeDrop(event))
        QMainWindow::dropEvent(event);
}

void QtOrlindaWindow::SetTree(const std::vector<FolderNode>& roots, bool audio)
{
    // The disc names serve only to look up the root's icon; they do not refer to the opened image.
    Panes().SetTree(roots,
                    IconForName(audio ? QStringLiteral("disc.cda") : QStringLiteral("disc.iso"), false, style()));
}

} // namespace Quorvex
