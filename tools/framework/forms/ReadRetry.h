// The engine's read-error handling from a copying tool's options: whether
// a bad sector is read again and how often, and whether one that stays
// unreadable is written blank.
#pragma once

#include "tools/framework/QuorvexOptions.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/forms/DiscCopySettings.h"
#include "tools/framework/forms/NamedTexts.h"

namespace Quorvex {

// Options: retry, blank, and the hardware and software retry counts as
// the dialogs store them, list indexes one below the count.
template <class Options>
TReadErrorCorrectionParams ReadRetryParams(const Options& options)
{
    TReadErrorCorrectionParams read;
    read.ErrorCorrection = options.retry;
    read.BlankBadSectors = options.blank;
    read.HardwareRetryCount = options.hardwareRetry + 1;
    read.SoftwareRetryCount = options.softwareRetry + 1;
    return read;
}

// The stored read-error keys, one setting for every tool that reads a disc
// to copy it.
template <class Options>
void ReadRetryKeys(const TSettingsFile& settings, Options& options)
{
    using namespace DiscCopyKeys;
    constexpr const char* section = SettingsKeys::kMainSection;
    options.hardwareRetry = settings.ReadInteger(section, kHardwareRetry, 1);
    options.softwareRetry = settings.ReadInteger(section, kSoftwareRetry, 1);
    options.retry = settings.ReadBool(section, kRetry, true);
    options.blank = settings.ReadBool(section, kBlank, false);
}

template <class Options>
void WriteReadRetryKeys(TSettingsFile& settings, const Options& options)
{
    using namespace DiscCopyKeys;
    constexpr const char* section = SettingsKeys::kMainSection;
    settings.WriteBool(section, kRetry, options.retry);
    settings.WriteBool(section, kBlank, options.blank);
    settings.WriteInteger(section, kHardwareRetry, options.hardwareRetry);
    settings.WriteInteger(section, kSoftwareRetry, options.softwareRetry);
}

// The options dialogs' read-error controls and the tab they sit on.
inline constexpr NamedText kReadRetryTexts[] = {
    {"tab_Read", {"v3.1.2", "Read", "Read"}},
    {"chk_Retry", {"v4.6", "Retry", "Retry to read bad sector"}},
    {"chk_Blank", {"v4.6", "Blank", "Replace bad sectors with blank sectors"}},
    {"lbl_Hardware", {"v18.0", "Hardware", "Hardware retry count:"}},
    {"lbl_Software", {"v18.0", "Software", "Software retry count:"}},
};

} // namespace Quorvex
