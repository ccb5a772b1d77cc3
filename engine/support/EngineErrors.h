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
    ErrInvalidPath = 7,
    ErrInvalidFileFormat = 15,
    ErrFileNotOpened = 16,
    ErrBinFileNotFound = 18,
    ErrDiscNotWritable = 21,
    ErrWrongMedium = 22,
    ErrNoMedium = 23,
    ErrTextUnknown = 25,
    ErrBufferTooSmall = 26,
    ErrBusy = 27,
    ErrInvalidSession = 28,
    ErrTooManyDirectories = 146,
    ErrCueEndOfLine = 157,
    ErrCueInvalidField = 158,
    ErrCueFileNotFound = 159,
    ErrCueInvalidCommand = 160,
    ErrInvalidUDFOption = 162,
    ErrInvalidUDFVersion = 163,
    ErrInvalidDirectoryIndex = 168,
    ErrCueInvalidCatalog = 169,
    ErrCueInvalidIsrc = 170,
    ErrNestingTooDeep = 171,
    ErrFileTooBig = 172,
    ErrDeviceLocked = 183,
    ErrCommandSequence = 325,
    ErrDrivesDisagree = 457,
    ErrNoCommonSpeed = 458,
    ErrNoSignatureKind = 497,
    ErrNoSignature = 498,
};

// The built-in English text of a code, or null when the table has none.
const char16_t* BuiltInErrorText(std::int32_t code);
