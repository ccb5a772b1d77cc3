#pragma once

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace FileSys::UDFLib {

// A UDF layout failure: engine error 4 with a short English message.
[[noreturn]] inline void FailLayout(const char* message = "")
{
    throw KException(ErrGeneral, KString(message));
}

} // namespace FileSys::UDFLib
