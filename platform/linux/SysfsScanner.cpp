/*
 * Lists the block devices named sr and a number, and works out each one's device path,
 * major:minor, bus and SCSI address. ScanSysfsDrives gets all its data through the given system
 * calls and paths, and the helpers parse the names and link targets it reads. The bus and address
 * come from the folders in a link's target, so no device is opened here.
 */
#include "platform/linux/SysfsScanner.h"

#include <algorithm>
#include <charconv>

namespace Platform {

namespace {

std::optional<int32_t> DriveNumber(std::string_view name)
{
    if (name.size() < 3 || name.substr(0, 2) != "sr")
        return std::nullopt;
    int32_t number = 0;
    const char* end = name.data() + name.size();
    // The whole rest of the name must be a number: sr0 passes, while sr0p1 stops early and is
    // refused. from_chars accepts a minus sign, hence the check below zero.
    const auto [ptr, ec] = std::from_chars(name.data() + 2, end, number);
    if (ec != std::errc{} || ptr != end || number < 0)
        return std::nullopt;
    return number;
}

// The parts are views into `path`. Leading, trailing and doubled slashes give no empty parts.
std::vector<std::string_view> Components(std::string_view path)
{
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty())
            parts.push_back(part);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

bool StartsWithDigits(std::string_view text, std::string_view prefix)
{
    // At least one character must follow the prefix, since all_of accepts an empty range: ata1
    // matches, but ata alone does not.
    if (text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix)
        return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(prefix.size()), text.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Attribute files end in a newline, which would keep the device id from comparing equal to the one
// in the mount table.
std::string_view TrimLine(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The h:c:t:l folder is the last component that parses as one.
std::optional<ScsiAddress> AddressInPath(std::string_view path)
{
    std::optional<ScsiAddress> found;
    for (std::string_view part : Components(path))
        if (auto address = ParseScsiAddress(part))
            found = address;
    return found;
}

} // namespace

BusType BusTypeOfDevicePath(std::string_view devicePath)
{
    const auto parts = Components(devicePath);
    // USB is looked for in the whole path before ATA, so a usb folder decides the bus even when an
    // ata folder comes earlier.
    for (std::string_view part : parts)
        if (part.substr(0, 3) == "usb")
            return BusType::Usb;
    for (std::string_view part : parts)
        if (StartsWithDigits(part, "ata"))
            return BusType::Atapi;
    return BusType::Scsi;
}

std::vector<SysfsDrive> ScanSysfsDrives(const LinuxSystemCalls& calls, const LinuxPaths& paths)
{
    std::vector<SysfsDrive> drives;
    const auto names = calls.listDirectory(paths.sysClassBlock);
    if (!names)
        return drives;
    for (const std::string& name : *names) {
        const auto number = DriveNumber(name);
        if (!number)
            continue;
        SysfsDrive drive;
        drive.name = name;
        drive.number = *number;
        drive.devicePath = paths.devDirectory + "/" + name;
        const std::string entry = paths.sysClassBlock + "/" + name;
        // Failed reads don't drop the drive; the fields concerned just keep their defaults.
        if (auto id = calls.readFile(entry + "/dev"))
            drive.deviceId = std::string(TrimLine(*id));
        if (auto link = calls.readLink(entry)) {
            drive.busType = BusTypeOfDevicePath(*link);
            drive.scsiAddress = AddressInPath(*link);
        }
        // The `device` link is a second source for the address only; the bus stays as the class
        // link gave it.
        if (!drive.scsiAddress) {
            if (auto device = calls.readLink(entry + "/device"))
                drive.scsiAddress = AddressInPath(*device);
        }
        drives.push_back(std::move(drive));
    }
    // Sorting by number puts sr2 before sr10, which an order by name would reverse.
    std::sort(drives.begin(), drives.end(),
              [](const SysfsDrive& a, const SysfsDrive& b) { return a.number < b.number; });
    return drives;
}

} // namespace Platform
