// What the data tools' main windows keep in korvane.ini beside the options
// of the options dialog: the window's size and columns, the drive, the file
// system, the size wheel's colour and the window-level switches.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "tools/framework/compilation/CompilationWindow.h"
#include "tools/framework/SettingsFile.h"

namespace Quorvex {

struct DataToolWindowSettings {
    // Applied only when present.
    std::array<std::optional<int>, 4> columns;
    std::optional<int> height, width;
    bool maximized = false;
    int device = 0;
    bool lowSpeed = false;
    int fileSystem = 0;
    std::uint32_t discColor = kDefaultDiscColor;
    std::string theme;
    int icons = 0;
    bool optimal = false;
    bool sleep = true;
    bool saveLog = true;
    bool confirm = true;
};

DataToolWindowSettings ReadDataToolWindowSettings(const TSettingsFile& settings);

// What the window writes when it closes: its size only when not maximized.
struct DataToolWindowState {
    bool maximized = false;
    int height = 0, width = 0;
    std::array<int, 4> columns{};
    int device = 0;
    int fileSystem = 0;
    std::uint32_t discColor = kDefaultDiscColor;
};

void WriteDataToolWindowState(TSettingsFile& settings, const DataToolWindowState& state);

} // namespace Quorvex
