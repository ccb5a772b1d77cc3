/*
 * Builds the copier's main window and its options dialog from Qt widgets, passes clicks and
 * selections to the presenters, and shows what the presenters send back. Widgets are mostly
 * created without text and carry object names, by which the translated texts find them later. Each
 * constructor attaches its presenter last, because Attach may call back into the view at once and
 * needs the widgets to exist. The main window holds a disc panel and a process panel and swaps
 * between them as a run starts and ends.
 */
#include "tools/data/pellova/qt/QtPellovaWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtLogView.h"
#include "tools/framework/qt/forms/QtModalForm.h"
#include "tools/framework/qt/forms/QtOptionPages.h"
#include "tools/framework/qt/forms/QtRunPanel.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

namespace {

// Both ways between std::string and QString use UTF-8, so a folder name with accented letters
// comes back from the dialog unchanged.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// ---- Options dialog

QtCopyOptionsDialog::QtCopyOptionsDialog(QWidget* parent, Tfrm_CopyOptions& presenter) : QtRetryOptionsDialog(parent)
{
    // The object names in this dialog are the keys of the presenter's text map; renaming a widget
    // here without its key there leaves it without its text.
    setObjectName(QStringLiteral("frm_Options"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = Named(new QTabWidget(this), "pc_Options");
    auto* burn = Named(new QWidget(tabs), "tab_Burn");
    auto* burnLayout = new QFormLayout(burn);
    m_burnProof = Named(new QCheckBox(burn), "chk_BurnProof");
    m_direct = Named(new QCheckBox(burn), "chk_Direct");
    m_eject = Named(new QCheckBox(burn), "chk_Eject");
    m_opc = Named(new QCheckBox(burn), "chk_OPC");
    m_read = Named(new QComboBox(burn), "cb_Read");
    // The position in this list is the stored read mode: 0 is ISO, 1 is RAW, 2 is RAW with sub
    // channel. SetValues and Values pass the index straight through, so reordering the items would
    // change the meaning of options already saved.
    m_read->addItems({QStringLiteral("ISO Mode"), QStringLiteral("RAW Mode"), QStringLiteral("RAW + Sub Channel")});
    m_copies = Named(new QSpinBox(burn), "txt_Copies");
    // The spin box clamps what SetValues gives it, so a count of 0 shows as 1 and 150 as 99, and
    // Values returns the clamped number.
    m_copies->setRange(1, 99);
    m_temp = Named(new QLineEdit(burn), "txt_Temp");
    // The user cannot type a folder; it changes only through SetValues, which Browse and Default
    // call. Values still reads the text back from the disabled field.
    m_temp->setReadOnly(true);
    m_temp->setEnabled(false);
    auto* browse = Named(new QPushButton(QStringLiteral("..."), burn), "btn_Browse");
    burnLayout->addRow(m_eject);
    burnLayout->addRow(m_burnProof);
    burnLayout->addRow(m_opc);
    burnLayout->addRow(m_direct);
    burnLayout->addRow(m_read);
    burnLayout->addRow(Named(new QLabel(burn), "lbl_Copies"), m_copies);
    auto* temp = new QHBoxLayout();
    temp->addWidget(m_temp, 1);
    temp->addWidget(browse);
    burnLayout->addRow(Named(new QLabel(burn), "lbl_Temp"), temp);
    auto* read = Named(new QWidget(tabs), "tab_Read");
    auto* readLayout = new QFormLayout(read);
    m_retry = Named(new QCheckBox(read), "chk_Retry");
    m_blank = Named(new QCheckBox(read), "chk_Blank");
    m_counts = QtRetryCounts::On(read);
    readLayout->addRow(m_retry);
    readLayout->addRow(m_blank);
    m_counts.AddRows(*readLayout);
    // The tabs get their titles in SetTexts by position, burn at 0 and read at 1, so the order
    // here must match the indexes there.
    tabs->addTab(burn, QString());
    tabs->addTab(read, QString());
    layout->addWidget(tabs, 1);
    AddOptionButtons(*this, *layout, presenter);
    resize(516, 381);

    // The lambdas hold the presenter by reference, so it must outlive the dialog. They are
    // connected before Attach, so the first SetValues can already trigger them.
    connect(m_direct, &QCheckBox::toggled, this, [&presenter] { presenter.DirectToggled(); });
    connect(m_retry, &QCheckBox::toggled, this, [&presenter] { presenter.RetryToggled(); });
    connect(browse, &QPushButton::clicked, this, [&presenter] { presenter.BrowseClicked(); });
    presenter.Attach(*this);
}

// The tab titles belong to the tab widget rather than to the pages, so they are set separately. A
// key missing from the map makes at() throw.
void QtCopyOptionsDialog::SetTexts(const std::map<std::string, std::string>& texts)
{
    ApplyTexts(*this, texts);
    if (auto* tabs = findChild<QTabWidget*>(QStringLiteral("pc_Options"))) {
        tabs->setTabText(0, Q(texts.at("tab_Burn")));
        tabs->setTabText(1, Q(texts.at("tab_Read")));
    }
    setWindowTitle(Q(texts.at("frm_Options")));
}

// Setting a check box that changes state calls the presenter in the middle of this method, when
// later controls still hold old values. The presenter's own ApplyDependencies call after
// SetValues, in Attach and DefaultClicked, settles the enabled state from the full set.
void QtCopyOptionsDialog::SetValues(const CopyOptionsValues& values)
{
    const DiscCopyOptions& options = values.options;
    m_burnProof->setChecked(options.burnProof);
    m_direct->setChecked(options.direct);
    m_eject->setChecked(options.ejectDisc);
    m_opc->setChecked(options.opc);
    m_read->setCurrentIndex(options.readMode);
    m_copies->setValue(values.copies);
    m_temp->setText(Q(options.tempFolder));
    m_retry->setChecked(options.retry);
    m_blank->setChecked(options.blank);
    m_counts.hardware->setCurrentIndex(options.hardwareRetry);
    m_counts.software->setCurrentIndex(options.softwareRetry);
}

// Starts from default options and fills them from the controls. OkClicked replaces the whole
// struct with the result, so an option added to DiscCopyOptions needs a line both here and in
// SetValues, or OK would reset it to its default.
CopyOptionsValues QtCopyOptionsDialog::Values() const
{
    CopyOptionsValues values;
    DiscCopyOptions& options = values.options;
    options.burnProof = m_burnProof->isChecked();
    options.direct = m_direct->isChecked();
    options.ejectDisc = m_eject->isChecked();
    options.opc = m_opc->isChecked();
    options.readMode = m_read->currentIndex();
    options.tempFolder = m_temp->text().toStdString();
    options.retry = m_retry->isChecked();
    options.blank = m_blank->isChecked();
    options.hardwareRetry = m_counts.hardware->currentIndex();
    options.softwareRetry = m_counts.software->currentIndex();
    values.copies = m_copies->value();
    return values;
}

void QtCopyOptionsDialog::SetReadModeEnabled(bool enabled)
{
    m_read->setEnabled(enabled);
}

void QtPellovaDialogs::Run(Tfrm_CopyOptions& form)
{
    RunDialog<QtCopyOptionsDialog>(m_parent, form);
}

// ---- Main window

QtPellovaWindow::QtPellovaWindow(Pellova::Tfrm_Main& presenter)
    : QtRecorderView(presenter.Actions()), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    // The panels come first because the connection below needs m_destination, which BuildDiscPanel
    // creates, and Attach may reach the log, bars and buttons of the process panel.
    m_discPanel = BuildDiscPanel();
    m_process = BuildProcessPanel();
    layout->addWidget(m_discPanel);
    layout->addWidget(m_process, 1);
    setCentralWidget(central);

    const RecorderBar bar = AddRecorderBar(*this, presenter, "tb_Main", 260, false);
    m_toolbar = bar.toolbar;
    m_drive = bar.drive;
    // Only a user's choice is passed on; changes made while SetDestinationItems fills the box are
    // held back by m_filling.
    connect(m_destination, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_presenter.DestinationChanged(index);
    });

    const FormServices& services = presenter.Services();
    // Only the actions' texts are applied here; the labels and buttons get theirs in FirstShown.
    ApplyTexts(*this, presenter.Actions().Texts(services));
    setFixedSize(714, 556);
    presenter.Attach(*this);
}

QWidget* QtPellovaWindow::BuildDiscPanel()
{
    // Captions sit in column 0 and values in column 1. The values show "..." until SetDiscPanel
    // fills them, and the stretch on the empty row 5 keeps the rows at the top.
    auto* panel = Named(new QWidget(this), "pnl_Top");
    auto* grid = new QGridLayout(panel);
    m_destination = Named(new QComboBox(panel), "cb_Destination");
    grid->addWidget(Named(new QLabel(panel), "lbl_Destination"), 0, 0);
    grid->addWidget(m_destination, 0, 1);
    m_media = Named(new QLabel(QStringLiteral("..."), panel), "lbl_Media_Backup");
    m_status = Named(new QLabel(QStringLiteral("..."), panel), "lbl_DiscStatus_Backup");
    m_content = Named(new QLabel(QStringLiteral("..."), panel), "lbl_Content_Backup");
    m_label = Named(new QLabel(QStringLiteral("..."), panel), "lbl_Label_Backup");
    grid->addWidget(Named(new QLabel(panel), "lbl_MediaType"), 1, 0);
    grid->addWidget(m_media, 1, 1);
    grid->addWidget(Named(new QLabel(panel), "lbl_DiscStatus"), 2, 0);
    grid->addWidget(m_status, 2, 1);
    grid->addWidget(Named(new QLabel(panel), "lbl_DiscContent"), 3, 0);
    grid->addWidget(m_content, 3, 1);
    grid->addWidget(Named(new QLabel(panel), "lbl_DiscLabel"), 4, 0);
    grid->addWidget(m_label, 4, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);
    return panel;
}

QWidget* QtPellovaWindow::BuildProcessPanel()
{
    // In the grid, a caption and its written amount share a row and the bar below spans both
    // columns: rows 0 and 1 for the image, 2 and 3 for the disc, 4 for the elapsed time.
    auto* panel = Named(new QWidget(this), "pnl_Process");
    auto* layout = new QVBoxLayout(panel);
    m_action = Named(new QLabel(panel), "pnl_Action");
    QFont bold = m_action->font();
    bold.setBold(true);
    m_action->setFont(bold);
    layout->addWidget(m_action);
    m_log = Named(new QtLogView(panel), "mem_MainLog");
    layout->addWidget(m_log, 1);
    auto* grid = new QGridLayout();
    m_imageCaption = Named(new QLabel(panel), "lbl_ImageProgress");
    m_imageWritten = Named(new QLabel(panel), "lbl_Written");
    m_image = Named(new QProgressBar(panel), "prg_Image");
    m_discWritten = Named(new QLabel(panel), "lbl_Written_2");
    m_disc = Named(new QProgressBar(panel), "prg_Disc");
    m_elapsed = Named(new QLabel(QStringLiteral("..."), panel), "lbl_TimeElapsedValue");
    grid->addWidget(m_imageCaption, 0, 0);
    grid->addWidget(m_imageWritten, 0, 1, Qt::AlignRight);
    grid->addWidget(m_image, 1, 0, 1, 2);
    grid->addWidget(Named(new QLabel(panel), "lbl_DiscProgress"), 2, 0);
    grid->addWidget(m_discWritten, 2, 1, Qt::AlignRight);
    grid->addWidget(m_disc, 3, 0, 1, 2);
    grid->addWidget(Named(new QLabel(panel), "lbl_TimeElapsed"), 4, 0);
    grid->addWidget(m_elapsed, 4, 1, Qt::AlignRight);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout();
    m_shutDown = Named(new QCheckBox(panel), "chk_ShutDown");
    m_shutDownText = Named(new QLabel(panel), "lbl_Shutdown");
    // The check box has no text of its own; the label beside it carries the text, and as its buddy
    // hands keyboard focus to the box when the label's text has a shortcut letter.
    m_shutDownText->setBuddy(m_shutDown);
    buttons->addWidget(m_shutDown);
    buttons->addWidget(m_shutDownText);
    buttons->addStretch();
    m_cancel = Named(new QPushButton(panel), "btn_Cancel");
    m_advance = Named(new QPushButton(panel), "btn_Advance");
    // Hidden until the presenter asks for it through SetAdvanceVisible.
    m_advance->hide();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_advance);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_presenter.CancelClicked(); });
    connect(m_advance, &QPushButton::clicked, this, [this] { m_presenter.AdvanceClicked(); });
    return panel;
}

void QtPellovaWindow::FirstShown()
{
    // The texts go in before Shown runs, so anything the presenter sets from there on is not
    // overwritten by them.
    ApplyTexts(*this, m_presenter.WindowTexts());
    m_presenter.Shown();
}

void QtPellovaWindow::SetDestinationItems(const std::vector<std::string>& items, int selected)
{
    // Without the flag, clearing and refilling would look like user choices: with three drives and
    // selected 1, the box would report -1 on the clear, 0 on the first item added, then 1. The
    // presenter therefore isn't told of the final selection either and must keep its own index in
    // step.
    m_filling = true;
    m_destination->clear();
    for (const std::string& item : items)
        m_destination->addItem(Q(item));
    // A selected value of -1 leaves the box with no choice, undoing the automatic selection of the
    // first item.
    m_destination->setCurrentIndex(selected);
    m_filling = false;
}

void QtPellovaWindow::SetDiscPanel(const SourceDiscPanel& panel)
{
    m_media->setText(Q(panel.medium));
    m_status->setText(Q(panel.status));
    m_content->setText(Q(panel.size));
    m_label->setText(Q(panel.label));
}

// The destination box sits in the disc panel, so hiding that panel also keeps the destination from
// being changed while progress is shown.
void QtPellovaWindow::ShowProgressPanel(bool shown)
{
    m_discPanel->setVisible(!shown);
    m_toolbar->setVisible(!shown);
    m_process->setVisible(shown);
    for (QAction* menu : menuBar()->actions())
        menu->setEnabled(!shown);
}

void QtPellovaWindow::SetAction(const std::string& text)
{
    // Repeated calls with the same text leave the label untouched; the two written amounts are
    // handled the same way.
    if (m_action->text() != Q(text))
        m_action->setText(Q(text));
}

void QtPellovaWindow::SetImageProgress(int value)
{
    // No range is set for either bar, so Qt's default of 0 to 100 applies and the values are
    // percentages. A value outside it, such as 101, is ignored and the bar keeps its last
    // position.
    m_image->setValue(value);
}

void QtPellovaWindow::SetDiscProgress(int value)
{
    m_disc->setValue(value);
}

void QtPellovaWindow::SetImageWritten(const std::string& text)
{
    if (m_imageWritten->text() != Q(text))
        m_imageWritten->setText(Q(text));
}

void QtPellovaWindow::SetDiscWritten(const std::string& text)
{
    if (m_discWritten->text() != Q(text))
        m_discWritten->setText(Q(text));
}

// Greys the caption and the written amount; the bar itself is not changed.
void QtPellovaWindow::SetImageRowEnabled(bool enabled)
{
    m_imageCaption->setEnabled(enabled);
    m_imageWritten->setEnabled(enabled);
}

void QtPellovaWindow::SetElapsed(const std::string& text)
{
    m_elapsed->setText(Q(text));
}

void QtPellovaWindow::SetCancel(bool visible, bool enabled)
{
    ShowCancelButton(*m_cancel, visible, enabled);
}

bool QtPellovaWindow::CancelEnabled() const
{
    // The answer comes from the button itself, so there is no second copy of the state to keep in
    // step with SetCancel.
    return CancelButtonUsable(*m_cancel);
}

void QtPellovaWindow::SetAdvanceVisible(bool visible)
{
    ShowAdvanceButton(*m_advance, visible);
}

// Finds the action by its object name on each call. If no action under the window has that name,
// the call does nothing; SetInfoEnabled works the same way.
void QtPellovaWindow::SetCopyEnabled(bool enabled)
{
    // The menu item and the button are one action.
    if (auto* copy = findChild<QAction*>(QStringLiteral("Copy1")))
        copy->setEnabled(enabled);
}

void QtPellovaWindow::SetInfoEnabled(bool enabled)
{
    if (auto* info = findChild<QAction*>(QString::fromLatin1(SharedActions::kDiscInfo)))
        info->setEnabled(enabled);
}

void QtPellovaWindow::SetShutDownVisible(bool visible)
{
    // Box and label are separate widgets, so both have to be switched or one would be left
    // standing alone.
    m_shutDown->setVisible(visible);
    m_shutDownText->setVisible(visible);
}

bool QtPellovaWindow::ShutDownChecked() const
{
    // Read at the moment of asking, so the user can still change the choice while a run goes on.
    return m_shutDown->isChecked();
}

ILogView& QtPellovaWindow::Log()
{
    // The log view is created with the process panel in the constructor, before Attach, so the
    // presenter can write to it as soon as it has the view.
    return *m_log;
}

void QtPellovaWindow::ClearLog()
{
    m_log->Clear();
}

} // namespace Quorvex
