#pragma once

#include "engine/projects/options/UDFOptionsEx.h"

namespace Projects {

// The UDF options of a project that writes UDF; the option exports reach
// it by a checked cast.
class ISupportUDFOptions {
public:
    virtual ~ISupportUDFOptions() = default;
    // Overlays the fields named by the record's mask on the stored options
    // and keeps the result only when it is valid; 0 or an engine code.
    virtual int SetUDFOptions(const UDFOptionsEx& options) = 0;
    // Copies the fields named by the record's mask; 0.
    virtual int GetUDFOptions(UDFOptionsEx& options) = 0;
};

} // namespace Projects
