#pragma once

#include <cstdint>

// Engine error codes: the integer results of the exported calls and the
// codes that KException carries inside the engine. Every code has an
// English text in one built-in table (EngineErrors.cpp); a host or a
// language file may replace the text, never the number.
enum EngineErrorCode : std::int32_t {
    ErrNone = 0,
    ErrNotAllowed = 1,
    ErrBadParameter = 2,
    ErrBadRequest = 3,
    ErrGeneral = 4,
    ErrInvalidDevice = 6,
    ErrDiscNotWritable = 21,
    ErrWrongMedium = 22,
    ErrNoMedium = 23,
    ErrTextUnknown = 25,
    ErrBufferTooSmall = 26,
    ErrBusy = 27,
    ErrInvalidSession = 28,
    ErrTimeout = 108,
    ErrVolumeOverflow = 131,
    ErrAbortedByUser = 138,
    ErrCannotOpenFile = 139,
    ErrDeviceBusy = 141,
    ErrWriteFailed = 142,
    ErrFormatDVDPlusRW = 161,
    ErrMediumNotSupported = 182,
    ErrDeviceLocked = 183,
    ErrUnrecoveredRead = 246,
    ErrDrivesDisagree = 457,
    ErrNoCommonSpeed = 458,
    ErrNoSignatureKind = 497,
    ErrNoSignature = 498,
    MsgStartingWrite = 601,
    MsgTestWrite = 604,
    MsgBurning = 707,
};

// The built-in English text of a code, or null when the table has none.
const char16_t* BuiltInErrorText(std::int32_t code);
