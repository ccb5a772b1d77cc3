/*
 * Converts bus names and SCSI addresses from text, checks the shape of requests and chooses the
 * backend. Storage() reads both environment variables on its first call, builds the layer through
 * CreateStorageLayer and keeps it for the rest of the process, so later changes to the environment
 * have no effect.
 */
#include "platform/StorageLayer.h"

#include "platform/emulated/EmulatedStorage.h"
#include "platform/linux/LinuxStorage.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace Platform {

namespace {

struct BusName {
    BusType type;
    std::string_view name;
};

constexpr std::array<BusName, 9> kBusNames = {{
    {BusType::Unknown, "UNKNOWN"},
    {BusType::Scsi, "SCSI"},
    {BusType::Atapi, "ATAPI"},
    {BusType::Ata, "ATA"},
    {BusType::Ieee1394, "IEEE 1394"},
    {BusType::Ssa, "SSA"},
    {BusType::Fibre, "FIBRE"},
    {BusType::Usb, "USB"},
    {BusType::Raid, "RAID"},
}};

bool SameText(std::string_view a, std::string_view b)
{
    // Comparing the sizes first keeps strncasecmp inside both views, which need not end in a zero.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

std::string_view BusTypeName(BusType type)
{
    for (const BusName& entry : kBusNames)
        if (entry.type == type)
            return entry.name;
    return {};
}

std::optional<BusType> BusTypeFromName(std::string_view name)
{
    for (const BusName& entry : kBusNames)
        if (SameText(entry.name, name))
            return entry.type;
    // Sata has no row in the table, so the name is matched here and BusTypeName returns an empty
    // text for it.
    if (SameText(name, "SATA"))
        return BusType::Sata;
    return std::nullopt;
}

std::optional<ScsiAddress> ParseScsiAddress(std::string_view text)
{
    uint8_t values[4] = {};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        unsigned value = 0;
        const auto [next, ec] = std::from_chars(p, end, value);
        // The range is checked before the cast, which would otherwise turn 256 into 0. "0:1:2:256"
        // fails here, and "0:1:2" fails below at the missing colon.
        if (ec != std::errc{} || next == p || value > 255)
            return std::nullopt;
        values[i] = static_cast<uint8_t>(value);
        p = next;
        if (i < 3) {
            if (p == end || *p != ':')
                return std::nullopt;
            ++p;
        }
    }
    if (p != end)
        return std::nullopt;
    return ScsiAddress{values[0], values[1], values[2], values[3]};
}
bool IsWellFormed(const PassThroughRequest& request)
{
    if (!request.cdb || request.cdbLength == 0 || request.cdbLength > 16)
        return false;
    // A direction with a length of zero moves nothing, so a null buffer is accepted in that case.
    const bool moves = request.direction != DataDirection::None && request.dataLength > 0;
    return !moves || request.data;
}

std::unique_ptr<StorageLayer> CreateStorageLayer(const char* driveSetFile, const char* letterSetting)
{
    // A variable set to an empty text counts as unset and selects the kernel's drives.
    if (driveSetFile && *driveSetFile)
        return EmulatedStorage::FromFile(driveSetFile);
    return std::make_unique<LinuxStorage>(LinuxSystemCalls::Native(), LinuxPaths{}, letterSetting ? letterSetting : "");
}

StorageLayer& Storage()
{
    // The language runs this initialiser once even when several threads arrive together, so the
    // problems below are printed a single time.
    static const std::unique_ptr<StorageLayer> storage = [] {
        auto layer = CreateStorageLayer(std::getenv(kDriveSetVariable), std::getenv(kDriveLetterVariable));
        // A user's drive-set file with mistakes says so once, on the console.
        if (const auto* emulated = dynamic_cast<const EmulatedStorage*>(layer.get()))
            for (const std::string& problem : emulated->Problems())
                std::fprintf(stderr, "%s\n", problem.c_str());
        return layer;
    }();
    return *storage;
}

} // namespace Platform
