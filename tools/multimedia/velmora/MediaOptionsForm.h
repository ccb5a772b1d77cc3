// The media disc tool's options dialog: burn switches, cache and copies,
// the two video DVD settings (their page only in convert mode), the disc
// label template with its tokens and the ISO 9660 volume texts. OK copies
// them into the main window's options and writes them to korvane.ini.
#pragma once

#include <functional>
#include <string>

#include "tools/framework/compilation/OptionsDialog.h"
#include "tools/multimedia/velmora/MediaSettings.h"

namespace Velmora {

class MediaOptionsForm : public Quorvex::IOptionsPresenter {
public:
    // labelKey: the compilation type's template key; prepareDiscLabel
    // expands the new template at once.
    MediaOptionsForm(Quorvex::FormServices& services, MediaOptions& options, bool convertDvd, std::string labelKey,
                     std::function<void()> prepareDiscLabel);

    void Attach(Quorvex::IOptionsView& view) override;
    void Shown() override;
    void TokenClicked(const std::string& tokenLabel) override;
    void DefaultClicked() override;
    void OkClicked() override;
    void CancelClicked() override;

private:
    Quorvex::FormServices& m_services;
    MediaOptions& m_options;
    bool m_convertDvd;
    std::string m_labelKey;
    std::function<void()> m_prepareDiscLabel;
    Quorvex::IOptionsView* m_view = nullptr;
};

} // namespace Velmora
