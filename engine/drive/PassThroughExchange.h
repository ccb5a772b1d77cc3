// Runs one command block on a pass-through target and keeps what a
// PhysicalDevice must answer afterwards: the status triple and the sense
// bytes of the last command that reached the target.
#pragma once

#include "engine/drive/CommandBlock.h"
#include "platform/ScsiTarget.h"

namespace DrvLib {

class PassThroughExchange {
public:
    // True when the command completed with GOOD status. A target that was
    // not reached leaves the previous status and sense in place.
    bool Execute(Platform::IScsiTarget& target, const CommandBlock& cdb, uint32_t timeoutMs, ScsiBuffer* buffer,
                 bool dataOut);

    const uint8_t* Sense() const { return m_sense; }
    StatusTriple Status() const { return m_status; }

private:
    uint8_t m_sense[Platform::kSenseBytes] = {};
    StatusTriple m_status;
};

} // namespace DrvLib
