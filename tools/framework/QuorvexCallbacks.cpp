// The engine's callbacks turned into the wrapper's events. Sixteen travel
// to the owner thread as a message record (the engine's thread waits until
// the handler has run); the adding, folder, removing and ordering events
// run at once on the engine's calling thread. No handler, no message.
#include "tools/framework/QuorvexSDK.h"

namespace Quorvex {

namespace {

// Turns the engine's text into a string of the wrapper's own, so a record does not depend on the
// engine's memory. Null becomes an empty string, which is why handlers never see a null text.
SdkString Copy(const char16_t* text)
{
    return text ? SdkString(text) : SdkString();
}

} // namespace

TVideoFormat VideoFormatFromEngine(const VideoFormat& format)
{
    TVideoFormat result;
    // The engine's record says whether the format check refused the stream.
    result.Useable = format.Refused == 0;
    result.Width = format.Width;
    result.Height = format.Height;
    result.BitRate = format.BitRate;
    result.FPS = format.FrameRate;
    // The engine's number is checked against the enumeration's range before the cast, so a value
    // outside arSquarePixels to arUnknown arrives as arUnknown and not as an enumerator that does
    // not exist.
    result.AspectRatio = format.AspectRatio >= arSquarePixels && format.AspectRatio <= arUnknown
                             ? static_cast<TAspectRatio>(format.AspectRatio)
                             : arUnknown;
    result.Playtime = format.PlayTime;
    return result;
}

namespace {

// The owner thread's side of each message: the record's fields handed to
// the handler, looked up again in case it was removed meanwhile.
void Deliver(TQuorvexSDK& sdk, TInfoTextEventData& d)
{
    if (auto h = sdk.Events().OnInfoText.Get())
        h(sdk, d.InfoText, d.Level);
}
// The record's type alone selects the overload when Send calls Deliver. A new message therefore
// needs a record type and an overload of its own; without the overload, its Send does not compile.
void Deliver(TQuorvexSDK& sdk, TProcessEventData& d)
{
    if (auto h = sdk.Events().OnProcess.Get())
        h(sdk, d.Percent, d.DeviceBuffer, d.Cache, d.BytesWritten, d.ImageSize);
}
void Deliver(TQuorvexSDK& sdk, TBurnFileEventData& d)
{
    if (auto h = sdk.Events().OnBurnFile.Get())
        h(sdk, d.FileName);
}
void Deliver(TQuorvexSDK& sdk, TEraseDoneEventData& d)
{
    if (auto h = sdk.Events().OnEraseDone.Get())
        h(sdk, d.Error);
}
// The record carries nothing for the handler; it is there to select this overload.
void Deliver(TQuorvexSDK& sdk, TFinalizeEventData&)
{
    if (auto h = sdk.Events().OnFinalize.Get())
        h(sdk);
}
void Deliver(TQuorvexSDK& sdk, TBurnDoneEventData& d)
{
    if (auto h = sdk.Events().OnBurnDone.Get())
        h(sdk, d.Error);
}
void Deliver(TQuorvexSDK& sdk, TJobDoneEventData&)
{
    if (auto h = sdk.Events().OnJobDone.Get())
        h(sdk);
}
void Deliver(TQuorvexSDK& sdk, TAudioDecodeDoneEventData& d)
{
    if (auto h = sdk.Events().OnAudioDecodeDone.Get())
        h(sdk, d.FileName, d.Error, d.ErrorCode);
}
void Deliver(TQuorvexSDK& sdk, TVideoScannerEventData& d)
{
    if (auto h = sdk.Events().OnVideoScanner.Get())
        h(sdk, d.Percent, d.FileName);
}
void Deliver(TQuorvexSDK& sdk, TVideoScanDoneEventData& d)
{
    if (auto h = sdk.Events().OnVideoScanDone.Get())
        h(sdk, d.FileName, d.Error, d.ErrorCode, d.CurrentFormat);
}
void Deliver(TQuorvexSDK& sdk, TStartVerifyEventData&)
{
    if (auto h = sdk.Events().OnStartVerify.Get())
        h(sdk);
}
void Deliver(TQuorvexSDK& sdk, TVerifyFileEventData& d)
{
    if (auto h = sdk.Events().OnVerifyFile.Get())
        h(sdk, d.FileName);
}
void Deliver(TQuorvexSDK& sdk, TVerifyErrorEventData& d)
{
    if (auto h = sdk.Events().OnVerifyError.Get())
        h(sdk, d.FileName, d.Error);
}
void Deliver(TQuorvexSDK& sdk, TVerifyDoneEventData& d)
{
    if (auto h = sdk.Events().OnVerifyDone.Get())
        h(sdk, d.NumErrors);
}
// The record is passed by non-const reference because RawData reads Read and ReturnCode back from
// it once the handler has run.
void Deliver(TQuorvexSDK& sdk, TRawDataEventData& d)
{
    if (auto h = sdk.Events().OnRawData.Get())
        h(sdk, d.LBA, d.Buffer, d.BufferSize, d.Read, d.ReturnCode);
}
void Deliver(TQuorvexSDK& sdk, TVerifySectorEventData& d)
{
    if (auto h = sdk.Events().OnVerifySector.Get())
        h(sdk, d.sSector, d.allSector, d.isGoodSector);
}

} // namespace

// The engine takes plain function pointers, so the callbacks are static and find their object
// through userData. The usual path is callback, SendIfHandled, Send, the dispatcher, then Deliver
// on the owner thread. AddFile, CreateDir, RemoveFile and CompareFilesForArrangement call their
// handlers directly, and RawData uses Send itself because it has results to return.
struct QuorvexCallbacks {
    // userData must be the TQuorvexSDK pointer that RegisterCallbacks passed. The cast back from
    // void* holds only for exactly that type, not for a pointer to a base or derived class.
    static TQuorvexSDK& Sdk(void* userData) { return *static_cast<TQuorvexSDK*>(userData); }

    // Sends message Number with its record to the owner thread and waits
    // until its handler has run there.
    template <EngineMessage Number>
    static void Send(TQuorvexSDK& sdk, EngineMessageRecordType<Number>& record)
    {
        // The lambda may capture by reference because the dispatcher returns only after the call
        // has run or was refused, and the record lives on the waiting thread's stack until then.
        // After Close the handler is skipped and the engine's thread goes on.
        sdk.m_dispatcher->Send([&] { Deliver(sdk, record); });
    }

    // Sends message Number with the record makeRecord builds, only when the
    // tool has a handler for its event.
    template <EngineMessage Number, class MakeRecord>
    static void SendIfHandled(void* userData, MakeRecord makeRecord)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        // Slot is a pointer to the event's member, so the message number fixes both the event and
        // the record type. Testing it before makeRecord runs spares the string copies and the
        // thread switch when nobody listens.
        if (!(sdk.m_events.*EngineMessageRecord<Number>::Slot).Assigned())
            return;
        // Built here, on the engine's thread, while the pointers the engine passed to the callback
        // are still valid.
        EngineMessageRecordType<Number> record = makeRecord();
        Send<Number>(sdk, record);
    }
    // For messages without data: the record is value-initialised and takes the same path as the
    // others.
    template <EngineMessage Number>
    static void SendIfHandled(void* userData)
    {
        SendIfHandled<Number>(userData, [] { return EngineMessageRecordType<Number>{}; });
    }

    // The text is kept before the level filter and without asking for a handler, so the reason for
    // a failure is on record even in a tool that ignores OnInfoText.
    static void InfoText(const char16_t* text, int32_t level, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        // The engine says at level 0 what a failure was about.
        if (level == ilInfo)
            sdk.KeepInfoText(text);
        // With m_infoTextLevel at 1, levels 0 and 1 pass and 2 is dropped. The lower bound also
        // keeps negative numbers out of the cast to TInfoTextLevel.
        if (level < 0 || level > sdk.m_infoTextLevel)
            return;
        SendIfHandled<WM_ENGINE_INFOTEXT>(userData, [&] {
            return TInfoTextEventData{Copy(text), static_cast<TInfoTextLevel>(level)};
        });
    }

    static void Process(float percent, float deviceBuffer, float cache, double bytesWritten, double imageSize,
                        void* userData)
    {
        // The engine's thread waits for the handler at every progress report, so a slow OnProcess
        // handler slows the job itself.
        SendIfHandled<WM_ENGINE_PROCESS>(userData, [&] {
            return TProcessEventData{percent, deviceBuffer, cache, bytesWritten, imageSize};
        });
    }

    static void BurnFile(const char16_t* fileName, void* userData)
    {
        SendIfHandled<WM_ENGINE_BURNFILE>(userData, [&] { return TBurnFileEventData{Copy(fileName)}; });
    }

    static void EraseDone(const char16_t* errorText, void* userData)
    {
        // A null error text reaches the handler as an empty string, here and in BurnDone.
        SendIfHandled<WM_ENGINE_ERASEDONE>(userData, [&] { return TEraseDoneEventData{Copy(errorText)}; });
    }

    static void Finalize(void* userData) { SendIfHandled<WM_ENGINE_FINALIZE>(userData); }

    static void BurnDone(const char16_t* errorText, void* userData)
    {
        SendIfHandled<WM_ENGINE_BURNDONE>(userData, [&] { return TBurnDoneEventData{Copy(errorText)}; });
    }

    static void JobDone(void* userData)
    {
        // Done outside SendIfHandled, so the handle is closed even without an OnJobDone handler.
        // It must also come before the event: a handler may start the next rip, and closing
        // afterwards would take that rip's new handle away.
        Sdk(userData).CloseRipTagsHandle();
        SendIfHandled<WM_ENGINE_JOBDONE>(userData);
    }

    static void AddFile(const char16_t* fullPath, const char16_t* jolietName, const char16_t* isoName,
                        const char16_t* udfName, double dateTime, double fileSize, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        // A single lookup both tests and fetches the handler. It runs inside the engine's call
        // without the dispatcher, so it must not count on being on the owner thread.
        if (auto h = sdk.m_events.OnAddFile.Get())
            h(sdk, Copy(fullPath), Copy(jolietName), Copy(isoName), Copy(udfName), dateTime, fileSize);
    }

    static void CreateDir(const char16_t* fullName, const char16_t* jolietName, const char16_t* isoName,
                          const char16_t* udfName, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (auto h = sdk.m_events.OnCreateDir.Get())
            h(sdk, Copy(fullName), Copy(jolietName), Copy(isoName), Copy(udfName));
    }

    static void RemoveFile(const char16_t* fullPath, const char16_t* destinationPath, const char16_t* fileName,
                           void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (auto h = sdk.m_events.OnRemoveFile.Get())
            h(sdk, Copy(fullPath), Copy(destinationPath), Copy(fileName));
    }

    static void AudioDecodeDone(const char16_t* fileName, const char16_t* errorText, int32_t errorCode, void* userData)
    {
        SendIfHandled<WM_ENGINE_AUDIODECODEDONE>(userData, [&] {
            return TAudioDecodeDoneEventData{Copy(fileName), Copy(errorText), errorCode};
        });
    }

    static void VideoScanner(float percent, const char16_t* fileName, void* userData)
    {
        SendIfHandled<WM_ENGINE_VIDEOSCANNER>(userData, [&] {
            return TVideoScannerEventData{percent, Copy(fileName)};
        });
    }

    static void VideoScanDone(const char16_t* fileName, const char16_t* errorText, int32_t errorCode,
                              VideoFormat format, void* userData)
    {
        SendIfHandled<WM_ENGINE_VIDEOSCANDONE>(userData, [&] {
            // The format is converted before the record crosses threads, so the handler gets
            // Useable and a checked aspect ratio and not the engine's own record.
            return TVideoScanDoneEventData{Copy(fileName), Copy(errorText), errorCode, VideoFormatFromEngine(format)};
        });
    }

    static void StartVerify(void* userData) { SendIfHandled<WM_ENGINE_STARTVERIFY>(userData); }

    static void VerifyFile(const char16_t* fileName, void* userData)
    {
        SendIfHandled<WM_ENGINE_VERIFYFILE>(userData, [&] { return TVerifyFileEventData{Copy(fileName)}; });
    }

    static void VerifyError(const char16_t* fileName, const char16_t* errorText, void* userData)
    {
        SendIfHandled<WM_ENGINE_VERIFYERROR>(userData, [&] {
            return TVerifyErrorEventData{Copy(fileName), Copy(errorText)};
        });
    }

    static void VerifyDone(int32_t numErrors, void* userData)
    {
        SendIfHandled<WM_ENGINE_VERIFYDONE>(userData, [&] { return TVerifyDoneEventData{numErrors}; });
    }

    static void VerifySector(double sector, double allSectors, int32_t isGoodSector, void* userData)
    {
        SendIfHandled<WM_ENGINE_VERIFYSECTOR>(userData, [&] {
            // The engine's number becomes a bool: any nonzero value means a good sector.
            return TVerifySectorEventData{sector, allSectors, isGoodSector != 0};
        });
    }

    static int32_t RawData(int32_t lba, void* buffer, int32_t bufferSize, int32_t* read, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        // Without a handler the answer is 0 and *read keeps the value the engine put there.
        if (!sdk.m_events.OnRawData.Assigned())
            return 0;
        // The buffer is handed on as a pointer, not copied, so the handler works on the engine's
        // own memory and must not keep it after returning. A null read counts as 0. ReturnCode
        // starts at 0, so if the dispatcher is closed the engine gets 0 and its own read count
        // back.
        TRawDataEventData data{lba, buffer, bufferSize, read ? *read : 0, 0};
        Send<WM_ENGINE_RAWDATA>(sdk, data);
        if (read)
            *read = data.Read;
        return data.ReturnCode;
    }

    static uint8_t CompareFilesForArrangement(const FileEntryRecord* first, const FileEntryRecord* second,
                                              void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        auto h = sdk.m_events.OnCompareFilesForArrangement.Get();
        // Asked again although the callback is registered only with a handler, since the handler
        // can be removed before RegisterFileOrder runs again.
        if (!h)
            return 0;
        if (!first || !second)
            return 0;
        // Starts as false, so a handler that leaves it alone gives the same answer, 0, as a
        // missing handler or a null record.
        bool firstGoesFirst = false;
        h(sdk, FileEntryFromEngine(*first), FileEntryFromEngine(*second), firstGoesFirst);
        return firstGoesFirst ? 1 : 0;
    }
};

// Needs the library loaded, since every setter comes from its function table. The engine is given
// this object's address, so the object must stay where it is and outlive the callbacks.
void TQuorvexSDK::RegisterCallbacks()
{
    using C = QuorvexCallbacks;
    const EngineEntryPoints& fn = m_library.Fn();
    void* self = this;
    // Asks the engine for every level up to ilHighDebug and leaves the choice to InfoText, so a
    // change of m_infoTextLevel takes effect without registering again.
    fn.SetInfoTextEventCallback(&C::InfoText, ilHighDebug, self);
    fn.SetProcessEventCallback(&C::Process, self);
    fn.SetBurnFileEventCallback(&C::BurnFile, self);
    fn.SetEraseDoneEventCallback(&C::EraseDone, self);
    fn.SetFinalizeEventCallback(&C::Finalize, self);
    fn.SetBurnDoneEventCallback(&C::BurnDone, self);
    fn.SetJobDoneEventCallback(&C::JobDone, self);
    fn.SetAddFileEventCallback(&C::AddFile, self);
    fn.SetCreateDirEventCallback(&C::CreateDir, self);
    fn.SetRemoveFileEventCallback(&C::RemoveFile, self);
    fn.SetAudioDecodeDoneEventCallback(&C::AudioDecodeDone, self);
    fn.SetVideoScannerEventCallback(&C::VideoScanner, self);
    fn.SetVideoScanDoneEventCallback(&C::VideoScanDone, self);
    fn.SetStartVerifyEventCallback(&C::StartVerify, self);
    fn.SetVerifyFileEventCallback(&C::VerifyFile, self);
    fn.SetVerifyErrorEventCallback(&C::VerifyError, self);
    fn.SetVerifyDoneEventCallback(&C::VerifyDone, self);
    fn.SetVerifySectorEventCallback(&C::VerifySector, self);
    fn.SetRAWDataEventCallback(&C::RawData, self);
    // Kept apart from the fixed registrations above because this one depends on a handler and has
    // to be repeated when that handler is set or removed.
    RegisterFileOrder();
}

// Registered only while the tool has a handler: with a callback set the
// engine asks the host to compare files when it lays the disc out.
void TQuorvexSDK::RegisterFileOrder()
{
    const bool wanted = m_events.OnCompareFilesForArrangement.Assigned();
    // Passing nullptr takes an earlier callback away, so this one call serves for both switching
    // on and switching off.
    m_library.Fn().SetCompareFilesForArrangementEventCallback(
        wanted ? &QuorvexCallbacks::CompareFilesForArrangement : nullptr, this);
}

} // namespace Quorvex
