/*
 * Appends tracks to the newest session and opens a first one when none exists, so session numbers
 * start at 1.
 */
#include "engine/drive/DiscLayout.h"

namespace DrvLib {

void DiscLayout::AddTrack(int32_t start, int32_t length) {
    if (sessions.empty())
        sessions.push_back(SessionRange{1, 0});
    LayoutTrack track;
    track.start = start;
    track.length = length;
    track.session = int32_t(sessions.size());
    tracks.push_back(std::move(track));
    ++sessions.back().lastTrack;
}

} // namespace DrvLib
