/*
 * Builds the Qt widgets and passes values between them and the presenter, which makes the
 * decisions. The main window creates its widgets, attaches itself, then applies the stored
 * geometry and the texts; later the presenter pushes rows, selection and states into it, and
 * clicks go back the other way. Object names tie widgets to texts and to enabled states, so they
 * have to match the names used in the action table. The rip window and the options dialog work
 * alike: each implements its form's view interface, hands itself to the form and forwards button
 * clicks to it.
 */
#include "tools/multimedia/ruskelt/qt/QtRuskeltWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/framework/qt/forms/QtLogView.h"
#include "tools/framework/qt/forms/QtModalForm.h"
#include "tools/framework/qt/forms/QtToolWindow.h"
#include "tools/framework/qt/forms/QtWindowGeometry.h"
#include "tools/framework/qt/forms/QtWaitPanel.h"

namespace Ruskelt {

using Quorvex::DisplayText;

namespace {

// Takes the bytes as UTF-8, as fromStdString does, and changes nothing in the text.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The rip window: the file, its percent and the run's total, the log.
class QtRipWindow : public Quorvex::QtModalForm, public IRipView {
public:
    // Attach comes last because the form may call the setters from then on, and they use widget
    // pointers that have no value before this constructor sets them. The form is held by reference
    // and must outlive the window; it is a local of Tfrm_Main::RunRip.
    QtRipWindow(QWidget* parent, Tfrm_ExtractAudio& form) : QtModalForm(parent), m_form(form)
    {
        setObjectName("frm_ExtractAudio");
        setWindowTitle("Saving...");
        resize(560, 420);
        // Installed on the window itself, so widgets added to it become the window's children and
        // are deleted with it.
        auto* layout = new QGridLayout(this);
        m_file = new QLabel;
        m_file->setObjectName("lbl_Extract");
        m_percent = new QLabel("0%");
        m_percent->setObjectName("lbl_Percent");
        m_bar = new QProgressBar;
        m_bar->setObjectName("prg_Extract");
        m_totalLabel = new QLabel;
        m_totalLabel->setObjectName("lbl_Total");
        m_total = new QProgressBar;
        m_total->setObjectName("prg_Total");
        m_of = new QLabel;
        m_of->setObjectName("lbl_Of");
        m_elapsed = new QLabel;
        m_elapsed->setObjectName("lbl_Elapsed");
        m_log = new Quorvex::QtLogView;
        m_log->setObjectName("log_Main");
        m_cancel = new QPushButton;
        m_cancel->setObjectName("btn_Cancel");
        m_advance = new QPushButton;
        m_advance->setObjectName("btn_Advance");
        layout->addWidget(m_file, 0, 0);
        layout->addWidget(m_percent, 0, 1, Qt::AlignRight);
        // The last two numbers are the spans: one row, both columns.
        layout->addWidget(m_bar, 1, 0, 1, 2);
        layout->addWidget(m_totalLabel, 2, 0);
        layout->addWidget(m_of, 2, 1, Qt::AlignRight);
        layout->addWidget(m_total, 3, 0, 1, 2);
        layout->addWidget(m_elapsed, 4, 0, 1, 2);
        layout->addWidget(m_log, 5, 0, 1, 2);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(m_cancel);
        buttons->addWidget(m_advance);
        layout->addLayout(buttons, 6, 0, 1, 2);
        connect(m_cancel, &QPushButton::clicked, this, [this] { m_form.CancelClicked(); });
        connect(m_advance, &QPushButton::clicked, this, [this] { m_form.AdvanceClicked(); });
        // The form learns that the window is on screen through this handler, not from the
        // constructor.
        SetShownHandler([this] { m_form.Shown(); });
        form.Attach(*this);
    }
    // Tells the form that its view is going away, however the window came to be closed.
    ~QtRipWindow() override { m_form.Closing(); }

    void SetCaption(const std::string& text) override { setWindowTitle(DisplayText(text)); }
    void SetFileLabel(const std::string& text) override { m_file->setText(DisplayText(text)); }
    void SetTotalLabel(const std::string& text) override { m_totalLabel->setText(DisplayText(text)); }
    void SetPercent(int percent) override
    {
        // The bar keeps Qt's default range of 0 to 100, so the percent is its value.
        m_bar->setValue(percent);
        m_percent->setText(QString::number(percent) + "%");
    }
    void SetTotal(int position, int maximum) override
    {
        // A QProgressBar whose minimum and maximum are both 0 turns into a busy indicator, so the
        // maximum is at least 1. The position is capped because setValue ignores values outside
        // the range: position 12 of 10 shows as 10, and 3 of 0 as 1 of 1.
        m_total->setMaximum(std::max(1, maximum));
        m_total->setValue(std::min(position, std::max(1, maximum)));
    }
    void SetOf(const std::string& text) override { m_of->setText(DisplayText(text)); }
    void SetElapsed(const std::string& text) override { m_elapsed->setText(DisplayText(text)); }
    void SetButtonTexts(const std::string& cancel, const std::string& advance) override
    {
        m_cancel->setText(DisplayText(cancel));
        m_advance->setText(DisplayText(advance));
    }
    void SetCancelEnabled(bool enabled) override { m_cancel->setEnabled(enabled); }
    void SetAdvanceEnabled(bool enabled) override { m_advance->setEnabled(enabled); }
    Quorvex::ILogView& Log() override { return *m_log; }
    // The desktop offers one sound for both ends.
    void Beep(bool) override { QApplication::beep(); }
    void Close() override { CloseForm(); }

private:
    Tfrm_ExtractAudio& m_form;
    QLabel *m_file, *m_percent, *m_totalLabel, *m_of, *m_elapsed;
    QProgressBar *m_bar, *m_total;
    Quorvex::QtLogView* m_log;
    QPushButton *m_cancel, *m_advance;
};

// Shows the rip options on one tab page and converts between a RipOptions value and the controls.
// What the buttons and a change of format lead to is left to the form.
class QtRipOptionsDialog : public Quorvex::QtModalForm, public IRipOptionsView {
public:
    QtRipOptionsDialog(QWidget* parent, Tfrm_Options& form) : QtModalForm(parent)
    {
        setObjectName("frm_Options");
        auto* layout = new QVBoxLayout(this);
        m_tabs = new QTabWidget;
        auto* page = new QWidget;
        page->setObjectName("tab_Read");
        auto* grid = new QGridLayout(page);
        // Goes through the addresses of the members, so that each pointer receives its new box;
        // the names below need them to exist.
        for (QCheckBox** box : {&m_tags, &m_name, &m_cdText, &m_cueTracks, &m_lowest})
            *box = new QCheckBox;
        m_tags->setObjectName("chk_Tags");
        m_name->setObjectName("chk_Name");
        m_cdText->setObjectName("chk_CDText");
        m_cueTracks->setObjectName("chk_CueTracks");
        m_lowest->setObjectName("chk_Lowest");
        m_format = new QComboBox;
        m_format->setObjectName("cb_Format");
        // The position in this list is the value of RipOptions::format, from 0 for MP3 to 4 for
        // WAV. A change of order would change the meaning of a stored option.
        m_format->addItems({"MP3", "AAC", "OGG", "FLAC", "WAV"});
        m_bitrate = new QComboBox;
        m_bitrate->setObjectName("cb_Bitrate");
        // The option holds the position here as well, not the rate: 2 stands for "128".
        m_bitrate->addItems({"64", "96", "128", "192", "256", "320"});
        m_quality = new QComboBox;
        m_quality->setObjectName("cb_Quality");
        // The entries start at 1 but the positions at 0, so a quality option of 4 shows "5".
        for (int q = 1; q <= 9; ++q)
            m_quality->addItem(QString::number(q));
        m_formatLabel = new QLabel;
        m_formatLabel->setObjectName("lbl_Format");
        m_bitrateLabel = new QLabel;
        m_bitrateLabel->setObjectName("lbl_Bitrate");
        m_qualityLabel = new QLabel;
        m_qualityLabel->setObjectName("Label1");
        grid->addWidget(m_formatLabel, 0, 0);
        grid->addWidget(m_format, 0, 1);
        grid->addWidget(m_bitrateLabel, 1, 0);
        grid->addWidget(m_bitrate, 1, 1);
        grid->addWidget(m_qualityLabel, 2, 0);
        grid->addWidget(m_quality, 2, 1);
        // The check boxes take rows 3 to 7, below the three labelled combo boxes, and span both
        // columns.
        int row = 3;
        for (QCheckBox* box : {m_tags, m_name, m_cdText, m_cueTracks, m_lowest})
            grid->addWidget(box, row++, 0, 1, 2);
        // The tab has no text until SetTexts names it.
        m_tabs->addTab(page, QString());
        layout->addWidget(m_tabs);
        auto* buttons = new QHBoxLayout;
        m_default = new QPushButton;
        m_default->setObjectName("btn_Default");
        m_ok = new QPushButton;
        m_ok->setObjectName("btn_OK");
        // Makes the Enter key press OK.
        m_ok->setDefault(true);
        m_cancel = new QPushButton;
        m_cancel->setObjectName("btn_Cancel");
        buttons->addWidget(m_default);
        buttons->addStretch(1);
        buttons->addWidget(m_ok);
        buttons->addWidget(m_cancel);
        layout->addLayout(buttons);
        // Attached before the connections are made, so changes of the format box during Attach do
        // not call FormatChanged. The form is not kept as a member; the lambdas hold the reference
        // and need it to live as long as the dialog.
        form.Attach(*this);
        connect(m_format, &QComboBox::currentIndexChanged, this, [&form] { form.FormatChanged(); });
        connect(m_default, &QPushButton::clicked, this, [&form] { form.DefaultClicked(); });
        connect(m_ok, &QPushButton::clicked, this, [&form] { form.OkClicked(); });
        connect(m_cancel, &QPushButton::clicked, this, [&form] { form.CancelClicked(); });
    }

    void SetTexts(const RipOptionsTexts& t) override
    {
        setWindowTitle(DisplayText(t.caption));
        m_ok->setText(DisplayText(t.ok));
        m_cancel->setText(DisplayText(t.cancel));
        m_tags->setText(DisplayText(t.tags));
        m_name->setText(DisplayText(t.name));
        m_cdText->setText(DisplayText(t.cdText));
        m_cueTracks->setText(DisplayText(t.cueTracks));
        m_formatLabel->setText(DisplayText(t.format));
        m_bitrateLabel->setText(DisplayText(t.bitrate));
        m_lowest->setText(DisplayText(t.lowest));
        m_tabs->setTabText(0, DisplayText(t.page));
        m_default->setText(DisplayText(t.defaults));
        m_qualityLabel->setText(DisplayText(t.quality));
    }
    // Once the dialog is connected, a different format set here calls FormatChanged at once,
    // before the controls below have their new values.
    void SetOptions(const RipOptions& o) override
    {
        m_format->setCurrentIndex(o.format);
        m_bitrate->setCurrentIndex(o.bitrate);
        m_quality->setCurrentIndex(o.quality);
        m_tags->setChecked(o.tags);
        m_name->setChecked(o.name);
        m_cdText->setChecked(o.cueCDText);
        m_cueTracks->setChecked(o.cueTracks);
        m_lowest->setChecked(o.lowRead);
    }
    // The reverse of SetOptions. A new option needs a line in both, or it would come back with its
    // default value.
    RipOptions Options() const override
    {
        RipOptions o;
        o.format = m_format->currentIndex();
        o.bitrate = m_bitrate->currentIndex();
        o.quality = m_quality->currentIndex();
        o.tags = m_tags->isChecked();
        o.name = m_name->isChecked();
        o.cueCDText = m_cdText->isChecked();
        o.cueTracks = m_cueTracks->isChecked();
        o.lowRead = m_lowest->isChecked();
        return o;
    }
    // The labels follow their boxes, so that a setting without effect is greyed as a whole.
    void SetEnabled(bool quality, bool bitrate) override
    {
        m_quality->setEnabled(quality);
        m_qualityLabel->setEnabled(quality);
        m_bitrate->setEnabled(bitrate);
        m_bitrateLabel->setEnabled(bitrate);
    }
    void Close() override { CloseForm(); }

private:
    QTabWidget* m_tabs;
    QCheckBox *m_tags, *m_name, *m_cdText, *m_cueTracks, *m_lowest;
    QComboBox *m_format, *m_bitrate, *m_quality;
    QLabel *m_formatLabel, *m_bitrateLabel, *m_qualityLabel;
    QPushButton *m_default, *m_ok, *m_cancel;
};

} // namespace

// The order matters: the widgets have to exist before the presenter is attached, and the action
// and widget names before the texts are applied to them.
QtRuskeltWindow::QtRuskeltWindow(Tfrm_Main& presenter) : QtRecorderView(presenter.Actions()), m_presenter(presenter)
{
    setObjectName("frm_Main");
    m_drive = Quorvex::AddRecorderBar(*this, presenter, "tb_Main", 220, false).drive;

    m_list = new QTreeWidget;
    m_list->setObjectName("lw_Files");
    m_list->setRootIsDecorated(false);
    // Several tracks can be picked with Ctrl and Shift.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setColumnCount(4);
    // Needed for sectionClicked. The widget's own sorting stays off: the presenter sorts its rows
    // and sends them again, which keeps list positions equal to positions in m_rows.
    m_list->header()->setSectionsClickable(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    setCentralWidget(m_list);
    // Reports one flag per row, in list order, and not just the row that changed. m_filling holds
    // back the signals caused by SetRows and SetSelection, so only the user's own changes reach
    // the presenter.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_filling)
            return;
        std::vector<bool> selected;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            selected.push_back(m_list->topLevelItem(i)->isSelected());
        m_presenter.SelectionChanged(selected);
    });
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_presenter.ColumnClicked(column); });
    Quorvex::AttachPopupMenu(*this, *m_list, "mnu_Popup");
    m_status = new QLabel;
    m_status->setObjectName("pnl_Status");
    statusBar()->addWidget(m_status, 1);

    presenter.Attach(*this);
    const GrabberWindow window = presenter.LoadWindowSettings();
    // 880 by 680 applies where the settings hold no usable size.
    Quorvex::ResizeWithinScreen(*this, window.width.value_or(880), window.height.value_or(680));
    for (int i = 0; i < 4; ++i)
        m_list->setColumnWidth(i, window.columns[static_cast<std::size_t>(i)]);
    // Set after the normal size, which the window then has to return to when it is restored.
    if (window.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // The column texts belong to header sections, which are no named objects. They are taken out
    // and erased before ApplyTexts, or "Column1" to "Column4" would be listed among the unmatched
    // names.
    auto texts = presenter.WindowTexts();
    QStringList headers;
    for (int i = 1; i <= 4; ++i)
        headers << Q(texts["Column" + std::to_string(i)]);
    m_list->setHeaderLabels(headers);
    for (int i = 1; i <= 4; ++i)
        texts.erase("Column" + std::to_string(i));
    m_unmatched = Quorvex::ApplyTexts(*this, texts);
}

// Replaces the whole list, which also loses the selection; the caller sends it again with
// SetSelection.
void QtRuskeltWindow::SetRows(const std::vector<RowDisplay>& rows)
{
    m_filling = true;
    m_list->clear();
    for (const RowDisplay& row : rows) {
        // Given the list as parent, the item is appended to it and owned by it, so the next clear
        // deletes it.
        auto* item = new QTreeWidgetItem(m_list, {Q(row.caption), Q(row.size), Q(row.type), Q(row.modified)});
        // Column 1 is the size; aligned to the right, the digits of the rows stand under each
        // other.
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_filling = false;
}

// Each setSelected may emit a signal. With three selected rows and no guard, the presenter would
// first be told {true, false, false}. Rows beyond the shorter of list and vector are left alone.
void QtRuskeltWindow::SetSelection(const std::vector<bool>& selected)
{
    m_filling = true;
    for (int i = 0; i < m_list->topLevelItemCount() && i < static_cast<int>(selected.size()); ++i)
        m_list->topLevelItem(i)->setSelected(selected[static_cast<std::size_t>(i)]);
    m_filling = false;
}

void QtRuskeltWindow::SetStatus(const std::string& text)
{
    m_status->setText(Q(text));
}

// An action and a widget are looked up separately, because a name may belong to either. A name
// that nothing carries is passed over.
void QtRuskeltWindow::SetEnabled(const char* name, bool enabled)
{
    if (auto* action = findChild<QAction*>(name))
        action->setEnabled(enabled);
    if (auto* button = findChild<QWidget*>(name))
        button->setEnabled(enabled);
}

// The extract and save commands each appear as a menu row, a pop-up row and a button, and all
// three names are switched together. Select all has just its pop-up row.
void QtRuskeltWindow::SetCommandStates(bool extractSelected, bool extractAll, bool saveImage, bool selectAll)
{
    for (const char* name : {"Extract1", "ExtractSelected2", "btn_Extract"})
        SetEnabled(name, extractSelected);
    for (const char* name : {"ExtractAll1", "ExtractAll2", "btn_ExtractAll"})
        SetEnabled(name, extractAll);
    for (const char* name : {"SaveCuE1", "CopySelvarotoCUEImage1", "btn_Cue"})
        SetEnabled(name, saveImage);
    SetEnabled("SelectAll2", selectAll);
}

// Draws the arrow only; the rows arrive already sorted through SetRows.
void QtRuskeltWindow::SetSortArrow(int column, bool reversed)
{
    m_list->header()->setSortIndicatorShown(true);
    m_list->header()->setSortIndicator(column, reversed ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Must not return before the reading has ended, since LoadTrackList takes the form's contents
// straight afterwards.
void QtRuskeltWindow::RunFill(Tfrm_Fill& form)
{
    Quorvex::RunWaitPanel(this, form, QStringLiteral("pnl_Fill"));
}

// Blocks until the window closes; the caller then reads the outcome from the form and destroys it.
void QtRuskeltWindow::RunRip(Tfrm_ExtractAudio& form)
{
    Quorvex::RunDialog<QtRipWindow>(this, form);
}

// Also blocking: the presenter renews the captions from the options as soon as this returns.
void QtRuskeltWindow::RunOptions(Tfrm_Options& form)
{
    Quorvex::RunDialog<QtRipOptionsDialog>(this, form);
}

// Collects size, state and column widths while the widgets still exist. A size left empty in the
// struct is not written, so the stored one stays.
void QtRuskeltWindow::WindowClosing()
{
    GrabberWindow window;
    Quorvex::TakeGeometry(*this, m_list, window);
    m_presenter.SaveWindowSettings(window);
}

} // namespace Ruskelt
