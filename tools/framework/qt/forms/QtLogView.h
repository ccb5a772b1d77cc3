// A run log on a read-only text box: coloured lines, always scrolled to
// the last one.
#pragma once

#include <QTextEdit>

#include "tools/framework/forms/RunLog.h"

namespace Quorvex {

class QtLogView : public QTextEdit, public ILogView {
public:
    // styleSource: the widget whose button text colour a style's default
    // text takes (the main action button); none: the log's own.
    explicit QtLogView(QWidget* parent = nullptr, QWidget* styleSource = nullptr);

    void AppendLine(const std::string& line, std::uint32_t color) override;
    bool Styled() const override;
    std::uint32_t StyleTextColor() const override;
    std::string PlainText() const override;
    // Empties the log; the next line is its first.
    void Clear();

private:
    QWidget* m_styleSource;
    bool m_hasLines = false;
};

} // namespace Quorvex
