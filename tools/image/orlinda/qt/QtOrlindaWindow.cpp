#include "tools/image/orlinda/qt/QtOrlindaWindow.h"

#include <QApplication>
#include <QCloseEvent>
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

constexpr int kEntryIndexRole = Qt::UserRole + 1;

QIcon IconOfEntry(const SessionEntry& entry, const QStyle* style)
{
    switch (entry.icon) {
    case EntryIcon::Folder: return IconForName({}, true, style);
    case EntryIcon::Track: return IconForName(QStringLiteral("track.wav"), false, style);
    default: return IconForName(Q(entry.caption), false, style);
    }
}

class QtVerifyDialog : public QtModalForm, public IVerifyView {
public:
    QtVerifyDialog(QWidget* parent, Tfrm_Verify& presenter) : QtModalForm(parent), m_presenter(presenter)
    {
        setObjectName(QStringLiteral("frm_Verify"));
        auto* layout = new QVBoxLayout(this);
        m_name = new QLabel(this);
        m_name->setObjectName(QStringLiteral("lbl_Name"));
        m_log = new QTextEdit(this);
        m_log->setObjectName(QStringLiteral("mem_MainLog"));
        m_log->setReadOnly(true);
        m_files = new QLabel(this);
        m_files->setObjectName(QStringLiteral("lbl_Files"));
        m_errors = new QLabel(this);
        m_errors->setObjectName(QStringLiteral("lbl_Errors"));
        m_button = new QPushButton(this);
        m_button->setObjectName(QStringLiteral("btn_Cancel"));
        auto* row = new QHBoxLayout;
        row->addWidget(m_files);
        row->addWidget(m_errors);
        row->addStretch(1);
        row->addWidget(m_button);
        layout->addWidget(m_name);
        layout->addWidget(m_log, 1);
        layout->addLayout(row);
        resize(520, 400);
        connect(m_button, &QPushButton::clicked, this, [this] { m_presenter.ButtonClicked(); });
        presenter.Attach(*this);
        SetShownHandler([this] { m_presenter.Shown(); });
    }
    void SetCaption(const std::string& text) override { setWindowTitle(Q(text)); }
    void AddLine(const std::string& text, std::uint32_t color) override
    {
        // Black headings follow the palette, so a dark desktop keeps them readable.
        QTextCharFormat format;
        if (color != VerifyColor::Heading)
            format.setForeground(QColor::fromRgb(color));
        QTextCursor cursor(m_log->document());
        cursor.movePosition(QTextCursor::End);
        if (!m_log->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(Q(text), format);
        m_log->setTextCursor(cursor);
        m_log->ensureCursorVisible();
    }
    void SetName(const std::string& text) override { m_name->setText(Q(text)); }
    void SetFiles(const std::string& text) override { m_files->setText(Q(text)); }
    void SetErrors(const std::string& text) override { m_errors->setText(Q(text)); }
    void SetButton(const std::string& text, bool enabled, bool focused) override
    {
        m_button->setText(Q(text));
        m_button->setEnabled(enabled);
        if (focused)
            m_button->setFocus();
    }
    void Close() override { CloseForm(); }

protected:
    void reject() override
    {
        if (m_button->isEnabled())
            m_presenter.ButtonClicked();
    }

private:
    Tfrm_Verify& m_presenter;
    QLabel *m_name, *m_files, *m_errors;
    QTextEdit* m_log;
    QPushButton* m_button;
};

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
        presenter.Attach(*this);
        SetShownHandler([&presenter] { presenter.Shown(); });
    }
    void SetTexts(const std::string& caption, const std::string& label, const std::string& ok) override
    {
        setWindowTitle(Q(caption));
        m_labels[0]->setText(Q(label));
        m_labels[1]->setText(Q(label));
        m_ok->setText(Q(ok));
    }
    void SetBusy(bool busy) override
    {
        for (QWidget* widget :
             {static_cast<QWidget*>(m_upper), static_cast<QWidget*>(m_lower), static_cast<QWidget*>(m_ok)})
            widget->setEnabled(!busy);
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

void QtOrlindaDialogs::RunExtract(Tfrm_ExtractAudio& form)
{
    QtExtractDialog dialog(m_parent, form);
    dialog.exec();
}

void QtOrlindaDialogs::RunVerify(Tfrm_Verify& form)
{
    QtVerifyDialog dialog(m_parent, form);
    dialog.exec();
}

void QtOrlindaDialogs::RunChecksum(Tfrm_Checksum& form)
{
    QtChecksumDialog dialog(m_parent, form);
    dialog.exec();
}

void QtOrlindaDialogs::RunProperties(Tfrm_EntryProperties& form)
{
    QtEntryPropertiesDialog dialog(m_parent, form);
    dialog.exec();
}

// ---- Main window

QtOrlindaWindow::QtOrlindaWindow(Tfrm_OrlindaMain& presenter) : m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    setMinimumSize(408, 320);
    resize(872, 634);
    m_toolbar = addToolBar(QStringLiteral("Toolbar"));
    m_toolbar->setObjectName(QStringLiteral("tlb_Main"));
    m_toolbar->setMovable(false);
    m_toolbar->setIconSize(QSize(24, 24));
    BuildActions(*this, m_toolbar, presenter.Actions());

    m_splitter = new QSplitter(this);
    m_tree = new QTreeWidget(m_splitter);
    m_tree->setObjectName(QStringLiteral("tv_Content"));
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(19);
    m_list = new QTreeWidget(m_splitter);
    m_list->setObjectName(QStringLiteral("lw_Files"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnCount(4);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setAcceptDrops(true);
    m_list->viewport()->setAcceptDrops(true);
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_list);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({180, 692});
    setCentralWidget(m_splitter);
    const int widths[] = {300, 100, 150, 120};
    for (int i = 0; i < 4; ++i)
        m_list->setColumnWidth(i, widths[i]);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lbl_Status"));
    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("lbl_Selected"));
    m_totals->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->addWidget(m_status, 1);
    statusBar()->addPermanentWidget(m_totals);
    m_loading = new QLabel(this, Qt::Tool | Qt::FramelessWindowHint);
    m_loading->setObjectName(QStringLiteral("pnl_Scan"));
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setFixedSize(350, 64);
    m_loading->setAutoFillBackground(true);
    m_loading->hide();

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_filling && item)
            m_presenter.TreeChanged(PathOf(item));
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_filling)
            return;
        const auto& entries = m_presenter.List().Entries();
        for (int i = 0; i < m_list->topLevelItemCount() && i < static_cast<int>(entries.size()); ++i) {
            const bool selected = m_list->topLevelItem(i)->isSelected();
            if (selected != entries[static_cast<std::size_t>(i)].selected)
                m_presenter.SelectionChanged(i, selected);
        }
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { m_presenter.ListActivated(); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_presenter.ColumnClicked(column); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = PopupMenu(*this, OrlindaActions::kPopupMenu)) {
            m_presenter.PopupOpening();
            menu->exec(m_list->viewport()->mapToGlobal(at));
        }
    });
    if (auto* fileMenu = findChild<QMenu*>(QString::fromLatin1(SharedActions::kFileMenu)))
        connect(fileMenu, &QMenu::aboutToShow, this, [this] { m_presenter.FileMenuOpening(); });
    presenter.AttachView(*this);
    presenter.SetFileTypes(
        [](const std::string& name, bool folder) { return TypeNameFor(Q(name), folder).toStdString(); });
    NumberFormat format;
    const QLocale locale;
    format.thousands = QString(locale.groupSeparator()).toStdString();
    format.decimal = QString(locale.decimalPoint()).toStdString();
    presenter.SetNumberFormat(format);
    presenter.Created();
}

std::vector<std::string> QtOrlindaWindow::PathOf(QTreeWidgetItem* item) const
{
    std::vector<std::string> path;
    for (; item && item->parent(); item = item->parent())
        path.insert(path.begin(), item->text(0).toStdString());
    return path;
}

void QtOrlindaWindow::ApplyTranslation()
{
    ApplyTexts(*this, m_presenter.Actions().Texts(m_presenter.Services()));
    const FormServices& services = m_presenter.Services();
    m_list->setHeaderLabels({Q(services.Translate("Captions2", "DataColumn1", "Name")),
                             Q(services.Translate("Captions2", "DataColumn2", "Size")),
                             Q(services.Translate("Captions2", "DataColumn3", "Type")),
                             Q(services.Translate("Captions2", "DataColumn4", "Modified"))});
    m_list->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

void QtOrlindaWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    ApplyTranslation();
    m_presenter.Shown();
}

void QtOrlindaWindow::closeEvent(QCloseEvent* event)
{
    m_presenter.Closing();
    event->accept();
}

bool QtOrlindaWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_presenter.ListActivated();
            return true;
        }
        if (key == Qt::Key_Backspace) {
            m_presenter.BackspacePressed();
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_tree)
            m_presenter.TreeEntered();
        else if (watched == m_list)
            m_presenter.ListEntered();
    }
    if (watched == m_list->viewport() && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls())
            return false;
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop) {
            std::vector<std::string> paths;
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    paths.push_back(url.toLocalFile().toStdString());
            // Opening runs a modal load: leave the drop handler first.
            QTimer::singleShot(0, this, [this, paths] { m_presenter.FilesDropped(paths); });
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void QtOrlindaWindow::SetCaption(const std::string& text)
{
    setWindowTitle(Q(text));
}

void QtOrlindaWindow::ApplyTheme(const std::string& styleSheetFile)
{
    ApplyStyleSheetFile(*this, styleSheetFile);
}

void QtOrlindaWindow::ApplyIcons(IconSet set)
{
    ApplyIconSet(*this, m_presenter.Actions(), set);
}

void QtOrlindaWindow::Close()
{
    // Closing from inside an event or timer would free what is still running.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void QtOrlindaWindow::SetTree(const std::vector<FolderNode>& roots, bool audio)
{
    m_filling = true;
    m_tree->clear();
    const std::function<void(QTreeWidgetItem*, const FolderNode&)> add = [&](QTreeWidgetItem* parent,
                                                                             const FolderNode& node) {
        for (const FolderNode& child : node.children) {
            auto* item = new QTreeWidgetItem(parent, {Q(child.caption)});
            item->setIcon(0, IconForName({}, true, style()));
            add(item, child);
        }
    };
    for (const FolderNode& root : roots) {
        auto* item = new QTreeWidgetItem(m_tree, {Q(root.caption)});
        item->setIcon(0, IconForName(audio ? QStringLiteral("disc.cda") : QStringLiteral("disc.iso"), false, style()));
        add(item, root);
        m_tree->setCurrentItem(item);
    }
    m_filling = false;
}

void QtOrlindaWindow::SelectTreeNode(const std::vector<std::string>& path)
{
    QTreeWidgetItem* item = m_tree->topLevelItem(0);
    for (const std::string& caption : path) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; item && i < item->childCount() && !next; ++i)
            if (item->child(i)->text(0) == Q(caption))
                next = item->child(i);
        item = next;
    }
    if (!item)
        return;
    m_filling = true;
    m_tree->setCurrentItem(item);
    item->setExpanded(true);
    m_tree->scrollToItem(item);
    m_filling = false;
}

void QtOrlindaWindow::SetEntries(const std::vector<SessionEntry>& entries)
{
    m_filling = true;
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SessionEntry& entry = entries[i];
        auto* item = new QTreeWidgetItem(
            {Q(entry.caption), Q(entry.columns[ecSizeText]), Q(entry.columns[ecType]), Q(entry.columns[ecDate])});
        item->setIcon(0, IconOfEntry(entry, style()));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, kEntryIndexRole, static_cast<int>(i));
        items.push_back(item);
    }
    m_list->addTopLevelItems(items);
    for (std::size_t i = 0; i < entries.size(); ++i)
        items[static_cast<int>(i)]->setSelected(entries[i].selected);
    m_list->setUpdatesEnabled(true);
    m_filling = false;
}

void QtOrlindaWindow::SetCurrentEntry(int index)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(index)) {
        m_filling = true;
        m_list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        m_list->scrollToItem(item);
        m_filling = false;
    }
}

void QtOrlindaWindow::SetStatus(const std::string& text)
{
    m_status->setText(Q(text));
}

void QtOrlindaWindow::SetTotals(const std::string& text)
{
    m_totals->setText(Q(text));
}

void QtOrlindaWindow::SetEnabled(const std::string& name, bool enabled)
{
    if (auto* action = findChild<QAction*>(Q(name)))
        action->setEnabled(enabled);
}

bool QtOrlindaWindow::Enabled(const std::string& name) const
{
    const auto* action = findChild<QAction*>(Q(name));
    return action && action->isEnabled();
}

void QtOrlindaWindow::SetSortArrow(int column, bool descending)
{
    m_list->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void QtOrlindaWindow::ShowLoading(const std::string& text, bool shown)
{
    setEnabled(!shown);
    if (!shown) {
        m_loading->hide();
        return;
    }
    m_loading->setText(Q(text));
    m_loading->move(geometry().center() - QPoint(175, 32));
    m_loading->show();
}

void QtOrlindaWindow::SetBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtOrlindaWindow::ApplyWindowSettings(const OrlindaWindowSettings& settings)
{
    if (settings.width || settings.height)
        ResizeWithinScreen(*this, settings.width.value_or(width()), settings.height.value_or(height()));
    if (settings.treeWidth)
        m_splitter->setSizes({*settings.treeWidth, std::max(100, width() - *settings.treeWidth)});
    for (int i = 0; i < 4; ++i)
        if (settings.columns[static_cast<std::size_t>(i)])
            m_list->setColumnWidth(i, *settings.columns[static_cast<std::size_t>(i)]);
    if (settings.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

OrlindaWindowState QtOrlindaWindow::WindowState() const
{
    OrlindaWindowState state;
    state.maximized = isMaximized();
    state.height = height();
    state.width = width();
    state.treeWidth = m_splitter->sizes().value(0, 180);
    for (int i = 0; i < 4; ++i)
        state.columns[static_cast<std::size_t>(i)] = m_list->columnWidth(i);
    return state;
}

} // namespace Quorvex
