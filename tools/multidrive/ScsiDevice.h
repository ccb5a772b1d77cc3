// The burning component's lowest layer: the optical drives of the machine,
// the selected one with all its per-drive state, and the one routine that
// sends it a command block, through the storage layer's pass-through or
// through an ASPI layer loaded by name. Each component owns one record;
// records are never shared, so several components drive several recorders
// in parallel.
#pragma once

#include "platform/StorageLayer.h"
#include "platform/aspi/AspiRecords.h"
#include "tools/multidrive/DriveRecords.h"
#include "tools/multidrive/Waits.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Multidrive {

// The command block of every drive command: the execute-command request
// of an ASPI layer, whichever transport carries it.
using TCommandBlock = Platform::Aspi::SRB_ExecSCSICmd;

inline constexpr uint8_t kBlockDone = Platform::Aspi::kAspiCompleted;
inline constexpr uint8_t kBlockError = Platform::Aspi::kAspiError;
inline constexpr uint8_t kNoSelection = 255;
inline constexpr size_t kMaxDevices = 26;
inline constexpr uint8_t kCdRomDeviceType = 5;
inline constexpr uint8_t kTargetBusy = 8;
inline constexpr uint8_t kSenseLength = 24;

class AspiLibrary;
using TEraseDoneEvent = std::function<void(const void* sender, uint8_t deviceId, bool eraseFailed)>;

struct TSCSIDevice {
    TSCSIDevice();
    ~TSCSIDevice();
    TSCSIDevice(const TSCSIDevice&) = delete;
    TSCSIDevice& operator=(const TSCSIDevice&) = delete;

    // Where drives are found and opened, and how the record waits.
    Platform::StorageLayer* storage = nullptr; // null: the process's storage layer
    IWaits* waits = &RealWaits();

    std::unique_ptr<Platform::DeviceHandle> Handle; // open handle of the selected drive; null when closed
    std::array<uint8_t, 65535> tmpBuffer{};
    std::array<uint8_t, 65537> tmpBuffer2{};
    std::array<std::string, 256> cn; // command names by operation code
    std::array<TDeviceEntry, kMaxDevices> Devices{};
    uint8_t NoOfDevices = 0;
    char DriveLetter = '?';
    uint8_t DeviceType = 0;
    int LastWinError = 0;
    bool CloseFH = false;
    bool DoNotUseSPTI = false;
    bool ASPIInitialized = false;
    bool UsingSPTI = false;
    std::shared_ptr<AspiLibrary> aspi;
    Platform::Aspi::SRB_GetDiskInfo srbdi{};
    uint8_t SelectedDevice = 0;
    uint8_t HaID = 0, Target = 0, Lun = 0;
    char Vendor[9] = {};
    char ProductID[17] = {};
    char ProductRev[5] = {};
    TMedium Medium = mtUNKNOWN;
    TSENSE LastSenseInfo{};
    bool TargetBusy = false;
    bool BurnProof = false;
    std::FILE* fdbg = nullptr;
    // Read by the owner's thread while a write or erase thread sets them.
    std::atomic<uint16_t> DeviceError{0};
    std::atomic<uint32_t> DeviceBufferSize{0};
    std::atomic<uint32_t> DeviceBufferPosition{0};
    TTrackInformation TrackInformation{};
    TDiscInformation DiscInformation{};
    TDiscInformation BGFDI{};
    TConfigHeader ConfigHeader{};
    TModePage2A ModePage2A{};
    TDC dc{};
    TEraseDoneEvent cbEraseDone;
    bool QuickErase = false;
    std::array<uint8_t, 72> ModePage05{};
    uint8_t WriteSpeed = 0, ReadSpeed = 0; // 0: maximum
    uint16_t MaxReadSpeed = 0, CurReadSpeed = 0, MaxWriteSpeed = 0, CurWriteSpeed = 0;
    bool TestWrite = false;
    bool FinalizeDisc = false;

    Platform::StorageLayer& Storage() const { return storage ? *storage : Platform::Storage(); }
};

// Forgets everything but BurnProof, FinalizeDisc and the injected services,
// opens the command log (empty path: none), names the commands and lists
// the drives: pass-through first, the ASPI layer when it finds none or is
// switched off. True when a transport is ready.
bool ScanDevices(TSCSIDevice& d, bool noInternalAspi, std::string_view aspiLibraryPath, std::string_view logPath);

// Makes entry `index` the target of the following commands.
bool SelectDeviceEntry(TSCSIDevice& d, uint8_t index);

// Sends a filled command block to the selected drive and waits for it;
// returns the block's status (kBlockDone when it succeeded).
uint8_t ExecSCSICommand(TSCSIDevice& d, TCommandBlock& block);

// Frees the command log and closes the drive.
void CloseDriveHandle(TSCSIDevice& d);

// Name of entry i; null when i is past the list.
const char* DeviceName(const TSCSIDevice& d, uint8_t i);

} // namespace Multidrive
