// What the media disc tool keeps in korvane.ini: the burn and label options
// its options dialog edits, the file dates, and the window-level keys.
#pragma once

#include <cstdint>
#include <string>

#include "tools/framework/QuorvexTypes.h"
#include "tools/framework/SettingsFile.h"

namespace Velmora {

struct MediaOptions {
    bool lowSpeed = false, eject = true, verify = false, burnProof = true, opc = true;
    int cache = 128;
    // Not stored: copies of this run.
    int copies = 1;
    bool pal = false, resizeVideo = true;
    std::string discTitle = "%time%_%dd%%mm%%yyyy%";
    std::string abstr, app = "Korvane", bibl, copyr, dataPrep, publisher, volumeSet, systemId;
};

struct MediaWindowSettings {
    bool optimal = false, sleep = true, saveLog = true, confirm = true;
    int dates = 0;
    Quorvex::TDateTime created = 0, modified = 0, accessed = 0;
    // The TV system's index 0..3, under the same key as the options' flag.
    int palIndex = 0;
    int device = 0;
    std::uint32_t discColor = 0;
};

// The options of section "Korvane"; labelKey by the compilation type.
MediaOptions ReadMediaOptions(const Quorvex::TSettingsFile& settings, const std::string& labelKey);
// In the options dialog's order; false when the file cannot be written.
bool WriteMediaOptions(Quorvex::TSettingsFile& settings, const MediaOptions& options, const std::string& labelKey);

// Custom dates missing or unreadable are now.
MediaWindowSettings ReadMediaWindowSettings(const Quorvex::TSettingsFile& settings);

} // namespace Velmora
