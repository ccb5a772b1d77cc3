// What every tool's main window draws alike for its presenter: the caption,
// the theme's style sheet and the icon set of the action table. A tool's
// window derives from QtMainView<its view interface> and adds its own; the
// interface is a virtual base, as a family's window (the data tools') and
// its members' interfaces share one. The window says what it does when
// first shown and as it closes; the events themselves are handled here.
#pragma once

#include <QCloseEvent>
#include <QComboBox>
#include <QMainWindow>
#include <QShowEvent>

#include <string>
#include <vector>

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

    // Once, when the window is shown for the first time.
    virtual void FirstShown() {}
    // Whether the window may close now; no keeps it open.
    virtual bool CloseAllowed() { return true; }
    // What the window keeps or tells as it closes.
    virtual void WindowClosing() {}

    void showEvent(QShowEvent* event) override
    {
        QMainWindow::showEvent(event);
        if (m_shown)
            return;
        m_shown = true;
        FirstShown();
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (!CloseAllowed()) {
            event->ignore();
            return;
        }
        WindowClosing();
        event->accept();
    }

private:
    const ActionTable& m_actions;
    bool m_shown = false;
};

// A recording tool's main window: its drive box and, where it has one, its
// write-speed box, filled by the presenter without telling it. A window
// without a speed box answers speed 0.
template <class View>
class QtRecorderView : public QtMainView<View> {
public:
    void SetDriveItems(const std::vector<std::string>& items, int selected) override
    {
        FillComboBox(*m_drive, items, selected);
    }
    void SetSpeedItems(const std::vector<std::string>& items, int selected) override
    {
        if (m_speed)
            FillComboBox(*m_speed, items, selected);
    }
    int SelectedSpeed() const override { return m_speed ? m_speed->currentIndex() : 0; }

protected:
    explicit QtRecorderView(const ActionTable& actions) : QtMainView<View>(actions) {}

    QComboBox* m_drive = nullptr;
    QComboBox* m_speed = nullptr;
};

} // namespace Quorvex
