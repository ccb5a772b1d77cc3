#include "tools/data/tollinda/qt/QtTollindaWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tools/data/compilation/DataToolTexts.h"
#include "tools/data/compilation/qt/QtCompilationDialogs.h"
#include "tools/data/compilation/qt/QtCompilationEditor.h"
#include "tools/framework/qt/forms/QtLogView.h"
#include "tools/framework/qt/forms/QtRunPanel.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

template <class Dialog, class Presenter>
void RunDialog(QWidget* parent, Presenter& form)
{
    Dialog dialog(parent, form);
    dialog.exec();
}

} // namespace

void QtTollindaDialogs::Run(Tfrm_Adding& form)
{
    RunDialog<QtAddingDialog>(m_parent, form);
}

void QtTollindaDialogs::Run(Tfrm_Prepare& form)
{
    RunDialog<QtPrepareDialog>(m_parent, form);
}

void QtTollindaDialogs::Run(Tfrm_Options& form)
{
    QtOptionsDialog dialog(m_parent, form, DataTool::Tollinda);
    dialog.exec();
}

void QtTollindaDialogs::Run(Tfrm_Discs& form)
{
    RunDialog<QtDiscsDialog>(m_parent, form);
}

QtDiscsDialog::QtDiscsDialog(QWidget* parent, Tfrm_Discs& presenter) : QtModalForm(parent), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Discs"));
    resize(294, 255);
    auto* layout = new QVBoxLayout(this);
    auto* tip = new QLabel(this);
    tip->setObjectName(QStringLiteral("lbl_Tip"));
    layout->addWidget(tip);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lst_Discs"));
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* selectAll = new QAction(QStringLiteral("Select All"), m_list);
    selectAll->setObjectName(QStringLiteral("SelectAll1"));
    selectAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    auto* deselect = new QAction(QStringLiteral("Deselect All"), m_list);
    deselect->setObjectName(QStringLiteral("Deselect1"));
    deselect->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    deselect->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_list->addAction(selectAll);
    m_list->addAction(deselect);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btn_OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btn_Cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(selectAll, &QAction::triggered, this, [this] { m_presenter.SelectAllClicked(); });
    connect(deselect, &QAction::triggered, this, [this] { m_presenter.DeselectAllClicked(); });
    connect(ok, &QPushButton::clicked, this, [this] { m_presenter.OkClicked(); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_presenter.CancelClicked(); });
    presenter.Attach(*this);
    SetShownHandler([this] { m_presenter.Shown(); });
}

void QtDiscsDialog::SetCaption(const std::string& text)
{
    setWindowTitle(Q(text));
}

void QtDiscsDialog::SetTexts(const std::vector<std::pair<std::string, std::string>>& texts)
{
    for (const auto& [name, text] : texts) {
        const QString objectName = QString::fromStdString(name);
        if (auto* label = findChild<QLabel*>(objectName))
            label->setText(Q(text));
        else if (auto* button = findChild<QPushButton*>(objectName))
            button->setText(Q(text));
        else if (auto* action = findChild<QAction*>(objectName))
            action->setText(Q(text));
    }
}

void QtDiscsDialog::SetLines(const std::vector<std::string>& lines)
{
    m_list->clear();
    for (const std::string& line : lines) {
        auto* item = new QListWidgetItem(Q(line), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void QtDiscsDialog::SetChecked(int line, bool checked)
{
    if (QListWidgetItem* item = m_list->item(line))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool QtDiscsDialog::Checked(int line) const
{
    const QListWidgetItem* item = m_list->item(line);
    return item && item->checkState() == Qt::Checked;
}

void QtDiscsDialog::reject()
{
    // Escape and the close box cancel.
    m_presenter.CancelClicked();
}

QtTollindaWindow::QtTollindaWindow(TollindaMain& presenter) : m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    m_pages = new QStackedWidget(this);
    auto* project = new QWidget(m_pages);
    auto* projectLayout = new QVBoxLayout(project);
    projectLayout->setContentsMargins(0, 0, 0, 0);
    m_editor = new QtCompilationEditor(project, presenter.Editor());
    projectLayout->addWidget(m_editor, 1);
    m_required = new QLabel(QStringLiteral("x1"), project);
    m_required->setObjectName(QStringLiteral("lbl_Required"));
    QFont requiredFont = m_required->font();
    requiredFont.setBold(true);
    m_required->setFont(requiredFont);
    projectLayout->addWidget(m_required, 0, Qt::AlignRight);
    m_pages->addWidget(project);
    m_panel = new QtRunPanel(m_pages);
    m_pages->addWidget(m_panel);
    m_panel->OnCancel([this] { m_presenter.CancelClicked(); });
    m_panel->OnAdvance([this] { m_presenter.AdvanceClicked(); });
    setCentralWidget(m_pages);
    if (auto* name = m_editor->findChild<QLineEdit*>(QStringLiteral("txt_DiscName")))
        connect(name, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_presenter.DiscNameEdited(text.toStdString()); });
    BuildToolbar();
    if (auto* list = m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files"))) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            if (QMenu* popup = PopupMenu(*this, kTollindaPopupMenu))
                popup->exec(list->viewport()->mapToGlobal(at));
        });
    }
    const FormServices& services = presenter.Services();
    ApplyTexts(*this, presenter.Actions().Texts(services));
    ApplyTexts(*this, ApplyTranslation(services));
    m_editor->SetTexts(ApplyTranslation(services));

    const DataToolWindowSettings& settings = presenter.WindowSettings();
    ResizeWithinScreen(*this, settings.width.value_or(880), settings.height.value_or(680));
    if (auto* list = m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files")))
        for (int i = 0; i < 4; ++i)
            if (settings.columns[static_cast<std::size_t>(i)])
                list->setColumnWidth(i, *settings.columns[static_cast<std::size_t>(i)]);
    if (settings.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    presenter.Attach(*this);
}

// The menus and the toolbar's buttons come from the presenter's action
// table; the drive and speed boxes follow the buttons.
void QtTollindaWindow::BuildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("Main"));
    m_toolbar->setObjectName(QStringLiteral("tb_Main"));
    m_toolbar->setMovable(false);
    BuildActions(*this, m_toolbar, m_presenter.Actions());
    m_drive = new QComboBox(m_toolbar);
    m_drive->setObjectName(QStringLiteral("cb_Drive"));
    m_drive->setMinimumWidth(220);
    m_toolbar->addWidget(m_drive);
    m_speed = new QComboBox(m_toolbar);
    m_speed->setObjectName(QStringLiteral("cb_WriteSpeed"));
    m_toolbar->addWidget(m_speed);
    connect(m_drive, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_presenter.DriveChanged(index);
    });
    connect(m_speed, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            m_presenter.WriteSpeedChosen();
    });
}

void QtTollindaWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_presenter.Shown();
}

void QtTollindaWindow::closeEvent(QCloseEvent* event)
{
    if (!m_presenter.CloseQuery()) {
        event->ignore();
        return;
    }
    DataToolWindowState state;
    state.maximized = isMaximized();
    state.height = height();
    state.width = width();
    if (auto* list = m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files")))
        for (int i = 0; i < 4; ++i)
            state.columns[static_cast<std::size_t>(i)] = list->columnWidth(i);
    m_presenter.Closing(state);
    event->accept();
}

void QtTollindaWindow::SetCaption(const std::string& text)
{
    setWindowTitle(Q(text));
}

void QtTollindaWindow::SetDriveItems(const std::vector<std::string>& items, int selected)
{
    m_filling = true;
    m_drive->clear();
    for (const std::string& item : items)
        m_drive->addItem(Q(item));
    m_drive->setCurrentIndex(selected);
    m_filling = false;
}

void QtTollindaWindow::SetSpeedItems(const std::vector<std::string>& items, int selected)
{
    m_filling = true;
    m_speed->clear();
    for (const std::string& item : items)
        m_speed->addItem(Q(item));
    m_speed->setCurrentIndex(selected);
    m_filling = false;
}

int QtTollindaWindow::SelectedSpeed() const
{
    return m_speed->currentIndex();
}

void QtTollindaWindow::ShowProcessPanel(bool shown)
{
    m_pages->setCurrentIndex(shown ? 1 : 0);
    // Every command and its key is off while a run shows.
    for (QAction* menu : menuBar()->actions())
        menu->setEnabled(!shown);
    for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        action->setEnabled(!shown);
    m_toolbar->setVisible(!shown);
}

void QtTollindaWindow::SetDiscItems(const std::vector<std::string>& items)
{
    auto* disc = m_editor->findChild<QComboBox*>(QStringLiteral("cb_Disc"));
    if (!disc)
        return;
    const QSignalBlocker block(disc);
    for (int i = 0; i < disc->count() && i < static_cast<int>(items.size()); ++i)
        disc->setItemText(i, Q(items[static_cast<std::size_t>(i)]));
}

void QtTollindaWindow::SetRequired(const std::string& text)
{
    m_required->setText(Q(text));
}

IRunPanelView& QtTollindaWindow::RunPanelView()
{
    return *m_panel;
}

void QtTollindaWindow::ApplyIcons(IconSet set)
{
    ApplyIconSet(*this, m_presenter.Actions(), set);
}

void QtTollindaWindow::ApplyTheme(const std::string& styleSheetFile)
{
    ApplyStyleSheetFile(*this, styleSheetFile);
}

void QtTollindaWindow::Close()
{
    // Closing from inside an event or timer would free what is still running.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

} // namespace Quorvex
