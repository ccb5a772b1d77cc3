#pragma once

#include "engine/support/threads/KCriticalSection.h"

// A lock that its owner may take again (the log, events, conditions).
class KRecursiveMutex : public KCriticalSection {
public:
    KRecursiveMutex() : KCriticalSection(Recursive) {}
};
