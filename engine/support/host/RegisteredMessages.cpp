/*
 * Hands out message numbers by name from a map guarded by a lock. Names are not removed, so the
 * map's size is also the offset of the next free number. The registry is a function-local static,
 * so it exists by the time the load-time registration needs it.
 */
#include "engine/support/host/RegisteredMessages.h"

#include <map>

#include "engine/support/threads/KLockGuard.h"
#include "engine/support/threads/KMutex.h"

namespace {

constexpr unsigned kFirstMessage = 0xC000;
constexpr unsigned kLastMessage = 0xFFFF;

struct Registry {
    KMutex lock;
    std::map<KString, unsigned> numbers;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Registers the engine's messages at load, before any export runs.
const EngineWindowMessages& g_loadTimeMessages = GetEngineWindowMessages();

} // namespace

unsigned KRegisterWindowMessage(const KString& name)
{
    if (name.IsEmpty())
        return 0;
    Registry& r = TheRegistry();
    KLockGuard guard(r.lock);
    auto it = r.numbers.find(name);
    if (it != r.numbers.end())
        return it->second;
    const unsigned next = kFirstMessage + static_cast<unsigned>(r.numbers.size());
    if (next > kLastMessage)
        return 0;
    r.numbers.emplace(name, next);
    return next;
}

const EngineWindowMessages& GetEngineWindowMessages()
{
    // The braces evaluate in order: if nothing registered earlier, the three get 0xC000, 0xC001
    // and 0xC002.
    static const EngineWindowMessages messages{
        KRegisterWindowMessage(u"WM_BURN_DIRECT"),
        KRegisterWindowMessage(u"WM_BURN_DONE"),
        KRegisterWindowMessage(u"WM_MEDIUM_CHANGED"),
    };
    return messages;
}
