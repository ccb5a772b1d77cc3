/*
 * Puts the forms' services on Qt: message boxes, file dialogs, timers, background work, clipboard,
 * sound and the desktop's opener. Boxes and dialogs take the active modal window as parent, else
 * the main window. A file dialog is prepared from the request, shown and fitted to the screen, and
 * its choice comes back as plain strings, empty when cancelled. A worker runs its work on its own
 * thread and posts the end through the shared hand-off, where the end handler runs if the worker
 * object still exists.
 */
#include "tools/framework/qt/forms/QtFormServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>

namespace Quorvex {

// The pairs are replaced before the single '\r': "a\r\nb\rc" becomes "a\nb\nc", while the other
// order would make two breaks out of "\r\n".
QString DisplayText(const std::string& text)
{
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

MessageAnswer QtMessageBoxes::Show(const std::string& text, MessageKind kind, MessageButtons buttons)
{
    QWidget* modal = QApplication::activeModalWidget();
    // The main window is held by a QPointer, so once it is destroyed this is null and the box
    // simply has no parent.
    QMessageBox box(modal ? modal : m_parent.data());
    box.setWindowTitle(QString::fromUtf8(kMessageCaption));
    box.setText(DisplayText(text));
    switch (kind) {
    case MessageKind::Information: box.setIcon(QMessageBox::Information); break;
    case MessageKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageKind::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    // Cancel ends up here, as does a box closed without one of the answers above. A Yes/No box has
    // no Cancel to report, so there it counts as No.
    default: return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
    }
}

// A filter named "Lists" with the patterns "*.a" and "*.b" gives "Lists (*.a *.b)". There is one
// entry per filter in the same order, and SaveFile needs that to get from an index back to its
// filter.
QStringList NameFilters(const std::vector<FileFilter>& filters)
{
    QStringList list;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const std::string& pattern : filter.patterns)
            patterns << QString::fromStdString(pattern);
        list << QString::fromStdString(filter.name) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                    QLatin1Char(')');
    }
    return list;
}

// Asked anew for each dialog, since the active modal window changes as forms open and close.
QWidget* QtFileDialogs::Owner() const
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : m_parent.data();
}

namespace {

// The dialog within the screen, and its list's columns as wide as what they
// show (never narrower than the user left them); the name and size columns
// in sight, with the dialog widened and the side bar narrowed as far as
// they go for them.
void FitDialogAndColumns(QFileDialog& dialog)
{
    // These are children of Qt's own dialog, found by object name. A native desktop dialog has no
    // such tree view, and then nothing is fitted.
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    const QScreen* screen = dialog.screen();
    if (!view || !screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window decoration, which the screen has to hold as well but resize() does not count.
    const QSize frame = dialog.frameGeometry().size() - dialog.size();
    QHeaderView* header = view->header();
    for (int column = 0; column < header->count(); ++column) {
        const int kept = header->sectionSize(column);
        view->resizeColumnToContents(column);
        // Resizing to the contents may also shrink a column, so the larger of the old and the new
        // width is set.
        header->resizeSection(column, std::max(kept, header->sectionSize(column)));
    }
    // The pixels by which columns 0 and 1 exceed the visible width: 400 + 90 in a viewport of 430
    // gives 60. Zero or less means both are in sight. It is a lambda because each step below
    // changes the widths and has to measure again.
    const auto missing = [header, view] {
        return header->sectionSize(0) + header->sectionSize(1) - view->viewport()->width();
    };
    dialog.resize(QSize(dialog.width() + std::max(0, missing()), dialog.height()).boundedTo(area.size() - frame));
    // QRect::right() is left + width - 1, hence the + 1. With an area from 0 of width 1000, a
    // frame of 10 and a dialog of 400, x stays within 0 to 590. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp does not allow.
    dialog.move(
        std::clamp(dialog.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width() - dialog.width())),
        std::clamp(dialog.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height() - dialog.height())));
    if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter")); splitter && missing() > 0) {
        QList<int> sizes = splitter->sizes();
        // How far the side bar can shrink before it reaches its minimum size hint; 0 if the
        // splitter does not have exactly two panes.
        const int spare = sizes.size() == 2 ? sizes[0] - splitter->widget(0)->minimumSizeHint().width() : 0;
        if (spare > 0) {
            // With 50 to spare and 80 missing, 50 move to the list and the last step deals with
            // the other 30.
            const int taken = std::min(spare, missing());
            splitter->setSizes({sizes[0] - taken, sizes[1] + taken});
        }
    }
    // What the screen leaves too narrow comes off the name's end.
    if (missing() > 0)
        header->resizeSection(0, std::max(header->sectionSize(0) - missing(), header->minimumSectionSize()));
}

// Shown modally; fitted once it is on screen and whenever a folder's
// entries have come in.
int Shown(QFileDialog& dialog)
{
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog,
                         [&dialog] { FitDialogAndColumns(dialog); });
    // exec() blocks, so the first fit is queued before it and runs from the dialog's event loop.
    // With the dialog as context, the call is dropped if the dialog is gone.
    QTimer::singleShot(0, &dialog, [&dialog] { FitDialogAndColumns(dialog); });
    return dialog.exec();
}

// An empty string stands for a cancelled dialog as well as for an empty selection.
std::string Chosen(QFileDialog& dialog)
{
    if (Shown(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst().toStdString();
}

// Empty fields leave Qt's defaults alone. The folder is set before the file name, so that a bare
// name is selected in that folder.
void Prepare(QFileDialog& dialog, const FileRequest& request)
{
    dialog.setWindowTitle(QString::fromStdString(request.caption));
    if (!request.filters.empty())
        dialog.setNameFilters(NameFilters(request.filters));
    if (!request.folder.empty())
        dialog.setDirectory(QString::fromStdString(request.folder));
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
}

} // namespace

std::string QtFileDialogs::OpenFile(const FileRequest& request)
{
    QFileDialog dialog(Owner());
    Prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return Chosen(dialog);
}

// A cancelled dialog gives an empty list.
std::vector<std::string> QtFileDialogs::OpenFiles(const FileRequest& request)
{
    QFileDialog dialog(Owner());
    Prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    std::vector<std::string> files;
    if (Shown(dialog) == QDialog::Accepted)
        for (const QString& file : dialog.selectedFiles())
            files.push_back(file.toStdString());
    return files;
}

std::string QtFileDialogs::SaveFile(const FileRequest& request)
{
    QFileDialog dialog(Owner());
    Prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog asks before overwriting the name it will really save.
    if (!request.filters.empty())
        dialog.setDefaultSuffix(QString::fromStdString(DefaultExtension(request.filters.front())).mid(1));
    std::string path = Chosen(dialog);
    // Without a filter there is no extension to add, and the path stays as the dialog gave it.
    if (path.empty() || request.filters.empty())
        return path;
    // The selected filter comes back as text, so the list is built again to find its position. A
    // text not in the list gives -1, which the max turns into the first filter.
    const int chosen = static_cast<int>(NameFilters(request.filters).indexOf(dialog.selectedNameFilter()));
    return WithDefaultExtension(path, request.filters[static_cast<std::size_t>(std::max(chosen, 0))]);
}

std::string QtFileDialogs::ChooseFolder(const std::string& caption, const std::string& folder,
                                        const std::string& acceptText)
{
    QFileDialog dialog(Owner());
    dialog.setWindowTitle(QString::fromStdString(caption));
    if (!acceptText.empty())
        dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(acceptText));
    if (!folder.empty())
        dialog.setDirectory(QString::fromStdString(folder));
    dialog.setFileMode(QFileDialog::Directory);
    // Files are left out of the list, since just a folder can be chosen.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return Chosen(dialog);
}

namespace {

// The QTimer belongs to the thread that creates this object, so that thread needs an event loop
// and has to be the one that starts and stops it. Destroying the object ends the ticks.
class QtTimer : public ITimer {
public:
    QtTimer(int intervalMs, bool singleShot, std::function<void()> onTick)
    {
        m_timer.setInterval(intervalMs);
        m_timer.setSingleShot(singleShot);
        QObject::connect(&m_timer, &QTimer::timeout, [tick = std::move(onTick)] { tick(); });
    }
    // Starting a running timer begins its interval again.
    void Start() override { m_timer.start(); }
    void Stop() override { m_timer.stop(); }
    // A single-shot timer is already inactive when its tick runs.
    bool Running() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// The text a user is shown for a throw out of a worker's work.
std::string WorkFailureText(std::exception_ptr failure)
{
    // Stays in place for a thrown value that does not derive from std::exception.
    std::string reason = "an unknown error";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
    }
    return "The work in the background stopped with an error: " + reason;
}

// The thread starts in the constructor and holds what it needs by shared pointer, so the hand-off
// and the report outlast the QtWorkers object if need be. The end handler belongs to the worker
// alone.
class QtWorker : public IWorker {
public:
    QtWorker(std::shared_ptr<QtHandOff> handOff, std::shared_ptr<const QtWorkers::FailureReport> report,
             std::function<void()> work, std::function<void()> finished)
        : m_finished(std::make_shared<std::function<void()>>(std::move(finished)))
    {
        // The thread gets a weak pointer, so destroying the worker also drops an end handler that
        // is posted but has not run yet.
        std::weak_ptr<std::function<void()>> finishedWhileAlive = m_finished;
        m_thread = std::thread([handOff = std::move(handOff), report = std::move(report), finishedWhileAlive,
                                work = std::move(work)]() mutable {
            std::string failure;
            try {
                work();
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is carried
                // on as text. That text is never empty, and an empty string can therefore mean
                // success.
                failure = WorkFailureText(std::current_exception());
            }
            // The work's captures are let go before the hand-off, so the
            // end handler on the GUI thread comes after them.
            work = nullptr;
            handOff->Post([finishedWhileAlive, report, failure] {
                if (!failure.empty()) {
                    // The pointer may be null or hold an empty function; either way the text goes
                    // to standard error. The report does not depend on the worker being alive.
                    if (report && *report)
                        (*report)(failure);
                    else
                        std::fprintf(stderr, "%s\n", failure.c_str());
                }
                // The lock keeps the function alive during the call, even if the handler destroys
                // its own worker.
                if (const auto finished = finishedWhileAlive.lock())
                    (*finished)();
            });
        });
    }
    ~QtWorker() override
    {
        // Destroying the worker waits for the work to end, as nothing here interrupts it. Without
        // the join, std::thread's destructor would terminate the program.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::shared_ptr<std::function<void()>> m_finished;
    std::thread m_thread;
};

} // namespace

std::unique_ptr<ITimer> QtTimers::Create(int intervalMs, bool singleShot, std::function<void()> onTick)
{
    return std::make_unique<QtTimer>(intervalMs, singleShot, std::move(onTick));
}

// The report is wrapped once and shared by the workers started here.
QtWorkers::QtWorkers(std::shared_ptr<QtHandOff> handOff, FailureReport report)
    : m_handOff(handOff ? std::move(handOff) : std::make_shared<QtHandOff>()),
      m_report(std::make_shared<const FailureReport>(std::move(report)))
{
}
QtWorkers::~QtWorkers() = default;

// The caller has to keep the returned worker until the end handler has run; letting it go earlier
// blocks until the work is done and drops the handler.
std::unique_ptr<IWorker> QtWorkers::Start(std::function<void()> work, std::function<void()> finished)
{
    return std::make_unique<QtWorker>(m_handOff, m_report, std::move(work), std::move(finished));
}

void QtSounds::Play(RunSound)
{
    QApplication::beep();
}

void QtClipboard::SetText(const std::string& text)
{
    // The size is passed along, so a null character in the text does not cut it short.
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::vector<std::string> QtClipboard::Files() const
{
    std::vector<std::string> files;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasUrls())
        return files;
    // Web addresses and other remote URLs are skipped, since they have no local path.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdString());
    return files;
}

bool QtSystem::OpenWithDesktop(const std::string& target)
{
    // fromUserInput takes an absolute path as well as a web address. The result is false when the
    // desktop could not open it.
    return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(target)));
}

} // namespace Quorvex
