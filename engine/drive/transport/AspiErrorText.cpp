/*
 * Reduces the status bytes and sense data of a failed ASPI request to one message code, and that
 * code to text. The bytes are read from the outside in: request status, then host adapter, then
 * target, then sense data. Each level is consulted only when the one before it does not settle the
 * matter, so the order of the tests in AspiErrorTextCode decides which message wins. Code 0 stands
 * for no message and gives an empty string.
 */
#include "engine/drive/transport/AspiErrorText.h"

#include "engine/support/host/CallBacks.h"
#include "engine/drive/transport/AspiRecords.h"
#include "engine/support/errors/EngineErrors.h"

namespace DrvLib {

namespace {

constexpr int kUnknownError = ErrUnknown;
// Doubles as a marker: when the target table yields this code, AspiErrorTextCode goes on to the
// sense data.
constexpr int kCheckCondition = ErrCheckCondition;

struct CodeOf {
    uint8_t value;
    int code;
};

// Host-adapter status of a failed request.
constexpr CodeOf kHostStatusCodes[] = {
    {0x09, ErrTimeout},          {0x0B, ErrSrbTimeout},  {0x0D, ErrMessageRejected},
    {0x0E, ErrBusReset},         {0x0F, ErrParity},      {0x10, ErrRequestSenseFailed},
    {0x11, ErrSelectionTimeout}, {0x12, ErrDataOverrun}, {0x13, ErrUnexpectedBusFree},
};
// Target status with a clean adapter (00h and 02h lead to the sense data).
constexpr CodeOf kTargetStatusCodes[] = {{0x00, kCheckCondition},
                                         {0x02, kCheckCondition},
                                         {0x08, ErrTargetBusy},
                                         {0x18, ErrReservationConflict},
                                         {0x28, ErrTargetQueueFull}};
// Request status other than pending, completed and error.
constexpr CodeOf kStatusCodes[] = {
    {0x02, ErrAbortedByUser},      {0x03, ErrAbortedByUser},     {0x80, ErrBadRequest},
    {0x81, ErrInvalidHostAdapter}, {0x82, ErrNoDeviceSpecified}, {0xE0, ErrInvalidSrb},
    {0xE1, ErrBufferAlignment},    {0xE5, ErrAspiBusy},          {0xE6, ErrBufferTooBig},
};
// Sense keys 1 to 15; 0 means keep "Check condition".
constexpr int kSenseKeyCodes[16] = {0,
                                    ErrUnrecoveredData,
                                    ErrNotReady,
                                    ErrMediumError,
                                    ErrHardwareError,
                                    ErrBadRequest,
                                    ErrUnitAttention,
                                    ErrDataProtect,
                                    ErrEraseCheck,
                                    0,
                                    ErrCopyAborted,
                                    ErrAbortedCommand,
                                    0,
                                    ErrVolumeOverflow,
                                    ErrMiscompare,
                                    ErrReserved};

template <size_t N>
int Lookup(const CodeOf (&table)[N], uint8_t value)
{
    for (const CodeOf& entry : table)
        if (entry.value == value)
            return entry.code;
    // A value that the table does not list still gets a message, the unknown error, and not 0,
    // which would read as no error.
    return kUnknownError;
}

int SenseCodeText(const uint8_t* sense)
{
    if (sense[0] == 0)
        return 0;
    // The mask drops the valid bit and the lowest bit, so 0x70, 0x71, 0xF0 and 0xF1 pass.
    // Descriptor-format sense (0x72) is turned away because its key is not in byte 2.
    if ((sense[0] & 0x7E) != 0x70)
        return kUnknownError;
    // Byte 2 holds the key in its low four bits and flags above them: 0x23 gives key 3, a medium
    // error, and its 0x20 flag is not looked at. The flags count only when the key is 0, filemark
    // first.
    const uint8_t key = sense[2] & 0x0F;
    if (key == 0) {
        if (sense[2] & 0x80)
            return ErrFilemark;
        if (sense[2] & 0x40)
            return ErrMediumError; // end of medium
        if (sense[2] & 0x20)
            return ErrIllegalLength;
        return ErrSenseNoAdditionalSenseInformation;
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
    // A nonzero adapter status ends the search, so target status and sense are not read for such a
    // request.
    if (hostStatus != 0)
        return Lookup(kHostStatusCodes, hostStatus);
    const int code = Lookup(kTargetStatusCodes, targetStatus);
    // For example, error status with adapter 0x00, target 0x02, and sense bytes 0x70 at 0 and 0x02
    // at 2 ends as ErrNotReady.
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
