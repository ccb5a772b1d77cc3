// The window keys of the browsers (a tree beside a folder list): size and
// maximised state, the tree's width and the four column widths, each size
// applied only when its key exists.
#pragma once

#include <array>
#include <optional>

namespace Quorvex {

class TSettingsFile;

struct BrowserWindowSettings {
    std::optional<int> height, width;
    bool maximized = false;
    std::optional<int> treeWidth;
    std::array<std::optional<int>, 4> columns;
};

struct BrowserWindowState {
    bool maximized = false;
    int height = 680, width = 880;
    int treeWidth = 180;
    std::array<int, 4> columns{300, 100, 150, 120};
};

BrowserWindowSettings ReadBrowserWindowSettings(const TSettingsFile& settings, const char* section);
// A maximised window keeps the size stored before.
void WriteBrowserWindowState(TSettingsFile& settings, const char* section, const BrowserWindowState& state);

} // namespace Quorvex
