/*
 * Moves the settings between the ini file's main section and plain structs, one reader for every
 * tool and a reader and writer for the launcher. Both readers use the same keys and defaults for
 * sleep, theme, icons and log saving, so a change to one must be made in the other. Theme names
 * lose their blanks on the way to the file and are read back as stored.
 */
#include "tools/framework/forms/ToolSettings.h"

#include <algorithm>

namespace Quorvex {

namespace {

constexpr const char* kSection = SettingsKeys::kMainSection;

} // namespace

CommonToolSettings ReadCommonToolSettings(const TSettingsFile& settings)
{
    CommonToolSettings values;
    values.sleep = settings.ReadBool(kSection, SettingsKeys::kSleep, true);
    values.theme = settings.ReadString(kSection, SettingsKeys::kTheme, "");
    values.icons = settings.ReadInteger(kSection, SettingsKeys::kIcons, 0);
    values.saveLog = settings.ReadBool(kSection, SettingsKeys::kSaveLog, true);
    return values;
}

std::string StoredThemeName(const std::string& styleName)
{
    // "Dark Blue" becomes "DarkBlue"; a name without blanks comes back unchanged, so storing a
    // name that was read from the file is harmless.
    std::string name = styleName;
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

LauncherSettings ReadLauncherSettings(const TSettingsFile& settings)
{
    LauncherSettings values;
    values.autoUpdate = settings.ReadBool(kSection, "AutoUpdate", true);
    values.autoClose = settings.ReadBool(kSection, "AutoClose", false);
    values.confirm = settings.ReadBool(kSection, SettingsKeys::kConfirm, false);
    values.sleep = settings.ReadBool(kSection, SettingsKeys::kSleep, true);
    values.optimal = settings.ReadBool(kSection, SettingsKeys::kOptimal, false);
    // The key's presence is tested first because the fallback 0 would otherwise pass for a real
    // height. Without the key the optional stays empty; the width below works alike.
    if (settings.Document().Value(kSection, "Height"))
        values.height = settings.ReadInteger(kSection, "Height", 0);
    if (settings.Document().Value(kSection, "Width"))
        values.width = settings.ReadInteger(kSection, "Width", 0);
    values.saveLog = settings.ReadBool(kSection, SettingsKeys::kSaveLog, true);
    values.icons = settings.ReadInteger(kSection, SettingsKeys::kIcons, 0);
    values.theme = settings.ReadString(kSection, SettingsKeys::kTheme, "");
    values.view = settings.ReadInteger(kSection, "UI19", 2);
    // Unlike the sizes, the category holds a value after reading, 0 when the key is absent.
    values.category = settings.ReadInteger(kSection, "Category", 0);
    return values;
}

void WriteLauncherSettings(TSettingsFile& settings, const LauncherSettings& values)
{
    settings.WriteBool(kSection, "AutoUpdate", values.autoUpdate);
    settings.WriteBool(kSection, "AutoClose", values.autoClose);
    settings.WriteBool(kSection, SettingsKeys::kConfirm, values.confirm);
    settings.WriteBool(kSection, SettingsKeys::kSleep, values.sleep);
    settings.WriteBool(kSection, SettingsKeys::kOptimal, values.optimal);
    // An empty optional skips the write and removes nothing, so a height already in the settings
    // stays as it is.
    if (values.height)
        settings.WriteInteger(kSection, "Height", *values.height);
    if (values.width)
        settings.WriteInteger(kSection, "Width", *values.width);
    settings.WriteBool(kSection, SettingsKeys::kSaveLog, values.saveLog);
    settings.WriteInteger(kSection, SettingsKeys::kIcons, values.icons);
    settings.WriteString(kSection, SettingsKeys::kTheme, StoredThemeName(values.theme));
    settings.WriteInteger(kSection, "UI19", values.view);
    // Empty means no category page shows; the category stored earlier is then kept for the next
    // start.
    if (values.category)
        settings.WriteInteger(kSection, "Category", *values.category);
}

} // namespace Quorvex
