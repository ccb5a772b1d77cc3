// Drives, transports and an image-device maker that the device-manager
// tests configure. The manager makes a new device each time it opens one,
// so the drives' setup and what their devices were told live in one shared
// table, guarded for the device-list thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/drive/device/IImageDeviceFactory.h"
#include "engine/drive/device/DeviceManager.h"
#include "engine/drive/device/Driver.h"
#include "tests/testkit/FakeDevice.h"
#include "tests/testkit/ScriptedCommandChannel.h"

// Describes one drive. The values are copied into a device when it is created, so editing a setup
// shapes the devices opened afterwards and leaves those already open as they were.
struct DriveSetup {
    DrvLib::DeviceDescriptor descriptor;
    // When false, Create returns null, yet the drive still counts and keeps its index and
    // descriptor.
    bool openable = true;
    bool answersCapabilities = true;
    uint64_t capabilities = DrvLib::CapabilityMask(DrvLib::CapWriteCDR);
    uint8_t medium = DrvLib::MediumType::DVDPlusRW;
    bool mountRainier = false;
};

// The defaulted comparison lets a test match a whole list of switches at once, so their order is
// checked too.
struct Notification {
    std::string drive;
    bool enable;
    bool operator==(const Notification&) const = default;
};

// Track 1 of 10000 blocks with the two Mount Rainier signature blocks
// before its end.
inline void MakeMountRainierDisc(FakeDevice& device)
{
    constexpr uint32_t kTrackSize = 10000;
    DrvLib::StoreHost32(device.trackInfo + 8, 0);
    DrvLib::StoreHost32(device.trackInfo + 24, kTrackSize);
    std::vector<uint8_t> sip(2048, 0), sdt(2048, 0);
    std::memcpy(sip.data(), "SIP", 3);
    std::memcpy(sdt.data(), "SDT", 3);
    // With 10000 blocks the signatures land on blocks 9968 and 9712, counted back from the track
    // size stored above.
    device.blocks[kTrackSize - 32] = sip;
    device.blocks[kTrackSize - 288] = sdt;
}

// One mutex guards both the setups and the recorded switches, because devices are made and told
// things from the test's thread as well as the device-list thread.
class FakeDrives {
public:
    // A device that reports notification switches to the table.
    class Device : public FakeDevice {
    public:
        // Runs while Create holds the table's lock. The mutex is not recursive, so nothing here
        // may call back into the table. The setup is only read during construction, while the
        // owner reference is kept and needs the table to outlive the device.
        Device(FakeDrives& owner, const DriveSetup& setup)
            : FakeDevice(setup.descriptor.driveString.Utf8Str()), m_owner(owner)
        {
            descriptor = setup.descriptor;
            medium = setup.medium;
            capabilityMask = setup.capabilities;
            if (!setup.answersCapabilities)
                failing.insert("GetCapabilities");
            if (setup.mountRainier)
                MakeMountRainierDisc(*this);
        }
        bool SetMediaChangeNotification(bool enable) override
        {
            // Takes the table's lock, not one of the device's own, since several devices append to
            // the same list. The order of the entries is the order in which the switches arrived.
            std::lock_guard<std::mutex> lock(m_owner.m_lock);
            m_owner.m_notifications.push_back({descriptor.driveString.Utf8Str(), enable});
            return true;
        }

    private:
        FakeDrives& m_owner;
    };

    void Add(const char* drive, const char* vendor, const char* product, const char* revision, uint8_t hostAdapter)
    {
        DriveSetup setup;
        setup.descriptor = MakeDescriptor(drive, vendor, product, revision);
        setup.descriptor.hostAdapter = hostAdapter;
        std::lock_guard<std::mutex> lock(m_lock);
        m_drives.push_back(setup);
    }
    // Runs the edit under the lock, so the edit must not call the table's own methods. A bad index
    // throws std::out_of_range.
    template <class Edit>
    void Change(int index, Edit change)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        change(m_drives.at(index));
    }

    int Count()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return int(m_drives.size());
    }
    const DrvLib::DeviceDescriptor& Descriptor(int index)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_drives.at(index).descriptor;
    }
    // Makes a fresh device on each call and keeps no pointer to it, so the caller takes ownership.
    DrvLib::MMDevice* Create(int index)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const DriveSetup& setup = m_drives.at(index);
        return setup.openable ? new Device(*this, setup) : nullptr;
    }

    // Empties the list as it returns it, so each call yields just the switches since the previous
    // one.
    std::vector<Notification> TakeNotifications()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::exchange(m_notifications, {});
    }

private:
    std::mutex m_lock;
    std::vector<DriveSetup> m_drives;
    std::vector<Notification> m_notifications;
};

// A transport over the shared table.
class FakeDriver : public DrvLib::Driver {
public:
    // Shares ownership of the table, but the scan counter is a plain pointer and has to outlive
    // the driver.
    FakeDriver(CallBacks* callbacks, std::shared_ptr<FakeDrives> drives, int mode, int* scans)
        : Driver(callbacks), m_drives(std::move(drives)), m_mode(mode), m_scans(scans)
    {
    }
    // Only counts the call; the table is read live, so there is nothing to refresh.
    bool Scan() override
    {
        ++*m_scans;
        return true;
    }
    int GetCount() override { return m_drives->Count(); }
    const DrvLib::DeviceDescriptor& GetDescriptor(int index) override { return m_drives->Descriptor(index); }
    DrvLib::MMDevice* CreateDevice(int index) override { return m_drives->Create(index); }
    KString GetDriveString(DrvLib::MMDevice* device) override { return device->GetDescriptor().driveString; }
    int GetInterfaceMode() override { return m_mode; }

private:
    std::shared_ptr<FakeDrives> m_drives;
    int m_mode;
    int* m_scans;
};

// The image device: a recorder of the set medium, or none.
class FakeImageFactory : public RavIZA::IImageDeviceFactory {
public:
    DrvLib::MMDevice* CreateImageDevice(const KString& path) override
    {
        // The path is noted before the check below, so a refused request is recorded as well.
        paths.push_back(path.Utf8Str());
        if (!makesDevice)
            return nullptr;
        auto* device = new FakeDevice("#:");
        device->descriptor = MakeDescriptor("#:", "Qrx SDK", "Image Device", "0.1");
        device->medium = medium;
        if (mountRainier)
            MakeMountRainierDisc(*device);
        return device;
    }

    bool makesDevice = true;
    uint8_t medium = DrvLib::MediumType::CDRW;
    bool mountRainier = false;
    std::vector<std::string> paths;
};
