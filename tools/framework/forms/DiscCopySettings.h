// The copy options of the disc-copy tools in section "Korvane": one key
// table read and written by every tool that copies a disc, so they share
// one setting.
#pragma once

#include <string>

#include "tools/framework/SettingsFile.h"

namespace Quorvex {

namespace DiscCopyKeys {
inline constexpr const char* kEject = "Eject";
inline constexpr const char* kBurnProof = "BurnProof";
inline constexpr const char* kOPC = "OPC";
inline constexpr const char* kDirect = "Direct";
inline constexpr const char* kRead = "Read";
inline constexpr const char* kTempPath = "TempPath";
inline constexpr const char* kRetry = "Retry";
inline constexpr const char* kBlank = "Blank";
inline constexpr const char* kHardwareRetry = "HardwareRetry";
inline constexpr const char* kSoftwareRetry = "SoftwareRetry";
// The disc-to-image tool's reading keys; LowRead is the ripper's as well.
inline constexpr const char* kLowRead = "LowRead";
inline constexpr const char* kFullCapacity = "FullCapacity";
inline constexpr const char* kCacheSize = "CacheSize";
} // namespace DiscCopyKeys

// Read modes of a direct copy, as stored (list index).
enum DiscCopyReadMode : int { crUserData = 0, crRaw = 1, crRawSubchannel = 2 };

struct DiscCopyOptions {
    bool ejectDisc = true;
    bool burnProof = true;
    bool opc = true;
    bool direct = true;
    int readMode = crRaw;
    std::string tempFolder; // empty: the default temporary folder
    bool retry = true;
    bool blank = false;
    // Retry-count list indexes: the count is the index + 1.
    int hardwareRetry = 1;
    int softwareRetry = 1;
};

// The stored options; a missing TempPath gives defaultTempFolder.
DiscCopyOptions ReadDiscCopyOptions(const TSettingsFile& settings, const std::string& defaultTempFolder);

// Writes the keys in the dialogs' order. TempPath is written only when it
// names an existing folder, so a folder typed for one run is not kept.
void WriteDiscCopyOptions(TSettingsFile& settings, const DiscCopyOptions& options);

} // namespace Quorvex
