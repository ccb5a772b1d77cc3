// Ustavel's main window: erases the rewritable disc of the chosen recorder,
// quickly (it then reads as empty) or fully (formatting).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/ToolMainForm.h"

namespace Quorvex {

class IUstavelView : public IToolMainView {
public:
    virtual bool QuickChecked() const = 0;
    virtual void SetQuickChecked(bool quick) = 0;
    virtual bool EjectChecked() const = 0;
    virtual void FocusClose() = 0;
};

namespace Ustavel {

class Tfrm_Main : public TToolMainForm {
public:
    Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, std::string programFolder);

    void Attach(IUstavelView& view);
    // The window is on screen: caption, then the start-up 10 ms later.
    void Shown();
    // The translated texts of the window's labels, buttons and choices by
    // object name.
    std::map<std::string, std::string> Texts() const;

    bool LowSpeed() const { return m_lowSpeed; }
    const TSystemCritical& KeepAwake() const { return *m_awake; }

    void EraseClicked();
    // The two choices exclude each other.
    void QuickClicked() { m_view->SetQuickChecked(true); }
    void FormatClicked() { m_view->SetQuickChecked(false); }

protected:
    int ChosenSpeedEntry(const SpeedList& speeds) override;
    bool AlwaysLowestSpeed() const override { return m_lowSpeed; }

private:
    void BuildActionTable();
    void ShowError(const std::string& text);

    IUstavelView* m_view = nullptr;
    std::unique_ptr<ITimer> m_startTimer;
    bool m_lowSpeed = false;
};

} // namespace Ustavel

} // namespace Quorvex
