#pragma once

#include "engine/filesys/udf/UDFOptions.h"

namespace Projects {

using FileSys::UDFLib::UDFSettings;
using FileSys::UDFLib::UDFSettingsChange;

// The UDF options of a project that writes UDF; the option exports reach
// it by a checked cast.
class ISupportUDFOptions {
public:
    virtual ~ISupportUDFOptions() = default;
    // Overlays the fields the change sets on the stored options and keeps
    // the result only when it is valid; 0 or an engine code.
    virtual int SetUDFOptions(const UDFSettingsChange& change) = 0;
    // The stored options; 0.
    virtual int GetUDFOptions(UDFSettings& options) = 0;
};

} // namespace Projects
