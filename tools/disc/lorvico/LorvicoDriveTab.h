// Lorvico's Drive tab: the drive's identity and, for every medium kind,
// whether it reads and writes it; with the drive part of the summary.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tools/framework/QuorvexDevices.h"

namespace Quorvex {

struct FormServices;

struct MediaRow {
    std::string caption, read, write; // all empty for a separating row
};

struct DriveTab {
    std::vector<std::pair<std::string, std::string>> rows;
    std::vector<MediaRow> media;
    std::vector<std::string> summary;
};

DriveTab BuildDriveTab(const TDeviceInfo& drive, const FormServices& services);

} // namespace Quorvex
