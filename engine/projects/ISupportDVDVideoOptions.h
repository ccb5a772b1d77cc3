#pragma once

#include "engine/support/public/kestrom.h"

namespace Projects {

using DVDVideoOptions = ::DVDVideoOptions;

// The options of a project that writes a DVD-Video file set; the option
// exports reach it by a checked cast.
class ISupportDVDVideoOptions {
public:
    virtual ~ISupportDVDVideoOptions() = default;
    // Takes each flag that is not 255; 0.
    virtual int SetDVDVideoOptions(const DVDVideoOptions& options) = 0;
    // The two flags and a zeroed tail; 0.
    virtual int GetDVDVideoOptions(DVDVideoOptions& options) = 0;
};

} // namespace Projects
