#include "engine/api/exports/ExportFrame.h"

#include <chrono>
#include <thread>

namespace RavIZA {

namespace {

std::atomic<int> g_callsInFlight{0};
thread_local int t_callDepth = 0;

} // namespace

EngineCall::EngineCall()
{
    // Counted before the pointer is read: DeInitialize clears the pointer
    // and then waits for the count, so it never misses a call that saw it.
    g_callsInFlight.fetch_add(1);
    ++t_callDepth;
    m_engine = GetEngine();
}

EngineCall::~EngineCall()
{
    --t_callDepth;
    g_callsInFlight.fetch_sub(1);
}

bool EngineCall::InsideCall()
{
    return t_callDepth > 0;
}

void EngineCall::WaitForCallsToLeave()
{
    while (g_callsInFlight.load() > t_callDepth)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace RavIZA
