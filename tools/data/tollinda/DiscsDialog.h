// The discs dialog before a spanning run: one checked line per disc of the
// division; the user unchecks the discs not to burn. OK leaves the chosen
// discs' indexes (from 0, as decimal text) in the list it was given.
#pragma once

#include <string>
#include <vector>

#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

class IDiscsView : public ICaptionedView {
public:
    // The tip, the two buttons and the pop-up menu's entries by object name.
    virtual void SetTexts(const std::vector<std::pair<std::string, std::string>>& texts) = 0;
    virtual void SetLines(const std::vector<std::string>& lines) = 0;
    virtual void SetChecked(int line, bool checked) = 0;
    virtual bool Checked(int line) const = 0;
    virtual void Close() = 0;
};

class Tfrm_Discs {
public:
    // chosen is cleared here and filled by OK.
    Tfrm_Discs(const FormServices& services, std::vector<std::string> lines, std::vector<std::string>& chosen);

    void Attach(IDiscsView& view);
    void Shown();
    void SelectAllClicked() { CheckAll(true); }
    void DeselectAllClicked() { CheckAll(false); }
    void OkClicked();
    // Cancel and the close box.
    void CancelClicked();

    bool Accepted() const { return m_accepted; }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    void CheckAll(bool checked);

    const FormServices& m_services;
    std::vector<std::string> m_lines;
    std::vector<std::string>& m_chosen;
    IDiscsView* m_view = nullptr;
    bool m_accepted = false;
};

} // namespace Quorvex
