// Where the title lookup goes and how long it waits: section "CDDB" of the
// suite's settings file, keys "Server", "Port" and "Timeout" (seconds).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/support/text/KString.h"

namespace Media {

struct CddbSettings {
    // A public CDDB server speaking the CDDB protocol on its usual port.
    KString server = "gnudb.gnudb.org";
    std::uint16_t port = 8880;
    // Each of connecting, sending a line and receiving a reply.
    std::chrono::milliseconds timeout = std::chrono::seconds(30);
};

// The defaults with what the file sets; values that are not numbers in
// range keep their defaults.
CddbSettings LoadCddbSettings(const std::string& settingsFile);
// $XDG_CONFIG_HOME (else ~/.config) /Korvane/Korvane/korvane.ini.
std::string DefaultSettingsFile();

} // namespace Media
