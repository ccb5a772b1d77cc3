/*
 * Edits the rip options in a view and stores them on OK. The view holds the working copy: the
 * shared options and the settings file change in OkClicked alone, so Cancel has nothing to undo.
 */
#include "tools/multimedia/ruskelt/RipOptionsForm.h"

namespace Ruskelt {

using namespace Quorvex;

Tfrm_Options::Tfrm_Options(FormServices& services, RipOptions& options) : m_services(services), m_options(options) {}

void Tfrm_Options::Attach(IRipOptionsView& view)
{
    m_view = &view;
    const auto T = [this](const char* section, const char* key, const char* text) {
        return m_services.Translate(section, key, text);
    };
    // Filled by position, so the order must match the fields of RipOptionsTexts.
    view.SetTexts({T("v2.3.3", "Options", "Options"), T("Buttons", "OK", "OK"), T("Buttons", "Cancel", "Cancel"),
                   T("v10.1", "Tag", "Keep original track tags"), T("v14.1", "AsName", "Use track tags as file name"),
                   T("v14.1", "TextCue", "Add track tags to CUE file"), T("v18.0", "CUE", "Generate CUE for tracks"),
                   T("v7.9", "OutputFormat", "Output format") + ":", T("v7.9", "Bitrate", "Bitrate (kBit/s)") + ":",
                   T("v18.0", "LowRead", "Use lowest read speed"), T("v3.1.2", "Read", "Read"),
                   T("v2.3.3", "Default", "Default"), T("v14.0", "Quality", "Quality") + ":"});
    view.SetOptions(m_options);
    // Reads the format back from the view, so it has to follow SetOptions.
    FormatChanged();
}

void Tfrm_Options::FormatChanged()
{
    const int format = m_view->Options().format;
    // FLAC enables quality, WAV neither box, the other formats the bit rate.
    m_view->SetEnabled(format == static_cast<int>(OutputFormat::FLAC),
                       format != static_cast<int>(OutputFormat::FLAC) && format != static_cast<int>(OutputFormat::WAV));
}

void Tfrm_Options::DefaultClicked()
{
    m_view->SetOptions(RipOptions{});
    FormatChanged();
}

void Tfrm_Options::OkClicked()
{
    m_options = m_view->Options();
    // The folder comes first so that Save has somewhere to write; Load precedes the writes so they
    // go on top of the stored settings.
    MakeFolder(SettingsFolder());
    TSettingsFile file(m_services.settingsPath);
    file.Load();
    WriteRipOptions(file, m_options);
    file.Save();
    m_view->Close();
}

void Tfrm_Options::CancelClicked()
{
    m_view->Close();
}

} // namespace Ruskelt
