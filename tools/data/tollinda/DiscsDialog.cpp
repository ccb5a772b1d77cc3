/*
 * Lets the user tick the discs to burn and hands the result back through the caller's own list.
 * Attach must come before Shown, which fills the view and ticks every line. OK and Cancel both
 * rewrite the list, set the accepted flag and close the view.
 */
#include "tools/data/tollinda/DiscsDialog.h"

namespace Quorvex {

Tfrm_Discs::Tfrm_Discs(const FormServices& services, std::vector<std::string> lines, std::vector<std::string>& chosen)
    : m_services(services), m_lines(std::move(lines)), m_chosen(chosen)
{
    m_chosen.clear();
}

void Tfrm_Discs::Attach(IDiscsView& view)
{
    m_view = &view;
}

void Tfrm_Discs::Shown()
{
    if (!m_view)
        return;
    m_view->SetCaption(m_services.Translate("v9.5", "Discs", "Discs"));
    m_view->SetTexts({
        {"lbl_Tip", m_services.Translate("v9.5", "SelectDiscs", "Select discs you want to burn:")},
        {"btn_OK", m_services.Translate("Buttons", "OK", "OK")},
        {"btn_Cancel", m_services.Translate("Buttons", "Cancel", "Cancel")},
        {"SelectAll1", "Select All"},
        {"Deselect1", "Deselect All"},
    });
    m_view->SetLines(m_lines);
    CheckAll(true);
}

void Tfrm_Discs::CheckAll(bool checked)
{
    if (!m_view)
        return;
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i)
        m_view->SetChecked(i, checked);
}

void Tfrm_Discs::OkClicked()
{
    // Rebuilt from the ticks each time, so a second OK adds no duplicates. With three lines and
    // the middle one unticked, the list becomes "0", "2".
    m_chosen.clear();
    for (int i = 0; m_view && i < static_cast<int>(m_lines.size()); ++i)
        if (m_view->Checked(i))
            m_chosen.push_back(std::to_string(i));
    m_accepted = true;
    if (m_view)
        m_view->Close();
}

void Tfrm_Discs::CancelClicked()
{
    m_chosen.clear();
    m_accepted = false;
    if (m_view)
        m_view->Close();
}

} // namespace Quorvex
