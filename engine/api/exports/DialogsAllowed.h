#pragma once

#include <cstdint>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/host/EngineInstance.h"

namespace RavIZA {

// True once Initialize has made an engine object in this process.
bool DialogsAllowed();

} // namespace RavIZA
