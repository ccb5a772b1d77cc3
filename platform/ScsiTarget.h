// One SCSI command block handed to something that answers it: a real drive
// through the kernel, or a software recorder. Every backend of the storage
// layer funnels its pass-through requests into this shape.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

enum class DataDirection : uint8_t { None, In, Out };

struct PassThroughRequest {
    const uint8_t* cdb = nullptr;
    uint8_t cdbLength = 0; // 6, 10, 12 or 16
    DataDirection direction = DataDirection::None;
    uint8_t* data = nullptr; // host buffer; read from for Out, filled for In
    uint32_t dataLength = 0;
    uint32_t timeoutSeconds = 0;
};

constexpr size_t kSenseBytes = 32;

struct PassThroughResult {
    bool delivered = false; // false: the transport itself failed (no status below)
    uint8_t scsiStatus = 0; // 0 good, 2 check condition, 8 busy
    uint8_t hostStatus = 0; // adapter status, 0 when the adapter saw no error
    uint8_t senseLength = 0;
    uint8_t sense[kSenseBytes] = {};
    uint32_t transferred = 0; // bytes moved in the data phase
};

class IScsiTarget {
public:
    virtual ~IScsiTarget() = default;
    virtual PassThroughResult Execute(const PassThroughRequest& request) = 0;
};

} // namespace Platform
