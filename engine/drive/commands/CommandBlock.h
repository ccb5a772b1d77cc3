// What PhysicalDevice hands to its transport: the command block, the data
// area and, coming back, the status triple.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "discformat/ByteFields.h"

namespace DrvLib {

// Host-order values stored in place of big-endian fields of an answer
// block (memcpy: the fields are not aligned).
inline void StoreHost16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}
inline void StoreHost32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
inline uint16_t LoadHost16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint32_t LoadHost32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
// Converts a big-endian field to host order where it lies.
inline void FieldToHost16(uint8_t* p)
{
    StoreHost16(p, Bytes::GetBE16(p));
}
inline void FieldToHost32(uint8_t* p)
{
    StoreHost32(p, Bytes::GetBE32(p));
}

struct CommandBlock {
    uint8_t bytes[12] = {};
    uint32_t length = 0; // 6, 10 or 12

    CommandBlock(uint8_t operationCode, uint32_t cdbLength) : length(cdbLength) { bytes[0] = operationCode; }

    uint8_t& operator[](int i) { return bytes[i]; }
    uint8_t operator[](int i) const { return bytes[i]; }
    void Set16(int offset, uint16_t v) { Bytes::PutBE16(bytes + offset, v); }
    void Set32(int offset, uint32_t v) { Bytes::PutBE32(bytes + offset, v); }
};

// The data area of a command. An engine-allocated buffer owns its zeroed
// block; one made over caller memory only points to it.
class ScsiBuffer {
public:
    explicit ScsiBuffer(uint32_t length) : m_owned(new uint8_t[length]()), m_data(m_owned.get()), m_length(length) {}
    ScsiBuffer(void* data, uint32_t length) : m_data(static_cast<uint8_t*>(data)), m_length(length) {}
    ScsiBuffer(const ScsiBuffer&) = delete;
    ScsiBuffer& operator=(const ScsiBuffer&) = delete;

    uint8_t* Data() const { return m_data; }
    uint32_t Length() const { return m_length; }
    void Clear() { std::memset(m_data, 0, m_length); }

private:
    std::unique_ptr<uint8_t[]> m_owned;
    uint8_t* m_data;
    uint32_t m_length;
};

// Completion status: 1 done, 4 error; the other two as the adapter and the
// target reported them.
struct StatusTriple {
    uint8_t completion = 0;
    uint8_t hostAdapter = 0;
    uint8_t target = 0;
};

constexpr uint8_t kCompletionDone = 1;
constexpr uint8_t kCompletionError = 4;

// A failed command without a status from the target never reached the drive:
// the adapter or the transport failed it, and there is no sense to read.
inline bool NeverReachedDrive(const StatusTriple& status)
{
    return status.completion == kCompletionError && status.target == 0;
}

} // namespace DrvLib
