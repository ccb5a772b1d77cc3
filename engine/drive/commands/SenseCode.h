// The sense triple of a failed drive command, its log text and the engine
// error code it maps to.
#pragma once

#include <cstdint>

#include "engine/support/text/KString.h"

namespace DrvLib {

class MMDevice;

class SenseCode {
public:
    // Fixed-format sense bytes (at least 14 valid). The key is the whole
    // byte 2: the flag bits are kept, so the text shows them.
    explicit SenseCode(const uint8_t* sense);
    SenseCode(uint8_t key, uint8_t asc, uint8_t ascq) : m_key(key), m_asc(asc), m_ascq(ascq) {}

    uint8_t Key() const { return m_key; }
    uint8_t Asc() const { return m_asc; }
    uint8_t Ascq() const { return m_ascq; }

    // "KK/AA/QQ", upper-case hexadecimal.
    KString ToString() const;
    // By ASC and ASCQ alone; 4 for a pair the table does not list.
    int ToErrorCode() const;

private:
    uint8_t m_key;
    uint8_t m_asc;
    uint8_t m_ascq;
};

// Engine code of the sense data a device kept from its last command. Call
// it right after an operation returned false. A command that never reached
// the drive has no sense: it gives ErrCommandNotDelivered.
int ErrorCodeFromDeviceSense(MMDevice& device);

// The same, but "no medium" (ErrNoMedium) for every medium-not-present
// sense (ASC 3Ah), for the queries that report an empty drive as such.
int NoMediumOrErrorCode(MMDevice& device);

} // namespace DrvLib
