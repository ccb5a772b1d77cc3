// What each kind of disc is like to a recorder: its profile, family, how it
// records (sequential, overwritable, pressed) and its usual geometry.
#pragma once

#include "platform/recorder/RecorderConfig.h"

#include <cstdint>

namespace Platform {

enum class MediumFamily : uint8_t { None, Cd, Dvd, Bd };

enum class RecordingMode : uint8_t {
    Pressed,      // read-only
    Sequential,   // tracks written at their next writable address
    Overwritable, // one formatted track written anywhere
};

struct MediumTraits {
    MediumKind kind;
    const char* name;
    uint16_t profile; // current profile in GET CONFIGURATION
    MediumFamily family;
    RecordingMode mode;
    bool erasable;            // disc information "erasable" bit; BLANK allowed
    bool needsFormat;         // overwritable medium that must be formatted before writing
    uint32_t defaultCapacity; // blocks of user data
    uint32_t firstSessionGap; // blocks between the end of session 1 and the next track
    uint32_t nextSessionGap;  // same for later sessions
    uint32_t trackAlignment;  // next track starts on a multiple of this
    uint8_t bookType;         // DVD physical format book type; 0 elsewhere
    uint8_t layers;
};

const MediumTraits& TraitsOf(MediumKind kind);

// 1x speed of a family in KB/s (rounded as drives report it).
uint32_t UnitSpeedKBs(MediumFamily family);

} // namespace Platform
