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

// Exports that take by value a record the header only names (its layout
// comes with its operation) cannot be defined with their parameters: each
// gets a stub without them, under its export name, and a FAKE_PROBE_ mark
// that keeps it out of the typed stubs. Drop both once its record is
// defined.
#define FAKE_UNTYPED_STUB(name)                                                                                        \
    extern "C" __attribute__((weak, visibility("default"))) std::int32_t FakeUntyped_##name(...) __asm__(#name);       \
    std::int32_t FakeUntyped_##name(...)                                                                               \
    {                                                                                                                  \
        return Answer<std::int32_t>(#name);                                                                            \
    }
FAKE_UNTYPED_STUB(SetAudioFileProperty)
#define FAKE_PROBE_SetAudioFileProperty ~, 1

// FAKE_IS_UNTYPED(name): 1 for a name with a FAKE_PROBE_ mark, else 0.
#define FAKE_SECOND(a, b, ...) b
#define FAKE_SECOND_OF(...) FAKE_SECOND(__VA_ARGS__)
#define FAKE_IS_UNTYPED(name) FAKE_SECOND_OF(FAKE_PROBE_##name, 0, 0)
#define FAKE_JOIN(a, b) FAKE_JOIN_(a, b)
#define FAKE_JOIN_(a, b) a##b

// The stubs ignore their arguments.
#pragma GCC diagnostic ignored "-Wunused-parameter"

#define FAKE_STUB_0(result, name, parameters)                                                                          \
    extern "C" __attribute__((weak, visibility("default"))) result name parameters                                     \
    {                                                                                                                  \
        return Answer<result>(#name);                                                                                  \
    }
#define FAKE_STUB_1(result, name, parameters)
#define FAKE_STUB(result, name, parameters) FAKE_JOIN(FAKE_STUB_, FAKE_IS_UNTYPED(name))(result, name, parameters)
KESTROM_FUNCTIONS(FAKE_STUB)
