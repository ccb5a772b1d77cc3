// The rip options dialog: output format, bit rate, FLAC quality, CD-Text
// for tags, names and CUE sheets, the track CUE and the low read speed.
#pragma once

#include <string>

#include "tools/framework/forms/FormServices.h"
#include "tools/multimedia/ruskelt/RipRules.h"

namespace Ruskelt {

struct RipOptionsTexts {
    std::string caption, ok, cancel, tags, name, cdText, cueTracks, format, bitrate, lowest, page, defaults, quality;
};

class IRipOptionsView {
public:
    virtual ~IRipOptionsView() = default;
    virtual void SetTexts(const RipOptionsTexts& texts) = 0;
    virtual void SetOptions(const RipOptions& options) = 0;
    virtual RipOptions Options() const = 0;
    // The quality box with its label, the bit-rate box with its label.
    virtual void SetEnabled(bool quality, bool bitrate) = 0;
    virtual void Close() = 0;
};

class Tfrm_Options {
public:
    // options: the main window's; OK writes them there and to the file.
    Tfrm_Options(Quorvex::FormServices& services, RipOptions& options);

    void Attach(IRipOptionsView& view);
    void FormatChanged();
    void DefaultClicked();
    void OkClicked();
    void CancelClicked();

private:
    Quorvex::FormServices& m_services;
    RipOptions& m_options;
    IRipOptionsView* m_view = nullptr;
};

} // namespace Ruskelt
