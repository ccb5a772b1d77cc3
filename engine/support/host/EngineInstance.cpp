/*
 * Publishes one pointer atomically: its reader also sees the writes made before SetEngine stored
 * it.
 */
#include "engine/support/host/EngineInstance.h"

#include <atomic>

namespace {

std::atomic<RavIZA::Orbisk*> g_engine{nullptr};

} // namespace

RavIZA::Orbisk* GetEngine()
{
    return g_engine.load(std::memory_order_acquire);
}

void SetEngine(RavIZA::Orbisk* engine)
{
    g_engine.store(engine, std::memory_order_release);
}
