/*
 * Runs the options dialog on a working copy: the values live in the view's controls, and the
 * caller's options and copy count are touched only by OK. Toggling a box or picking a folder reads
 * the controls afresh and updates the view, so Cancel has nothing to undo. Attach has to run
 * before any handler, because they all work through the view pointer it sets.
 */
#include "tools/data/pellova/PellovaOptions.h"

#include "tools/framework/SettingsFile.h"
#include "tools/framework/forms/ReadRetry.h"

namespace Quorvex {

Tfrm_CopyOptions::Tfrm_CopyOptions(FormServices& services, DiscCopyOptions& options, int& copies,
                                   std::string defaultTempFolder)
    : m_services(services), m_options(options), m_copies(copies), m_defaultTempFolder(std::move(defaultTempFolder))
{
}

std::map<std::string, std::string> Tfrm_CopyOptions::Texts(const FormServices& services)
{
    static constexpr NamedText kTexts[] = {
        {"frm_Options", {"v2.3.3", "Options", "Options"}},
        {"chk_Eject", {"Settings", "Eject", "Eject disc after burn process is complete"}},
        {"chk_BurnProof", {"Settings", "Buffer", "Buffer underrun protection (BurnProof, JustLink etc.)"}},
        {"chk_OPC", {"v3.0", "UseOPC", "Use optimum power calibration (OPC)"}},
        {"chk_Direct", {"v4.0", "Direct", "Direct copy (on the fly copying)"}},
        {"lbl_Temp", {"v3.1.2", "TempFolder", "Temporary folder:"}},
        {"dlg_Folder", {"v3.1.2", "Specify", "Specify temporary folder"}},
        {"lbl_Copies", {"v3.1.2", "Copies", "Number of copies:"}},
        {"tab_Burn", {"Settings", "Burn", "Burn"}},
    };
    // The view asks for tab_Read as well, which kTexts lacks, so one of the shared tables has to
    // supply it.
    return TranslatedTexts(services, {kTexts, kOptionsButtonTexts, kReadRetryTexts});
}

void Tfrm_CopyOptions::Attach(ICopyOptionsView& view)
{
    // Set before SetValues, because filling the check boxes can fire their toggled signals, which
    // come straight back to DirectToggled or RetryToggled and use this pointer.
    m_view = &view;
    m_view->SetTexts(Texts(m_services));
    const CopyOptionsValues values{m_options, m_copies};
    m_view->SetValues(values);
    // Needed even though the toggles do the same: a box already in the wanted state sends no
    // signal.
    ApplyDependencies(values);
}

// The read mode applies to the direct copy only; the retry counts only
// when bad sectors are read again.
void Tfrm_CopyOptions::ApplyDependencies(const CopyOptionsValues& values)
{
    m_view->SetReadModeEnabled(values.options.direct);
    m_view->SetRetryCountsEnabled(values.options.retry);
}

void Tfrm_CopyOptions::DirectToggled()
{
    ApplyDependencies(m_view->Values());
}

void Tfrm_CopyOptions::RetryToggled()
{
    ApplyDependencies(m_view->Values());
}

void Tfrm_CopyOptions::BrowseClicked()
{
    CopyOptionsValues values = m_view->Values();
    std::string folder = m_services.FileDialogs().ChooseFolder(
        m_services.Translate("v3.1.2", "Specify", "Specify temporary folder"), values.options.tempFolder);
    // An empty result means no folder was chosen, so the controls stay as they are.
    if (folder.empty())
        return;
    // Trailing slashes go, so "/tmp/work//" becomes "/tmp/work", while the size test keeps a bare
    // "/" whole.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    values.options.tempFolder = folder;
    m_view->SetValues(values);
}

void Tfrm_CopyOptions::DefaultClicked()
{
    // Starts from the structs' own defaults, so copies goes back to 1; nothing is stored until OK.
    CopyOptionsValues values;
    values.options.tempFolder = m_defaultTempFolder;
    m_view->SetValues(values);
    ApplyDependencies(values);
}

void Tfrm_CopyOptions::OkClicked()
{
    const CopyOptionsValues values = m_view->Values();
    m_options = values.options;
    // A count of zero or less keeps the caller's old one. The count is not written to the settings
    // file, only the options are.
    if (values.copies > 0)
        m_copies = values.copies;
    TSettingsFile settings(m_services.settingsPath);
    settings.Load();
    WriteDiscCopyOptions(settings, m_options);
    settings.Save();
    m_view->Close();
}

void Tfrm_CopyOptions::CancelClicked()
{
    m_view->Close();
}

} // namespace Quorvex
