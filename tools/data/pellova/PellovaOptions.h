// The disc copier's options dialog: edits the main window's copy options
// and the number of copies, and stores the options on OK.
#pragma once

#include <map>
#include <string>

#include "tools/framework/forms/DiscCopySettings.h"
#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

// What the dialog's controls hold.
struct CopyOptionsValues {
    DiscCopyOptions options;
    int copies = 1;
};

class ICopyOptionsView {
public:
    virtual ~ICopyOptionsView() = default;
    // Translated texts by object name (caption "frm_Options", controls,
    // labels "lbl_...", tabs "tab_Burn", "tab_Read").
    virtual void SetTexts(const std::map<std::string, std::string>& texts) = 0;
    virtual void SetValues(const CopyOptionsValues& values) = 0;
    virtual CopyOptionsValues Values() const = 0;
    virtual void SetReadModeEnabled(bool enabled) = 0;
    virtual void SetRetryCountsEnabled(bool enabled) = 0;
    virtual void Close() = 0;
};

class Tfrm_CopyOptions {
public:
    // Edits options and copies in place on OK and stores the options in
    // the services' settings file; Default puts defaultTempFolder in.
    Tfrm_CopyOptions(FormServices& services, DiscCopyOptions& options, int& copies, std::string defaultTempFolder);

    void Attach(ICopyOptionsView& view);
    void DirectToggled();
    void RetryToggled();
    void BrowseClicked();
    void DefaultClicked();
    void OkClicked();
    void CancelClicked();

    static std::map<std::string, std::string> Texts(const FormServices& services);

private:
    void ApplyDependencies(const CopyOptionsValues& values);

    FormServices& m_services;
    DiscCopyOptions& m_options;
    int& m_copies;
    std::string m_defaultTempFolder;
    ICopyOptionsView* m_view = nullptr;
};

} // namespace Quorvex
