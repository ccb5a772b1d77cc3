/*
 * Reads the CDDB server, port and timeout from a settings file and works out where that file lies
 * by default; a value that is missing, empty or not acceptable leaves the default in place.
 */
#include "engine/media/cddb/CddbSettings.h"

#include <cstdlib>

#include "engine/support/config/KConfigContainer.h"
#include "engine/support/config/LoadConfigFile.h"

namespace Media {

namespace {

bool ReadNumber(const KConfigContainer& values, const char* key, long min, long max, long& out)
{
    std::string text;
    if (!values.GetValue(key, text) || text.empty())
        return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number, so "80a" is refused. One too large for long comes back as
    // the largest long and fails the range check.
    if (*end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

} // namespace

CddbSettings LoadCddbSettings(const std::string& settingsFile)
{
    CddbSettings settings;
    KConfigContainer values;
    LoadConfigFile(values, settingsFile.c_str()); // a missing file leaves the defaults
    std::string server;
    if (values.GetValue("CDDB.Server", server) && !server.empty())
        settings.server = KString::FromUtf8(server.c_str());
    long number = 0;
    // The range check makes the cast to 16 bits lossless.
    if (ReadNumber(values, "CDDB.Port", 1, 65535, number))
        settings.port = static_cast<std::uint16_t>(number);
    if (ReadNumber(values, "CDDB.Timeout", 1, 3600, number))
        settings.timeout = std::chrono::seconds(number);
    return settings;
}

std::string DefaultSettingsFile()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // An empty variable counts as unset and falls back to ".config" in the home folder.
    if (config && *config) {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.config";
    }
    return folder + "/Korvane/Korvane/korvane.ini";
}

} // namespace Media
