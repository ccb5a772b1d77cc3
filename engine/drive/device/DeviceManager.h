// The engine's one owner of drive selection: the current transport, the
// burn devices and the read device the host chose, the image device "#:",
// the names the host sees, and ready-made devices for each selection (a
// Mount Rainier drive wrapped, several burn devices grouped). A background
// thread polls the drives once a second to know which hold a CD and which of
// those CDs are Mount Rainier discs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/drive/device/Driver.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/support/threads/KRecursiveMutex.h"
#include "engine/support/text/KString.h"
#include "engine/support/base/NonCopyableMix.h"

class CallBacks;

namespace RavIZA {

class DeviceListThread;
class IImageDeviceFactory;

// The transport makers Rescan tries; a null entry is skipped. Each returns a
// new driver or null.
struct TransportFactories {
    using Factory = std::function<DrvLib::DriverRef(CallBacks* callbacks)>;

    Factory passThrough; // interface mode 0
    Factory aspi;        // interface mode 1
    Factory frogAspi;    // interface mode 2

    // The engine's own transports.
    static TransportFactories Default();
};

class DeviceManager : public NonCopyableMix {
public:
    // Device numbers.
    static constexpr int kImageDevice = 0; // n > 0: the drive of descriptor n - 1
    static constexpr int kNoReadDevice = -1;
    static constexpr int kImageSource = -2; // read device: the image device opened for reading
    // Selectors of OpenDevice besides positions in the burn list.
    static constexpr int kAllBurnDevices = -1;
    static constexpr int kReadDevice = -2;

    static constexpr uint32_t kPollIntervalMs = 1000;

    // No driver and no thread until Initialize and Rescan.
    explicit DeviceManager(CallBacks* callbacks);
    DeviceManager(CallBacks* callbacks, const TransportFactories& factories);
    // Stops and joins the thread, then drops the selection (notification
    // restored) and the driver.
    ~DeviceManager();

    // Stores the switch and the factory, resets the selection and starts the
    // device-list thread.
    void Initialize(bool imageDevice, IImageDeviceFactory* factory);
    // Replaces the transport, trying them in the order of the mode; true
    // when no transport could be made.
    bool Rescan(int interfaceMode);
    // Rescans the drives and restores the default selection; true when
    // there is no driver.
    bool ResetSelection();
    void ReleaseDriver();
    // 0 with the mode, or 1 (mode untouched) when there is no driver.
    int GetInterfaceMode(int& mode);
    bool EnableImageDevice(bool enable);
    // On: burn devices get media-change notification switched off while
    // they are selected.
    void EnableMCNDisabling(bool enable);

    // False for a path without an extension; a .cue path is stored as the
    // .bin beside it.
    bool SetImageFilePath(const KString& path);
    KString GetImageFilePath();

    // The device number a name selects, or -1. Names match on their first
    // two characters, so a list entry and its bare drive string agree.
    int FindDeviceIndex(const KString& name);
    // 0, 1 without a driver, 6 for an unknown name.
    int SetBurnDevice(const KString& name);
    int AddBurnDevice(const KString& name);
    // Also 1 for the last burn device, which stays selected.
    int RemoveBurnDevice(const KString& name);
    // ">..." selects the image source.
    int SetReadDevice(const KString& name);

    int GetBurnDeviceCount();
    std::vector<KString> GetDeviceNames(bool writersOnly);
    KString GetBurnDeviceName();
    std::vector<KString> GetBurnDeviceNames();
    KString GetReadDeviceName();

    // A new device for a device number, or null.
    std::unique_ptr<DrvLib::MMDevice> OpenDeviceByIndex(int number);
    // A position in the burn list, -1 for all burn devices (grouped when
    // several) or -2 for the read device; null for anything else.
    std::unique_ptr<DrvLib::MMDevice> OpenDevice(int selector);
    std::unique_ptr<DrvLib::MMDevice> OpenBurnDevice() { return OpenDevice(kAllBurnDevices); }
    std::unique_ptr<DrvLib::MMDevice> OpenReadDevice() { return OpenDevice(kReadDevice); }

    // One pass of the device-list thread over all drives; stops early when
    // the calling thread is asked to stop.
    void PollDrives();

private:
    // 0 with the device number of a name, 1 without a driver, 6 for an
    // unknown name.
    int ResolveName(const KString& name, int& number);
    // The part of Rescan after the driver is made; the lock is held.
    void ScanAndSelectDefaults();
    // The burn list with notification handled; the lock is held.
    void ClearBurnList();
    void AppendBurnDevice(int number);
    bool SetNotification(int number, bool enable);
    bool SetNotificationOnBurnList(bool enable);
    // Drive string and address of a device number; empty when it cannot
    // be opened.
    KString BurnDeviceName(int number);
    std::unique_ptr<DrvLib::MMDevice> OpenAllBurnDevices();
    void LogDevices();

    CallBacks* m_callbacks;
    TransportFactories m_factories;
    IImageDeviceFactory* m_imageFactory = nullptr;
    bool m_imageDevice = false;
    KString m_imagePath;
    DrvLib::DriverRef m_driver;

    std::vector<int> m_burnList;
    bool m_mcnDisabling = false;
    int m_readDevice = kNoReadDevice;

    KRecursiveMutex m_lock;
    std::set<int> m_cdDrives;  // driver indexes holding a CD at the last poll
    std::set<int> m_mrwDrives; // those of them holding a Mount Rainier disc

    std::unique_ptr<DeviceListThread> m_thread;
};

} // namespace RavIZA
