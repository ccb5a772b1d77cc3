#pragma once

#include "engine/support/threads/KCondition.h"
#include "engine/support/threads/KEvent.h"

#include <cstdint>
#include <initializer_list>
#include <span>

// Waits until one of the events is set and returns the index of the first
// set one in list order (earlier entries win; a KSemaphore gives up a unit).
// Every event must have the condition registered with KEvent::AddWaiter.
// Returns -1 when the calling KThread is cancelled and no event is set.
int KWaitForAnyEvent(std::span<KEvent* const> events, KCondition& condition);
int KWaitForAnyEvent(std::initializer_list<KEvent*> events, KCondition& condition);

// As above, also returning -1 once timeoutMs (KClock time) has passed.
int KWaitForAnyEvent(std::span<KEvent* const> events, KCondition& condition, std::uint32_t timeoutMs);
int KWaitForAnyEvent(std::initializer_list<KEvent*> events, KCondition& condition, std::uint32_t timeoutMs);
