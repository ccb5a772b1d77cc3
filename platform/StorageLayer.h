// The storage layer: how the engine and the tools find optical drives, open
// them and send them command blocks. One interface, two backends: real
// drives through the kernel (platform/linux) and software recorders declared
// by a drive-set file (platform/emulated). Storage() picks one per process.
#pragma once

#include "platform/ScsiTarget.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Values are those the engine's adapter tables are indexed by.
enum class BusType : uint8_t {
    Unknown = 0,
    Scsi = 1,
    Atapi = 2,
    Ata = 3,
    Ieee1394 = 4,
    Ssa = 5,
    Fibre = 6,
    Usb = 7,
    Raid = 8,
    Sata = 11
};

// Display name of a bus type ("USB", "ATAPI", ...); empty for types without one.
std::string_view BusTypeName(BusType type);
// Inverse of BusTypeName (case-insensitive), also accepting "SATA".
std::optional<BusType> BusTypeFromName(std::string_view name);

// Kind of a drive root such as "E:\"; values as the engine compares them.
enum class DriveType : uint32_t {
    Unknown = 0,
    NoRootDir = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6
};

struct ScsiAddress {
    uint8_t port = 0; // host adapter
    uint8_t path = 0; // channel
    uint8_t target = 0;
    uint8_t lun = 0;
    bool operator==(const ScsiAddress&) const = default;
};

// "h:c:t:l" with each part 0..255.
std::optional<ScsiAddress> ParseScsiAddress(std::string_view text);

struct AdapterProperty {
    BusType busType = BusType::Unknown;
    bool usesPio = false;
};

// One optical drive as the layer lists it.
struct DriveInfo {
    std::string interfacePath; // what Open() takes for command access
    std::string driveString;   // "D:"
    int32_t deviceNumber = -1;
    std::optional<ScsiAddress> scsiAddress; // none when it cannot be read
    AdapterProperty adapter;
};

// What a drive letter stands for: the device behind it and the folder its
// mounted file system is read through (empty when nothing is mounted).
struct DriveLetterEntry {
    std::string driveString;
    std::string devicePath;
    std::string mountPoint;
};

// An open handle on a drive; destroying it closes it and releases every lock
// taken through it. One thread at a time per handle; several handles on one
// drive may be used from different threads.
class DeviceHandle : public IScsiTarget {
public:
    // Execute() (from IScsiTarget) sends one command block. delivered is
    // false when the command never completed at the drive (bad request,
    // transport or adapter failure); scsiStatus is meaningful otherwise.

    virtual std::optional<ScsiAddress> GetScsiAddress() = 0;
    virtual std::optional<int32_t> GetDeviceNumber() = 0;
    virtual std::optional<AdapterProperty> QueryAdapterProperty() = 0;

    // Exclusive use of the drive for writing. False: another holder refused it.
    virtual bool LockExclusive(std::string_view callerName) = 0;
    virtual bool UnlockExclusive() = 0;

    // Media-change notification for this drive on or off.
    virtual bool SetMediaChangeNotification(bool enable) = 0;

    // Volume services: the lock fails while the volume is in use elsewhere
    // and lasts until the handle is closed.
    virtual bool LockVolume() = 0;
    virtual bool DismountVolume() = 0;
    virtual bool EjectMedia() = 0;

    // errno-style code of the last failed call on this handle, 0 after success.
    virtual int LastSystemError() const = 0;
};

class StorageLayer {
public:
    virtual ~StorageLayer() = default;

    // Optical drives in drive-letter order.
    virtual std::vector<DriveInfo> ListDrives() = 0;

    // Opens an interface path or a volume path "\\.\X:"; null when it cannot
    // be opened (errno holds the reason).
    virtual std::unique_ptr<DeviceHandle> Open(std::string_view path) = 0;

    // Kind of "X:\" (or "X:"): CdRom for the layer's drives, NoRootDir otherwise.
    virtual DriveType GetDriveType(std::string_view root) = 0;

    // Device and mount point behind a drive letter, none for unknown letters.
    virtual std::optional<DriveLetterEntry> ResolveDriveLetter(std::string_view drive) = 0;
};

// False for a request no backend can send: no command block, a block longer
// than 16 bytes, or data to move without a buffer.
bool IsWellFormed(const PassThroughRequest& request);

// True when the command completed with GOOD status.
inline bool CommandSucceeded(const PassThroughResult& result)
{
    return result.delivered && result.scsiStatus == 0;
}

// Environment variables read by the selector.
inline constexpr const char* kDriveSetVariable = "KORVANE_DRIVES";
inline constexpr const char* kDriveLetterVariable = "KORVANE_DRIVE_LETTERS";

// Backend chosen from the settings: the emulated drives of the drive-set file
// when one is named (even an empty or unreadable one, which lists nothing),
// the kernel's drives otherwise.
std::unique_ptr<StorageLayer> CreateStorageLayer(const char* driveSetFile, const char* letterSetting);

// The process's storage layer, created on first use from the environment.
// Emulated drives are shared by every handle of the process through it.
StorageLayer& Storage();

} // namespace Platform
