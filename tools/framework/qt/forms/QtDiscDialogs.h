// The windows of the start-up failure dialog and the wait-for-disc form.
#pragma once

#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/StartupForms.h"
#include "tools/framework/qt/forms/QtModalForm.h"

class QLabel;
class QPushButton;

namespace Quorvex {

class QtLogView;

class QtInitFixDialog : public QtModalForm, public IInitFixView {
public:
    QtInitFixDialog(QWidget* parent, Tfrm_InitFix& presenter);

    void SetCaption(const std::string& text) override;
    void SetMessage(const std::string& text) override;
    void SetCloseText(const std::string& text) override;
    ILogView& Log() override;
    void Close() override { CloseForm(); }

private:
    QLabel* m_message;
    QtLogView* m_log;
    QPushButton* m_close;
};

class QtInsertDialog : public QtModalForm, public IInsertView {
public:
    QtInsertDialog(QWidget* parent, Tfrm_Insert& presenter);

    void SetCaption(const std::string& text) override;
    void SetMessage(const std::string& text) override;
    void SetMedia(const std::string& text) override;
    void SetButtonTexts(const std::string& ok, const std::string& cancel) override;
    void SetCancelEnabled(bool enabled) override;
    void Close() override { CloseForm(); }

protected:
    void reject() override;

private:
    Tfrm_Insert& m_presenter;
    QLabel* m_message;
    QLabel* m_media;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace Quorvex
