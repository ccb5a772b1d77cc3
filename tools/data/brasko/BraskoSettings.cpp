/*
 * Loads the window settings with a fallback for missing values and stores the part that the window
 * state carries.
 */
#include "tools/data/brasko/BraskoSettings.h"

#include "tools/framework/forms/ToolSettings.h"

namespace Quorvex {

namespace {

constexpr const char* kMain = SettingsKeys::kMainSection;

} // namespace

BraskoWindowSettings ReadBraskoWindowSettings(const TSettingsFile& settings)
{
    BraskoWindowSettings window;
    const WindowGeometry geometry = ReadWindowGeometry(settings);
    window.columns = geometry.columns;
    window.height = geometry.height;
    window.width = geometry.width;
    window.maximized = geometry.maximized;
    window.device = settings.ReadInteger(kMain, SettingsKeys::kDevice, 0);
    window.lowSpeed = settings.ReadBool(kMain, "LowSpeed", false);
    window.fileSystem = settings.ReadInteger(kMain, "FS", 0);
    // Only 0 to 2 are file system choices, so a stored 3 or -1 falls back to 0 before it can reach
    // the window.
    if (window.fileSystem < 0 || window.fileSystem > 2)
        window.fileSystem = 0;
    window.discColor = ReadDiscColor(settings);
    window.theme = settings.ReadString(kMain, "Theme", "");
    window.icons = settings.ReadInteger(kMain, "Icons", 0);
    window.optimal = settings.ReadBool(kMain, SettingsKeys::kOptimal, false);
    window.sleep = settings.ReadBool(kMain, SettingsKeys::kSleep, true);
    window.saveLog = settings.ReadBool(kMain, SettingsKeys::kSaveLog, true);
    window.confirm = settings.ReadBool(kMain, SettingsKeys::kConfirm, true);
    return window;
}

// Writes geometry, device, file system and disc colour only. Theme, icons, low speed and the
// yes/no options are read above but not stored here, so changing them needs another writer. "FS"
// is spelled out in both functions and must stay the same in each.
void WriteBraskoWindowState(TSettingsFile& settings, const BraskoWindowState& state)
{
    WriteWindowGeometry(settings, state.maximized, state.height, state.width, state.columns);
    settings.WriteInteger(kMain, SettingsKeys::kDevice, state.device);
    settings.WriteInteger(kMain, "FS", state.fileSystem);
    settings.WriteString(kMain, SettingsKeys::kDiscColor, FormatSettingsColor(state.discColor));
}

} // namespace Quorvex
