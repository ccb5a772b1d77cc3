// The suite's settings file "korvane.ini", shared by every program: each
// program reads it whole, changes its own keys and writes it back in one
// step, so other programs' sections and keys, comments and order survive.
#pragma once

#include <string>
#include <string_view>

#include "tools/framework/IniDocument.h"

namespace Quorvex {

// Sections and keys shared by the programs.
namespace SettingsKeys {
inline constexpr const char* kMainSection = "Korvane";
inline constexpr const char* kSleep = "Sleep";     // keep the system awake while a job runs
inline constexpr const char* kSaveLog = "SaveLog"; // write the log file after each run
inline constexpr const char* kConfirm = "Confirm";
inline constexpr const char* kOptimal = "Optimal";
inline constexpr const char* kDevice = "Device";
inline constexpr const char* kDiscColor = "DiscColor";
inline constexpr const char* kTheme = "Theme"; // base name of a file in the themes folder
inline constexpr const char* kIcons = "Icons"; // icon set: 0 default, 1 classic, 2 alternative
} // namespace SettingsKeys

// The user's home folder ($HOME, else the password entry's, else "/").
std::string HomeFolder();
// Where programs keep their settings: $XDG_CONFIG_HOME, or ~/.config when
// the variable is unset or not an absolute path; no trailing '/'.
std::string GetAppDataFolder();
// Makes a folder and its parents (mode 0700); false when one cannot be made.
bool MakeFolder(const std::string& folder);

// "$XDG_CONFIG_HOME/Korvane/Korvane/" (~/.config when the variable is unset
// or not an absolute path), with the trailing '/'.
std::string SettingsFolder();

class TSettingsFile {
public:
    // The suite's file in SettingsFolder() unless a path is given.
    explicit TSettingsFile(std::string path = {});

    // A missing file reads as empty (true); an unreadable one too, but
    // gives false.
    bool Load();
    // Writes a new file beside the old one and renames it over it, so a
    // crash leaves the old file or the new one, never a part. Makes the
    // folder when missing. False when the file could not be written.
    bool Save() const;

    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Decimal, or hexadecimal after "0x" or "$"; anything else is the fallback.
    int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
    // Any integer but 0 is true, as the programs store 0 and 1.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int value);
    bool WriteBool(std::string_view section, std::string_view key, bool value);

    const std::string& Path() const { return m_path; }
    const IniDocument& Document() const { return m_document; }

private:
    std::string m_path;
    IniDocument m_document;
};

// Replaces the file's content in one step (temporary file, flush, rename);
// false, and the old file untouched, on any failure.
bool WriteFileAtomically(const std::string& path, std::string_view content);

} // namespace Quorvex
