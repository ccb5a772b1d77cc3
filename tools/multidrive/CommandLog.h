// One line of the command log per drive command: time, name, flags and
// addresses, the command block, up to 100 bytes of data and the sense code.
#pragma once

#include "tools/multidrive/ScsiDevice.h"

#include <chrono>
#include <string>

namespace Multidrive {

// The line (CR LF included) for a finished block; `withSystemError` adds
// the system error of the pass-through call.
std::string CommandLogLine(const TSCSIDevice& d, const TCommandBlock& block, std::chrono::system_clock::time_point when,
                           bool withSystemError);

} // namespace Multidrive
