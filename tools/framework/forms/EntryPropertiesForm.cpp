/*
 * Copies the texts of one list entry in the constructor and shows them read-only, so later changes
 * to the entry do not reach the window. Attach must come before Shown and OkClicked, which use its
 * view.
 */
#include "tools/framework/forms/EntryPropertiesForm.h"

namespace Quorvex {

// The source is the origin column, or the path column when that is empty. The size joins the unit
// text with the full byte count in brackets.
Tfrm_EntryProperties::Tfrm_EntryProperties(FormServices& services, const SessionEntry& entry, const SizeUnits& units,
                                           const NumberFormat& format)
    : m_services(services), m_name(entry.caption), m_type(entry.columns[ecType]),
      m_source(entry.columns[ecOrigin].empty() ? entry.columns[ecPath] : entry.columns[ecOrigin]),
      m_size(SizeText(entry.Size(), units, format) + " (" + GroupedNumber(static_cast<double>(entry.Size()), format) +
             " " + units.bytes + ")"),
      m_modified(entry.columns[ecDate]), m_isFolder(entry.IsFolder())
{
}

void Tfrm_EntryProperties::Attach(IEntryPropertiesView& view)
{
    m_view = &view;
    m_view->SetCaption(m_services.Translate("v2.1.2", "Properties2", "Properties"));
    // Type and size reuse column titles and get their colon here; the default texts for source and
    // modified already carry one.
    m_view->SetTexts(m_services.Translate("Captions2", "DataColumn3", "Type") + ":",
                     m_services.Translate("Strings2", "Source", "Source:"),
                     m_services.Translate("Captions2", "DataColumn2", "Size") + ":",
                     m_services.Translate("v5.2", "Modified", "Modified:"),
                     m_services.Translate("Buttons", "OK", "OK"));
    m_view->SetFields(m_name, m_type, m_source, m_size, m_modified);
}

void Tfrm_EntryProperties::Shown()
{
    m_view->SetIconFor(m_name, m_isFolder);
}

void Tfrm_EntryProperties::OkClicked()
{
    m_view->Close();
}

} // namespace Quorvex
