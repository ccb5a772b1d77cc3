// Names of the drive commands in the command log, indexed by operation
// code and padded with spaces to 22 characters; other codes have none.
#pragma once

#include <array>
#include <string>

namespace Multidrive {

inline constexpr size_t kCommandNameWidth = 22;

void FillCommandNames(std::array<std::string, 256>& names);

} // namespace Multidrive
