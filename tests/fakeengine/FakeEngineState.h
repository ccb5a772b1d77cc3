// Shared state of the fake engine's translation units.
#pragma once

#include <cstdint>
#include <string>

namespace FakeEngine {

std::int32_t Record(const std::string& call, const char* name);
// The result set for a name, 0 when none; nothing is logged.
std::int32_t ResultOf(const std::string& name);
// Back to the default disc.
void ResetDisc();
// Back to the fixed session tree.
void ResetSessionTree();

// An engine text for the call log ("null" for none).
inline std::string Narrow(const char16_t* text)
{
    if (!text)
        return "null";
    std::string out;
    for (; *text; ++text)
        out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
    return out;
}

} // namespace FakeEngine
