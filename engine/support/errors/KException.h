#pragma once

#include "engine/support/text/KString.h"

// The engine's one exception type: an engine error code and a message
// (usually empty). Thrown by value; the exported calls and job steps turn
// it into their integer result.
class KException {
public:
    explicit KException(int code, const KString& message = KString()) : code(code), message(message) {}

    std::int32_t code;
    KString message;
};
