// The ASPI records live with the platform's loader interfaces, shared with
// the multi-drive burner; the transport names them in its own namespace.
#pragma once

#include "platform/aspi/AspiRecords.h"

namespace DrvLib {
using namespace Platform::Aspi;
} // namespace DrvLib
