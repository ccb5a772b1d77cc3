#pragma once

#include "engine/support/EngineErrors.h"
#include "engine/support/KException.h"

namespace FileSys::UDFLib {

// A UDF layout failure: engine error 4 with a short English message.
[[noreturn]] inline void FailLayout(const char* message = "")
{
    throw KException(ErrGeneral, KString(message));
}

} // namespace FileSys::UDFLib
