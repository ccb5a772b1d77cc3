/*
 * Appends coloured lines to a read-only text box and answers which colours the current style gives
 * it, so a caller can pick line colours to match.
 */
#include "tools/framework/qt/forms/QtLogView.h"

#include <QApplication>
#include <QScrollBar>

namespace Quorvex {

QtLogView::QtLogView(QWidget* parent, QWidget* styleSource) : QTextEdit(parent), m_styleSource(styleSource)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setObjectName(QStringLiteral("mem_MainLog"));
}

// The low byte of the colour is red, so 0x0080FF gives red 255, green 128 and blue 0.
void QtLogView::AppendLine(const std::string& line, std::uint32_t color)
{
    QTextCharFormat format;
    // The default colour is the palette's text colour, so a dark desktop stays readable.
    if (color == LogColor::Default)
        format.setForeground(palette().color(QPalette::Text));
    else
        format.setForeground(QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block; inserting another for the first line would leave a
    // blank one above it.
    if (m_hasLines)
        cursor.insertBlock();
    m_hasLines = true;
    cursor.insertText(QString::fromStdString(line), format);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool QtLogView::Styled() const
{
    // A style counts only if it changes the log's background; one that keeps the application's
    // base colour answers false.
    return palette().color(QPalette::Base) != QApplication::palette().color(QPalette::Base);
}

std::uint32_t QtLogView::StyleTextColor() const
{
    const QColor text = (m_styleSource ? m_styleSource : this)->palette().color(QPalette::ButtonText);
    return Rgb(static_cast<std::uint8_t>(text.red()), static_cast<std::uint8_t>(text.green()),
               static_cast<std::uint8_t>(text.blue()));
}

std::string QtLogView::PlainText() const
{
    return toPlainText().toStdString();
}

void QtLogView::Clear()
{
    clear();
    m_hasLines = false;
}

} // namespace Quorvex
