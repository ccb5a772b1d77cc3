// The borderless wait window of the start-up scan, the disc reading and
// the erase: one line of text on a white panel.
#pragma once

#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/qt/forms/QtModalForm.h"

class QLabel;

namespace Quorvex {

class QtWaitPanel : public QtModalForm, public IWaitPanelView {
public:
    // panelName: the panel's object name ("pnl_Scan", "pnl_Main").
    QtWaitPanel(QWidget* parent, const QString& panelName);

    void SetText(const std::string& text) override;
    void Close() override { CloseForm(); }
    QString Text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_text;
};

// A wait panel shown over the parent while its presenter works.
template <class Presenter>
void RunWaitPanel(QWidget* parent, Presenter& form, const QString& panelName)
{
    QtWaitPanel panel(parent, panelName);
    form.Attach(panel);
    panel.SetShownHandler([&form] { form.Shown(); });
    panel.exec();
}

} // namespace Quorvex
