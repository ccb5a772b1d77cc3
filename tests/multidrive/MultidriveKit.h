// What the burning component's tests share: emulated recorders from a
// drive-set text, waits that let drive polls pass at once, an owner thread
// whose messages the test runs, and a recorder wrapper that keeps the
// command blocks it saw.
#pragma once

#include "platform/emulated/EmulatedStorage.h"
#include "platform/recorder/SoftwareRecorder.h"
#include "tools/multidrive/HavlockPro.h"
#include "tools/multidrive/Waits.h"

#include "discformat/MmcOpcodes.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace MultidriveTest {

// Every sleep is cut to a millisecond: the drive polls of several seconds
// pass at once, and waiting threads still yield.
class FastWaits final : public Multidrive::IWaits {
public:
    void Sleep(std::chrono::milliseconds duration) override
    {
        std::this_thread::sleep_for(std::min(duration, std::chrono::milliseconds(1)));
    }
    std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
};

// The owner's message queue; the test thread runs what was posted.
class QueueOwner final : public Multidrive::IOwnerThread {
public:
    void Post(std::function<void()> message) override
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(std::move(message));
        m_posted.notify_all();
    }

    // Runs messages on the calling thread until `count` ran; false when they
    // did not come within the limit (a hang shows as a failure).
    bool RunMessages(size_t count, std::chrono::seconds limit = std::chrono::seconds(300))
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (size_t ran = 0; ran < count;) {
            std::function<void()> next;
            {
                std::unique_lock lock(m_mutex);
                if (!m_posted.wait_until(lock, until, [this] { return !m_messages.empty(); }))
                    return false;
                next = std::move(m_messages.front());
                m_messages.pop_front();
            }
            next();
            ++ran;
        }
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_messages;
};

// A recorder that keeps every command block and data-out area it was sent.
class CapturingTarget final : public Platform::IScsiTarget {
public:
    explicit CapturingTarget(std::shared_ptr<Platform::IScsiTarget> inner) : m_inner(std::move(inner)) {}

    Platform::PassThroughResult Execute(const Platform::PassThroughRequest& request) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_cdbs.emplace_back(request.cdb, request.cdb + request.cdbLength);
            if (request.direction == Platform::DataDirection::Out && request.data)
                m_lastOut.assign(request.data, request.data + request.dataLength);
        }
        return m_inner->Execute(request);
    }

    std::vector<std::vector<uint8_t>> Cdbs()
    {
        std::lock_guard lock(m_mutex);
        return m_cdbs;
    }
    std::vector<uint8_t> LastOut()
    {
        std::lock_guard lock(m_mutex);
        return m_lastOut;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_cdbs.clear();
    }

private:
    std::shared_ptr<Platform::IScsiTarget> m_inner;
    std::mutex m_mutex;
    std::vector<std::vector<uint8_t>> m_cdbs;
    std::vector<uint8_t> m_lastOut;
};

// Emulated recorders from a drive-set text written into a temporary folder.
class Drives {
public:
    // `files`: backing files (name, bytes) written beside the set first.
    explicit Drives(const std::string& driveSet, bool capture = false,
                    const std::vector<std::pair<std::string, std::string>>& files = {})
    {
        for (const auto& [name, bytes] : files)
            m_dir.Write(name, bytes);
        const std::string file = m_dir.Write("drives.txt", driveSet);
        auto factory = Platform::EmulatedStorage::DefaultFactory();
        if (capture)
            factory = [this](const Platform::RecorderConfig& config,
                             std::string& error) -> std::shared_ptr<Platform::IScsiTarget> {
                auto recorder = Platform::SoftwareRecorder::Create(config, error);
                if (!recorder)
                    return nullptr;
                m_recorders.push_back(recorder);
                auto capturing = std::make_shared<CapturingTarget>(recorder);
                m_capturing.push_back(capturing);
                return capturing;
            };
        m_storage = Platform::EmulatedStorage::FromFile(file, factory);
        EXPECT_TRUE(m_storage->Problems().empty()) << m_storage->Problems().front();
    }

    Platform::EmulatedStorage& Storage() { return *m_storage; }
    const TempDir& Dir() const { return m_dir; }

    std::shared_ptr<Platform::SoftwareRecorder> Recorder(const std::string& drive)
    {
        auto target = m_storage->Recorder(drive);
        if (auto plain = std::dynamic_pointer_cast<Platform::SoftwareRecorder>(target))
            return plain;
        for (size_t i = 0; i < m_capturing.size(); ++i)
            if (m_capturing[i] == target)
                return m_recorders[i];
        return nullptr;
    }
    CapturingTarget* Capture(const std::string& drive)
    {
        return dynamic_cast<CapturingTarget*>(m_storage->Recorder(drive).get());
    }

    // The recorded user data of a disc, from sector 0 to its end.
    std::string DiscBytes(const std::string& drive)
    {
        Platform::ExportRequest request;
        request.path = m_dir.File("export-" + drive.substr(0, 1) + ".img");
        std::string error;
        auto recorder = Recorder(drive);
        if (!recorder || !recorder->Export(request, error)) {
            ADD_FAILURE() << "cannot export " << drive << ": " << error;
            return {};
        }
        return TempDir::Read(request.path);
    }

private:
    TempDir m_dir;
    std::vector<std::shared_ptr<Platform::SoftwareRecorder>> m_recorders;
    std::vector<std::shared_ptr<CapturingTarget>> m_capturing;
    std::unique_ptr<Platform::EmulatedStorage> m_storage;
};

// Index of the device list entry of a drive letter; -1 when not listed.
inline int EntryOf(const Multidrive::THavlockPro& component, char letter)
{
    for (uint16_t i = 0; i < component.DeviceCount(); ++i)
        if (component.GetDeviceName(static_cast<uint8_t>(i)).find(std::string(1, letter) + ": ") != std::string::npos)
            return i;
    return -1;
}

// A component on the emulated drives with `letter` selected.
inline std::unique_ptr<Multidrive::THavlockPro> SelectedComponent(Multidrive::IOwnerThread* owner, Drives& drives,
                                                                  Multidrive::IWaits& waits, char letter)
{
    auto component = std::make_unique<Multidrive::THavlockPro>(owner, &drives.Storage(), &waits);
    EXPECT_TRUE(component->InitializeASPI(false, "", ""));
    const int entry = EntryOf(*component, letter);
    EXPECT_GE(entry, 0) << "drive " << letter << " not listed";
    EXPECT_TRUE(component->SelectDevice(static_cast<uint8_t>(std::max(entry, 0))));
    return component;
}

// 64 sectors of which sector 16 carries a primary volume descriptor.
inline std::string SmallIsoImage()
{
    std::string image(64 * 2048, 'd');
    std::string descriptor(2048, '\0');
    descriptor[0] = 1;
    descriptor.replace(1, 5, "CD001");
    descriptor[80] = 64;
    image.replace(16 * 2048, 2048, descriptor);
    return image;
}

inline std::string DriveSection(char letter, const char* medium, const char* state)
{
    return std::string("[") + letter + ":]\nwrites = " + medium + "\nmedium = " + medium + "\nstate = " + state +
           "\nbacking = " + letter + ".img\ncapacity = 70000\n";
}

// Disc status of READ DISC INFORMATION (0 empty), the state of its last
// session (1 incomplete: left open) and sector 16 as read.
struct DiscLook {
    uint8_t status = 0xFF;
    uint8_t lastSession = 0xFF;
    std::vector<uint8_t> sector16;
};

inline DiscLook Look(Drives& drives, char letter)
{
    DiscLook look;
    auto handle = drives.Storage().Open(std::string("\\\\.\\") + letter + ":");
    uint8_t info[34] = {};
    uint8_t discInfo[10] = {Mmc::ReadDiscInformation, 0, 0, 0, 0, 0, 0, 0, sizeof info, 0};
    Platform::PassThroughRequest request{discInfo, 10, Platform::DataDirection::In, info, sizeof info, 10};
    if (Platform::CommandSucceeded(handle->Execute(request))) {
        look.status = info[2] & 3;
        look.lastSession = (info[2] >> 2) & 3;
    }
    look.sector16.assign(2048, 0xEE);
    uint8_t read[10] = {Mmc::Read10, 0, 0, 0, 0, 16, 0, 0, 1, 0};
    request = {read, 10, Platform::DataDirection::In, look.sector16.data(), 2048, 10};
    if (!Platform::CommandSucceeded(handle->Execute(request)))
        look.sector16.clear();
    return look;
}

inline bool AllZero(const std::vector<uint8_t>& bytes)
{
    return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// An ISO image made by genisoimage with a few bytes after it, so its size
// is not a whole number of sectors.
inline std::string MakeOddSizedImage(const TempDir& dir)
{
    const std::string tree = dir.File("tree");
    std::filesystem::create_directories(tree + "/docs");
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += "line " + std::to_string(i) + " of a file on every disc\n";
    std::ofstream(tree + "/docs/notes.txt") << text;
    std::ofstream(tree + "/readme.txt") << "burned on several recorders\n";
    std::string iso = dir.File("image.iso");
    const CommandResult made =
        RunCommand("genisoimage -quiet -J -r -V MULTI -o " + ShellQuote(iso) + " " + ShellQuote(tree) + " 2>&1");
    EXPECT_EQ(made.exitCode, 0) << made.output;
    std::ofstream(iso, std::ios::binary | std::ios::app) << "tail!";
    return iso;
}

inline std::string PaddedToSectors(std::string bytes)
{
    bytes.resize((bytes.size() + 2047) / 2048 * 2048, '\0');
    return bytes;
}

} // namespace MultidriveTest
