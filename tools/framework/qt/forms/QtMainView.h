// What every tool's main window draws alike for its presenter: the caption,
// the theme's style sheet and the icon set of the action table. A tool's
// window derives from QtMainView<its view interface> and adds its own; the
// interface is a virtual base, as a family's window (the data tools') and
// its members' interfaces share one.
#pragma once

#include <QMainWindow>

#include <string>

#include "tools/framework/forms/ToolActions.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

template <class View>
class QtMainView : public QMainWindow, public virtual View {
public:
    void SetCaption(const std::string& text) override
    {
        const QString caption = QString::fromStdString(text);
        if (windowTitle() != caption)
            setWindowTitle(caption);
    }
    void ApplyTheme(const std::string& styleSheetFile) override { ApplyStyleSheetFile(*this, styleSheetFile); }
    void ApplyIcons(IconSet set) override { ApplyIconSet(*this, m_actions, set); }
    // Closing from inside an event or timer would free what is still running.
    void Close() override { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); }

protected:
    explicit QtMainView(const ActionTable& actions) : m_actions(actions) {}

private:
    const ActionTable& m_actions;
};

} // namespace Quorvex
