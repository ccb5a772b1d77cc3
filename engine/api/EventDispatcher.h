#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "engine/api/EngineTexts.h"
#include "engine/support/public/kestrom.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/threads/KThread.h"

namespace RavIZA {

// The engine's event dispatcher: one host callback and user-data word per
// event, three ways of delivery (at once on the caller's thread; progress
// stored and reported by the event thread at most every tick; everything
// else queued and delivered in order by the event thread), and every event
// written to the engine log. The event thread sleeps until there is
// something to deliver, then delivers at most once per tick, so progress
// reaches the host at most every 50 ms. Host callbacks never run under a lock of the
// dispatcher, so a callback may call any export.
class EventDispatcher : public CallBacks, private KThread {
public:
    enum class Event {
        EraseDone,
        Finalize,
        BurnDone,
        AddFile,
        CreateDir,
        RemoveFile,
        Process,
        AudioDecoder,
        AudioDecodeDone,
        VideoScanner,
        VideoScanDone,
        StartVerify,
        VerifySector,
        VerifyFile,
        VerifyError,
        VerifyDone,
        JobDone,
        BurnFile,
        RAWData,
        CompareFilesForArrangement,
        InfoText,
        Count
    };
    // Any host callback type; cast back to its own type before the call.
    using AnyCallback = void (*)();

    static constexpr std::uint32_t kTickMs = 50;

    EventDispatcher();
    ~EventDispatcher() override;

    // The event thread: started with the engine, stopped (and joined)
    // before the engine goes. Events still queued at the stop are dropped.
    bool Start();
    void Stop();
    // Waits until the event thread has delivered every event queued before
    // the call (at once when it does not run or when called from it).
    void Flush();
    // True on the event thread itself (inside a queued or progress callback).
    bool OnEventThread() const { return KThread::Current() == static_cast<const KThread*>(this); }

    // Registrations; a change takes effect at the next delivery.
    void Register(Event event, AnyCallback callback, void* userData);
    AnyCallback Registered(Event event, void** userData);
    // Every registration, the host text callback and the language cleared.
    void ResetCallbacks();

    EngineTexts& Texts() { return m_texts; }

    // CallBacks
    KString GetText(int code) override { return m_texts.Text(code); }
    void KeepFilledText(int code, const KString& text) override { m_texts.KeepFilled(code, text); }
    void SetProgress(float done, float deviceBuffer, float cache, double bytesDone, double bytesTotal) override;
    void OnBurnDone(const KString& errorText) override;
    void OnFinalize() override;
    void OnRemoveFile(const KString& fullPath, const KString& folderPath, const KString& fileName) override;
    void LogDebugMessage(const KString& text, int level) override;
    KLogger* GetLogger() override;

    // Called at once on the calling thread.
    void OnAddFile(const KString& sourcePath, const KString& name, const KString& name3, const KString& udfName,
                   std::int64_t timeStamp, std::uint32_t attributes, std::int64_t size) override;
    void OnCreateDir(const KString& fullName, const KString& name, const KString& name3,
                     const KString& udfName) override;
    void OnAudioDecodeDone(const KString& fileName, int errorCode) override;
    bool CompareFilesForArrangement(const FileEntryRecord* first, const FileEntryRecord* second);
    bool HasFileOrder() override;
    bool CompareFilesForArrangement(const FileEntryRecord& first, const FileEntryRecord& second) override
    {
        return CompareFilesForArrangement(&first, &second);
    }
    RAWDataEventCallback GetRAWDataEventCallback(void** userData);
    bool HasRawDataSource() override { return GetRAWDataEventCallback(nullptr) != nullptr; }
    std::int32_t ReadRawData(std::int32_t lba, void* buffer, std::int32_t bytes, std::int32_t& read) override;

    // Stored for the event thread.
    void OnAudioDecoderProgress(float done, const KString& fileName, int fileType) override;
    void OnVideoScanProgress(float done, const KString& fileName) override;

    // Queued.
    void OnEraseDone(const KString& errorText) override;
    void OnBurnFile(const KString& fileName) override;
    void OnJobDone();
    void OnInfoText(const KString& text, int level) override;
    void OnStartVerify() override;
    void OnVerifyFile(const KString& fileName) override;
    void OnVerifyError(const KString& fileName, const KString& errorText) override;
    void OnVerifyDone(int errorCount) override;
    void OnVerifySector(double sector, double count, int good) override;
    void OnVideoScanDone(const KString& fileName, int errorCode, const VideoFormat& format) override;

    // One pass of the event thread: stored progress, then the queue.
    // Public so tests can drive delivery without the thread.
    void DeliverPending();

private:
    struct Registration {
        AnyCallback callback = nullptr;
        void* userData = nullptr;
    };
    template <class Fn>
    Fn Get(Event event, void** userData)
    {
        return reinterpret_cast<Fn>(Registered(event, userData));
    }
    void Run() override;
    // An event that ends a job or an erase is handed on without waiting
    // for the tick: a host that starts the next job on it would lose one.
    void Queue(std::function<void()> delivery, bool endsJob = false);

    EngineTexts m_texts;
    KLogger* const m_log; // the process's one log

    std::mutex m_registrationLock;
    std::array<Registration, static_cast<std::size_t>(Event::Count)> m_registrations{};

    // Guards everything below; never held while a host callback runs.
    std::mutex m_lock;
    // Wakes the idle event thread: an idle engine costs no processor time.
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::deque<std::function<void()>> m_queue;
    // The queue holds the end of a job: the next pass starts at once. Only
    // that and the stop wake the thread from its tick, not every event.
    bool m_jobEndQueued = false;
    std::condition_variable m_tickCut;
    // Events queued and events delivered since the start, for Flush.
    std::uint64_t m_queuedCount = 0;
    std::uint64_t m_deliveredCount = 0;
    std::condition_variable m_delivered;
    enum Pending : unsigned { kProcess = 1, kAudioDecoder = 2, kVideoScanner = 4 };
    unsigned m_pending = 0;
    float m_done = 0, m_deviceBuffer = 0, m_cache = 0;
    double m_bytesDone = 0, m_bytesTotal = 0;
    float m_decoderProgress = 0;
    KString m_decoderFile;
    int m_decoderType = 0;
    float m_scanProgress = 0;
    KString m_scanFile;
    bool m_running = false;
};

} // namespace RavIZA
