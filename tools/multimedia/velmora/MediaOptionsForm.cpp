/*
 * Moves the options between a caller's MediaOptions and the dialog's controls, and writes them to
 * the settings file on OK. Attach must come first, since it stores the view that the other
 * handlers use unchecked; Shown then fills the controls. Token and default clicks change controls
 * alone, and OkClicked carries their contents back. Two tables pair control names with option
 * fields, so loading, resetting and saving loop over the same rows.
 */
#include "tools/multimedia/velmora/MediaOptionsForm.h"

#include "tools/framework/forms/BurnSwitches.h"

namespace Velmora {

using namespace Quorvex;

namespace {

using O = MediaOptions;

// A control name and a pointer to the bool member it shows. options.*field reads or writes that
// member, so a new row in the table is enough for Shown, DefaultClicked and OkClicked to cover
// another check box.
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
    static constexpr NamedText kOwnTexts[] = {
        {"lbl_Copies", {"v3.1.2", "Copies", "Number of copies:"}},
        {"chk_Video", {"v16.5", "DVDvideo", "Use standard DVD-Video resolution", " (720x480)"}},
    };
    std::map<std::string, std::string> texts =
        TranslatedTexts(s, {kOwnTexts, kBurnPageTexts, kLabelsPageTexts, kOptionsButtonTexts});
    texts["tab_DVD"] = "DVD-Video";
    view.SetTexts(texts);
    view.SetItems("cb_NTSC", {"NTSC", "PAL"});
    // The visibility of tab_DVD is not settled here: Shown does it from m_convertDvd.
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
    // The index follows the order given to SetItems in Attach: 0 is NTSC, 1 is PAL. OkClicked
    // relies on it as well.
    m_view->SetIndex("cb_NTSC", m_options.pal ? 1 : 0);
    m_view->SetPageVisible("tab_DVD", m_convertDvd);
}

void MediaOptionsForm::TokenClicked(const std::string& tokenLabel)
{
    const auto found = DiscLabelTokens().find(tokenLabel);
    // An unknown label inserts nothing.
    if (found != DiscLabelTokens().end())
        m_view->InsertAtCaret("txt_DiscName", found->second);
}

// Resets what the dialog shows without touching m_options, which takes over the values when
// OkClicked reads the controls.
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
    // A false result ends OK with the dialog open and the settings file unwritten.
    if (!ReadOptionNumber(m_services, *m_view, "Edit1", m_options.cache))
        return;
    // The title must be stored before the callback, which expands the new template. An empty
    // callback is allowed and skipped.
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
    // Loading first lets WriteMediaOptions work on the file's present contents instead of an empty
    // document. If writing fails, the dialog stays open after the message.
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
