// Runs one command block on a pass-through target and keeps what a
// PhysicalDevice must answer afterwards: the status triple and the sense
// bytes of the last command, or that it never reached the target.
#pragma once

#include "engine/drive/commands/CommandBlock.h"
#include "platform/ScsiTarget.h"

namespace DrvLib {

class PassThroughExchange {
public:
    // True when the command completed with GOOD status. A command that did
    // not reach the drive is recorded as such (see MarkNotDelivered).
    bool Execute(Platform::IScsiTarget& target, const CommandBlock& cdb, uint32_t timeoutMs, ScsiBuffer* buffer,
                 bool dataOut);
    // The command failed before the drive saw it: error completion, the
    // adapter's status, no target status and no sense.
    void MarkNotDelivered(uint8_t hostStatus = 0);

    const uint8_t* Sense() const { return m_sense; }
    StatusTriple Status() const { return m_status; }

private:
    uint8_t m_sense[Platform::kSenseBytes] = {};
    StatusTriple m_status;
};

} // namespace DrvLib
