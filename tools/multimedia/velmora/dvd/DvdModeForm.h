// The DVD-Video mode dialog: convert the video files for a TV system, burn
// a VIDEO_TS folder, or burn the files as they are.
#pragma once

#include <string>
#include <vector>

#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/multimedia/velmora/VideoDvdDialogs.h"

namespace Quorvex {
class TQuorvexSDK;
}

namespace Velmora {

enum class DvdMode { Convert, VideoTs, AsIs };

class IDvdModeView : public Quorvex::ICaptionedView {
public:
    virtual void SetModeTexts(const std::string& convert, const std::string& videoTs, const std::string& asIs) = 0;
    virtual void SetTvSystems(const std::vector<std::string>& names) = 0;
    // -1 or an index outside the list selects none.
    virtual void SetTvSystemIndex(int index) = 0;
    virtual int TvSystemIndex() const = 0;
    virtual void SetTvSystemEnabled(bool enabled) = 0;
    virtual DvdMode Mode() const = 0;
    virtual void Close() = 0;
};

class Tfrm_DVD {
public:
    Tfrm_DVD(const Quorvex::FormServices& services, VideoDvdFields& fields, Quorvex::TQuorvexSDK& sdk);

    // Fills the view: texts, the TV systems and the stored choice.
    void Attach(IDvdModeView& view);
    // Any of the three mode buttons clicked.
    void ModeClicked();
    void OkClicked();

private:
    const Quorvex::FormServices& m_services;
    VideoDvdFields& m_fields;
    Quorvex::TQuorvexSDK& m_sdk;
    IDvdModeView* m_view = nullptr;
};

} // namespace Velmora
