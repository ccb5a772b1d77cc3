// The burning component: one instance drives one recorder. It lists the
// machine's optical drives, selects one, ejects its tray, erases its disc
// or writes an ISO image file to it on threads of its own, and reports the
// end of an erase or a write as an event on its owner's thread.
#pragma once

#include "tools/multidrive/CDFiles.h"
#include "tools/multidrive/ScsiDevice.h"

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace Multidrive {

// The thread that owns a component: events are handed to it and run there,
// whenever it next processes its messages.
class IOwnerThread {
public:
    virtual ~IOwnerThread() = default;
    virtual void Post(std::function<void()> message) = 0;
};

// Sender: the component when the event came through its owner, the
// thread's object otherwise.
using TWriteDoneEvent = std::function<void(const void* sender, uint8_t deviceId, bool writeFailed)>;
using TVerifyDoneEvent = std::function<void(const void* sender, uint8_t deviceId, uint32_t fileId, bool failed)>;
using TSmartRefGenDoneEvent = std::function<void(const void* sender, bool failed, uint32_t canSaveBytes)>;
// For discs built from single files: a handler may change the file's
// details or skip it. Nothing in this program adds files.
using TAddFileEvent = std::function<void(const void* sender, const wchar_t* path, struct stat& fd, bool& skip)>;

// Messages the component's owner hands back to it; each raises one event.
enum OwnerMessage : uint32_t {
    kEraseDoneMessage = 1125,       // lParam: failed
    kWriteDoneMessage = 1126,       // lParam: failed
    kVerifyDoneMessage = 1127,      // wParam: failed, lParam: file id
    kSmartRefGenDoneMessage = 1128, // wParam: failed, lParam: bytes that can be saved
};

class THavlockPro {
public:
    // Without an owner the threads call the handlers themselves. Storage
    // and waits default to the process's storage layer and real time.
    explicit THavlockPro(IOwnerThread* owner, Platform::StorageLayer* storage = nullptr, IWaits* waits = nullptr);
    ~THavlockPro();
    THavlockPro(const THavlockPro&) = delete;
    THavlockPro& operator=(const THavlockPro&) = delete;

    // Operations.
    bool InitializeASPI(bool noInternalAspi, const std::string& aspiLibraryPath, const std::string& logPath);
    std::string GetDeviceName(uint8_t deviceIndex) const;
    bool SelectDevice(uint8_t deviceIndex);
    bool EjectMedium(bool immediate);
    bool Ustavel(bool quick); // erase; the end comes through OnEraseDone
    bool BurnISOImage(const std::string& fileName);
    void AbortOperation();
    void ClearAll();
    // Queues a message for the owner's thread, where it raises its event;
    // false without an owner.
    bool PostOwnerMessage(uint32_t message, uint32_t wParam, uint32_t lParam);

    // Events.
    TAddFileEvent OnAddFile;
    TWriteDoneEvent OnWriteDone;
    TEraseDoneEvent OnEraseDone;
    TVerifyDoneEvent OnVerifyDone;
    TSmartRefGenDoneEvent OnGenerateSmartReferencesDone;

    // Settings.
    bool BurnProof() const { return m_device.BurnProof; }
    void SetBurnProof(bool on) { m_device.BurnProof = on; }
    bool TestWrite() const { return m_device.TestWrite; }
    void SetTestWrite(bool on) { m_device.TestWrite = on; }
    bool FinalizeDisc() const { return m_device.FinalizeDisc; }
    void SetFinalizeDisc(bool on) { m_device.FinalizeDisc = on; }
    uint32_t CacheSize() const { return m_files.CacheSize / (1024 * 1024); }
    void SetCacheSize(uint32_t megabytes);
    bool UDFBridge() const { return m_files.UDFBridge; }
    void SetUDFBridge(bool on) { m_files.UDFBridge = on; }
    // Kept for discs built from single files, which this program never makes.
    bool ReplaceFile = false;
    bool JolietFileSystem = true;
    bool ISO9660v1999FS = false;
    // One label, read and written as narrow or wide text.
    std::string VolumeID() const;
    void SetVolumeID(const std::string& label);
    const std::wstring& VolumeIDW() const { return m_volumeId; }
    void SetVolumeIDW(const std::wstring& label) { m_volumeId = label; }
    const std::string& BootImage() const { return m_bootImage; }
    void SetBootImage(const std::string& path);
    static const char* Version();

    // Read-only figures.
    uint16_t DeviceMaxReadSpeed();
    uint16_t DeviceMaxWriteSpeed();
    uint16_t ReadSpeed();
    uint16_t WriteSpeed();
    uint16_t MaxWriteSpeed();
    uint32_t DeviceBufferSize() const { return m_device.DeviceBufferSize; }
    uint32_t DeviceBufferPosition() const;
    uint32_t FreeBlocksOnDisc();
    uint32_t TotalBlocksOnDisc();
    uint32_t FileCount() const { return 0; }
    uint32_t DirCount() const { return 0; }
    uint32_t CachePosition();
    uint16_t DeviceCount() const { return m_device.NoOfDevices; }
    uint16_t ComponentStatus() const { return m_files.ComponentStatus; }
    uint32_t ImageSize() const { return m_files.TotalImageSize; }
    uint32_t BlocksWritten() const { return m_files.BlocksWritten; }

    // Each read clears the number it gives.
    uint32_t ErrorNumber();
    // A number is waiting to be read (without clearing it).
    bool ErrorPending() const { return m_files.ErrorNumber != ceNone || m_device.DeviceError != 0; }
    std::string ErrorString();
    std::wstring ErrorStringW();

private:
    void JoinThreads();
    std::string TooLargeText(const std::string& name) const;
    std::string ReadFailureText(const std::string& name) const;
    // Hands an end to the owner's thread, or calls the handler here.
    void Report(bool write, bool failed, const void* threadSender);
    // On the owner's thread: the event a message stands for.
    void HandleOwnerMessage(uint32_t message, uint32_t wParam, uint32_t lParam);

    struct Alive {
        THavlockPro* component;
    };

    IOwnerThread* m_owner;
    TSCSIDevice m_device;
    TCDFiles m_files;
    std::shared_ptr<Alive> m_alive;
    std::thread m_reader, m_writer, m_eraser;
    std::wstring m_volumeId;
    std::string m_bootImage;
    // The disc's blocks when an image did not fit on it.
    uint32_t m_discBlocks = 0;
};

} // namespace Multidrive
