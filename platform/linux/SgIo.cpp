/*
 * Carries a pass-through command to the kernel's SG_IO header and its outcome back.
 * BuildSgIoHeader runs before the call and ResultOfSgIo after it, on the same header and sense
 * buffer. The header only borrows the command, data and sense pointers, so those buffers must stay
 * alive until the call has returned.
 */
#include "platform/linux/SgIo.h"

#include "platform/StorageLayer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Platform {

namespace {

constexpr unsigned kDriverStatusMask = 0x0f;
constexpr unsigned kDriverOk = 0x00;
constexpr unsigned kDriverSense = 0x08;
constexpr uint8_t kCheckCondition = 0x02;

unsigned TimeoutMilliseconds(uint32_t seconds)
{
    // With a 32-bit unsigned the limit is 4294967 seconds; longer times are cut to it so the
    // product can't wrap to a short timeout.
    constexpr uint32_t limit = std::numeric_limits<unsigned>::max() / 1000;
    return std::min(seconds, limit) * 1000u;
}

} // namespace

bool BuildSgIoHeader(const PassThroughRequest& request, sg_io_hdr_t& header, unsigned char* sense)
{
    // The header is cleared even when the request is then refused, while the sense buffer is
    // cleared only on success.
    std::memset(&header, 0, sizeof header);
    if (!IsWellFormed(request) || !sense)
        return false;
    // A direction with a length of zero is sent as no transfer at all.
    const bool moves = request.direction != DataDirection::None && request.dataLength > 0;

    header.interface_id = 'S';
    header.cmdp = const_cast<unsigned char*>(request.cdb);
    header.cmd_len = request.cdbLength;
    header.sbp = sense;
    header.mx_sb_len = kSenseBytes;
    header.timeout = TimeoutMilliseconds(request.timeoutSeconds);
    if (moves) {
        header.dxfer_direction = request.direction == DataDirection::In ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
        header.dxferp = request.data;
        header.dxfer_len = request.dataLength;
    } else {
        header.dxfer_direction = SG_DXFER_NONE;
    }
    std::memset(sense, 0, kSenseBytes);
    return true;
}

PassThroughResult ResultOfSgIo(const sg_io_hdr_t& header, const unsigned char* sense)
{
    PassThroughResult result;
    result.hostStatus = static_cast<uint8_t>(header.host_status);

    // The cap keeps the copy within the kSenseBytes offered to the kernel, whatever length it
    // reports.
    const uint8_t senseLength = std::min<uint8_t>(header.sb_len_wr, kSenseBytes);
    result.senseLength = senseLength;
    std::memcpy(result.sense, sense, senseLength);

    // Older kernels fill only the masked (shifted) status.
    uint8_t status = header.status;
    // A masked status of 0x01 shifts back to 0x02, check condition.
    if (status == 0 && header.masked_status != 0)
        status = static_cast<uint8_t>(header.masked_status << 1);
    const unsigned driver = header.driver_status & kDriverStatusMask;
    // Sense data without a status still means the command failed, so it is reported as a check
    // condition.
    if (status == 0 && driver == kDriverSense && senseLength > 0)
        status = kCheckCondition;
    result.scsiStatus = status;

    const bool adapterFailed = header.host_status != 0;
    // A nonzero status shows that the target answered, so a driver error then no longer counts as
    // a failed delivery.
    const bool driverFailed = driver != kDriverOk && driver != kDriverSense && status == 0;
    result.delivered = !adapterFailed && !driverFailed;

    // `resid` counts the bytes not moved: a length of 2048 with 48 left gives 2000. A negative or
    // oversized value leaves `transferred` at its default.
    if (header.dxfer_direction != SG_DXFER_NONE && header.resid >= 0 &&
        static_cast<unsigned>(header.resid) <= header.dxfer_len)
        result.transferred = header.dxfer_len - static_cast<unsigned>(header.resid);
    return result;
}

} // namespace Platform
