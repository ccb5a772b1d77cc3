// Lorvico's main window: the disc and the drive in the chosen drive, on a
// Disc tab, a Drive tab and a Summary tab whose text one button copies.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/disc/lorvico/LorvicoDiscTab.h"
#include "tools/disc/lorvico/LorvicoDriveTab.h"
#include "tools/framework/forms/ToolMainForm.h"

namespace Quorvex {

class ILorvicoMainView : public IToolMainView {
public:
    // Empties the three tabs and puts the wheel at 0.
    virtual void ClearTabs() = 0;
    virtual void ShowDiscTab(const DiscTab& tab) = 0;
    virtual void ShowDriveTab(const DriveTab& tab) = 0;
    virtual void SetSummary(const std::vector<std::string>& lines) = 0;
};

namespace Lorvico {

class Tfrm_Main : public TToolMainForm {
public:
    Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IClipboard& clipboard,
              std::string programFolder);

    void Attach(ILorvicoMainView& view);
    // The window is on screen: caption, then the start-up 10 ms later.
    void Shown();
    // The translated texts of the window's labels, tabs and buttons by
    // object name.
    std::map<std::string, std::string> Texts() const;

    // Reads the drive and its disc anew and rebuilds the three tabs.
    void DriveChanged(int index) override;
    void CopyClicked();

    std::string DiscType() const override;
    const std::vector<std::string>& Summary() const { return m_summary; }
    std::string SummaryText() const;

private:
    void BuildActionTable();
    void RefreshDriveInfo();

    IClipboard& m_clipboard;
    ILorvicoMainView* m_view = nullptr;
    std::unique_ptr<ITimer> m_startTimer;
    DiscFacts m_facts;
    std::vector<std::string> m_summary;
};

} // namespace Lorvico

} // namespace Quorvex
