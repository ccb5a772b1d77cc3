// Synthetic drive letters for devices that have none of their own: "D:"
// onward in device order, unless a setting such as "sr0=F:,sr1=E" pins them.
// The same devices always get the same letters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Platform {

struct LetterAssignment {
    std::string device; // device name as given, for example "sr0"
    char letter = 0;
};

class DriveLetterMap {
public:
    static constexpr char kFirstLetter = 'D';

    // Parses the setting; malformed entries and second claims of a letter or
    // a device are ignored.
    explicit DriveLetterMap(std::string_view setting = {});

    // Letters for the devices, given in device order; the result is sorted by
    // letter. Devices left without a free letter are not in the result.
    std::vector<LetterAssignment> Assign(const std::vector<std::string>& devices) const;

private:
    std::vector<LetterAssignment> m_pinned;
};

} // namespace Platform
