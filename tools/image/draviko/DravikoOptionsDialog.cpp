/*
 * Moves the burn options between a DravikoOptions the caller owns, the dialog's boxes and the
 * settings file. Attach stores the view and fills the boxes; it has to run before the button
 * handlers, which all go through that pointer. Defaults changes the boxes alone, OK reads them
 * back into the options and writes the file, and Cancel just closes.
 */
#include "tools/image/draviko/DravikoOptionsDialog.h"

#include <charconv>

#include "tools/framework/forms/BurnSwitches.h"

namespace Quorvex {

namespace {

constexpr NamedText kTexts[] = {
    {"", {"v2.3.3", "Options", "Options"}},
    {"chk_Finalize", {"Settings", "Finalize", "Finalize disc (No further writing possible)"}},
    {"lbl_Copies", {"v3.1.2", "Copies", "Number of copies:"}},
};

// The whole text has to be one decimal number that fits an int: "12" gives 12, while "12x" stops
// at the x and fails, as do "", " 12" and "+12". On false, value may still have been overwritten.
bool ParseNumber(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && !text.empty();
}

} // namespace

Tfrm_DravikoOptions::Tfrm_DravikoOptions(FormServices& services, DravikoOptions& options)
    : m_services(services), m_options(options)
{
}

std::map<std::string, std::string> Tfrm_DravikoOptions::Texts() const
{
    return TranslatedTexts(m_services, {kTexts, kBurnPageTexts, kOptionsButtonTexts});
}

void Tfrm_DravikoOptions::Attach(IDravikoOptionsView& view)
{
    m_view = &view;
    view.SetCache(m_options.buffer);
    view.SetChecked("chk_Lowest", m_options.lowSpeed);
    view.SetChecked("chk_Finalize", m_options.finalize);
    view.SetChecked("chk_Eject", m_options.eject);
    view.SetChecked("chk_Verify", m_options.verify);
    view.SetChecked("chk_BurnProof", m_options.burnProof);
    view.SetChecked("chk_OPC", m_options.opc);
    view.SetCopies(m_options.copies);
}

// Nothing reaches m_options here, so Cancel still drops the defaults. The cache box keeps what it
// shows.
void Tfrm_DravikoOptions::DefaultClicked()
{
    for (const char* on : {"chk_Eject", "chk_BurnProof", "chk_OPC", "chk_Finalize"})
        m_view->SetChecked(on, true);
    m_view->SetChecked("chk_Verify", false);
    m_view->SetChecked("chk_Lowest", false);
    m_view->SetCopies(1);
}

bool Tfrm_DravikoOptions::OkClicked()
{
    auto invalid = [this](const std::string& text) {
        m_services.messages.Show("'" + text + "' is not a valid integer value", MessageKind::Error, MessageButtons::Ok);
        return false;
    };
    int number = 0;
    if (!ParseNumber(m_view->CacheText(), number))
        return invalid(m_view->CacheText());
    m_options.buffer = number;
    m_options.lowSpeed = m_view->Checked("chk_Lowest");
    m_options.burnProof = m_view->Checked("chk_BurnProof");
    m_options.eject = m_view->Checked("chk_Eject");
    m_options.finalize = m_view->Checked("chk_Finalize");
    m_options.opc = m_view->Checked("chk_OPC");
    if (!ParseNumber(m_view->CopiesText(), number))
        return invalid(m_view->CopiesText());
    m_options.copies = number;
    m_options.verify = m_view->Checked("chk_Verify");
    // Reached after both numbers have parsed, so a mistyped number never leads to a half-updated
    // file.
    TSettingsFile settings(m_services.settingsPath);
    settings.Load();
    WriteDravikoOptions(settings, m_options);
    settings.Save();
    m_view->Close();
    return true;
}

void Tfrm_DravikoOptions::CancelClicked()
{
    m_view->Close();
}

} // namespace Quorvex
