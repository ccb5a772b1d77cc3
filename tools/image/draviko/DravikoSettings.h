// Draviko's settings in "korvane.ini": the burn options of section
// "Korvane" its options dialog edits, the window state of section "Image",
// and its four positional command-line words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/framework/SettingsFile.h"

namespace Quorvex {

struct DravikoOptions {
    bool burnProof = true, eject = true, finalize = true, opc = true;
    bool verify = false, lowSpeed = false;
    int buffer = 128; // engine cache in MB
    int copies = 1;   // never stored: 1 at every start
};

DravikoOptions ReadDravikoOptions(const TSettingsFile& settings);
// The keys the options dialog writes; the number of copies is not one.
void WriteDravikoOptions(TSettingsFile& settings, const DravikoOptions& options);

struct DravikoWindowSettings {
    std::optional<int> height, width;
    bool maximized = false;
    int device = 0;
    unsigned discColor = 0x00ABA601;
    bool optimal = false;
};

DravikoWindowSettings ReadDravikoWindowSettings(const TSettingsFile& settings);

struct DravikoWindowState {
    bool maximized = false;
    int height = 0, width = 0;
    int device = 0;
    unsigned discColor = 0x00ABA601;
};

void WriteDravikoWindowState(TSettingsFile& settings, const DravikoWindowState& state);

// Image path, drive letter, "-B" to burn at once, "-X" to close after the run.
struct DravikoArguments {
    std::string path, drive, burn, exit;
    // Only "-B" burns: the image burner continues no disc.
    bool BurnAtOnce() const { return burn == "-B"; }
    bool ExitAfterRun() const;
};

DravikoArguments ParseDravikoArguments(const std::vector<std::string>& words);

} // namespace Quorvex
