/*
 * Fills a DiscLayout, either track by track through AddTrack or from a real disc by asking the
 * drive for its sessions and then its tracks. Both ways number sessions from 1, and ranges refer
 * to tracks by their place in the list.
 */
#include "engine/drive/disc/DiscLayout.h"

#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/commands/SenseCode.h"

namespace DrvLib {

void DiscLayout::AddTrack(int32_t start, int32_t length)
{
    if (sessions.empty())
        sessions.push_back(SessionRange{1, 0});
    LayoutTrack track;
    track.start = start;
    track.length = length;
    track.session = int32_t(sessions.size());
    tracks.push_back(std::move(track));
    ++sessions.back().lastTrack;
}

int ReadDiscLayout(MMDevice& device, DiscLayout& layout)
{
    layout.imageSize = 0;
    layout.mediumType = 0;
    // An empty drive or a failed query is an error, not a disc without sessions.
    uint8_t disc[kDiscInformationBytes] = {};
    if (!device.ReadDiscInformation(disc))
        return NoMediumOrErrorCode(device);
    // These counts are 0 for a blank disc, so both loops are skipped and the layout stays empty
    // with result 0.
    const uint16_t sessions = GetSessionCount(device);
    const uint16_t tracks = GetTrackCount(device);
    for (uint16_t s = 1; s <= sessions; ++s) {
        SessionInformation session;
        if (const int code = QuerySessionInformation(device, s, session))
            return code;
        layout.sessions.push_back(SessionRange{uint16_t(session.firstTrack), uint16_t(session.lastTrack)});
    }
    for (uint16_t t = 1; t <= tracks; ++t) {
        TrackInformation info;
        if (const int code = QueryTrackInformation(device, t, info, kQueryEverything))
            return code;
        LayoutTrack track;
        track.start = info.start;
        track.length = int32_t(info.size);
        track.session = info.sessionNumber;
        track.dataForm = info.dataForm;
        layout.tracks.push_back(std::move(track));
    }
    return 0;
}

} // namespace DrvLib
