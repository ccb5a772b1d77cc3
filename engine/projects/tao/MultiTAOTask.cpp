/*
 * Writes a cacher's stream as consecutive CD tracks whose borders come from the announced sector
 * counts, not from the packets. m_current picks the track; WritePacket counts that track's sectors
 * down and, at zero, NextTrack closes it on the disc, asks the drive where the next one begins and
 * sends its write parameters. The track list must be in stream order, since packets are not asked
 * which track they belong to.
 */
#include <algorithm>

#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/device/WriteParameters.h"
#include "engine/projects/tao/TAOTask.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace Projects {

MultiTAOTask::MultiTAOTask(std::unique_ptr<ICacher> cacher, const BurnParameters& parameters, CallBacks* callbacks,
                           const KString& mcn, std::vector<TAOTrack> tracks)
    : CDTAOTask(std::move(cacher), parameters, callbacks), m_mcn(mcn), m_tracks(std::move(tracks))
{
}

bool MultiTAOTask::SetWriteParameters()
{
    if (m_current >= m_tracks.size())
        return false;
    const TAOTrack& track = m_tracks[m_current];
    return DrvLib::SetupWriteParameters(*m_device, m_parameters.TestWrite != 0, m_parameters.UnderrunProtection != 0,
                                        Multisession(), m_medium, track.dataType, m_mcn, track.isrc);
}

bool MultiTAOTask::WritePacket(CachePacket& packet, std::uint32_t& written)
{
    m_sectorsHandedOver += packet.sectorCount;
    if (m_current >= m_tracks.size()) {
        // More data than the tracks announced: it has nowhere to go.
        SetResult(ErrVolumeOverflow);
        return false;
    }
    TAOTrack& track = m_tracks[m_current];
    // A packet may straddle two tracks. With 32 sectors offered and 10 left, 10 are written,
    // written is set to 10 and the track is closed before the other 22 go out.
    const std::uint32_t sectors = std::min(packet.sectorCount, track.sectorCount);
    if (!WriteSectors(packet, sectors, false))
        return false;
    written = sectors;
    track.sectorCount -= sectors;
    if (track.sectorCount == 0)
        return NextTrack();
    return true;
}

bool MultiTAOTask::NextTrack()
{
    // Advancing past the last track leaves m_current equal to the list size, so no parameters are
    // sent for it and a further packet is refused.
    ++m_current;
    if (!m_device->FlushCache(300000, false)) {
        FailWithSense("Flushing the drive cache failed: ");
        return false;
    }
    if (!m_device->CloseTrackSession(false)) {
        FailWithSense("Error closing track: ");
        return false;
    }
    m_device->TestUnitReady(5000);
    std::uint8_t info[DrvLib::kTrackInformationBytes] = {};
    if (!m_device->ReadTrackInformation(255, info, 1)) {
        FailWithSense("Error reading the next writable address: ");
        return false;
    }
    // The drive's answer is needed because a new track does not start right after the last written
    // sector: gap sectors lie between.
    m_currentAddress = DrvLib::LoadHost32(info + 12);
    if (m_current < m_tracks.size() && !SetWriteParameters())
        LogLine(KString(u"Error setting write params"));
    return true;
}

std::unique_ptr<WriteTaskBase> CreateMultiTAOTask(std::unique_ptr<ICacher> cacher, const BurnParameters& parameters,
                                                  CallBacks* callbacks, const KString& mcn,
                                                  std::vector<TAOTrack> tracks)
{
    return std::make_unique<MultiTAOTask>(std::move(cacher), parameters, callbacks, mcn, std::move(tracks));
}

} // namespace Projects
