/*
 * Passes one command to the target and records its outcome, which Status and Sense answer until
 * the next command replaces it. A command that was not delivered and one that the drive failed
 * both return false; the recorded status tells them apart.
 */
#include "engine/drive/commands/PassThroughExchange.h"

#include <algorithm>
#include <cstring>

namespace DrvLib {

bool PassThroughExchange::Execute(Platform::IScsiTarget& target, const CommandBlock& cdb, uint32_t timeoutMs,
                                  ScsiBuffer* buffer, bool dataOut)
{
    Platform::PassThroughRequest request;
    // The request points at the caller's command and data without copying them, so both must stay
    // alive until the target returns.
    request.cdb = cdb.bytes;
    request.cdbLength = static_cast<uint8_t>(cdb.length);
    // A null or empty buffer leaves the request's default direction and data fields in place.
    if (buffer && buffer->Length() != 0) {
        request.direction = dataOut ? Platform::DataDirection::Out : Platform::DataDirection::In;
        request.data = buffer->Data();
        request.dataLength = buffer->Length();
    }
    // Whole seconds, rounded up so no time-out becomes shorter.
    request.timeoutSeconds = (timeoutMs + 999) / 1000;

    const Platform::PassThroughResult result = target.Execute(request);
    if (!result.delivered) {
        MarkNotDelivered(result.hostStatus);
        return false;
    }
    m_status.hostAdapter = result.hostStatus;
    m_status.target = result.scsiStatus;
    const bool good = result.scsiStatus == 0 && result.hostStatus == 0;
    m_status.completion = good ? kCompletionDone : kCompletionError;
    // Cleared first, so sense data shorter than the array is followed by zeros and not by bytes of
    // an earlier command.
    std::memset(m_sense, 0, sizeof m_sense);
    std::memcpy(m_sense, result.sense, std::min<size_t>(result.senseLength, sizeof m_sense));
    return good;
}

void PassThroughExchange::MarkNotDelivered(uint8_t hostStatus)
{
    // Nothing of an earlier command may pass for this one's outcome.
    m_status = StatusTriple{kCompletionError, hostStatus, 0};
    std::memset(m_sense, 0, sizeof m_sense);
}

} // namespace DrvLib
