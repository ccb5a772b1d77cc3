// Where the suite's programs keep their files, the keys of section
// "Korvane" that every window tool reads when it starts, and the launcher's
// own keys with the order it writes them in.
#pragma once

#include <optional>
#include <string>

#include "tools/framework/SettingsFile.h"

namespace Quorvex {

// The file places of one program: its own folder (language files, themes,
// help, the launcher beside it) and the user's settings folder.
struct ToolPlaces {
    std::string programFolder; // without a trailing '/'
    std::string appData;       // ISystem::AppDataFolder()

    std::string SettingsFolder() const { return appData + "/Korvane/Korvane"; }
    std::string SettingsFile() const { return SettingsFolder() + "/korvane.ini"; }
    std::string LogFile() const { return SettingsFolder() + "/log.txt"; }
    std::string TempFolder() const { return appData + "/Korvane/Temp"; }
    std::string ThemesFolder() const { return programFolder + "/themes"; }
    // A theme is a Qt style sheet named after the "Theme" key.
    std::string ThemeFile(const std::string& theme) const { return ThemesFolder() + "/" + theme + ".qss"; }
    std::string HelpFile() const { return programFolder + "/korvane.chm"; }
    std::string LauncherProgram() const { return programFolder + "/Korvane"; }
};

// The keys every window tool reads at creation.
struct CommonToolSettings {
    bool sleep = true;
    std::string theme;
    int icons = 0;
    bool saveLog = true;
};

CommonToolSettings ReadCommonToolSettings(const TSettingsFile& settings);

// The "Theme" value for a style: its name without blanks, which is also the
// name its file must carry to be found again.
std::string StoredThemeName(const std::string& styleName);

// The launcher's keys of section "Korvane". Only the launcher writes them;
// the tools read the shared ones through CommonToolSettings.
struct LauncherSettings {
    bool autoUpdate = true;
    bool autoClose = false;
    bool confirm = false;
    bool sleep = true;
    bool optimal = false;
    std::optional<int> height, width; // the window's designed size when absent
    bool saveLog = true;
    int icons = 0;
    std::string theme;
    int view = 2; // "UI19": 0 buttons, 1 categories, 2 icons
    // Written only while a category page shows.
    std::optional<int> category = 0;
};

LauncherSettings ReadLauncherSettings(const TSettingsFile& settings);
// In the launcher's order: AutoUpdate, AutoClose, Confirm, Sleep, Optimal,
// Height, Width, SaveLog, Icons, Theme, UI19, Category.
void WriteLauncherSettings(TSettingsFile& settings, const LauncherSettings& values);

} // namespace Quorvex
