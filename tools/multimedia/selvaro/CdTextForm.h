// The CD-Text editor: one track's texts, ISRC and pause, and the disc's
// texts and catalogue number. Nothing is trimmed or checked; the code
// boxes only limit the length.
#pragma once

#include <map>
#include <string>

#include "tools/framework/forms/FormServices.h"
#include "tools/multimedia/selvaro/TrackList.h"

namespace Selvaro {

// The disc's CD-Text and its catalogue number (MCN/EAN).
struct DiscTexts {
    std::string title, performer, songwriter, composer, arranger, message, ean;
};

inline constexpr std::size_t kIsrcLength = 12, kMcnLength = 13;

// The texts of one page; on the disc page the code is the MCN and the
// pause is not shown.
struct CdTextFields {
    std::string name, performer, title, songwriter, composer, arranger, message, code, pause;
};

class ICdTextView {
public:
    virtual ~ICdTextView() = default;
    virtual void SetTexts(const std::map<std::string, std::string>& texts) = 0;
    // Without a track only the disc page shows, and it opens.
    virtual void ShowTrackPage(bool shown) = 0;
    virtual void SetTrack(const CdTextFields& fields) = 0;
    virtual CdTextFields Track() const = 0;
    virtual void SetDisc(const CdTextFields& fields) = 0;
    virtual CdTextFields Disc() const = 0;
    virtual void Close() = 0;
};

class Tfrm_CDText {
public:
    // track: the first selected row, or none.
    Tfrm_CDText(Quorvex::FormServices& services, TrackRow* track, DiscTexts& disc);

    void Attach(ICdTextView& view);
    void OkClicked();
    void CancelClicked();
    bool Confirmed() const { return m_confirmed; }

    std::map<std::string, std::string> Texts() const;

private:
    Quorvex::FormServices& m_services;
    TrackRow* m_track;
    DiscTexts& m_disc;
    ICdTextView* m_view = nullptr;
    bool m_confirmed = false;
};

} // namespace Selvaro
