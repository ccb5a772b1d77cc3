// The drive-set file: the software recorders a user declares, one section
// per drive letter:
//
//   [E:]
//   product = BD WRITER
//   bus = USB
//   writes = CD-R DVD+R BD-R BD-RE
//   medium = DVD+R
//   backing = discs/e.img
//
// Keys: vendor, product, revision, serial, bus, address ("h:c:t:l" or
// "none"), pio (0/1), writes (medium names), medium, state (blank,
// appendable, closed), backing (relative to the file's folder), capacity
// (blocks), read-speed and write-speed (KB/s; a drive given a write speed
// records at that speed in real time), buffer-kb, underrun-protection
// (0/1), unreadable ("first count": blocks whose reads fail; may repeat).
// Lines starting with '#' or ';' are comments.
#pragma once

#include "platform/StorageLayer.h"
#include "platform/recorder/RecorderConfig.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

struct EmulatedDriveSpec {
    char letter = 0;
    RecorderConfig recorder;
    BusType bus = BusType::Atapi;
    std::optional<ScsiAddress> address; // default: target = the section's position
    bool usesPio = false;
};

struct DriveSet {
    std::vector<EmulatedDriveSpec> drives; // sorted by letter
    std::vector<std::string> problems;     // "drives.txt:7: unknown medium "DVD-X"" and the like
};

// A section with a problem is left out; the others stand.
DriveSet ParseDriveSet(std::string_view text, std::string_view fileName, std::string_view baseFolder);

// Reads and parses a drive-set file; an unreadable file is one problem.
DriveSet ReadDriveSetFile(const std::string& path);

} // namespace Platform
