#pragma once

#include <optional>

namespace Projects {

// An empty flag leaves that option as it is when set.
struct DVDVideoOptions {
    std::optional<bool> Padding;
    std::optional<bool> ForceUppercase;
};

// The options of a project that writes a DVD-Video file set; the option
// exports reach it by a checked cast.
class ISupportDVDVideoOptions {
public:
    virtual ~ISupportDVDVideoOptions() = default;
    // Takes each flag that is set; 0.
    virtual int SetDVDVideoOptions(const DVDVideoOptions& options) = 0;
    // Both flags set; 0.
    virtual int GetDVDVideoOptions(DVDVideoOptions& options) = 0;
};

} // namespace Projects
