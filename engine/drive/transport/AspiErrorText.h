// Which engine message explains a failed ASPI request.
#pragma once

#include <cstdint>

#include "engine/support/text/KString.h"

class CallBacks;

namespace DrvLib {

// 0 when there is nothing to explain (pending or completed); otherwise the
// message code, decoded from the sense bytes on a check condition.
int AspiErrorTextCode(uint8_t status, uint8_t hostStatus, uint8_t targetStatus, const uint8_t* sense);

// The text of that code through the engine's texts (the built-in table
// when there is no dispatcher); empty for code 0.
KString AspiErrorText(CallBacks* callbacks, uint8_t status, uint8_t hostStatus, uint8_t targetStatus,
                      const uint8_t* sense);

} // namespace DrvLib
