#pragma once

#include "engine/support/threads/KCriticalSection.h"

// A lock that its owner may not take again.
class KMutex : public KCriticalSection {
public:
    KMutex() : KCriticalSection(Normal) {}
};
