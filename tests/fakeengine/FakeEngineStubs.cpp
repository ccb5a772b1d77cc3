// Every export of the engine header as a weak, typed stub that logs its
// name and answers the configured code (or a null callback). The fake
// engine's own definitions of a name replace its stub at link time; a
// changed signature in the header breaks this file's build.
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/support/public/kestrom.h"
#include "tests/fakeengine/FakeEngineState.h"

namespace {

template <class Result>
Result Answer(const char* name)
{
    const std::int32_t code = FakeEngine::Record(std::string(name) + "()", name);
    if constexpr (std::is_integral_v<Result>)
        return static_cast<Result>(code);
    else
        return Result{};
}

} // namespace

// The stubs ignore their arguments.
#pragma GCC diagnostic ignored "-Wunused-parameter"

#define FAKE_STUB(result, name, parameters)                                                                            \
    extern "C" __attribute__((weak, visibility("default"))) result name parameters                                     \
    {                                                                                                                  \
        return Answer<result>(#name);                                                                                  \
    }
KESTROM_FUNCTIONS(FAKE_STUB)
