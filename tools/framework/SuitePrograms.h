// The programs of the suite, one line each: what their main(), the launcher's
// list and the install (KorvaneInstall.cmake reads the name, icon and
// comment of each line) know about them.
#pragma once

namespace Quorvex {

struct SuiteProgram {
    // File name, .desktop id and the name the task bar and logind know it by.
    const char* name;
    // Icon name in the desktop's icon theme.
    const char* icon;
    // The .desktop entry's comment.
    const char* comment;
    // Why the system is kept awake during a run; empty when it never is.
    const char* activity;
    // Shows its run's progress on its task-bar entry.
    bool taskbar;
    // Lists only the drives that write.
    bool burnersOnly;
    // A console program: it runs in the desktop's terminal.
    bool console;
};

// Kept one line per program for the install's reader.
// clang-format off
inline constexpr SuiteProgram kBrasko{"Brasko", "korvane-brasko", "Burn data and boot discs", "Burning a disc", true, true, false};
inline constexpr SuiteProgram kTollinda{"Tollinda", "korvane-tollinda", "Burn a large compilation over several discs", "Burning discs", true, true, false};
inline constexpr SuiteProgram kPellova{"Pellova", "korvane-pellova", "Copy discs", "Copying a disc", true, false, false};
inline constexpr SuiteProgram kTarnix{"Tarnix", "utilities-terminal", "Burn data discs from a terminal", "", false, false, true};
inline constexpr SuiteProgram kSelvaro{"Selvaro", "korvane-selvaro", "Burn audio CDs with CD-Text from music files and playlists", "Burning an audio CD", true, true, false};
inline constexpr SuiteProgram kVelmora{"Velmora", "korvane-velmora", "Burn MP3 discs, video DVDs and BDMV/AVCHD discs", "Burning a disc", true, true, false};
inline constexpr SuiteProgram kRuskelt{"Ruskelt", "korvane-ruskelt", "Rip audio CDs to music files or a disc image", "", false, false, false};
inline constexpr SuiteProgram kDraviko{"Draviko", "korvane-draviko", "Burn disc images", "Burning a disc", true, true, false};
inline constexpr SuiteProgram kQuentil{"Quentil", "korvane-quentil", "Make ISO, UDF and ISO+UDF image files", "Making an image", true, false, false};
inline constexpr SuiteProgram kOrlinda{"Orlinda", "korvane-orlinda", "Browse disc images and extract their files and tracks", "Extracting files", true, false, false};
inline constexpr SuiteProgram kZephrane{"Zephrane", "korvane-zephrane", "Burn one disc image to several recorders at once", "", false, false, false};
inline constexpr SuiteProgram kUstavel{"Ustavel", "korvane-ustavel", "Erase rewritable discs", "Erasing a disc", false, true, false};
inline constexpr SuiteProgram kLorvico{"Lorvico", "korvane-lorvico", "Show disc and drive information", "", false, false, false};
inline constexpr SuiteProgram kNimbrel{"Nimbrel", "korvane-nimbrel", "Read back every file of a disc", "", true, false, false};
inline constexpr SuiteProgram kFennicor{"Fennicor", "korvane-fennicor", "Copy a disc into an ISO or BIN image", "Copying a disc", true, false, false};
inline constexpr SuiteProgram kHalvetra{"Halvetra", "korvane-halvetra", "Browse the sessions of a disc and save files from them", "Extracting files", true, false, false};
inline constexpr SuiteProgram kKorvane{"Korvane", "korvane-korvane", "Start the disc programs of the suite", "", false, false, false};
// clang-format on

} // namespace Quorvex
