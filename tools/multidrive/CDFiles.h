// What one component's write and erase threads share with the component:
// the image, the bounded queue of 64 KiB pieces between the reader and
// the writer, the status the window polls and how the end is reported.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Multidrive {

inline constexpr uint32_t kPieceBytes = 65536;
inline constexpr uint32_t kMaxQueueEntries = 10000;
inline constexpr uint32_t kMinCacheBytes = 2 * 1024 * 1024;
inline constexpr uint32_t kSectorBytes = 2048;

// ComponentStatus values.
enum ComponentState : uint16_t {
    csIdle = 0,
    csWriting = 1,
    csErasing = 2,
    csErasingOverwrite = 3,
    csClosing = 4,
    csAborted = 7,
    csWriteError = 9,
};

// Component error numbers (ErrorNumber); others are drive sense codes.
enum ComponentError : uint32_t {
    ceNone = 0,
    ceNotPrepared = 1,
    ceOpenFile = 2,
    ceCreateFile = 3,
    ceAborted = 4,
    ceImageTooLarge = 5, // the image needs more blocks than the disc holds
    ceReadFile = 6,      // the image could not be read to its end
};

struct TPiece {
    std::array<uint8_t, kPieceBytes> bytes;
    uint32_t count = 0;
};

struct TCDFiles {
    // Written by the threads, read by the owner without the lock.
    std::atomic<bool> Aborted{false};
    std::atomic<uint32_t> TotalImageSize{0}; // 2048-byte sectors, rounded up
    std::atomic<uint32_t> BlocksWritten{0};
    std::atomic<uint16_t> ComponentStatus{csIdle};
    std::atomic<uint32_t> ErrorNumber{ceNone};
    std::atomic<bool> CanStart{false};
    std::atomic<bool> CacheThreadTerminated{true};
    // The component is going away: every wait ends at once.
    std::atomic<bool> Destroying{false};

    int ISOImage = -1; // the open image file
    uint32_t CacheSize = 32 * 1024 * 1024;
    uint32_t MaxPackets = 0;
    std::string ISOFileName;
    bool SaveToISOImage = false;
    bool BurnISOImage = false;
    bool UDFBridge = false;
    uint32_t SessionStarting_LSA = 0;
    // Where and why the image could not be read ("byte N (words)"); set
    // by the reader before ErrorNumber becomes ceReadFile.
    std::string ReadFailure;

    // The queue, changed only under CriticalSection.
    std::mutex CriticalSection;
    std::condition_variable QueueChanged;
    std::deque<std::unique_ptr<TPiece>> Packets;
    bool Finished = false;
    uint64_t BytesAvailable = 0;
    uint64_t RemainingBlocks = 0;

    // Called by a thread at the end of a write or erase: posts the event to
    // the owner's thread, or calls the handler on the thread itself.
    std::function<void(bool failed)> ReportWriteDone;
    std::function<void(bool failed)> ReportEraseDone;

    uint32_t PacketCount()
    {
        std::lock_guard lock(CriticalSection);
        return static_cast<uint32_t>(Packets.size());
    }
    // Wakes every thread waiting on the queue or the flags.
    void Notify()
    {
        std::lock_guard lock(CriticalSection);
        QueueChanged.notify_all();
    }
    // Waits until `ready` holds, checking it at least every `step`.
    template <class Ready>
    void WaitUntil(Ready ready, std::chrono::milliseconds step = std::chrono::milliseconds(100))
    {
        std::unique_lock lock(CriticalSection);
        while (!ready() && !Destroying)
            QueueChanged.wait_for(lock, step);
    }
};

} // namespace Multidrive
