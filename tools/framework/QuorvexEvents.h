// The twenty engine events as the tools receive them: handler types, the
// message numbers that carry sixteen of them to the owner thread, and the
// records those messages hold.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "engine/support/public/kestrom.h"
#include "tools/framework/QuorvexHelpers.h"
#include "tools/framework/QuorvexTypes.h"

namespace Quorvex {

// A forward declaration is enough here, because the handler types take the wrapper only by
// reference.
class TQuorvexSDK;

// Zero means square pixels and not "nothing known", so a record that is merely zeroed would claim
// a ratio. That is why TVideoFormat starts with arUnknown.
enum TAspectRatio : std::uint8_t {
    arSquarePixels = 0,
    ar4x3Display = 1,
    ar16x9Display = 2,
    ar221x2Display = 3,
    arUnknown = 4
};

// A fresh record describes no usable video: Useable is false, the numbers are zero and the ratio
// is unknown. Test Useable before relying on the other fields.
struct TVideoFormat {
    bool Useable = false;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t BitRate = 0;
    double FPS = 0;
    TAspectRatio AspectRatio = arUnknown;
    std::int32_t Playtime = 0;
};

// The engine's stream record as the tools see it.
TVideoFormat VideoFormatFromEngine(const VideoFormat& format);

using TInfoTextEvent = std::function<void(TQuorvexSDK&, const SdkString& infoText, TInfoTextLevel level)>;
using TProcessEvent = std::function<void(TQuorvexSDK&, float percent, float deviceBuffer, float cache,
                                         double bytesWritten, double imageSize)>;
using TBurnFileEvent = std::function<void(TQuorvexSDK&, const SdkString& fileName)>;
using TEraseDoneEvent = std::function<void(TQuorvexSDK&, const SdkString& error)>;
using TFinalizeEvent = std::function<void(TQuorvexSDK&)>;
using TBurnDoneEvent = std::function<void(TQuorvexSDK&, const SdkString& error)>;
using TJobDoneEvent = std::function<void(TQuorvexSDK&)>;
using TAddFileEvent =
    std::function<void(TQuorvexSDK&, const SdkString& fullPath, const SdkString& jolietName, const SdkString& isoName,
                       const SdkString& udfName, double dateTime, double fileSize)>;
using TCreateDirEvent = std::function<void(TQuorvexSDK&, const SdkString& fullName, const SdkString& jolietName,
                                           const SdkString& isoName, const SdkString& udfName)>;
using TRemoveFileEvent = std::function<void(TQuorvexSDK&, const SdkString& fullPath, const SdkString& destinationPath,
                                            const SdkString& file)>;
using TAudioDecodeDoneEvent =
    std::function<void(TQuorvexSDK&, const SdkString& fileName, const SdkString& error, std::int32_t errorCode)>;
using TVideoScannerEvent = std::function<void(TQuorvexSDK&, float percent, const SdkString& fileName)>;
using TVideoScanDoneEvent = std::function<void(TQuorvexSDK&, const SdkString& fileName, const SdkString& error,
                                               std::int32_t errorCode, const TVideoFormat& currentFormat)>;
using TStartVerifyEvent = std::function<void(TQuorvexSDK&)>;
using TVerifyFileEvent = std::function<void(TQuorvexSDK&, const SdkString& fileName)>;
using TVerifyErrorEvent = std::function<void(TQuorvexSDK&, const SdkString& fileName, const SdkString& error)>;
using TVerifyDoneEvent = std::function<void(TQuorvexSDK&, std::int32_t numErrors)>;
using TVerifySectorEvent = std::function<void(TQuorvexSDK&, double sSector, double allSector, bool isGoodSector)>;
using TRawDataEvent = std::function<void(TQuorvexSDK&, std::int32_t lba, void* buffer, std::int32_t bufferSize,
                                         std::int32_t& read, std::int32_t& returnCode)>;
using TCompareFilesForArrangementEvent = std::function<void(
    TQuorvexSDK&, const TFileEntry& file1, const TFileEntry& file2, bool& shouldFirstFileGoBeforeSecond)>;
using TGetDeviceInfoEvent = std::function<void(TQuorvexSDK&, std::int32_t index)>;

// Messages that carry an event to the owner thread (user messages 1 to 16).
enum EngineMessage : std::uint32_t {
    // The first number is 1024 + 1 and the last 1024 + 16. The add-file, create-dir, remove-file,
    // file-comparison and device-info events have no number here and so no record below.
    WM_ENGINE_INFOTEXT = 1025,
    WM_ENGINE_PROCESS = 1026,
    WM_ENGINE_BURNFILE = 1027,
    WM_ENGINE_ERASEDONE = 1028,
    WM_ENGINE_FINALIZE = 1029,
    WM_ENGINE_BURNDONE = 1030,
    WM_ENGINE_JOBDONE = 1031,
    WM_ENGINE_AUDIODECODEDONE = 1032,
    WM_ENGINE_VIDEOSCANNER = 1033,
    WM_ENGINE_VIDEOSCANDONE = 1034,
    WM_ENGINE_STARTVERIFY = 1035,
    WM_ENGINE_VERIFYFILE = 1036,
    WM_ENGINE_VERIFYERROR = 1037,
    WM_ENGINE_VERIFYDONE = 1038,
    WM_ENGINE_RAWDATA = 1039,
    WM_ENGINE_VERIFYSECTOR = 1040,
};

// The handler gets the text by reference, but the record holds the string itself, since the
// message is read later on another thread. As in the other records, the fields stand in the order
// of the handler's arguments.
struct TInfoTextEventData {
    SdkString InfoText;
    TInfoTextLevel Level;
};
// The numbers have no default values, so a record declared without an initializer holds
// indeterminate ones. Brace initialization takes them in this order: percent, device buffer,
// cache, bytes written, image size.
struct TProcessEventData {
    float Percent, DeviceBuffer, Cache;
    double BytesWritten, ImageSize;
};
struct TBurnFileEventData {
    SdkString FileName;
};
struct TEraseDoneEventData {
    SdkString Error;
};
struct TBurnDoneEventData {
    SdkString Error;
};
struct TAudioDecodeDoneEventData {
    SdkString FileName, Error;
    std::int32_t ErrorCode;
};
struct TVideoScannerEventData {
    float Percent;
    SdkString FileName;
};
// CurrentFormat brings its own defaults, while ErrorCode has none and must be set by whoever fills
// the record.
struct TVideoScanDoneEventData {
    SdkString FileName, Error;
    std::int32_t ErrorCode;
    TVideoFormat CurrentFormat;
};
struct TVerifyFileEventData {
    SdkString FileName;
};
struct TVerifyErrorEventData {
    SdkString FileName, Error;
};
struct TVerifyDoneEventData {
    std::int32_t NumErrors;
};
struct TVerifySectorEventData {
    double sSector, allSector;
    bool isGoodSector;
};
// Buffer is a bare pointer to memory the record does not own, so that memory must stay valid until
// the handler has run. Read and ReturnCode match the handler's two reference parameters: they
// carry its answer back, and a sender that needs the answer has to keep the record alive and wait
// for the handler to return.
struct TRawDataEventData {
    std::int32_t LBA;
    void* Buffer;
    std::int32_t BufferSize;
    std::int32_t Read;
    std::int32_t ReturnCode;
};
// The three messages without arguments.
struct TFinalizeEventData {};
// Empty types like this one let EngineMessageRecord name a Type for messages without arguments
// too, so code written against the table needs no special case for them.
struct TJobDoneEventData {};
struct TStartVerifyEventData {};

// One handler slot: tools assign handlers on any thread while the engine's
// threads look at them, so the slot copies under a lock.
template <class Handler>
class EventSlot {
public:
    // Stores the handler, then runs the listener on the calling thread. Passing an empty handler
    // clears the slot and runs the listener as well, which is how a listener learns that an event
    // is no longer wanted.
    void Set(Handler handler)
    {
        // The listener is copied under the lock but called after it is released. The mutex is not
        // recursive, so a listener that asks this slot for Assigned or Get would otherwise
        // deadlock. With two Sets at once, a listener may already see the later handler, so it
        // should read the slot's state and not assume which Set woke it.
        std::function<void()> listener;
        {
            // The slot's old handler is released while the lock is held, so destroying what a
            // handler captured must not call back into the same slot.
            std::lock_guard<std::mutex> guard(m_lock);
            m_handler = std::move(handler);
            listener = m_listener;
        }
        if (listener)
            listener();
    }
    // Runs after every Set, for an event the engine is told about only
    // while a handler is assigned.
    void SetListener(std::function<void()> listener)
    {
        // Installing a listener does not run it. A handler assigned earlier goes unannounced until
        // the next Set, so the listener belongs in place before the first handler.
        std::lock_guard<std::mutex> guard(m_lock);
        m_listener = std::move(listener);
    }
    Handler Get() const
    {
        // The caller invokes the returned copy without the lock, so a handler may replace itself
        // or take its time without blocking Set. The price is that an old handler can still be
        // running, or start, just after Set has replaced it. Calling an empty std::function
        // throws, so test the copy itself.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_handler;
    }
    bool Assigned() const
    {
        // The answer is a snapshot and may be outdated on return. Use it to decide whether an
        // event is worth preparing, and Get for the call itself.
        std::lock_guard<std::mutex> guard(m_lock);
        return static_cast<bool>(m_handler);
    }

private:
    // Mutable so that the const readers can lock it. A mutex cannot be copied, so neither the slot
    // nor TQuorvexEvents can be.
    mutable std::mutex m_lock;
    Handler m_handler;
    std::function<void()> m_listener;
};

// The handlers of one wrapper.
struct TQuorvexEvents {
    // Each slot has its own lock and none covers the whole set, so a thread that replaces several
    // handlers may be observed with only some of them changed.
    EventSlot<TInfoTextEvent> OnInfoText;
    EventSlot<TProcessEvent> OnProcess;
    EventSlot<TBurnFileEvent> OnBurnFile;
    EventSlot<TEraseDoneEvent> OnEraseDone;
    EventSlot<TFinalizeEvent> OnFinalize;
    EventSlot<TBurnDoneEvent> OnBurnDone;
    EventSlot<TJobDoneEvent> OnJobDone;
    EventSlot<TAddFileEvent> OnAddFile;
    EventSlot<TCreateDirEvent> OnCreateDir;
    EventSlot<TRemoveFileEvent> OnRemoveFile;
    EventSlot<TAudioDecodeDoneEvent> OnAudioDecodeDone;
    EventSlot<TVideoScannerEvent> OnVideoScanner;
    EventSlot<TVideoScanDoneEvent> OnVideoScanDone;
    EventSlot<TStartVerifyEvent> OnStartVerify;
    EventSlot<TVerifyFileEvent> OnVerifyFile;
    EventSlot<TVerifyErrorEvent> OnVerifyError;
    EventSlot<TVerifyDoneEvent> OnVerifyDone;
    EventSlot<TVerifySectorEvent> OnVerifySector;
    EventSlot<TRawDataEvent> OnRawData;
    // The handler answers through its bool reference, so whoever asks must give that variable a
    // value first in case the handler leaves it alone.
    EventSlot<TCompareFilesForArrangementEvent> OnCompareFilesForArrangement;
    EventSlot<TGetDeviceInfoEvent> OnGetDeviceInfo;
};

// The record each message carries and the handler slot of its event: the
// message number names the event, the record type its arguments, so the
// owner thread's side needs no casts.
template <EngineMessage Number>
struct EngineMessageRecord;
// Slot is a pointer to member, declared auto because its type differs with each handler type. For
// WM_ENGINE_PROCESS, Type is TProcessEventData, and (events.*Slot).Get() returns a TProcessEvent.
// The primary template has no definition, so using a number without a row fails to compile.
#define QUORVEX_MESSAGE_RECORD(number, record, slot)                                                                   \
    template <>                                                                                                        \
    struct EngineMessageRecord<number> {                                                                               \
        using Type = record;                                                                                           \
        static constexpr auto Slot = &TQuorvexEvents::slot;                                                            \
    };
// A new message needs an enum value, a record, a slot and a row here. The compiler checks that the
// names exist, not that record and slot belong together.
QUORVEX_MESSAGE_RECORD(WM_ENGINE_INFOTEXT, TInfoTextEventData, OnInfoText)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_PROCESS, TProcessEventData, OnProcess)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_BURNFILE, TBurnFileEventData, OnBurnFile)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_ERASEDONE, TEraseDoneEventData, OnEraseDone)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_FINALIZE, TFinalizeEventData, OnFinalize)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_BURNDONE, TBurnDoneEventData, OnBurnDone)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_JOBDONE, TJobDoneEventData, OnJobDone)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_AUDIODECODEDONE, TAudioDecodeDoneEventData, OnAudioDecodeDone)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_VIDEOSCANNER, TVideoScannerEventData, OnVideoScanner)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_VIDEOSCANDONE, TVideoScanDoneEventData, OnVideoScanDone)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_STARTVERIFY, TStartVerifyEventData, OnStartVerify)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_VERIFYFILE, TVerifyFileEventData, OnVerifyFile)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_VERIFYERROR, TVerifyErrorEventData, OnVerifyError)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_VERIFYDONE, TVerifyDoneEventData, OnVerifyDone)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_RAWDATA, TRawDataEventData, OnRawData)
QUORVEX_MESSAGE_RECORD(WM_ENGINE_VERIFYSECTOR, TVerifySectorEventData, OnVerifySector)
#undef QUORVEX_MESSAGE_RECORD

template <EngineMessage Number>
using EngineMessageRecordType = typename EngineMessageRecord<Number>::Type;

} // namespace Quorvex
