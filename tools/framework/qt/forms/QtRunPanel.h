// The progress panel of one recorder's run as a widget: action line, log,
// disc and buffer bars, times, the run's end options, Cancel and Advance.
// Object names as the tools' texts name them ("pnl_Process", "prg_Disc",
// "btn_Cancel", ...).
#pragma once

#include <QWidget>

#include <functional>

#include "tools/framework/forms/RunPanel.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace Quorvex {

class QtLogView;

// A run's Cancel button shown or hidden, on or off; it takes the focus when
// it can be pressed.
void ShowCancelButton(QPushButton& cancel, bool visible, bool enabled);
bool CancelButtonUsable(const QPushButton& cancel);
// The button that goes on after a pause; it takes the focus when shown.
void ShowAdvanceButton(QPushButton& advance, bool visible);

class QtRunPanel : public QWidget, public IRunPanelView {
public:
    explicit QtRunPanel(QWidget* parent = nullptr);

    void OnCancel(std::function<void()> clicked) { m_cancelled = std::move(clicked); }
    void OnAdvance(std::function<void()> clicked) { m_advanced = std::move(clicked); }
    // A run that writes no disc has no recorder buffer to watch and no
    // disc to verify.
    void ShowBufferAndVerify(bool shown);

    void SetAction(const std::string& text) override;
    void SetDiscProgress(int value, int maximum) override;
    void SetBufferProgress(int value, int maximum) override;
    void SetDiscProgressLabel(const std::string& text) override;
    void SetBufferLabel(const std::string& text) override;
    void SetUsage(const std::string& text) override;
    void SetWritten(const std::string& text) override;
    void SetElapsed(const std::string& text) override;
    void SetRemaining(const std::string& text) override;
    void SetCancel(bool visible, bool enabled) override;
    bool CancelEnabled() const override;
    void SetAdvanceVisible(bool visible) override;
    void SetOptionsVisible(bool visible) override;
    bool VerifyChecked() const override;
    void SetVerifyChecked(bool checked) override;
    bool ShutDownChecked() const override;
    ILogView& Log() override;
    void ClearLog() override;

private:
    std::function<void()> m_cancelled, m_advanced;
    QLabel* m_action;
    QtLogView* m_log;
    QLabel* m_discLabel;
    QLabel* m_written;
    QProgressBar* m_disc;
    QLabel* m_bufferLabel;
    QLabel* m_usage;
    QProgressBar* m_buffer;
    QLabel* m_elapsed;
    QLabel* m_remaining;
    QWidget* m_options;
    QCheckBox* m_verify;
    QLabel* m_verifyText;
    QCheckBox* m_shutDown;
    QPushButton* m_cancel;
    QPushButton* m_advance;
};

} // namespace Quorvex
