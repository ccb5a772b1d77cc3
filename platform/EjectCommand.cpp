/*
 * Builds one six-byte command without a data phase and returns the target's result unchanged,
 * leaving the check to the caller.
 */
#include "platform/EjectCommand.h"

#include "discformat/MmcOpcodes.h"

namespace Platform {

PassThroughResult SendEjectCommand(IScsiTarget& target)
{
    static const uint8_t cdb[6] = {Mmc::StartStopUnit, 0, 0, 0, 0x02, 0};
    PassThroughRequest request;
    request.cdb = cdb;
    request.cdbLength = sizeof cdb;
    request.timeoutSeconds = 20;
    return target.Execute(request);
}

} // namespace Platform
