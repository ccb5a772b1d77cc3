/*
 * Fills the mode dialog from the shared fields and, on OK, turns the choice into a project type
 * and field values. Attach must come first, since the other methods use the view it stores. The
 * fields belong to the caller and carry the result on after the dialog closes.
 */
#include "tools/multimedia/velmora/dvd/DvdModeForm.h"

#include <filesystem>
#include <system_error>

#include "tools/framework/QuorvexSDK.h"
#include "tools/multimedia/velmora/dvd/TvSystems.h"

namespace Velmora {

using namespace Quorvex;

Tfrm_DVD::Tfrm_DVD(const FormServices& services, VideoDvdFields& fields, TQuorvexSDK& sdk)
    : m_services(services), m_fields(fields), m_sdk(sdk)
{
}

void Tfrm_DVD::Attach(IDvdModeView& view)
{
    m_view = &view;
    view.SetCaption(m_services.Translate("Settings", "DVDMode", "DVD-Video mode"));
    view.SetModeTexts(m_services.Translate("v15.0", "Convert", "Convert files and burn"),
                      m_services.Translate("v15.0", "TS", "Burn VIDEO_TS folder"),
                      m_services.Translate("v16.0", "NoConvert", "Burn files without conversion"));
    std::vector<std::string> names;
    for (const TvSystem& system : TvSystems())
        names.emplace_back(system.name);
    view.SetTvSystems(names);
    view.SetTvSystemIndex(m_fields.pal);
    // Called last so that the TV system list starts enabled or disabled to match the view's
    // current mode.
    ModeClicked();
}

void Tfrm_DVD::ModeClicked()
{
    m_view->SetTvSystemEnabled(m_view->Mode() == DvdMode::Convert);
}

void Tfrm_DVD::OkClicked()
{
    // Cleared first, as the fields may still hold an earlier choice; only the convert mode sets it
    // again.
    m_fields.convertDvd = false;
    m_fields.pal = m_view->TvSystemIndex();
    switch (m_view->Mode()) {
    case DvdMode::Convert:
        m_sdk.SetProjectType(ptVideoDVD);
        m_fields.convertDvd = true;
        break;
    case DvdMode::VideoTs: {
        m_sdk.SetProjectType(ptVideoDVD);
        const std::string folder = m_services.FileDialogs().ChooseFolder(
            m_services.Translate("Captions2", "DVDFolder",
                                 "Please select the folder that contains the DVD-Video files. The folder must contain "
                                 "VOB, IFO and BUP files and often called VIDEO_TS."),
            {});
        // With the error code, a path that cannot be examined counts as no folder instead of
        // throwing. Nothing is then added, yet the project type stays set and the dialog closes.
        std::error_code error;
        if (!folder.empty() && std::filesystem::is_directory(folder, error))
            m_fields.droppedPaths.push_back(folder);
        break;
    }
    case DvdMode::AsIs:
        m_sdk.SetProjectType(ptISOUDF);
        m_sdk.ISOInfo().SetLevel(ilLevel3);
        m_sdk.ISOInfo().SetFlag(TISOInfo::AllowLowercaseNames, true);
        m_sdk.ISOInfo().SetFlag(TISOInfo::AllowLongISO9660Names, true);
        break;
    }
    m_view->Close();
}

} // namespace Velmora
