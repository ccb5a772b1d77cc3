/*
 * Builds three modal windows: the progress of an extraction, the properties of an entry and the
 * log of a verification. Each constructor lays out its widgets, attaches the window to its
 * presenter and registers the shown handler. From then on the presenter pushes texts and values in
 * through the setters and ends the window with Close(). In the extraction and verification windows
 * Escape goes to the presenter like a button click, and just while that button is enabled.
 */
#include "tools/framework/qt/forms/QtImageDialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtFileIcons.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

namespace {

// Reads the bytes as UTF-8 and leaves line breaks as they are.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A progress bar repaints at once whenever its value reaches an end or
// moves a chunk; set this way it is drawn with the dialog's next paint, so
// that the many values of a run of small entries cost one paint each time
// the dialog is painted anyway.
void SetQuietly(QProgressBar* bar, int value)
{
    // An unchanged value must leave before the updates are switched, because switching them on
    // again asks for a paint by itself.
    if (bar->value() == value)
        return;
    bar->setUpdatesEnabled(false);
    // With updates off, the bar's immediate repaint does nothing; switching them on afterwards
    // schedules an ordinary paint.
    bar->setValue(value);
    bar->setUpdatesEnabled(true);
}

// Looks like a label without the frame, but its text can still be selected and copied.
QLineEdit* ReadOnly(QWidget* parent, const char* name)
{
    auto* box = Named(new QLineEdit(parent), name);
    box->setReadOnly(true);
    box->setFrame(false);
    return box;
}

} // namespace

QtExtractDialog::QtExtractDialog(QWidget* parent, Tfrm_ExtractAudio& presenter)
    : QtModalView(parent), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_ExtractAudio"));
    // Cancel is the only way out while it runs.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_name = Named(new QLabel(this), "lbl_Extract");
    m_entryBar = Named(new QProgressBar(this), "prg_Extract");
    // The entry's progress is a percentage, while the range of the total bar is set with each call
    // of SetTotalProgress().
    m_entryBar->setRange(0, 100);
    m_entryBar->setTextVisible(false);
    m_percent = Named(new QLabel(QStringLiteral("0%"), this), "lbl_Percent");
    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(m_entryBar, 1);
    entryRow->addWidget(m_percent);
    m_total = Named(new QLabel(this), "lbl_Total");
    m_of = Named(new QLabel(this), "lbl_Of");
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(m_total);
    totalRow->addStretch(1);
    totalRow->addWidget(m_of);
    m_totalBar = Named(new QProgressBar(this), "prg_Total");
    m_totalBar->setTextVisible(false);
    m_elapsed = Named(new QLabel(this), "lbl_Elapsed");
    m_notes = Named(new QListWidget(this), "lst_Notes");
    // Hidden until AddNote() brings the first note, so a run without notes shows no empty list.
    m_notes->setVisible(false);
    m_cancel = Named(new QPushButton(this), "btn_Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_elapsed, 1);
    buttons->addWidget(m_cancel);
    layout->addWidget(m_name);
    layout->addLayout(entryRow);
    layout->addLayout(totalRow);
    layout->addWidget(m_totalBar);
    layout->addWidget(m_notes);
    layout->addLayout(buttons);
    // Measured after the layout is filled. The hidden notes list does not count towards the
    // height.
    resize(420, sizeHint().height());
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_presenter.CancelClicked(); });
    // From here on the presenter may call the setters, which need the widgets made above.
    presenter.Attach(*this);
    SetShownHandler([this] { m_presenter.Shown(); });
}

void QtExtractDialog::SetTexts(const std::string& total, const std::string& cancel)
{
    m_total->setText(Q(total));
    m_cancel->setText(Q(cancel));
}

void QtExtractDialog::SetEntryName(const std::string& text)
{
    m_name->setText(Q(text));
}

void QtExtractDialog::SetEntryProgress(int percent, const std::string& text)
{
    SetQuietly(m_entryBar, percent);
    m_percent->setText(Q(text));
}

void QtExtractDialog::SetTotalProgress(int position, int maximum)
{
    // A range of 0 to 0 would turn the bar into Qt's busy indicator, so a maximum of 0 becomes 1.
    // The range comes before the value, because QProgressBar ignores a value outside its range.
    m_totalBar->setRange(0, std::max(1, maximum));
    SetQuietly(m_totalBar, position);
}

void QtExtractDialog::SetPosition(const std::string& text)
{
    m_of->setText(Q(text));
}

void QtExtractDialog::SetElapsed(const std::string& text)
{
    m_elapsed->setText(Q(text));
}

void QtExtractDialog::SetCancelEnabled(bool enabled)
{
    m_cancel->setEnabled(enabled);
}

void QtExtractDialog::AddNote(const std::string& text)
{
    m_notes->addItem(Q(text));
    m_notes->setVisible(true);
}

void QtExtractDialog::Close()
{
    // Ending goes through CloseForm(), as reject() here just reports a cancel to the presenter.
    CloseForm();
}

void QtExtractDialog::reject()
{
    // Esc is the Cancel button.
    if (m_cancel->isEnabled())
        m_presenter.CancelClicked();
}

QtEntryPropertiesDialog::QtEntryPropertiesDialog(QWidget* parent, Tfrm_EntryProperties& presenter) : QtModalView(parent)
{
    setObjectName(QStringLiteral("frm_Properties"));
    // A tool window with a title and a close button and no others.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_icon = Named(new QLabel(this), "Image1");
    m_name = ReadOnly(this, "txt_Name");
    top->addWidget(m_icon);
    top->addWidget(m_name, 1);
    layout->addLayout(top);
    auto* form = new QFormLayout;
    // The index ties name, row and text together: 0 type, 1 source, 2 size, 3 modified. SetTexts()
    // fills the labels in the same order.
    const char* labelNames[] = {"Label1", "Label2", "Label3", "Label4"};
    for (int i = 0; i < 4; ++i)
        m_labels[i] = Named(new QLabel(this), labelNames[i]);
    m_type = ReadOnly(this, "txt_Type");
    m_source = ReadOnly(this, "txt_Source");
    m_size = ReadOnly(this, "txt_Size");
    m_modified = ReadOnly(this, "txt_Modified");
    form->addRow(m_labels[0], m_type);
    form->addRow(m_labels[1], m_source);
    form->addRow(m_labels[2], m_size);
    form->addRow(m_labels[3], m_modified);
    layout->addLayout(form);
    m_ok = Named(new QPushButton(this), "btn_OK");
    // Enter presses OK.
    m_ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    resize(380, sizeHint().height());
    // The presenter is captured by reference and not kept as a member, so it must outlive the
    // window.
    connect(m_ok, &QPushButton::clicked, this, [&presenter] { presenter.OkClicked(); });
    presenter.Attach(*this);
    SetShownHandler([&presenter] { presenter.Shown(); });
}

void QtEntryPropertiesDialog::SetTexts(const std::string& type, const std::string& source, const std::string& size,
                                       const std::string& modified, const std::string& ok)
{
    const std::string texts[] = {type, source, size, modified};
    for (int i = 0; i < 4; ++i)
        m_labels[i]->setText(Q(texts[i]));
    m_ok->setText(Q(ok));
}

void QtEntryPropertiesDialog::SetFields(const std::string& name, const std::string& type, const std::string& source,
                                        const std::string& size, const std::string& modified)
{
    m_name->setText(Q(name));
    m_type->setText(Q(type));
    m_source->setText(Q(source));
    m_size->setText(Q(size));
    m_modified->setText(Q(modified));
}

void QtEntryPropertiesDialog::SetIconFor(const std::string& name, bool folder)
{
    // The icon is found from the name alone, so the entry need not exist as a file. 32 x 32 is the
    // largest size it may have.
    m_icon->setPixmap(IconForName(Q(name), folder, style()).pixmap(32, 32));
}

void QtEntryPropertiesDialog::Close()
{
    CloseForm();
}

QtEntryVerifyDialog::QtEntryVerifyDialog(QWidget* parent, Tfrm_Verify& presenter)
    : QtModalView(parent), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Verify"));
    auto* layout = new QVBoxLayout(this);
    m_name = Named(new QLabel(this), "lbl_Name");
    m_log = Named(new QTextEdit(this), "mem_MainLog");
    m_log->setReadOnly(true);
    m_files = Named(new QLabel(this), "lbl_Files");
    m_errors = Named(new QLabel(this), "lbl_Errors");
    m_button = Named(new QPushButton(this), "btn_Cancel");
    auto* row = new QHBoxLayout;
    row->addWidget(m_files);
    row->addWidget(m_errors);
    row->addStretch(1);
    row->addWidget(m_button);
    layout->addWidget(m_name);
    // The log takes the height gained when the window is enlarged.
    layout->addWidget(m_log, 1);
    layout->addLayout(row);
    resize(520, 400);
    connect(m_button, &QPushButton::clicked, this, [this] { m_presenter.ButtonClicked(); });
    presenter.Attach(*this);
    SetShownHandler([this] { m_presenter.Shown(); });
}

void QtEntryVerifyDialog::AddLine(const std::string& text, std::uint32_t color)
{
    // Black headings follow the palette, so a dark desktop keeps them readable.
    QTextCharFormat format;
    // The value is read as 0xRRGGBB. fromRgb ignores the alpha byte, so a colour with 0 there is
    // still opaque.
    if (color != VerifyColor::Heading)
        format.setForeground(QColor::fromRgb(color));
    // A cursor of its own on the document, moved to the end: text goes there wherever the user has
    // clicked in the log.
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    // The break goes before a line and not after it, so the log has no blank line at its start or
    // end.
    if (!m_log->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(Q(text), format);
    // The view's cursor has to move to the end first, since ensureCursorVisible() scrolls to that
    // one. A selection made by the user is lost by this.
    m_log->setTextCursor(cursor);
    m_log->ensureCursorVisible();
}

void QtEntryVerifyDialog::SetName(const std::string& text)
{
    m_name->setText(Q(text));
}

void QtEntryVerifyDialog::SetFiles(const std::string& text)
{
    m_files->setText(Q(text));
}

void QtEntryVerifyDialog::SetErrors(const std::string& text)
{
    m_errors->setText(Q(text));
}

void QtEntryVerifyDialog::SetButton(const std::string& text, bool enabled, bool focused)
{
    m_button->setText(Q(text));
    // Enabled before the focus is set, because a disabled widget does not accept it. Without the
    // request the focus stays where it is.
    m_button->setEnabled(enabled);
    if (focused)
        m_button->setFocus();
}

void QtEntryVerifyDialog::Close()
{
    CloseForm();
}

void QtEntryVerifyDialog::reject()
{
    // One call serves whatever the button currently says, and the presenter decides what it means.
    // While the button is disabled, Escape does nothing.
    if (m_button->isEnabled())
        m_presenter.ButtonClicked();
}

} // namespace Quorvex
