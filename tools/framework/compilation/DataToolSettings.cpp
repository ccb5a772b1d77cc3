/*
 * Loads the main window's settings and writes back what a closing window reports. Reading goes
 * through one key table plus shared helpers for geometry and disc colour, while writing names its
 * keys one by one. Theme, icons and the switches are therefore read here but not written here. A
 * key used on both sides, such as "FS", must keep the same section and name in both.
 */
#include "tools/framework/compilation/DataToolSettings.h"

#include "tools/framework/forms/SettingsBinding.h"
#include "tools/framework/forms/ToolSettings.h"

namespace Quorvex {

namespace {

constexpr const char* kMain = SettingsKeys::kMainSection;

using W = DataToolWindowSettings;
// The window's keys of one type each; the size, columns and the colour are
// the compilation tools' shared window keys.
const SettingKey<W> kWindowKeys[] = {
    {kMain, SettingsKeys::kDevice, &W::device, "0"},
    {kMain, "LowSpeed", &W::lowSpeed, "0"},
    {kMain, "FS", &W::fileSystem, "0"},
    {kMain, "Theme", &W::theme, ""},
    {kMain, "Icons", &W::icons, "0"},
    {kMain, SettingsKeys::kOptimal, &W::optimal, "0"},
    {kMain, SettingsKeys::kSleep, &W::sleep, "1"},
    {kMain, SettingsKeys::kSaveLog, &W::saveLog, "1"},
    {kMain, SettingsKeys::kConfirm, &W::confirm, "1"},
};

} // namespace

DataToolWindowSettings ReadDataToolWindowSettings(const TSettingsFile& settings)
{
    DataToolWindowSettings window;
    const WindowGeometry geometry = ReadWindowGeometry(settings);
    window.columns = geometry.columns;
    window.height = geometry.height;
    window.width = geometry.width;
    window.maximized = geometry.maximized;
    LoadSettings<W>(settings, kWindowKeys, window);
    // A stored number outside 0 to 2, say 7, becomes 0 here, so callers get one of three values;
    // the device number has no such check.
    if (window.fileSystem < 0 || window.fileSystem > 2)
        window.fileSystem = 0;
    window.discColor = ReadDiscColor(settings);
    return window;
}

void WriteDataToolWindowState(TSettingsFile& settings, const DataToolWindowState& state)
{
    WriteWindowGeometry(settings, state.maximized, state.height, state.width, state.columns);
    settings.WriteInteger(kMain, SettingsKeys::kDevice, state.device);
    settings.WriteInteger(kMain, "FS", state.fileSystem);
    settings.WriteString(kMain, SettingsKeys::kDiscColor, FormatSettingsColor(state.discColor));
}

} // namespace Quorvex
