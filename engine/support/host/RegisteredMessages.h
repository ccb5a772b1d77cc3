#pragma once

#include "engine/support/text/KString.h"

// Process-wide window-message registry: the first registration of a name
// takes the next free number from 0xC000 on; every later registration of
// the same name (exact code units) gets that number back. 0 for an empty
// name or when the range up to 0xFFFF is used up.
unsigned KRegisterWindowMessage(const KString& name);

// The engine's own messages, registered when the library loads.
struct EngineWindowMessages {
    unsigned burnDirect;    // "WM_BURN_DIRECT"
    unsigned burnDone;      // "WM_BURN_DONE"
    unsigned mediumChanged; // "WM_MEDIUM_CHANGED"
};
const EngineWindowMessages& GetEngineWindowMessages();
