/*
 * Carries engine events to the host's registered callbacks and writes most of them to the log.
 * Some events run the callback straight on the caller's thread. Progress only overwrites stored
 * values and sets a bit, and the remaining events become closures in a queue. One thread sleeps
 * until either exists, then DeliverPending takes both under m_lock and makes the calls with the
 * lock released. Registrations have a lock of their own and are looked up at the moment of
 * delivery. Start must run before the thread delivers anything, and Stop joins it and drops what
 * is left.
 */
#include "engine/api/EventDispatcher.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/logging/KLogger.h"

namespace RavIZA {

namespace {

// Highest debug level that reaches the log.
constexpr int kMaxDebugLevel = 50;
// Video-scanner progress is passed on only in steps of this size.
constexpr float kScanStep = 0.01f;

// Every comparison with NaN is false, so the negated test sends NaN to low; written as value < low
// it would slip through both tests. A stored NaN would also differ from itself and make each
// repeated report look like a change.
float Clamp(float value, float low, float high)
{
    if (!(value >= low)) // NaN too
        return low;
    return value > high ? high : value;
}

// A text pointer for the host: null for an empty text where the event
// reports success that way.
const char16_t* NullWhenEmpty(const KString& text)
{
    return text.IsEmpty() ? nullptr : text.WideStr();
}

} // namespace

// The leading :: picks the global function. Unqualified, the name would find the member GetLogger,
// which returns m_log before it has been set.
EventDispatcher::EventDispatcher() : m_log(::GetLogger()) {}

// The thread uses the members of this object, so it must have ended before they are destroyed.
// After an earlier Stop this call returns at once.
EventDispatcher::~EventDispatcher()
{
    Stop();
}

bool EventDispatcher::Start()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_running)
        return true;
    // Left set from an earlier Stop, this flag would make Run return on its first check.
    m_stopping = false;
    // Run begins by taking m_lock, so the new thread cannot get past its first wait until
    // m_running has been stored here.
    m_running = KThread::Start();
    return m_running;
}

void EventDispatcher::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_running)
            return;
        // Both flags change under the lock that the waiting threads test them with, so none can
        // check the old value and then sleep through the notification. Clearing m_running also
        // makes a second Stop return early and releases waiters in Flush.
        m_running = false;
        m_stopping = true;
    }
    // The thread may be idle on m_wake or inside its tick on m_tickCut, and other threads may sit
    // in Flush on m_delivered, so all three are signalled.
    m_wake.notify_all();
    m_tickCut.notify_all();
    m_delivered.notify_all();
    Cancel();
    // Joined with m_lock free: the thread needs that lock to see m_stopping and to finish a pass
    // it is in.
    Join();
    // Declared before the guard, so it is destroyed after the guard: the dropped closures and the
    // strings they hold are freed with the lock released.
    std::deque<std::function<void()>> dropped;
    std::lock_guard<std::mutex> guard(m_lock);
    dropped.swap(m_queue);
    m_pending = 0;
}

void EventDispatcher::Flush()
{
    // The event thread would be waiting for a pass that only it can finish.
    if (OnEventThread())
        return;
    std::unique_lock<std::mutex> guard(m_lock);
    // A snapshot, so later events do not raise the goal: with 7 queued and 5 delivered it waits
    // for the count to reach 7. Stored progress is not counted.
    const std::uint64_t target = m_queuedCount;
    m_delivered.wait(guard, [&] { return m_deliveredCount >= target || !m_running; });
}

void EventDispatcher::Run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait(guard, [this] { return m_stopping || m_pending != 0 || !m_queue.empty(); });
            if (m_stopping)
                return;
        }
        // Called with the lock released, because the pass takes m_lock itself and runs host
        // callbacks.
        DeliverPending();
        // What arrives meanwhile waits for the next pass: progress reaches
        // the host at most once a tick, the end of a job at once.
        {
            std::unique_lock<std::mutex> guard(m_lock);
            // An ordinary event arriving 10 ms into the tick waits the other 40 ms; the end of a
            // job makes the predicate true and cuts the wait short.
            m_tickCut.wait_for(guard, std::chrono::milliseconds(kTickMs),
                               [this] { return m_stopping || m_jobEndQueued; });
            if (m_stopping)
                return;
        }
        if (IsCancelRequested())
            return;
    }
}

// Callback and user data are replaced together under one lock, so a delivery never pairs a new
// function with old data. A null callback ends the registration.
void EventDispatcher::Register(Event event, AnyCallback callback, void* userData)
{
    std::lock_guard<std::mutex> guard(m_registrationLock);
    m_registrations[static_cast<std::size_t>(event)] = {callback, userData};
}

// Returns copies and lets go of the lock before the caller uses them. A callback fetched just
// before a change can therefore still run shortly after Register has returned. Pass null for
// userData when only the presence of a callback matters.
EventDispatcher::AnyCallback EventDispatcher::Registered(Event event, void** userData)
{
    std::lock_guard<std::mutex> guard(m_registrationLock);
    const Registration& entry = m_registrations[static_cast<std::size_t>(event)];
    if (userData)
        *userData = entry.userData;
    return entry.callback;
}

// Queued events stay in the queue; when delivered they find no callback and only do their logging.
// The texts are reset after the registration lock is released, so the two locks are never nested
// here.
void EventDispatcher::ResetCallbacks()
{
    {
        std::lock_guard<std::mutex> guard(m_registrationLock);
        m_registrations.fill({});
    }
    m_texts.Reset();
}

KLogger* EventDispatcher::GetLogger()
{
    return m_log;
}

void EventDispatcher::LogDebugMessage(const KString& text, int level)
{
    // Level 50 is still logged, 51 is dropped.
    if (level > kMaxDebugLevel)
        return;
    KLogF("DebugMsg:\r\nMsg=%s\r\nType=%d", text.Utf8Str(), level);
    m_log->LogLine(text);
}

// ---- At once, on the calling thread -------------------------------------

void EventDispatcher::OnAddFile(const KString& sourcePath, const KString& name, const KString& name3,
                                const KString& udfName, std::int64_t timeStamp, std::uint32_t, std::int64_t size)
{
    void* user = nullptr;
    // Runs on the caller's thread, so a slow host holds up the caller. Time and size travel as
    // doubles, which are exact for whole numbers up to 2^53. The log line follows whether or not a
    // callback is registered.
    if (auto callback = Get<AddFileEventCallback>(Event::AddFile, &user))
        callback(sourcePath.WideStr(), name.WideStr(), name3.WideStr(), udfName.WideStr(),
                 static_cast<double>(timeStamp), static_cast<double>(size), user);
    m_log->LogLine(u"AddFile : " + sourcePath);
}

void EventDispatcher::OnCreateDir(const KString& fullName, const KString& name, const KString& name3,
                                  const KString& udfName)
{
    void* user = nullptr;
    if (auto callback = Get<CreateDirEventCallback>(Event::CreateDir, &user))
        callback(fullName.WideStr(), name.WideStr(), name3.WideStr(), udfName.WideStr(), user);
    m_log->BeginBlock(u"Create directory");
    m_log->LogLine(u"Full name : " + fullName);
    m_log->LogLine(u"UDF name : " + udfName);
    m_log->EndBlock();
}

void EventDispatcher::OnRemoveFile(const KString& fullPath, const KString& folderPath, const KString& fileName)
{
    void* user = nullptr;
    if (auto callback = Get<RemoveFileEventCallback>(Event::RemoveFile, &user))
        callback(fullPath.WideStr(), folderPath.WideStr(), fileName.WideStr(), user);
    m_log->LogLine(u"Remove file : " + fullPath);
}

void EventDispatcher::OnAudioDecodeDone(const KString& fileName, int errorCode)
{
    // Looked up even for ErrNone, because the host receives the text in every case; only the log
    // leaves it out on success.
    const KString text = GetText(errorCode);
    void* user = nullptr;
    if (auto callback = Get<AudioDecodeDoneEventCallback>(Event::AudioDecodeDone, &user))
        callback(fileName.WideStr(), text.WideStr(), errorCode, user);
    m_log->BeginBlock(u"AudioDecodeDone");
    m_log->LogValue(u"Filename", fileName);
    if (errorCode != ErrNone)
        m_log->LogValue(u"Error string", text);
    m_log->EndBlock();
}

// Any nonzero answer counts as true. Without a callback every pair gives false, in both
// directions, which expresses no order at all.
bool EventDispatcher::CompareFilesForArrangement(const FileEntryRecord* first, const FileEntryRecord* second)
{
    void* user = nullptr;
    auto callback = Get<CompareFilesForArrangementEventCallback>(Event::CompareFilesForArrangement, &user);
    return callback ? callback(first, second, user) != 0 : false;
}

// Separates having no callback from a callback that answered zero, which
// CompareFilesForArrangement reports alike.
bool EventDispatcher::HasFileOrder()
{
    void* user = nullptr;
    return Get<CompareFilesForArrangementEventCallback>(Event::CompareFilesForArrangement, &user) != nullptr;
}

RAWDataEventCallback EventDispatcher::GetRAWDataEventCallback(void** userData)
{
    return Get<RAWDataEventCallback>(Event::RAWData, userData);
}

std::int32_t EventDispatcher::ReadRawData(std::int32_t lba, void* buffer, std::int32_t bytes, std::int32_t& read)
{
    void* user = nullptr;
    const auto callback = Get<RAWDataEventCallback>(Event::RAWData, &user);
    // The count is zeroed so the caller does not go on with an old value. With a callback, both
    // the count and the result are the host's own, passed on unchecked.
    if (!callback) {
        read = 0;
        return ErrNotAllowed;
    }
    return callback(lba, buffer, bytes, &read, user);
}

// ---- Stored for the event thread ----------------------------------------

void EventDispatcher::SetProgress(float done, float deviceBuffer, float cache, double bytesDone, double bytesTotal)
{
    // With no callback nothing is stored, so a host that registers later sees nothing until the
    // next report.
    if (!Registered(Event::Process, nullptr))
        return;
    done = Clamp(done, 0, 1);
    deviceBuffer = Clamp(deviceBuffer, 0, 1);
    cache = Clamp(cache, 0, 1);
    std::lock_guard<std::mutex> guard(m_lock);
    // An exact repeat neither sets the bit nor wakes the thread.
    if (done == m_done && deviceBuffer == m_deviceBuffer && cache == m_cache && bytesDone == m_bytesDone &&
        bytesTotal == m_bytesTotal)
        return;
    m_done = done;
    m_deviceBuffer = deviceBuffer;
    m_cache = cache;
    m_bytesDone = bytesDone;
    m_bytesTotal = bytesTotal;
    // The bit says only that something changed. Reports of 0.10, 0.11 and 0.12 within one tick
    // overwrite each other, and the host sees just 12 percent.
    m_pending |= kProcess;
    m_wake.notify_one();
}

void EventDispatcher::OnAudioDecoderProgress(float done, const KString& fileName, int fileType)
{
    // Only the storing depends on a callback; the log block below is written on every call, after
    // the guard has been released.
    if (Registered(Event::AudioDecoder, nullptr)) {
        done = Clamp(done, 0, 100);
        std::lock_guard<std::mutex> guard(m_lock);
        if (done != m_decoderProgress || fileName != m_decoderFile || fileType != m_decoderType) {
            m_decoderProgress = done;
            m_decoderFile = fileName;
            m_decoderType = fileType;
            m_pending |= kAudioDecoder;
            m_wake.notify_one();
        }
    }
    m_log->BeginBlock(u"AudioDecoder");
    m_log->LogValue(u"Decoding progress", static_cast<double>(done));
    m_log->LogValue(u"File name", fileName);
    m_log->LogValue(u"File type", fileType);
    m_log->EndBlock();
}

void EventDispatcher::OnVideoScanProgress(float done, const KString& fileName)
{
    if (!Registered(Event::VideoScanner, nullptr))
        return;
    done = Clamp(done, 0, 1);
    {
        // The step is measured from the last accepted value, so small moves add up: after 0.100,
        // reports of 0.104 and 0.108 are skipped and 0.110 passes. A new file name passes at once.
        // Skipped reports are not logged either.
        std::lock_guard<std::mutex> guard(m_lock);
        // Float steps: 0.11 - 0.10 must count as a step of 0.01.
        if (std::fabs(done - m_scanProgress) < kScanStep - 1e-6f && fileName == m_scanFile)
            return;
        m_scanProgress = done;
        m_scanFile = fileName;
        m_pending |= kVideoScanner;
        m_wake.notify_one();
    }
    m_log->BeginBlock(u"Video scanner");
    m_log->LogValue(u"Scanning progress", static_cast<double>(done));
    m_log->LogValue(u"Filename", fileName);
    m_log->EndBlock();
}

// ---- Queued --------------------------------------------------------------

void EventDispatcher::Queue(std::function<void()> delivery, bool endsJob)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.push_back(std::move(delivery));
        ++m_queuedCount;
        // Or-ed in, so an ordinary event queued after a job's end cannot clear the flag before a
        // pass has taken it.
        m_jobEndQueued = m_jobEndQueued || endsJob;
    }
    // An idle thread waits on m_wake, one inside its tick on m_tickCut. With no thread running,
    // the event stays queued until a pass is made.
    m_wake.notify_one();
    if (endsJob)
        m_tickCut.notify_one();
}

void EventDispatcher::OnEraseDone(const KString& errorText)
{
    // The text is captured by value because the closure runs later on another thread, when the
    // caller's string may be gone. The other queued events do the same.
    Queue(
        [this, errorText] {
            void* user = nullptr;
            if (auto callback = Get<EraseDoneEventCallback>(Event::EraseDone, &user))
                callback(NullWhenEmpty(errorText), user);
            m_log->BeginBlock(u"EraseDone");
            if (!errorText.IsEmpty())
                m_log->LogLine(u"Deletion error : " + errorText);
            m_log->EndBlock();
        },
        true);
}

void EventDispatcher::OnFinalize()
{
    // Does not end the job, so it may wait for the next tick.
    Queue([this] {
        void* user = nullptr;
        if (auto callback = Get<FinalizeEventCallback>(Event::Finalize, &user))
            callback(user);
        m_log->LogLine(u"Finalize");
    });
}

void EventDispatcher::OnBurnDone(const KString& errorText)
{
    Queue(
        [this, errorText] {
            void* user = nullptr;
            if (auto callback = Get<BurnDoneEventCallback>(Event::BurnDone, &user))
                callback(NullWhenEmpty(errorText), user);
            // The explicit KString gives this arm the same type as the concatenation in the other.
            m_log->LogLine(errorText.IsEmpty() ? KString(u"Burn done") : u"Burn done with errors: " + errorText);
        },
        true);
}

void EventDispatcher::OnBurnFile(const KString& fileName)
{
    Queue([this, fileName] {
        void* user = nullptr;
        if (auto callback = Get<BurnFileEventCallback>(Event::BurnFile, &user))
            callback(fileName.WideStr(), user);
        m_log->LogLine(u"Burning " + fileName);
    });
}

// Orbisk::JobFinished calls this with the engine mutex held and m_job already cleared. Queueing
// keeps the host's callback out of that lock, and a host that starts the next job from it no
// longer finds the old one in place.
void EventDispatcher::OnJobDone()
{
    Queue(
        [this] {
            void* user = nullptr;
            if (auto callback = Get<JobDoneEventCallback>(Event::JobDone, &user))
                callback(user);
            m_log->LogLine(u"Burning job is done");
        },
        true);
}

void EventDispatcher::OnInfoText(const KString& text, int level)
{
    Queue([this, text, level] {
        void* user = nullptr;
        if (auto callback = Get<InfoTextEventCallback>(Event::InfoText, &user))
            callback(text.WideStr(), level, user);
        // Logged at delivery, not at queueing, so the log follows the order the host sees. An
        // event dropped by Stop leaves no line.
        m_log->LogLine(text);
    });
}

void EventDispatcher::OnStartVerify()
{
    Queue([this] {
        void* user = nullptr;
        if (auto callback = Get<StartVerifyEventCallback>(Event::StartVerify, &user))
            callback(user);
        m_log->LogLine(u"Verification Started");
    });
}

void EventDispatcher::OnVerifyFile(const KString& fileName)
{
    Queue([this, fileName] {
        void* user = nullptr;
        if (auto callback = Get<VerifyFileEventCallback>(Event::VerifyFile, &user))
            callback(fileName.WideStr(), user);
        m_log->LogLine(u"VerifyFile : " + fileName);
    });
}

void EventDispatcher::OnVerifyError(const KString& fileName, const KString& errorText)
{
    Queue([this, fileName, errorText] {
        void* user = nullptr;
        // Unlike the erase and burn results, an empty error text is passed as an empty string, not
        // as null.
        if (auto callback = Get<VerifyErrorEventCallback>(Event::VerifyError, &user))
            callback(fileName.WideStr(), errorText.WideStr(), user);
        m_log->BeginBlock(u"VerifyFileError : " + fileName);
        m_log->LogValue(u"Error", errorText);
        m_log->EndBlock();
    });
}

void EventDispatcher::OnVerifyDone(int errorCount)
{
    Queue([this, errorCount] {
        void* user = nullptr;
        if (auto callback = Get<VerifyDoneEventCallback>(Event::VerifyDone, &user))
            callback(errorCount, user);
        m_log->BeginBlock(u"VerifyDone");
        m_log->LogValue(u"Errors", errorCount);
        m_log->EndBlock();
    });
}

void EventDispatcher::OnVerifySector(double sector, double count, int good)
{
    // Writes nothing to the log.
    Queue([this, sector, count, good] {
        void* user = nullptr;
        if (auto callback = Get<VerifySectorEventCallback>(Event::VerifySector, &user))
            callback(sector, count, good, user);
    });
}

void EventDispatcher::OnVideoScanDone(const KString& fileName, int errorCode, const VideoFormat& format)
{
    Queue([this, fileName, errorCode, format] {
        // Resolved on the event thread at delivery, so the text follows the language and text
        // callback set at that moment.
        const KString text = GetText(errorCode);
        void* user = nullptr;
        if (auto callback = Get<VideoScanDoneEventCallback>(Event::VideoScanDone, &user))
            callback(fileName.WideStr(), text.WideStr(), errorCode, format, user);
        m_log->BeginBlock(u"VideoScanDone");
        m_log->LogValue(u"Filename", fileName);
        if (errorCode != 0)
            m_log->LogValue(u"Error", text);
        if (format.Refused != 0) {
            m_log->LogValue(u"Video width", static_cast<int>(format.Width));
            m_log->LogValue(u"Video height", static_cast<int>(format.Height));
            m_log->LogValue(u"Bitrate", static_cast<int>(format.BitRate));
            m_log->LogValue(u"Frame rate", format.FrameRate);
        }
        m_log->EndBlock();
    });
}

// ---- The event thread's pass ---------------------------------------------

void EventDispatcher::DeliverPending()
{
    unsigned pending;
    float done, deviceBuffer, cache, decoderProgress, scanProgress;
    double bytesDone, bytesTotal;
    KString decoderFile, scanFile;
    std::deque<std::function<void()>> events;
    std::uint64_t taken = 0;
    {
        // One lock scope takes values, bits, queue and count together, so they describe the same
        // instant. Reports arriving afterwards set their bits again for the next pass.
        std::lock_guard<std::mutex> guard(m_lock);
        taken = m_queuedCount;
        pending = std::exchange(m_pending, 0u);
        done = m_done;
        deviceBuffer = m_deviceBuffer;
        cache = m_cache;
        bytesDone = m_bytesDone;
        bytesTotal = m_bytesTotal;
        decoderProgress = m_decoderProgress;
        scanProgress = m_scanProgress;
        if (pending & kAudioDecoder)
            decoderFile = m_decoderFile;
        if (pending & kVideoScanner)
            scanFile = m_scanFile;
        events.swap(m_queue);
        // Cleared together with the queue it describes; left set, it would cut every following
        // tick short.
        m_jobEndQueued = false;
    }

    void* user = nullptr;
    // Stored progress goes out before the queued events, so the last values taken reach the host
    // ahead of a job's end in the same pass. Progress stored during the pass waits for the next
    // one.
    if (pending & kProcess) {
        if (auto callback = Get<ProcessEventCallback>(Event::Process, &user)) {
            m_log->BeginBlock(0, u"Process");
            m_log->LogValue(0, u"Progress", static_cast<double>(done));
            m_log->LogValue(0, u"Buffer usage", static_cast<double>(deviceBuffer));
            m_log->LogValue(0, u"Cache usage", static_cast<double>(cache));
            m_log->LogValue(0, u"Bytes written", bytesDone);
            m_log->LogValue(0, u"Bytes still to be written", bytesTotal);
            m_log->EndBlock(0);
            // Stored fractions become percentages here: 0.25 is reported as 25.
            callback(done * 100, deviceBuffer * 100, cache * 100, bytesDone, bytesTotal, user);
        }
    }
    if (pending & kAudioDecoder) {
        if (auto callback = Get<AudioDecoderEventCallback>(Event::AudioDecoder, &user))
            callback(decoderProgress * 100, decoderFile.WideStr(), 0, user);
    }
    if (pending & kVideoScanner) {
        if (auto callback = Get<VideoScannerEventCallback>(Event::VideoScanner, &user))
            callback(scanProgress * 100, scanFile.WideStr(), user);
    }

    // Events a callback queues during this pass are delivered in it too.
    while (!events.empty()) {
        // Called in place and removed afterwards, so the closure and its strings live until the
        // callback returns. Callbacks add to m_queue, not to this local queue.
        events.front()();
        events.pop_front();
        // Refilled only when empty, which keeps the order. With A and B taken and A's callback
        // queueing C, the calls run A, B, C and taken goes from 2 to 3.
        if (events.empty()) {
            std::lock_guard<std::mutex> guard(m_lock);
            events.swap(m_queue);
            m_jobEndQueued = false;
            taken = m_queuedCount;
        }
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Raised only after the callbacks have returned, so Flush never ends while one of its
        // events is still running. The maximum keeps the count from going back.
        m_deliveredCount = std::max(m_deliveredCount, taken);
    }
    // Several threads may be waiting in Flush, each for its own target.
    m_delivered.notify_all();
}

} // namespace RavIZA
