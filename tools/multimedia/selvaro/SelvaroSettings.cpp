/*
 * Loads the audio CD tool's settings and stores its window state. The options are table-driven:
 * ReadSelvaroOptions starts from a default structure and runs the framework's loader over two key
 * tables. The window state is read and written key by key instead, because what gets written
 * depends on whether the window is maximized.
 */
#include "tools/multimedia/selvaro/SelvaroSettings.h"

#include <cstdio>

#include "tools/framework/SettingsFile.h"

namespace Selvaro {

using Quorvex::SettingKey;
using Key = SettingKey<SelvaroOptions>;

namespace {

constexpr const char* kSection = "Korvane";

// A row ties a key to its member, a default text and the dialog control's name. The default texts
// repeat the member initializers in SelvaroOptions, so change both together.
constexpr Key kOptionKeys[] = {
    {kSection, "Eject", &SelvaroOptions::eject, "1", "chk_Eject"},
    {kSection, "CDText", &SelvaroOptions::cdText, "1", "chk_CDTEXT"},
    {kSection, "BurnProof", &SelvaroOptions::burnProof, "1", "chk_BurnProof"},
    {kSection, "OPC", &SelvaroOptions::opc, "1", "chk_OPC"},
    {kSection, "Unicode", &SelvaroOptions::unicode, "0", "chk_Unicode"},
    {kSection, "Pause", &SelvaroOptions::pause, "0", "txt_Pause", true},
    {kSection, "Method", &SelvaroOptions::method, "1", "cb_Method"},
    {kSection, "Cache", &SelvaroOptions::cache, "128", "txt_Cache", true},
    {kSection, "AudioLowSpeed", &SelvaroOptions::lowSpeed, "1", "chk_Lowest"},
    {kSection, "Filename", &SelvaroOptions::fileName, "0", "chk_Filename"},
    {kSection, "TempTracks", &SelvaroOptions::tempTracks, "0", "chk_Temp"},
    {kSection, "Volume", &SelvaroOptions::volume, "100", "txt_Volume", true},
    {kSection, "Normalize", &SelvaroOptions::normalize, "0", "chk_Normalize"},
};

constexpr Key kReadOnlyKeys[] = {
    {kSection, "Optimal", &SelvaroOptions::optimal, "0"},
    {kSection, "Sleep", &SelvaroOptions::sleep, "0"},
    {kSection, "SaveLog", &SelvaroOptions::saveLog, "1"},
    {kSection, "Confirm", &SelvaroOptions::confirm, "1"},
};

constexpr const char* kWindowSection = "Selvaro";

} // namespace

std::span<const Key> OptionKeys()
{
    return kOptionKeys;
}

std::span<const Key> ReadOnlyKeys()
{
    return kReadOnlyKeys;
}

SelvaroOptions ReadSelvaroOptions(const Quorvex::TSettingsFile& file)
{
    SelvaroOptions options;
    Quorvex::LoadSettings(file, OptionKeys(), options);
    Quorvex::LoadSettings(file, ReadOnlyKeys(), options);
    return options;
}

SelvaroWindow ReadSelvaroWindow(const Quorvex::TSettingsFile& file)
{
    SelvaroWindow window;
    // Indexes 0 to 3 become the keys "Column1" to "Column4". The initial widths in SelvaroWindow
    // serve as the defaults.
    for (int i = 0; i < 4; ++i)
        window.columns[i] = file.ReadInteger(kWindowSection, "Column" + std::to_string(i + 1), window.columns[i]);
    window.height = file.ReadInteger(kWindowSection, "Height", window.height);
    window.width = file.ReadInteger(kWindowSection, "Width", window.width);
    window.maximized = file.ReadBool(kWindowSection, "Maximized", false);
    // Device and disc colour sit in the options' section, not in the window's.
    window.device = file.ReadInteger(kSection, "Device", 0);
    window.discColor =
        static_cast<std::uint32_t>(file.ReadInteger(kSection, "DiscColor", static_cast<int>(kDefaultDiscColor)));
    return window;
}

void WriteSelvaroWindow(Quorvex::TSettingsFile& file, const SelvaroWindow& window)
{
    file.WriteBool(kWindowSection, "Maximized", window.maximized);
    // A maximized window leaves height and width unwritten, so the last normal size is not
    // replaced by the screen-filling one.
    if (!window.maximized) {
        file.WriteInteger(kWindowSection, "Height", window.height);
        file.WriteInteger(kWindowSection, "Width", window.width);
    }
    for (int i = 0; i < 4; ++i)
        file.WriteInteger(kWindowSection, "Column" + std::to_string(i + 1), window.columns[i]);
    file.WriteInteger(kSection, "Device", window.device);
    // "$", eight hex digits and the terminator take 10 of the 16 bytes; the default colour gives
    // "$00baa601".
    char color[16];
    std::snprintf(color, sizeof color, "$%8.8x", window.discColor);
    file.WriteString(kSection, "DiscColor", color);
}

} // namespace Selvaro
