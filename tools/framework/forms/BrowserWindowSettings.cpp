/*
 * Converts the browsers' window layout to and from keys in a section the caller names. Reading
 * keeps a missing size apart from a stored one, and writing changes the settings object only, so
 * saving it to disk is left to the caller.
 */
#include "tools/framework/forms/BrowserWindowSettings.h"

#include "tools/framework/SettingsFile.h"

namespace Quorvex {

namespace {

// The position here pairs each key with the same index in columns, for reading and writing alike;
// a new order would swap widths already stored.
constexpr const char* kColumnKeys[] = {"Column1", "Column2", "Column3", "Column4"};

std::optional<int> ReadOptional(const TSettingsFile& settings, const char* section, const char* key)
{
    // The empty default serves as the test for existence: a missing or blank key gives nullopt,
    // while a stored 0 is returned as 0.
    if (settings.ReadString(section, key, "").empty())
        return std::nullopt;
    return settings.ReadInteger(section, key, 0);
}

} // namespace

BrowserWindowSettings ReadBrowserWindowSettings(const TSettingsFile& settings, const char* section)
{
    BrowserWindowSettings values;
    values.height = ReadOptional(settings, section, "Height");
    values.width = ReadOptional(settings, section, "Width");
    values.maximized = settings.ReadBool(section, "Maximized", false);
    values.treeWidth = ReadOptional(settings, section, "Treeview");
    for (std::size_t i = 0; i < 4; ++i)
        values.columns[i] = ReadOptional(settings, section, kColumnKeys[i]);
    return values;
}

void WriteBrowserWindowState(TSettingsFile& settings, const char* section, const BrowserWindowState& state)
{
    settings.WriteInteger(section, "Treeview", state.treeWidth);
    for (std::size_t i = 0; i < 4; ++i)
        settings.WriteInteger(section, kColumnKeys[i], state.columns[i]);
    settings.WriteBool(section, "Maximized", state.maximized);
    if (!state.maximized) {
        settings.WriteInteger(section, "Height", state.height);
        settings.WriteInteger(section, "Width", state.width);
    }
}

} // namespace Quorvex
