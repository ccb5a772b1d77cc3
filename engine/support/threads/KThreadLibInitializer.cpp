/*
 * Keeps an atomic count of living instances, raised by the constructor and lowered by the
 * destructor.
 */
#include "engine/support/threads/KThreadLibInitializer.h"

#include <atomic>

namespace {
std::atomic<int> g_instances{0};
}

KThreadLibInitializer::KThreadLibInitializer()
{
    g_instances.fetch_add(1);
}

KThreadLibInitializer::~KThreadLibInitializer()
{
    g_instances.fetch_sub(1);
}

int KThreadLibInitializer::Count()
{
    return g_instances.load();
}
