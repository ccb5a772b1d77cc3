// Shared state of the fake engine's translation units.
#pragma once

#include <cstdint>
#include <string>

namespace FakeEngine {

std::int32_t Record(const std::string& call, const char* name);

} // namespace FakeEngine
