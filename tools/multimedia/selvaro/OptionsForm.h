// The audio CD tool's options dialog: burn and audio options edited on two
// pages, stored in section "Korvane" on OK; the number of copies lives only
// in the window.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/SettingsBinding.h"
#include "tools/multimedia/selvaro/SelvaroSettings.h"

namespace Selvaro {

// The copies box; not a settings key.
inline constexpr const char* kCopiesBox = "txt_Copies";

class IOptionsView : public Quorvex::IOptionFields {
public:
    // Every text by object name: the caption ("Options"), pages, labels,
    // check boxes and buttons.
    virtual void SetTexts(const std::map<std::string, std::string>& texts) = 0;
    virtual void SetMethodItems(const std::vector<std::string>& items) = 0;
    // The volume label, box and arrows.
    virtual void SetVolumeEnabled(bool enabled) = 0;
    virtual void Close() = 0;
};

class Tfrm_Options {
public:
    // options and copies: the window's; OK writes them there and the keys
    // to the settings file.
    Tfrm_Options(Quorvex::FormServices& services, SelvaroOptions& options, int& copies);

    void Attach(IOptionsView& view);
    void NormalizeClicked();
    void DefaultClicked();
    void OkClicked();
    void CancelClicked();
    bool Confirmed() const { return m_confirmed; }

    // The dialog's texts by object name, as the view shows them.
    std::map<std::string, std::string> Texts() const;

private:
    void Show(const SelvaroOptions& options, int copies);

    Quorvex::FormServices& m_services;
    SelvaroOptions& m_options;
    int& m_copies;
    IOptionsView* m_view = nullptr;
    bool m_confirmed = false;
};

} // namespace Selvaro
