// Session-at-once writing of a CD: the drive receives an MMC cue sheet of
// the whole session, then every sector of it in one run, and lays down
// lead-in, program area and lead-out itself.
#pragma once

#include <memory>

#include "engine/drive/disc/CueSheet.h"
#include "engine/projects/options/ProjectOptions.h"
#include "engine/projects/tasks/WriteTaskBase.h"

namespace Projects {

class SAOJob : public WriteTaskBase {
public:
    SAOJob(const DrvLib::CueSheet& sheet, std::unique_ptr<ICacher> cacher, const BurnParameters& parameters,
           CallBacks* callbacks);

protected:
    void PrepareDevice() override;
    bool WritePacket(CachePacket& packet, std::uint32_t& written) override;
    bool FinishTrack() override;
    bool FinishSession() override;

private:
    bool SetWriteParameters(bool testWrite, bool underrunProtection, bool multisession, std::uint8_t sessionFormat);
    void SelectWriteSpeed();
    void FindStartAddress();
    [[noreturn]] void FailWithSense(const char* text);

    DrvLib::CueSheet m_sheet;
};

std::unique_ptr<WriteTaskBase> CreateSAOJob(const DrvLib::CueSheet& sheet, std::unique_ptr<ICacher> cacher,
                                            const BurnParameters& parameters, CallBacks* callbacks);
// Session-at-once for write method 1, raw disc-at-once for 2; any other
// method throws KException 1.
std::unique_ptr<WriteTaskBase> CreateDAOJob(const DrvLib::CueSheet& sheet, std::unique_ptr<ICacher> cacher,
                                            const BurnParameters& parameters, CallBacks* callbacks, int writeMethod);

} // namespace Projects
