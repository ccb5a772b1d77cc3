#pragma once

#include <cstdint>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/host/EngineInstance.h"

namespace RavIZA {

// True once Initialize has made an engine object in this process.
bool DialogsAllowed();

// The answer of an export whose operation is still to come.
inline std::int32_t Pending()
{
    return GetEngine() ? ErrNotImplemented : ErrNotAllowed;
}

} // namespace RavIZA
