#pragma once

#include <utility>
#include <vector>

#include "engine/support/text/KString.h"

// The engine's one exception type: an engine error code and a message
// (usually empty). Thrown by value; the exported calls and job steps turn
// it into their integer result.
class KException {
public:
    explicit KException(int code, const KString& message = KString()) : code(code), message(message) {}

    // A failure whose code's text has placeholders: the values fill them,
    // in order, when the failure is reported to the host.
    static KException WithValues(int code, std::vector<KString> values, const KString& message = KString())
    {
        KException failure(code, message);
        failure.values = std::move(values);
        return failure;
    }

    std::int32_t code;
    KString message;
    std::vector<KString> values;
};
