// The launcher's twenty tool entries and four categories: which program an
// entry starts with which word, and the texts it shows.
#pragma once

#include <array>

#include "tools/framework/forms/ToolActions.h"

namespace Launcher {

enum class ToolCategory : int { Data = 0, Multimedia = 1, DiscImages = 2, DiscTools = 3 };

struct ToolEntry {
    const char* name; // the menu command's object name
    ToolCategory category;
    const char* program; // file name in the launcher's folder
    const char* word;    // the one parameter, or empty
    Quorvex::TextKey caption;
    Quorvex::TextKey description;
    int image; // index in the icon sets
    // Icon name of the tool's own picture.
    const char* icon;
    // A console program: it runs in the desktop's terminal.
    bool console = false;
};

inline constexpr int kCategoryCount = 4;
inline constexpr int kEntryCount = 20;

struct CategoryEntry {
    const char* button; // category button of the Categories view
    const char* page;
    Quorvex::TextKey caption;
    const char* icon;
};

// In the order the categories and the entries within them are shown.
extern const std::array<ToolEntry, kEntryCount> kToolEntries;
extern const std::array<CategoryEntry, kCategoryCount> kCategories;

} // namespace Launcher
