// Raw disc-at-once writing with 96 bytes of sub-channel per sector: the
// host builds every 2448-byte sector of the disc, lead-in and lead-out
// included, with the P and Q channels generated here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/drive/disc/CueSheet.h"
#include "engine/projects/tasks/WriteTaskBase.h"
#include "engine/projects/dao/RawSectorStream.h"

namespace Projects {

class RAWDAOTask : public WriteTaskBase {
public:
    static constexpr std::uint32_t kSectorsPerWrite = 26;

    RAWDAOTask(std::vector<CueSession> sessions, std::unique_ptr<ICacher> cacher, const BurnParameters& parameters,
               CallBacks* callbacks);

protected:
    void PrepareDevice() override;
    bool WritePacket(CachePacket& packet, std::uint32_t& written) override;
    bool FinishTrack() override;
    bool FinishSession() override;
    void OnFirstPacket(CachePacket& packet) override;

private:
    bool SetRawWriteParameters(bool underrunProtection, std::uint8_t sessionFormat);
    // Sends `count` built sectors at the current address, retrying a busy
    // drive; false (with the result set) on failure.
    bool SendSectors(std::uint32_t count);
    void FailWithSense(const char* text);

    RawSectorStream m_stream;
    std::unique_ptr<std::uint8_t[]> m_sectors;
};

// One session from a project's cue sheet.
std::unique_ptr<WriteTaskBase> CreateRAWDAOTask(const DrvLib::CueSheet& sheet, std::unique_ptr<ICacher> cacher,
                                                const BurnParameters& parameters, CallBacks* callbacks);
// Ready sessions of cue-sheet items (RAW and disc-copy projects).
std::unique_ptr<WriteTaskBase> CreateRAWDAOTaskForSessions(std::vector<CueSession> sessions,
                                                           std::unique_ptr<ICacher> cacher,
                                                           const BurnParameters& parameters, CallBacks* callbacks);

} // namespace Projects
