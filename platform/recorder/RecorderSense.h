// Sense answers the recorder gives, in one place.
#pragma once

#include "platform/recorder/FaultScript.h"

namespace Platform::Sense {

// Each triple holds the sense key, the additional sense code and its qualifier, in that order. Key
// 05 is ILLEGAL REQUEST: the command does not fit the drive's state, its parameters or the medium.
constexpr SenseTriple kParameterLength{0x05, 0x1A, 0x00};
constexpr SenseTriple kInvalidOpcode{0x05, 0x20, 0x00};
constexpr SenseTriple kOutOfRange{0x05, 0x21, 0x00};
// Shares code 0x21 with kOutOfRange; the qualifier tells a wrong next address from one past the
// end.
constexpr SenseTriple kInvalidWriteAddress{0x05, 0x21, 0x02};
constexpr SenseTriple kInvalidField{0x05, 0x24, 0x00};
constexpr SenseTriple kInvalidParameter{0x05, 0x26, 0x00};
constexpr SenseTriple kSequenceError{0x05, 0x2C, 0x00};
constexpr SenseTriple kIncompatibleRead{0x05, 0x30, 0x02};
constexpr SenseTriple kIncompatibleWrite{0x05, 0x30, 0x05};
constexpr SenseTriple kCannotFormat{0x05, 0x30, 0x06};
constexpr SenseTriple kSavingNotSupported{0x05, 0x39, 0x00};
constexpr SenseTriple kRemovalPrevented{0x05, 0x53, 0x02};
constexpr SenseTriple kIllegalMode{0x05, 0x64, 0x00};
constexpr SenseTriple kRegionChangesUsed{0x05, 0x6F, 0x05};
constexpr SenseTriple kUnitAttention{0x06, 0x28, 0x00};
constexpr SenseTriple kNotFormatted{0x02, 0x30, 0x10};
constexpr SenseTriple kNoMediumTrayClosed{0x02, 0x3A, 0x01};
constexpr SenseTriple kNoMediumTrayOpen{0x02, 0x3A, 0x02};
constexpr SenseTriple kWriteError{0x03, 0x0C, 0x00};
// Key and code match kWriteError, so a host needs the qualifier to tell an underrun from a failed
// store.
constexpr SenseTriple kLossOfStreaming{0x03, 0x0C, 0x09};
constexpr SenseTriple kUnrecovered{0x03, 0x11, 0x00};

} // namespace Platform::Sense
