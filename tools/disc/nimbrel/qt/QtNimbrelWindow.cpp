/*
 * Builds the two Qt windows of the verify tool and passes their signals to the presenters. Both
 * constructors create their widgets first and attach to the presenter afterwards, because
 * attaching calls straight back into the setters. From then on data flows one way: the presenter
 * sends texts, counts and rows, and the setters show them. Clicks, column choices and Esc go the
 * other way as plain calls.
 */
#include "tools/disc/nimbrel/qt/QtNimbrelWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtModalForm.h"
#include "tools/framework/qt/forms/QtToolWindow.h"
#include "tools/framework/qt/forms/QtWindowGeometry.h"

namespace Quorvex {

namespace {

// The presenters use std::string; fromStdString reads it as UTF-8.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// ---- QtVerifyDialog

QtVerifyDialog::QtVerifyDialog(QWidget* parent, Nimbrel::Tfrm_Verify& presenter)
    : QtModalView(parent), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Verify"));
    // CustomizeWindowHint drops the default title bar buttons and WindowTitleHint brings back the
    // title alone. With no close button, the user leaves through Cancel or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(409, 185);
    m_nameLabel = NamedWidget<QLabel>(this, "lbl_Name");
    m_file = NamedWidget<QLabel>(this, "lbl_File");
    m_file->setWordWrap(true);
    // Room for two lines is held from the start, so a path that wraps to a second line does not
    // push the rows below it.
    m_file->setMinimumHeight(2 * fontMetrics().height());
    m_sizeLabel = NamedWidget<QLabel>(this, "Label1");
    m_size = NamedWidget<QLabel>(this, "lbl_SizeValue");
    m_filesLabel = NamedWidget<QLabel>(this, "lbl_Files");
    m_files = NamedWidget<QLabel>(this, "lbl_FilesCount");
    m_errorsLabel = NamedWidget<QLabel>(this, "lbl_Errors");
    m_errors = NamedWidget<QLabel>(this, "lbl_ErrorCount");
    m_cancel = NamedWidget<QPushButton>(this, "btn_Cancel");
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_nameLabel, 0, 0, Qt::AlignTop);
    grid->addWidget(m_file, 0, 1);
    grid->addWidget(m_sizeLabel, 1, 0);
    grid->addWidget(m_size, 1, 1);
    grid->addWidget(m_filesLabel, 2, 0);
    grid->addWidget(m_files, 2, 1);
    grid->addWidget(m_errorsLabel, 3, 0);
    grid->addWidget(m_errors, 3, 1);
    grid->addWidget(m_cancel, 4, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_presenter.CancelClicked(); });
    // Attach sets the labels and both counts at once, so the widgets above must exist by now.
    m_presenter.Attach(*this);
    SetShownHandler([this] { m_presenter.Shown(); });
}

// Esc is the Cancel button; the window closes itself when the walk ends.
void QtVerifyDialog::reject()
{
    // Does not call the base reject, so Esc leaves the dialog open until the presenter closes it.
    // The enabled check stops a second Esc from cancelling again.
    if (m_cancel->isEnabled())
        m_presenter.CancelClicked();
}

void QtVerifyDialog::SetLabels(const std::string& name, const std::string& size, const std::string& files,
                               const std::string& errors, const std::string& cancel)
{
    m_nameLabel->setText(Q(name));
    m_sizeLabel->setText(Q(size));
    m_filesLabel->setText(Q(files));
    m_errorsLabel->setText(Q(errors));
    m_cancel->setText(Q(cancel));
}

void QtVerifyDialog::SetFile(const std::string& path)
{
    m_file->setText(Q(path));
}

void QtVerifyDialog::SetSize(const std::string& text)
{
    m_size->setText(Q(text));
}

void QtVerifyDialog::SetFilesCount(std::int64_t count)
{
    m_files->setText(QString::number(count));
}

void QtVerifyDialog::SetErrorCount(std::int64_t count)
{
    m_errors->setText(QString::number(count));
}

// Also decides whether Esc works, since reject reads the button's state.
void QtVerifyDialog::SetCancelEnabled(bool enabled)
{
    m_cancel->setEnabled(enabled);
}

void QtNimbrelForms::Run(Nimbrel::Tfrm_Verify& form)
{
    RunDialog<QtVerifyDialog>(m_parent, form);
}

// ---- QtNimbrelWindow

QtNimbrelWindow::QtNimbrelWindow(Nimbrel::Tfrm_Main& presenter)
    : QtRecorderView(presenter.Actions()), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    setWindowTitle(QStringLiteral("Nimbrel"));
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* top = NamedWidget<QWidget>(central, "pnl_Top");
    // This member is not declared in QtNimbrelWindow; it belongs to the base view, while the list
    // and the status line are the window's own.
    m_drive = NamedWidget<QComboBox>(top, "cb_Drive");
    auto* verify = NamedWidget<QPushButton>(top, "btn_Verify");
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(NamedWidget<QLabel>(top, "lbl_Drive"));
    topLayout->addWidget(m_drive, 1);
    topLayout->addWidget(verify);
    m_files = NamedWidget<QTreeWidget>(central, "lw_Files");
    m_files->setColumnCount(3);
    m_files->setRootIsDecorated(false);
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_files->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The header sends sectionClicked only when its sections are clickable, and the sorting
    // depends on that signal.
    m_files->header()->setSectionsClickable(true);
    m_status = NamedWidget<QLabel>(central, "lbl_Status");
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(top);
    layout->addWidget(m_files, 1);
    layout->addWidget(m_status);

    // Attach applies the saved column widths, so the list must already have its three columns.
    m_presenter.Attach(*this);
    BuildActions(*this, nullptr, m_presenter.Actions());
    // Finds the widgets by object name, so the names given above must match the keys of Texts.
    ApplyTexts(*this, m_presenter.Texts());

    // Connected after Attach, so signals sent while the window is being set up do not reach the
    // presenter.
    connect(m_drive, &QComboBox::currentIndexChanged, this, [this](int index) { m_presenter.DriveChanged(index); });
    connect(verify, &QPushButton::clicked, this, [this] { m_presenter.VerifyClicked(); });
    connect(m_files->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_presenter.ColumnClicked(column); });
}

void QtNimbrelWindow::SetColumnTexts(const std::array<std::string, 3>& texts)
{
    m_files->setHeaderLabels({Q(texts[0]), Q(texts[1]), Q(texts[2])});
}

// Rebuilds the list from nothing, so selected rows are lost on each call. The order is the
// presenter's; the widget does no sorting of its own.
void QtNimbrelWindow::SetRows(const std::vector<Nimbrel::VerifyResultRow>& rows)
{
    m_files->clear();
    QFileIconProvider icons;
    for (const Nimbrel::VerifyResultRow& row : rows) {
        // Naming the tree as parent both appends the row and gives the tree ownership; clear
        // deletes the items later.
        auto* item = new QTreeWidgetItem(m_files, {Q(row.name), Q(row.folder), Q(row.error)});
        // A file that could not be opened gets the error icon. One that opened but ended early
        // keeps an icon looked up from its bare name, without the folder.
        item->setIcon(0, row.openFailed ? style()->standardIcon(QStyle::SP_MessageBoxCritical)
                                        : icons.icon(QFileInfo(Q(row.name))));
    }
}

void QtNimbrelWindow::SetStatus(const std::string& text)
{
    m_status->setText(Q(text));
}

void QtNimbrelWindow::ShowSortArrow(int column, bool descending)
{
    // The namespace has to be written out: inside the class the plain name finds this two-argument
    // method, which hides the free function.
    Quorvex::ShowSortArrow(*m_files->header(), column, descending);
}

void QtNimbrelWindow::ApplyWindowSettings(const NimbrelWindowSettings& settings)
{
    // The normal size is set before maximizing, so the window has a size to return to. A height
    // that was never saved becomes 680.
    ResizeWithinScreen(*this, settings.width, settings.height.value_or(680));
    for (int i = 0; i < 3; ++i)
        m_files->header()->resizeSection(i, settings.columns[static_cast<std::size_t>(i)]);
    // Adds the flag to the current state instead of replacing the other flags.
    if (settings.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Read by the presenter's Closing, which writes the result to the settings file.
NimbrelWindowSettings QtNimbrelWindow::WindowState() const
{
    Quorvex::NimbrelWindowSettings state;
    TakeGeometry(*this, m_files, state);
    return state;
}

} // namespace Quorvex
