/*
 * Builds the Qt widgets of the backup window and of its options dialog and passes clicks on to
 * their presenters. The presenters write back through the setters and read the fields through the
 * getters, so the decisions about a backup stay out of here. Widgets carry object names, and texts
 * from the presenters are matched to them by name, so a widget has to exist before its text is
 * applied. Both constructors therefore create the widgets first and attach to the presenter last,
 * when it can call the view at once.
 */
#include "tools/disc/fennicor/qt/QtFennicorWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtModalForm.h"
#include "tools/framework/qt/forms/QtRunPanel.h"
#include "tools/framework/qt/forms/QtOptionPages.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

namespace {

// The bytes are decoded as UTF-8, and toStdString in the getters encodes the same way, so a path
// with accented letters survives the trip to the field and back.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A value label that shows "..." until the disc is read.
QLabel* ValueLabel(QWidget* parent, const char* name)
{
    auto* label = NamedWidget<QLabel>(parent, name);
    label->setText(QStringLiteral("..."));
    return label;
}

} // namespace

// ---- Options dialog

QtBackupOptionsDialog::QtBackupOptionsDialog(QWidget* parent, Tfrm_BackupOptions& presenter)
    : QtRetryOptionsDialog(parent)
{
    setObjectName(QStringLiteral("frm_Options"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = NamedWidget<QTabWidget>(this, "PageControl1");
    auto* read = NamedWidget<QWidget>(tabs, "tab_Read");
    auto* form = new QFormLayout(read);
    m_fullCapacity = NamedWidget<QCheckBox>(read, "chk_FullCapacity");
    m_lowest = NamedWidget<QCheckBox>(read, "chk_Lowest");
    m_blank = NamedWidget<QCheckBox>(read, "chk_Blank");
    m_retry = NamedWidget<QCheckBox>(read, "chk_Retry");
    m_counts = QtRetryCounts::On(read);
    m_cache = NamedWidget<QLineEdit>(read, "Edit1");
    m_cache->setMaxLength(4);
    // The validator bounds typed numbers to 0 up to kMaxCacheMB, but a line edit still returns
    // unfinished input, such as an empty field. CacheText can therefore deliver text that is not a
    // number.
    m_cache->setValidator(new QIntValidator(0, kMaxCacheMB, m_cache));
    form->addRow(m_fullCapacity);
    form->addRow(m_lowest);
    form->addRow(m_blank);
    form->addRow(m_retry);
    m_counts.AddRows(*form);
    form->addRow(NamedWidget<QLabel>(read, "lbl_Cache"), m_cache);
    tabs->addTab(read, QString());
    layout->addWidget(tabs, 1);
    AddOptionButtons(*this, *layout, presenter);
    resize(516, 381);

    // The presenter is captured by reference and has to outlive the dialog. The connection is made
    // before Attach, so a change of the box made from there on reaches RetryToggled as well.
    connect(m_retry, &QCheckBox::toggled, this, [&presenter] { presenter.RetryToggled(); });
    presenter.Attach(*this);
}

void QtBackupOptionsDialog::SetTexts(const std::map<std::string, std::string>& texts)
{
    ApplyTexts(*this, texts);
    // A tab's title belongs to the tab widget and not to the page named "tab_Read", so it is set
    // separately from the texts applied by name. The lookup with at() throws when the key is
    // missing, so the map must hold "tab_Read" and "frm_Options".
    if (auto* tabs = findChild<QTabWidget*>(QStringLiteral("PageControl1")))
        tabs->setTabText(0, Q(texts.at("tab_Read")));
    setWindowTitle(Q(texts.at("frm_Options")));
}

void QtBackupOptionsDialog::SetValues(const BackupOptions& values)
{
    m_fullCapacity->setChecked(values.fullCapacity);
    m_lowest->setChecked(values.lowestSpeed);
    m_blank->setChecked(values.blank);
    // A change of state emits toggled, so RetryToggled can run here, before the two counts below
    // have their new values.
    m_retry->setChecked(values.retry);
    // The retry counts are used directly as list positions; Values reads them back the same way.
    m_counts.hardware->setCurrentIndex(values.hardwareRetry);
    m_counts.software->setCurrentIndex(values.softwareRetry);
}

BackupOptions QtBackupOptionsDialog::Values() const
{
    // Starts from the defaults of BackupOptions and fills in what the dialog's boxes and lists
    // hold. The cache size is not among them: it travels as text through CacheText.
    BackupOptions values;
    values.fullCapacity = m_fullCapacity->isChecked();
    values.lowestSpeed = m_lowest->isChecked();
    values.blank = m_blank->isChecked();
    values.retry = m_retry->isChecked();
    values.hardwareRetry = m_counts.hardware->currentIndex();
    values.softwareRetry = m_counts.software->currentIndex();
    return values;
}

void QtBackupOptionsDialog::SetCacheText(const std::string& text)
{
    m_cache->setText(Q(text));
}

std::string QtBackupOptionsDialog::CacheText() const
{
    return m_cache->text().toStdString();
}

void QtFennicorDialogs::Run(Tfrm_BackupOptions& form)
{
    RunDialog<QtBackupOptionsDialog>(m_parent, form);
}

// ---- Main window

QtFennicorWindow::QtFennicorWindow(Fennicor::Tfrm_Main& presenter)
    : QtRecorderView(presenter.Actions()), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    setWindowTitle(QStringLiteral("Backup Disc"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    m_top = BuildTopPanel();
    m_panel = new QtRunPanel(central);
    // An image run has no recorder buffer and no read-back.
    for (const char* unused : {"lbl_Buffer", "lbl_UsageValue", "prg_Buffer", "chk_Verify", "lbl_Verify"})
        if (auto* widget = m_panel->findChild<QWidget*>(QString::fromLatin1(unused)))
            widget->hide();
    m_panel->OnCancel([this] { m_presenter.CancelClicked(); });
    m_panel->OnAdvance([this] { m_presenter.AdvanceClicked(); });
    // The top panel and the run panel share one layout; ShowProgressView shows one and hides the
    // other, so they take turns in the same space.
    layout->addWidget(m_top);
    layout->addWidget(m_panel, 1);
    setCentralWidget(central);

    const RecorderBar bar = AddRecorderBar(*this, presenter, "pnl_Toolbar", 208, false);
    m_toolbar = bar.toolbar;
    m_drive = bar.drive;

    // Needs the toolbar, menus and panels to be in place, since a text whose object is not found
    // ends up in m_unmatched. The names left over from the window's own texts are added to those
    // from the action table.
    m_unmatched = ApplyTexts(*this, presenter.Actions().Texts(presenter.Services()));
    for (const std::string& name : ApplyTexts(*this, presenter.WindowTexts()))
        m_unmatched.push_back(name);
    setFixedSize(714, 556);
    presenter.Attach(*this);
}

// Also sets the image field and the four value labels that the presenter reads and writes, so it
// has to run before Attach.
QWidget* QtFennicorWindow::BuildTopPanel()
{
    auto* panel = NamedWidget<QWidget>(this, "pnl_Top");
    auto* grid = new QGridLayout(panel);
    m_image = NamedWidget<QLineEdit>(panel, "txt_Image");
    auto* browse = NamedWidget<QPushButton>(panel, "btn_Browse");
    connect(browse, &QPushButton::clicked, this, [this] { m_presenter.BrowseClicked(); });
    grid->addWidget(NamedWidget<QLabel>(panel, "lbl_Destination"), 0, 0);
    auto* path = new QHBoxLayout();
    path->addWidget(m_image, 1);
    path->addWidget(browse);
    grid->addLayout(path, 0, 1);
    m_media = ValueLabel(panel, "lbl_Media_Backup");
    m_status = ValueLabel(panel, "lbl_DiscStatus_Backup");
    m_content = ValueLabel(panel, "lbl_Content_Backup");
    m_label = ValueLabel(panel, "lbl_Label_Backup");
    grid->addWidget(NamedWidget<QLabel>(panel, "lbl_MediaType"), 1, 0);
    grid->addWidget(m_media, 1, 1);
    grid->addWidget(NamedWidget<QLabel>(panel, "lbl_DiscStatus"), 2, 0);
    grid->addWidget(m_status, 2, 1);
    grid->addWidget(NamedWidget<QLabel>(panel, "lbl_DiscContent"), 3, 0);
    grid->addWidget(m_content, 3, 1);
    grid->addWidget(NamedWidget<QLabel>(panel, "lbl_DiscLabel"), 4, 0);
    grid->addWidget(m_label, 4, 1);
    grid->setColumnStretch(1, 1);
    // The rows in use are 0 to 4; the empty row 5 takes the spare height and keeps the others
    // together at the top.
    grid->setRowStretch(5, 1);
    return panel;
}

void QtFennicorWindow::SetDiscPanel(const SourceDiscPanel& panel)
{
    m_media->setText(Q(panel.medium));
    m_status->setText(Q(panel.status));
    m_content->setText(Q(panel.size));
    m_label->setText(Q(panel.label));
}

std::string QtFennicorWindow::ImagePath() const
{
    return m_image->text().toStdString();
}

void QtFennicorWindow::SetImagePath(const std::string& path)
{
    m_image->setText(Q(path));
}

void QtFennicorWindow::ShowProgressView(bool shown)
{
    // The main view and the progress view are exact opposites, so a call with false undoes a call
    // with true, menus included.
    m_top->setVisible(!shown);
    m_toolbar->setVisible(!shown);
    m_panel->setVisible(shown);
    for (QAction* menu : menuBar()->actions())
        menu->setEnabled(!shown);
}

// The disc information command and the drive box follow the copy command, so the three are
// switched together. An action that is not found by its name is skipped.
void QtFennicorWindow::SetCopyEnabled(bool enabled)
{
    // The menu item and the button are one action.
    if (auto* copy = findChild<QAction*>(QStringLiteral("Burn1")))
        copy->setEnabled(enabled);
    if (auto* info = findChild<QAction*>(QString::fromLatin1(SharedActions::kDiscInfo)))
        info->setEnabled(enabled);
    m_drive->setEnabled(enabled);
}

IRunPanelView& QtFennicorWindow::Panel()
{
    // The panel is owned by the central widget, so the reference is good as long as the window
    // keeps that widget.
    return *m_panel;
}

} // namespace Quorvex
