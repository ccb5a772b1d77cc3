// The audio CD tool's settings: its options in section "Korvane" (the
// options dialog's keys in the order it writes them), the window's keys in
// section "Selvaro", and the adding dialog's in "Korvane - Audio".
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tools/framework/forms/SettingsBinding.h"

namespace Selvaro {

struct SelvaroOptions {
    bool eject = true, cdText = true, burnProof = true, opc = true, unicode = false;
    int pause = 0;
    int method = 1; // 0 track-at-once, 1 disc-at-once, 2 disc-at-once /96
    int cache = 128;
    bool lowSpeed = true, fileName = false, tempTracks = false;
    int volume = 100;
    bool normalize = false;
    // Read only; other programs write them.
    bool optimal = false, sleep = false, saveLog = true, confirm = true;
};

// The options dialog's keys, in the order OK writes them, with its controls.
std::span<const Quorvex::SettingKey<SelvaroOptions>> OptionKeys();
// The keys the tool reads but never writes.
std::span<const Quorvex::SettingKey<SelvaroOptions>> ReadOnlyKeys();

SelvaroOptions ReadSelvaroOptions(const Quorvex::TSettingsFile& file);

// The ranges of the dialog's number boxes.
inline constexpr int kMaxCache = 1024, kMaxPause = 99, kMaxVolume = 100, kMaxCopies = 99;

inline constexpr std::uint32_t kDefaultDiscColor = 0x00BAA601;

struct SelvaroWindow {
    int columns[4] = {280, 200, 100, 250};
    int height = 680, width = 880;
    bool maximized = false;
    int device = 0;
    std::uint32_t discColor = kDefaultDiscColor;
};

SelvaroWindow ReadSelvaroWindow(const Quorvex::TSettingsFile& file);
// "Maximized" (1, or 0 followed by the size), the columns, "Device" and
// "DiscColor" as "$%8.8x".
void WriteSelvaroWindow(Quorvex::TSettingsFile& file, const SelvaroWindow& window);

// Where the adding dialog keeps its view, size, file type and folder.
inline constexpr const char* kAddDialogSection = "Korvane - Audio";

} // namespace Selvaro
