/*
 * Lets the user edit the window's options and number of copies through a view. Show puts clamped
 * values on the page, and OkClicked reads the page into a copy of the options, clamps numbers
 * again, then updates the window's objects and the settings file. The copies box is handled apart
 * as plain text, because it has no settings key. Attach must come first, as the other handlers use
 * the view it stores.
 */
#include "tools/multimedia/selvaro/OptionsForm.h"

#include <algorithm>

#include "tools/framework/SettingsFile.h"

namespace Selvaro {

using namespace Quorvex;

Tfrm_Options::Tfrm_Options(FormServices& services, SelvaroOptions& options, int& copies)
    : m_services(services), m_options(options), m_copies(copies)
{
}

std::map<std::string, std::string> Tfrm_Options::Texts() const
{
    const auto T = [this](const char* section, const char* key, const char* text) {
        return m_services.Translate(section, key, text);
    };
    return {
        {"frm_Options", T("v2.3.3", "Options", "Options")},
        {"tab_Burn", T("Settings", "Burn", "Burn")},
        {"tab_Audio", T("v2.3.0", "Audio", "Audio")},
        {"chk_Lowest", T("v7.1", "LowSpeed", "Use lowest write speed")},
        {"chk_Eject", T("Settings", "Eject", "Eject disc after burn process is complete")},
        {"chk_BurnProof", T("Settings", "Buffer", "Buffer underrun protection (BurnProof, JustLink etc.)")},
        {"chk_OPC", T("v3.0", "UseOPC", "Use optimum power calibration (OPC)")},
        {"lbl_Method", T("v3.0", "WriteMethod", "Write method") + ":"},
        {"lbl_Cache", T("v6.0", "CacheMB", "Cache size (MB):")},
        {"lbl_Copies", T("v3.1.2", "Copies", "Number of copies:")},
        {"chk_CDTEXT", T("v4.0", "WriteOnCD", "Write CD-Text")},
        {"chk_Filename", T("v12.4", "CDText", "Use file name as track CD-Text")},
        {"chk_Unicode", T("v4.0", "Unicode", "Allow Unicode characters in CD-Text")},
        {"lbl_Pause", T("v2.3.6", "Pause", "Pause (in seconds):")},
        {"chk_Temp", T("v12.4", "Temp", "Convert tracks before burning")},
        {"chk_Normalize", T("v12.0", "Normalize", "Normalize audio tracks")},
        {"lbl_Volume", T("v12.0", "Volume", "Volume level") + ":"},
        {"btn_OK", T("Buttons", "OK", "OK")},
        {"btn_Cancel", T("Buttons", "Cancel", "Cancel")},
        {"btn_Default", T("v2.3.3", "Default", "Default")},
    };
}

void Tfrm_Options::Attach(IOptionsView& view)
{
    m_view = &view;
    view.SetTexts(Texts());
    // The position in this list is the stored method number, and Tfrm_Main::ApplySettings maps it
    // through a table in the same order. Reorder both together.
    view.SetMethodItems({"Track-at-once", "Disc-at-once", "Disc-at-once /96"});
    Show(m_options, m_copies);
}

// The boxes hold only what their arrows reach.
void Tfrm_Options::Show(const SelvaroOptions& options, int copies)
{
    // Clamping works on a copy, so opening the dialog and cancelling it leaves the window's
    // options untouched.
    SelvaroOptions shown = options;
    shown.cache = std::clamp(shown.cache, 0, kMaxCache);
    shown.pause = std::clamp(shown.pause, 0, kMaxPause);
    shown.volume = std::clamp(shown.volume, 0, kMaxVolume);
    shown.method = std::clamp(shown.method, 0, 2);
    ShowOnPage(*m_view, OptionKeys(), shown);
    m_view->SetText(kCopiesBox, std::to_string(std::clamp(copies, 1, kMaxCopies)));
    // Filling the page may have changed the check box, so the volume controls are brought in line
    // with it here.
    NormalizeClicked();
}

void Tfrm_Options::NormalizeClicked()
{
    m_view->SetVolumeEnabled(m_view->Checked("chk_Normalize"));
}

void Tfrm_Options::DefaultClicked()
{
    // The number of copies stays as the box shows it.
    const std::string copies = m_view->Text(kCopiesBox);
    // The defaults go to the page alone; the window's options change when OK is clicked, and
    // Cancel still drops them.
    SelvaroOptions defaults;
    ShowOnPage(*m_view, OptionKeys(), defaults);
    m_view->SetText(kCopiesBox, copies);
    NormalizeClicked();
}

void Tfrm_Options::OkClicked()
{
    // Starts from the current options, so a field that has no box on the page keeps its value.
    SelvaroOptions edited = m_options;
    ReadFromPage(*m_view, OptionKeys(), edited);
    edited.cache = std::clamp(edited.cache, 0, kMaxCache);
    edited.pause = std::clamp(edited.pause, 0, kMaxPause);
    edited.volume = std::clamp(edited.volume, 0, kMaxVolume);
    const std::string copies = m_view->Text(kCopiesBox);
    char* end = nullptr;
    // An empty box or "2x" keeps the old number of copies; "0" becomes 1.
    const long parsed = std::strtol(copies.c_str(), &end, 10);
    if (!copies.empty() && end && *end == '\0')
        m_copies = static_cast<int>(std::clamp<long>(parsed, 1, kMaxCopies));
    m_options = edited;
    MakeFolder(SettingsFolder());
    TSettingsFile file(m_services.settingsPath);
    // The file is loaded before the keys are set, so that saving keeps its other contents, such as
    // the window state Tfrm_Main::Closing writes to the same path.
    file.Load();
    SaveSettings(file, OptionKeys(), m_options);
    file.Save();
    m_confirmed = true;
    m_view->Close();
}

void Tfrm_Options::CancelClicked()
{
    m_view->Close();
}

} // namespace Selvaro
