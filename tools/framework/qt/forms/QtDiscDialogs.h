// The windows of the start-up failure dialog and the wait-for-disc form.
#pragma once

#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/StartupForms.h"
#include "tools/framework/qt/forms/QtModalForm.h"

// Forward declarations are enough here, as the members are just pointers.
class QLabel;
class QPushButton;

namespace Quorvex {

class QtLogView;

// Keeps no presenter member: the constructor's lambdas hold the reference, so the presenter must
// outlive the window.
class QtInitFixDialog : public QtModalView<IInitFixView> {
public:
    QtInitFixDialog(QWidget* parent, Tfrm_InitFix& presenter);

    void SetMessage(const std::string& text) override;
    void SetCloseText(const std::string& text) override;
    // The reference is to a widget of this window and must not be kept longer than the window.
    ILogView& Log() override;

private:
    QLabel* m_message;
    QtLogView* m_log;
    QPushButton* m_close;
};

class QtInsertDialog : public QtModalView<IInsertView> {
public:
    QtInsertDialog(QWidget* parent, Tfrm_Insert& presenter);

    void SetMessage(const std::string& text) override;
    void SetMedia(const std::string& text) override;
    void SetButtonTexts(const std::string& ok, const std::string& cancel) override;
    void SetCancelEnabled(bool enabled) override;

protected:
    void reject() override;

private:
    // Kept as a member because reject() needs it after construction.
    Tfrm_Insert& m_presenter;
    QLabel* m_message;
    QLabel* m_media;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace Quorvex
