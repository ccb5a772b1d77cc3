#include "tools/multimedia/velmora/MediaOptionsForm.h"

namespace Velmora {

using namespace Quorvex;

namespace {

using O = MediaOptions;

struct CheckRow {
    const char* control;
    bool O::*field;
};
constexpr CheckRow kChecks[] = {{"chk_Lowest", &O::lowSpeed},
                                {"chk_Eject", &O::eject},
                                {"chk_Verify", &O::verify},
                                {"chk_BurnProof", &O::burnProof},
                                {"chk_OPC", &O::opc}};

struct TextRow {
    const char* control;
    std::string O::*field;
};
constexpr TextRow kTexts[] = {{"txt_Abstr", &O::abstr},         {"txt_App", &O::app},
                              {"txt_Bibl", &O::bibl},           {"txt_Copyr", &O::copyr},
                              {"txt_DataPrep", &O::dataPrep},   {"txt_Publisher", &O::publisher},
                              {"txt_VolumeSet", &O::volumeSet}, {"txt_SystemID", &O::systemId}};

} // namespace

MediaOptionsForm::MediaOptionsForm(FormServices& services, MediaOptions& options, bool convertDvd, std::string labelKey,
                                   std::function<void()> prepareDiscLabel)
    : m_services(services), m_options(options), m_convertDvd(convertDvd), m_labelKey(std::move(labelKey)),
      m_prepareDiscLabel(std::move(prepareDiscLabel))
{
}

void MediaOptionsForm::Attach(IOptionsView& view)
{
    m_view = &view;
    const FormServices& s = m_services;
    view.SetCaption(s.Translate("v2.3.3", "Options", "Options"));
    view.SetTexts({
        {"tab_Burn", s.Translate("Settings", "Burn", "Burn")},
        {"tab_DVD", "DVD-Video"},
        {"tab_Labels", s.Translate("Settings", "Labels", "Labels")},
        {"chk_Lowest", s.Translate("v7.1", "LowSpeed", "Use lowest write speed")},
        {"chk_Eject", s.Translate("Settings", "Eject", "Eject disc after burn process is complete")},
        {"chk_Verify", s.Translate("Settings", "Verify", "Verify data on disc after burning")},
        {"chk_BurnProof", s.Translate("Settings", "Buffer", "Buffer underrun protection (BurnProof, JustLink etc.)")},
        {"chk_OPC", s.Translate("v3.0", "UseOPC", "Use optimum power calibration (OPC)")},
        {"lbl_Cache", s.Translate("v6.0", "CacheMB", "Cache size (MB):")},
        {"lbl_Copies", s.Translate("v3.1.2", "Copies", "Number of copies:")},
        {"lbl_DiscName", s.Translate("Captions2", "DiscName1", "Disc name:")},
        {"Label1", s.Translate("v3.1.2", "Abstract", "Abstract file:")},
        {"Label2", s.Translate("Settings", "Application", "Application:")},
        {"Label3", s.Translate("v3.1.2", "Bibliography", "Bibliography file:")},
        {"Label4", s.Translate("v3.1.2", "Copyright", "Copyright file:")},
        {"Label5", s.Translate("Settings", "Preparer", "Data preparer:")},
        {"Label6", s.Translate("Settings", "Publisher", "Publisher:")},
        {"Label7", s.Translate("v3.1.2", "Set", "Set:")},
        {"Label8", s.Translate("v3.1.2", "System", "System:")},
        {"chk_Video", s.Translate("v16.5", "DVDvideo", "Use standard DVD-Video resolution") + " (720x480)"},
        {"lbl_Time", s.Translate("v15.5", "Time", "Time")},
        {"lbl_Day", s.Translate("v15.5", "Day", "Day")},
        {"lbl_Month", s.Translate("v15.5", "Month", "Month")},
        {"lbl_Year", s.Translate("v15.5", "Year", "Year")},
        {"lbl_DiscNumber", s.Translate("v15.5", "DiscNumber", "Disc number")},
        {"btn_Default", s.Translate("v2.3.3", "Default", "Default")},
        {"btn_OK", s.Translate("Buttons", "OK", "OK")},
        {"btn_Cancel", s.Translate("Buttons", "Cancel", "Cancel")},
    });
    view.SetItems("cb_NTSC", {"NTSC", "PAL"});
    view.SetPageVisible("tab_Burn", true);
    view.SetPageVisible("tab_Labels", true);
}

void MediaOptionsForm::Shown()
{
    for (const CheckRow& row : kChecks)
        m_view->SetChecked(row.control, m_options.*row.field);
    for (const TextRow& row : kTexts)
        m_view->SetText(row.control, m_options.*row.field);
    m_view->SetText("Edit1", std::to_string(m_options.cache));
    m_view->SetText("txt_Copies", std::to_string(m_options.copies));
    m_view->SetText("txt_DiscName", m_options.discTitle);
    m_view->SetChecked("chk_Video", m_options.resizeVideo);
    m_view->SetIndex("cb_NTSC", m_options.pal ? 1 : 0);
    m_view->SetPageVisible("tab_DVD", m_convertDvd);
}

void MediaOptionsForm::TokenClicked(const std::string& tokenLabel)
{
    const auto found = DiscLabelTokens().find(tokenLabel);
    if (found != DiscLabelTokens().end())
        m_view->InsertAtCaret("txt_DiscName", found->second);
}

void MediaOptionsForm::DefaultClicked()
{
    const MediaOptions defaults;
    for (const CheckRow& row : kChecks)
        m_view->SetChecked(row.control, defaults.*row.field);
    for (const TextRow& row : kTexts)
        m_view->SetText(row.control, defaults.*row.field);
    m_view->SetText("Edit1", std::to_string(defaults.cache));
    m_view->SetText("txt_Copies", "1");
    m_view->SetText("txt_DiscName", defaults.discTitle);
    m_view->SetIndex("cb_NTSC", 0);
    // The button turns the resolution off, though a missing key reads as on.
    m_view->SetChecked("chk_Video", false);
}

void MediaOptionsForm::OkClicked()
{
    if (!ReadOptionNumber(m_services, *m_view, "Edit1", m_options.cache))
        return;
    m_options.discTitle = m_view->Text("txt_DiscName");
    if (m_prepareDiscLabel)
        m_prepareDiscLabel();
    for (const CheckRow& row : kChecks)
        m_options.*row.field = m_view->Checked(row.control);
    for (const TextRow& row : kTexts)
        m_options.*row.field = m_view->Text(row.control);
    if (!ReadOptionNumber(m_services, *m_view, "txt_Copies", m_options.copies))
        return;
    m_options.resizeVideo = m_view->Checked("chk_Video");
    m_options.pal = m_view->Index("cb_NTSC") == 1;
    TSettingsFile settings(m_services.settingsPath);
    settings.Load();
    if (!WriteMediaOptions(settings, m_options, m_labelKey)) {
        m_services.messages.Show("Cannot write the settings file \"" + settings.Path() + "\".", MessageKind::Error,
                                 MessageButtons::Ok);
        return;
    }
    m_view->Close();
}

void MediaOptionsForm::CancelClicked()
{
    m_view->Close();
}

} // namespace Velmora
