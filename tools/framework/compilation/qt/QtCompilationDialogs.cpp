/*
 * Builds the Qt windows for the adding, prepare and options dialogs and translates between their
 * widgets and the presenters. Each constructor creates the widgets, connects clicks to the
 * presenter and calls Attach last, because the presenter may fill the view at once. The first two
 * windows turn Escape into a cancel request and stay open until the presenter closes them. The
 * options window is driven by control names: its setters and getters look the widget up by name
 * and do nothing, or return a neutral value, when the current tool's window lacks it.
 */
#include "tools/framework/compilation/qt/QtCompilationDialogs.h"

#include <string_view>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

#include "tools/framework/QuorvexHelpers.h"

namespace Quorvex {

namespace {

// QString::fromStdString reads UTF-8, and Text goes back through toStdString, so texts outside
// ASCII survive the round trip.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The tools' '\r' line breaks as Qt shows them.
QString MessageText(const std::string& text)
{
    QString shown = Q(text);
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

} // namespace

// ---- Adding

QtAddingDialog::QtAddingDialog(QWidget* parent, Tfrm_Adding& presenter) : QtModalView(parent), m_presenter(presenter)
{
    // CustomizeWindowHint with only the title hint leaves out the close button and the system
    // menu, so the Cancel button is the visible way to stop.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(414, 195);
    auto* grid = new QGridLayout;
    // SetTexts fills these labels by position, so this order has to match the order of the
    // presenter's list.
    const char* names[] = {"lbl_Name", "lbl_Path", "lbl_Files", "lbl_Errors"};
    for (int i = 0; i < 4; ++i) {
        m_labels.push_back(NamedWidget<QLabel>(this, names[i]));
        grid->addWidget(m_labels.back(), i, 0, Qt::AlignTop);
    }
    m_name = NamedWidget<QLabel>(this, "lbl_NameValue");
    m_path = NamedWidget<QLabel>(this, "lbl_PathValue");
    m_path->setWordWrap(true);
    // Room for three lines is kept from the start, so a long path that wraps does not push the
    // rows below around while the scan runs.
    m_path->setMinimumHeight(3 * m_path->fontMetrics().height());
    m_path->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_files = NamedWidget<QLabel>(this, "lbl_FilesCount");
    m_warnings = NamedWidget<QLabel>(this, "lbl_ErrorCount");
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(m_path, 1, 1);
    grid->addWidget(m_files, 2, 1);
    grid->addWidget(m_warnings, 3, 1);
    grid->setColumnStretch(1, 1);
    m_cancel = NamedWidget<QPushButton>(this, "btn_Cancel");
    // Enter presses Cancel as well, since it is the default button.
    m_cancel->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_presenter.CancelClicked(); });
    SetShownHandler([this] { m_presenter.Shown(); });
    presenter.Attach(*this);
}

void QtAddingDialog::SetTexts(const std::vector<std::string>& labels, const std::string& cancel)
{
    // Stops at the shorter of the two lists, so a missing text leaves its label unchanged and a
    // surplus one is ignored.
    for (std::size_t i = 0; i < labels.size() && i < m_labels.size(); ++i)
        m_labels[i]->setText(Q(labels[i]));
    m_cancel->setText(Q(cancel));
}

void QtAddingDialog::SetName(const std::string& text)
{
    m_name->setText(Q(text));
}

void QtAddingDialog::SetPath(const std::string& text)
{
    m_path->setText(Q(text));
}

void QtAddingDialog::SetFileCount(const std::string& text)
{
    m_files->setText(Q(text));
}

void QtAddingDialog::SetWarningCount(const std::string& text)
{
    m_warnings->setText(Q(text));
}

// Blocks in a nested event loop until the user answers. Enter means Yes, the default button;
// whatever is not one of the three buttons tested below counts as raNo, the answer for this one
// file that replaces nothing.
ReplaceAnswer QtAddingDialog::AskReplace(const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kMessageCaption), MessageText(text),
                    QMessageBox::NoButton, this);
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    QPushButton* no = box.addButton(QMessageBox::No);
    QPushButton* noToAll = box.addButton(QMessageBox::NoToAll);
    QPushButton* yesToAll = box.addButton(QMessageBox::YesToAll);
    box.setDefaultButton(yes);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == yes)
        return raYes;
    if (clicked == yesToAll)
        return raYesToAll;
    if (clicked == noToAll)
        return raNoToAll;
    (void)no;
    return raNo;
}

void QtAddingDialog::reject()
{
    // Escape and the close box cancel the scan; the scan closes the window.
    m_presenter.CancelClicked();
}

// ---- Prepare

QtPrepareDialog::QtPrepareDialog(QWidget* parent, Tfrm_Prepare& presenter) : QtModalForm(parent), m_presenter(presenter)
{
    // Without a frame there is no title bar and no close box; Cancel and Escape are the ways to
    // ask for a stop.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(350, 108);
    auto* scan = NamedWidget<QWidget>(this, "pnl_Scan");
    // A plain child widget does not paint its palette's Window colour unless this is set. The
    // panel takes the Base and Text colours together, so the status stays readable under a dark
    // theme too.
    scan->setAutoFillBackground(true);
    QPalette light = scan->palette();
    light.setColor(QPalette::Window, light.color(QPalette::Base));
    light.setColor(QPalette::WindowText, light.color(QPalette::Text));
    scan->setPalette(light);
    m_status = NamedWidget<QLabel>(scan, "lbl_Status");
    auto* scanLayout = new QHBoxLayout(scan);
    scanLayout->addWidget(m_status, 1);
    m_cancel = NamedWidget<QPushButton>(this, "btn_Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    // The panel reaches the window's edges on three sides; only the button row keeps a small
    // margin below it.
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(scan, 1);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_presenter.CancelClicked(); });
    SetShownHandler([this] { m_presenter.Shown(); });
    // Attach sets the Cancel text at once, so m_cancel must exist and the shown handler should be
    // in place before this call.
    presenter.Attach(*this);
}

void QtPrepareDialog::SetCancelText(const std::string& text)
{
    m_cancel->setText(Q(text));
}

void QtPrepareDialog::SetStatus(const std::string& text)
{
    m_status->setText(Q(text));
}

void QtPrepareDialog::SetCancelEnabled(bool enabled)
{
    m_cancel->setEnabled(enabled);
}

void QtPrepareDialog::reject()
{
    // The walk ends by itself; Escape only asks it to stop.
    m_presenter.CancelClicked();
}

// ---- Options

QtOptionsDialog::QtOptionsDialog(QWidget* parent, IOptionsPresenter& presenter, DataTool tool)
    : QtModalView(parent), m_presenter(presenter)
{
    resize(516, 381);
    m_pages = NamedWidget<QTabWidget>(this, "pc_Main");
    // Adds the tab without a title, which SetTexts supplies later. The widget is remembered by
    // name because SetPageVisible takes tabs out and needs the same page to put it back.
    auto page = [this](const char* name) {
        auto* widget = NamedWidget<QWidget>(m_pages, name);
        m_pages->addTab(widget, QString());
        m_pageWidgets[name] = widget;
        return widget;
    };
    auto check = [](QWidget* parent, const char* name) { return NamedWidget<QCheckBox>(parent, name); };
    auto label = [](QWidget* parent, const char* name) { return NamedWidget<QLabel>(parent, name); };
    auto edit = [](QWidget* parent, const char* name, int maxLength = 0) {
        auto* line = NamedWidget<QLineEdit>(parent, name);
        if (maxLength > 0)
            line->setMaxLength(maxLength);
        return line;
    };
    // Limits typing to digits: a count of 4 gives the pattern \d{0,4}, a count of 0 gives \d*
    // without a length limit. An empty box passes both, so a reader still has to handle a text
    // that is no number.
    auto digits = [this](QLineEdit* line, int count) {
        line->setValidator(new QRegularExpressionValidator(
            QRegularExpression(count > 0 ? QStringLiteral("\\d{0,%1}").arg(count) : QStringLiteral("\\d*")), line));
        (void)this;
    };

    const bool media = tool == DataTool::Velmora;
    // This page is built for every tool; one that does not burn can have its tab taken out through
    // SetPageVisible.
    QWidget* burn = page("tab_Burn");
    auto* burnLayout = new QFormLayout(burn);
    for (const char* name : {"chk_Lowest", "chk_Finalize", "chk_Eject", "chk_Verify", "chk_BurnProof", "chk_OPC"})
        if (!media || std::string_view(name) != "chk_Finalize")
            burnLayout->addRow(check(burn, name));
    QLineEdit* cache = edit(burn, "Edit1", 4);
    digits(cache, 4);
    burnLayout->addRow(label(burn, "lbl_Cache"), cache);
    // The data tool and the media tool offer a number of copies; the other tools get the log check
    // box and a label row in its place.
    if (tool == DataTool::Brasko || media) {
        QLineEdit* copies = edit(burn, "txt_Copies", 2);
        digits(copies, 2);
        burnLayout->addRow(label(burn, "lbl_Copies"), copies);
    } else {
        burnLayout->addRow(check(burn, "chk_Log"));
        burnLayout->addRow(label(burn, "lbl_Temp"));
    }

    if (media) {
        QWidget* video = page("tab_DVD");
        auto* videoLayout = new QFormLayout(video);
        videoLayout->addRow(NamedWidget<QComboBox>(video, "cb_NTSC"));
        videoLayout->addRow(check(video, "chk_Video"));
    }
    // The boot, ISO, UDF and date controls do not exist in the media tool's window, so lookups of
    // their names give null there.
    if (!media) {
        QWidget* boot = page("tab_Boot");
        auto* bootLayout = new QFormLayout(boot);
        auto* bootRow = new QHBoxLayout;
        bootRow->addWidget(edit(boot, "txt_BootImage"), 1);
        auto* browse = NamedWidget<QPushButton>(boot, "btn_Browse");
        browse->setText(QStringLiteral("..."));
        bootRow->addWidget(browse);
        bootLayout->addRow(label(boot, "lbl_BootImage"), bootRow);
        bootLayout->addRow(check(boot, "chk_AutoBoot"));
        bootLayout->addRow(label(boot, "lbl_Emulation"), NamedWidget<QComboBox>(boot, "cb_Emulation"));
        bootLayout->addRow(label(boot, "lbl_Platform"), NamedWidget<QComboBox>(boot, "cb_Platform"));
        QLineEdit* sectors = edit(boot, "txt_Sector");
        digits(sectors, 0);
        bootLayout->addRow(label(boot, "lbl_Sector"), sectors);
        QLineEdit* segment = edit(boot, "txt_Segment");
        digits(segment, 0);
        bootLayout->addRow(label(boot, "lbl_Segment"), segment);
        bootLayout->addRow(label(boot, "lbl_BootMessage"), edit(boot, "txt_BootMessage"));
        connect(browse, &QPushButton::clicked, this, [this] { m_presenter.BrowseClicked(); });

        QWidget* iso = page("tab_ISO");
        auto* isoLayout = new QFormLayout(iso);
        isoLayout->addRow(check(iso, "chk_AutoISO"));
        isoLayout->addRow(label(iso, "lbl_FileSystem"), NamedWidget<QComboBox>(iso, "cb_FileSystem"));
        isoLayout->addRow(label(iso, "lbl_Length"), NamedWidget<QComboBox>(iso, "cb_Length"));
        isoLayout->addRow(check(iso, "chk_Depth"));
        isoLayout->addRow(check(iso, "chk_Ext"));

        QWidget* udf = page("tab_UDF");
        auto* udfLayout = new QFormLayout(udf);
        udfLayout->addRow(check(udf, "chk_AutoUDF"));
        udfLayout->addRow(label(udf, "lbl_UDFVersion"), NamedWidget<QComboBox>(udf, "cb_UDFVersion"));
        udfLayout->addRow(label(udf, "lbl_UDFPartition"), NamedWidget<QComboBox>(udf, "cb_UDFPartition"));

        QWidget* dates = page("tab_Dates");
        auto* datesLayout = new QGridLayout(dates);
        int row = 0;
        for (const char* radio : {"chk_Original", "chk_Compilation", "chk_Custom"}) {
            auto* button = NamedWidget<QRadioButton>(dates, radio);
            datesLayout->addWidget(button, row++, 0, 1, 3);
            // Radio buttons with a common parent exclude one another, and toggled fires for the
            // one switched off as well as the one switched on. ChoiceChanged therefore runs twice
            // for one click and has to bear being repeated.
            connect(button, &QRadioButton::toggled, this, [this] { m_presenter.ChoiceChanged(); });
        }
        // Each row is a label, a date box and a time box. Both box types derive from
        // QDateTimeEdit, which lets SetDateTime and DateTime serve either one through a single
        // cast.
        const char* pickers[][3] = {{"lbl_Created", "dt_Created", "dt_Created2"},
                                    {"lbl_Modified", "dt_Modified", "dt_Modified2"},
                                    {"lbl_Accessed", "dt_Accessed", "dt_Accessed2"}};
        for (const auto& picker : pickers) {
            datesLayout->addWidget(label(dates, picker[0]), row, 0);
            auto* date = NamedWidget<QDateEdit>(dates, picker[1]);
            date->setCalendarPopup(true);
            datesLayout->addWidget(date, row, 1);
            datesLayout->addWidget(NamedWidget<QTimeEdit>(dates, picker[2]), row++, 2);
        }
        datesLayout->setRowStretch(row, 1);
    }

    QWidget* labels = page("tab_Labels");
    auto* labelsLayout = new QFormLayout(labels);
    labelsLayout->addRow(label(labels, "lbl_DiscName"), edit(labels, "txt_DiscName", 64));
    auto* tokens = new QHBoxLayout;
    for (const char* token : {"lbl_Time", "lbl_Day", "lbl_Month", "lbl_Year", "lbl_DiscNumber"}) {
        QLabel* link = label(labels, token);
        // The hand cursor is also the mark by which SetTexts recognises a token label and wraps
        // its text in a link; without it the text stays plain and linkActivated never fires.
        link->setCursor(Qt::PointingHandCursor);
        link->setTextFormat(Qt::RichText);
        // The presenter gets the label's control name, such as "lbl_Day", not its translated text,
        // so the lookup of the token does not depend on the language.
        connect(link, &QLabel::linkActivated, this, [this, token] { m_presenter.TokenClicked(token); });
        tokens->addWidget(link);
    }
    tokens->addStretch();
    labelsLayout->addRow(tokens);
    const char* identifiers[][2] = {{"Label1", "txt_Abstr"},     {"Label2", "txt_App"},
                                    {"Label3", "txt_Bibl"},      {"Label4", "txt_Copyr"},
                                    {"Label5", "txt_DataPrep"},  {"Label6", "txt_Publisher"},
                                    {"Label7", "txt_VolumeSet"}, {"Label8", "txt_SystemID"}};
    // Matched to the identifiers by index: txt_Abstr takes 35 characters, txt_App 128, and so on
    // to txt_SystemID with 31. A row added above needs its limit at the same place here.
    const int limits[] = {35, 128, 36, 36, 128, 128, 128, 31};
    for (int i = 0; i < 8; ++i)
        labelsLayout->addRow(label(labels, identifiers[i][0]), edit(labels, identifiers[i][1], limits[i]));
    if (tool == DataTool::Brasko)
        labelsLayout->addRow(check(labels, "chk_Multilabel"));

    // These boxes are missing in the media tool's window; findChild then gives null and the
    // connection is left out.
    for (const char* choice : {"chk_AutoBoot", "chk_AutoISO", "chk_AutoUDF"})
        if (auto* box = findChild<QCheckBox*>(QString::fromLatin1(choice)))
            connect(box, &QCheckBox::toggled, this, [this] { m_presenter.ChoiceChanged(); });

    const OkCancelRow buttons = AddOkCancel(*this, presenter);
    auto* defaults = NamedWidget<QPushButton>(this, "btn_Default");
    buttons.row->insertWidget(0, defaults);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons.row);
    connect(defaults, &QPushButton::clicked, this, [this] { m_presenter.DefaultClicked(); });
    SetShownHandler([this] { m_presenter.Shown(); });
    // Comes last, since the presenter may call any setter from Attach and they all search the
    // finished widget tree.
    presenter.Attach(*this);
}

// Searches all descendants by object name, so names have to be unique within the window. Controls
// on a page whose tab was removed are still found, because Qt keeps such a page as a hidden child.
// The result is null for an unknown name, which every caller has to expect.
QWidget* QtOptionsDialog::Control(const std::string& name) const
{
    return findChild<QWidget*>(Q(name));
}

void QtOptionsDialog::SetTexts(const std::map<std::string, std::string>& texts)
{
    for (const auto& [name, text] : texts) {
        if (m_pageWidgets.count(name)) {
            // The title is stored besides being shown: a removed tab loses its text, and
            // SetPageVisible needs it to insert the page again.
            m_pageTitles[name] = Q(text);
            const int index = m_pages->indexOf(m_pageWidgets[name]);
            if (index >= 0)
                m_pages->setTabText(index, Q(text));
            continue;
        }
        QWidget* control = Control(name);
        // Covers check boxes, radio buttons and push buttons through their common base. For an
        // unknown name both casts give null and the text is dropped.
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(Q(text));
        else if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(
                label->cursor().shape() == Qt::PointingHandCursor
                    ? QStringLiteral("<a href=\"#\" style=\"color:#0066CC\">%1</a>").arg(Q(text).toHtmlEscaped())
                    : Q(text));
    }
}

// Clearing drops the current choice, and Qt selects the first item added to an empty box, so
// SetIndex has to come after this call.
void QtOptionsDialog::SetItems(const std::string& combo, const std::vector<std::string>& items)
{
    if (auto* box = qobject_cast<QComboBox*>(Control(combo))) {
        box->clear();
        for (const std::string& item : items)
            box->addItem(Q(item));
    }
}

// Acts only when the state really changes, so repeated calls do no harm. A page name this tool
// does not have is ignored.
void QtOptionsDialog::SetPageVisible(const std::string& page, bool visible)
{
    const auto found = m_pageWidgets.find(page);
    if (found == m_pageWidgets.end())
        return;
    const int index = m_pages->indexOf(found->second);
    if (visible && index < 0) {
        // Pages keep their order: put it back before the first later page shown.
        static const char* kOrder[] = {"tab_Burn",  "tab_Boot", "tab_ISO",   "tab_UDF",
                                       "tab_Dates", "tab_DVD",  "tab_Labels"};
        // Counts the earlier pages that are shown now. With Burn, ISO and Labels visible, UDF
        // passes Burn (1), the hidden Boot and ISO (2), and is inserted at 2, just before Labels.
        int at = 0;
        for (const char* name : kOrder) {
            if (page == name)
                break;
            const auto shown = m_pageWidgets.find(name);
            if (shown != m_pageWidgets.end() && m_pages->indexOf(shown->second) >= 0)
                ++at;
        }
        m_pages->insertTab(at, found->second, m_pageTitles[page]);
    } else if (!visible && index >= 0) {
        // removeTab does not delete the page, so the pointer in m_pageWidgets stays valid and the
        // controls keep their values while hidden.
        m_pages->removeTab(index);
    }
}

void QtOptionsDialog::SetEnabled(const std::string& control, bool enabled)
{
    if (QWidget* widget = Control(control))
        widget->setEnabled(enabled);
}

// Changing a box that is connected in the constructor fires toggled, so ChoiceChanged runs inside
// this call, also when the presenter itself is filling the window. A radio group is switched by
// checking the wanted button, as Qt does not let the chosen one be unchecked directly.
void QtOptionsDialog::SetChecked(const std::string& control, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(Control(control)))
        button->setChecked(checked);
}

// A control that the tool's window lacks reads as unchecked.
bool QtOptionsDialog::Checked(const std::string& control) const
{
    const auto* button = qobject_cast<QAbstractButton*>(Control(control));
    return button && button->isChecked();
}

void QtOptionsDialog::SetIndex(const std::string& combo, int index)
{
    if (auto* box = qobject_cast<QComboBox*>(Control(combo)))
        box->setCurrentIndex(index);
}

// A missing box gives -1, the same value Qt gives for a box without a selection, so callers cannot
// tell the two apart.
int QtOptionsDialog::Index(const std::string& combo) const
{
    const auto* box = qobject_cast<QComboBox*>(Control(combo));
    return box ? box->currentIndex() : -1;
}

// Qt cuts the text to the edit box's maximum length but does not run the validator on it, so a
// stored text that is no number still appears in a digits box. A label takes the text as it
// stands, without the link that SetTexts adds.
void QtOptionsDialog::SetText(const std::string& control, const std::string& text)
{
    QWidget* widget = Control(control);
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setText(Q(text));
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(Q(text));
}

// Reads edit boxes only; a label or an unknown name gives an empty text, just like an empty box.
std::string QtOptionsDialog::Text(const std::string& control) const
{
    const auto* line = qobject_cast<QLineEdit*>(Control(control));
    return line ? line->text().toStdString() : std::string();
}

// A value that Decode rejects leaves the picker as it was. Date and time are both set, whichever
// part the box shows, and only down to whole seconds.
void QtOptionsDialog::SetDateTime(const std::string& control, TDateTime value)
{
    CivilTime time;
    if (!Decode(value, time))
        return;
    if (auto* edit = qobject_cast<QDateTimeEdit*>(Control(control))) {
        edit->setDate(QDate(time.year, time.month, time.day));
        edit->setTime(QTime(time.hour, time.minute, time.second));
    }
}

// Returns what the edit holds as one value, to whole seconds, or 0 when the control does not
// exist. The caller joins the date box and the time box of a row.
TDateTime QtOptionsDialog::DateTime(const std::string& control) const
{
    const auto* edit = qobject_cast<QDateTimeEdit*>(Control(control));
    if (!edit)
        return 0;
    const QDate date = edit->date();
    const QTime time = edit->time();
    return Encode(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

void QtOptionsDialog::InsertAtCaret(const std::string& control, const std::string& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(Control(control))) {
        line->insert(Q(text)); // replaces the selection, caret behind
        // Clicking a token label leaves the edit box, so the focus is put back there and typing
        // goes on behind the inserted token.
        line->setFocus();
    }
}

} // namespace Quorvex
