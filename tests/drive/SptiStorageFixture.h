// Emulated drives from a drive-set file, seen through a storage layer that
// can list them in reverse (as an unordered enumeration would), counts the
// handles it opens and keeps the scan's INQUIRY time-outs.
#pragma once

#include "discformat/MmcOpcodes.h"
#include "engine/drive/device/Driver.h"
#include "platform/emulated/EmulatedStorage.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/WideText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using DrvLib::DriverRef;

// D: ATAPI by PIO and E: SATA, neither with a readable address; F: on USB
// at 1:0:2:0.
inline constexpr const char* kThreeDrives = R"([F:]
vendor = FVENDOR
product = F RECORDER
revision = 1.10
bus = USB
address = 1:0:2:0
medium = CD-R
[D:]
product = D RECORDER
bus = ATAPI
pio = 1
address = none
medium = DVD+RW
[E:]
product = E RECORDER
bus = SATA
address = none
medium = CD-R
)";

// A storage layer that forwards to another one and records what passes through. It does not own
// the inner layer, which must outlive it. The public switches are read on each call, so a test may
// flip them between two commands.
class RecordingStorage : public Platform::StorageLayer {
public:
    explicit RecordingStorage(Platform::StorageLayer& inner) : m_inner(inner) {}

    bool reverseListing = false;
    bool refuseOpens = false; // as when the drive was unplugged
    // Counts successful opens and never goes down, so tests compare differences; openHandles falls
    // again when a handle is destroyed.
    int opens = 0;
    int openHandles = 0;
    // Gets an entry for each INQUIRY sent through any handle, so one sent by a device after the
    // scan is added as well.
    std::vector<uint32_t> inquiryTimeouts;

    std::vector<Platform::DriveInfo> ListDrives() override
    {
        auto list = m_inner.ListDrives();
        if (reverseListing)
            std::reverse(list.begin(), list.end());
        return list;
    }
    std::unique_ptr<Platform::DeviceHandle> Open(std::string_view path) override
    {
        // A refused open looks to the caller like one that failed in the inner layer, and neither
        // is counted.
        auto inner = refuseOpens ? nullptr : m_inner.Open(path);
        if (!inner)
            return nullptr;
        ++opens;
        return std::make_unique<Handle>(*this, std::move(inner));
    }
    Platform::DriveType GetDriveType(std::string_view root) override { return m_inner.GetDriveType(root); }
    std::optional<Platform::DriveLetterEntry> ResolveDriveLetter(std::string_view drive) override
    {
        return m_inner.ResolveDriveLetter(drive);
    }

private:
    // Wraps one inner handle, which it owns, and ties the open count to its own lifetime. It keeps
    // a reference to the storage, so the storage must outlive every handle it gave out.
    class Handle : public Platform::DeviceHandle {
    public:
        Handle(RecordingStorage& owner, std::unique_ptr<Platform::DeviceHandle> inner)
            : m_owner(owner), m_inner(std::move(inner))
        {
            ++m_owner.openHandles;
        }
        ~Handle() override { --m_owner.openHandles; }
        Platform::PassThroughResult Execute(const Platform::PassThroughRequest& request) override
        {
            // The pointer is tested before the opcode is read. Recording comes before execution,
            // so an INQUIRY that fails is kept too.
            if (request.cdb && request.cdb[0] == Mmc::Inquiry)
                m_owner.inquiryTimeouts.push_back(request.timeoutSeconds);
            return m_inner->Execute(request);
        }
        std::optional<Platform::ScsiAddress> GetScsiAddress() override { return m_inner->GetScsiAddress(); }
        std::optional<int32_t> GetDeviceNumber() override { return m_inner->GetDeviceNumber(); }
        std::optional<Platform::AdapterProperty> QueryAdapterProperty() override
        {
            return m_inner->QueryAdapterProperty();
        }
        bool LockExclusive(std::string_view caller) override { return m_inner->LockExclusive(caller); }
        bool UnlockExclusive() override { return m_inner->UnlockExclusive(); }
        bool SetMediaChangeNotification(bool enable) override { return m_inner->SetMediaChangeNotification(enable); }
        bool LockVolume() override { return m_inner->LockVolume(); }
        bool DismountVolume() override { return m_inner->DismountVolume(); }
        bool EjectMedia() override { return m_inner->EjectMedia(); }
        int LastSystemError() const override { return m_inner->LastSystemError(); }

    private:
        RecordingStorage& m_owner;
        std::unique_ptr<Platform::DeviceHandle> m_inner;
    };

    Platform::StorageLayer& m_inner;
};

// Gives each test a fresh drive set, parsed from a file in a temporary directory and wrapped in a
// RecordingStorage.
class EmulatedDrivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = m_dir.File("drives.txt");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before FromFile reads it.
        std::ofstream(path) << kThreeDrives;
        m_emulated = Platform::EmulatedStorage::FromFile(path);
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        ASSERT_TRUE(m_emulated->Problems().empty()) << m_emulated->Problems().front();
        m_storage = std::make_unique<RecordingStorage>(*m_emulated);
    }

    // Members are destroyed in reverse order: m_storage goes before m_emulated, to which it holds
    // a reference.
    TempDir m_dir;
    FakeCallBacks m_callbacks;
    std::unique_ptr<Platform::EmulatedStorage> m_emulated;
    std::unique_ptr<RecordingStorage> m_storage;
};
