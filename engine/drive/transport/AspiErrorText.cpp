#include "engine/drive/transport/AspiErrorText.h"

#include "engine/support/CallBacks.h"
#include "engine/drive/transport/AspiRecords.h"
#include "engine/support/EngineErrors.h"

namespace DrvLib {

namespace {

constexpr int kUnknownError = 101;
constexpr int kCheckCondition = 117;

struct CodeOf {
    uint8_t value;
    int code;
};

// Host-adapter status of a failed request.
constexpr CodeOf kHostStatusCodes[] = {
    {0x09, 108}, {0x0B, 109}, {0x0D, 110}, {0x0E, 111}, {0x0F, 112},
    {0x10, 113}, {0x11, 114}, {0x12, 115}, {0x13, 116},
};
// Target status with a clean adapter (00h and 02h lead to the sense data).
constexpr CodeOf kTargetStatusCodes[] = {{0x00, kCheckCondition}, {0x02, kCheckCondition},
                                         {0x08, 118}, {0x18, 119}, {0x28, 120}};
// Request status other than pending, completed and error.
constexpr CodeOf kStatusCodes[] = {
    {0x02, 138}, {0x03, 138}, {0x80, 3}, {0x81, 102}, {0x82, 103},
    {0xE0, 104}, {0xE1, 105}, {0xE5, 106}, {0xE6, 107},
};
// Sense keys 1 to 15; 0 means keep "Check condition".
constexpr int kSenseKeyCodes[16] = {0, 121, 122, 123, 124, 3, 126, 127, 128, 0, 129, 130, 0, 131, 132, 133};

template <size_t N>
int Lookup(const CodeOf (&table)[N], uint8_t value)
{
    for (const CodeOf& entry : table)
        if (entry.value == value)
            return entry.code;
    return kUnknownError;
}

int SenseCodeText(const uint8_t* sense)
{
    if (sense[0] == 0)
        return 0;
    if ((sense[0] & 0x7E) != 0x70)
        return kUnknownError;
    const uint8_t key = sense[2] & 0x0F;
    if (key == 0) {
        if (sense[2] & 0x80)
            return 134; // filemark
        if (sense[2] & 0x40)
            return 123; // end of medium
        if (sense[2] & 0x20)
            return 136; // illegal length
        return 200;
    }
    return kSenseKeyCodes[key] ? kSenseKeyCodes[key] : kCheckCondition;
}

} // namespace

int AspiErrorTextCode(uint8_t status, uint8_t hostStatus, uint8_t targetStatus, const uint8_t* sense)
{
    if (status == kAspiPending || status == kAspiCompleted)
        return 0;
    if (status != kAspiError)
        return Lookup(kStatusCodes, status);
    if (hostStatus != 0)
        return Lookup(kHostStatusCodes, hostStatus);
    const int code = Lookup(kTargetStatusCodes, targetStatus);
    return code == kCheckCondition ? SenseCodeText(sense) : code;
}

KString AspiErrorText(CallBacks* callbacks, uint8_t status, uint8_t hostStatus, uint8_t targetStatus,
                      const uint8_t* sense)
{
    const int code = AspiErrorTextCode(status, hostStatus, targetStatus, sense);
    if (code == 0)
        return KString();
    if (callbacks)
        return callbacks->GetText(code);
    return KString(BuiltInErrorText(code));
}

} // namespace DrvLib
