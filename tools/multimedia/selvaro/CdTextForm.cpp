/*
 * Moves CD-Text between the window's data and an editor view. Attach fills the view from the
 * selected row, when there is one, and from the disc's texts. Nothing goes back until OkClicked
 * copies the pages into that same row and disc object and sets the confirmed flag; CancelClicked
 * just closes, so the data stays as it was. Attach must run before either click handler, since
 * both use the view pointer it stores.
 */
#include "tools/multimedia/selvaro/CdTextForm.h"

#include <algorithm>

namespace Selvaro {

using namespace Quorvex;

Tfrm_CDText::Tfrm_CDText(FormServices& services, TrackRow* track, DiscTexts& disc)
    : m_services(services), m_track(track), m_disc(disc)
{
}

std::map<std::string, std::string> Tfrm_CDText::Texts() const
{
    const auto T = [this](const char* section, const char* key, const char* text) {
        return m_services.Translate(section, key, text);
    };
    const std::string performer = T("v7.7", "Performer", "Performer") + ":";
    const std::string title = T("v7.7", "Title", "Title") + ":";
    const std::string songwriter = T("v7.7", "Songwriter", "Songwriter") + ":";
    const std::string composer = T("v7.7", "Composer", "Composer") + ":";
    const std::string arranger = T("v7.7", "Arranger", "Arranger") + ":";
    const std::string message = T("v7.7", "Message", "Message") + ":";
    return {
        {"frm_CDText", "CD-Text"},
        {"tab_Track", T("v2.3.0", "Track", "Track")},
        {"tab_Disc", T("Menus", "Disc", "Disc")},
        {"Label2", T("Captions2", "DataColumn1", "Name") + ":"},
        {"lbl_Performer", performer},
        {"lbl_Title", title},
        {"lbl_Songwriter", songwriter},
        {"lbl_Composer", composer},
        {"lbl_Arranger", arranger},
        {"lbl_Message", message},
        {"lbl_ISRC", "ISRC:"},
        {"Label6", T("v2.3.6", "Pause", "Pause (in seconds):")},
        {"lbl_DiscPerformer", performer},
        {"lbl_DiscTitle", title},
        {"lbl_DiscSongwriter", songwriter},
        {"lbl_DiscComposer", composer},
        {"lbl_DiscArranger", arranger},
        {"lbl_DiscMessage", message},
        {"lbl_MCN", "MCN:"},
        {"btn_OK", T("Buttons", "OK", "OK")},
        {"btn_Cancel", T("Buttons", "Cancel", "Cancel")},
    };
}

void Tfrm_CDText::Attach(ICdTextView& view)
{
    m_view = &view;
    view.SetTexts(Texts());
    view.ShowTrackPage(m_track != nullptr);
    if (m_track) {
        const TrackRow& row = *m_track;
        // A pause outside the box's range is shown at the nearest limit, 120 as "99". OkClicked
        // then stores 99, even if the user did not touch the box.
        view.SetTrack({row.fileName, row.performer, row.title, row.songwriter, row.composer, row.arranger, row.message,
                       row.isrc, std::to_string(std::clamp(row.pause, 0, 99))});
    }
    // Filled by position: the empty first and last members are the name and the pause, which a
    // disc does not have.
    view.SetDisc({{},
                  m_disc.performer,
                  m_disc.title,
                  m_disc.songwriter,
                  m_disc.composer,
                  m_disc.arranger,
                  m_disc.message,
                  m_disc.ean,
                  {}});
}

void Tfrm_CDText::OkClicked()
{
    if (m_track) {
        const CdTextFields track = m_view->Track();
        TrackRow& row = *m_track;
        row.performer = track.performer;
        row.title = track.title;
        row.songwriter = track.songwriter;
        row.composer = track.composer;
        row.arranger = track.arranger;
        row.message = track.message;
        // Cuts after 12 bytes; a shorter or empty code passes unchanged.
        row.isrc = track.code.substr(0, kIsrcLength);
        // A box left without a number keeps the pause the row had.
        char* end = nullptr;
        // "120" is stored as 99 and "-4" as 0, while "3x" stops at the x and leaves the row's
        // pause alone.
        const long pause = std::strtol(track.pause.c_str(), &end, 10);
        if (!track.pause.empty() && end && *end == '\0')
            row.pause = static_cast<int>(std::clamp<long>(pause, 0, 99));
    }
    const CdTextFields disc = m_view->Disc();
    // DiscTexts begins with the title, CdTextFields with name and performer. All members are
    // strings, so a swapped pair would still compile.
    m_disc = {disc.title,
              disc.performer,
              disc.songwriter,
              disc.composer,
              disc.arranger,
              disc.message,
              disc.code.substr(0, kMcnLength)};
    m_confirmed = true;
    m_view->Close();
}

void Tfrm_CDText::CancelClicked()
{
    m_view->Close();
}

} // namespace Selvaro
