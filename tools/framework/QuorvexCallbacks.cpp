// The engine's callbacks turned into the wrapper's events. Sixteen travel
// to the owner thread as a message record (the engine's thread waits until
// the handler has run); the adding, folder, removing and ordering events
// run at once on the engine's calling thread. No handler, no message.
#include "tools/framework/QuorvexSDK.h"

namespace Quorvex {

namespace {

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
    result.AspectRatio = format.AspectRatio >= arSquarePixels && format.AspectRatio <= arUnknown
                             ? static_cast<TAspectRatio>(format.AspectRatio)
                             : arUnknown;
    result.Playtime = format.PlayTime;
    return result;
}

struct QuorvexCallbacks {
    static TQuorvexSDK& Sdk(void* userData) { return *static_cast<TQuorvexSDK*>(userData); }

    // Runs the handler for one message on the owner thread.
    static void DispatchEvent(TQuorvexSDK& sdk, EngineMessage message, void* data)
    {
        TQuorvexEvents& ev = sdk.m_events;
        switch (message) {
        case WM_ENGINE_INFOTEXT:
            if (auto h = ev.OnInfoText.Get()) {
                auto* d = static_cast<TInfoTextEventData*>(data);
                h(sdk, d->InfoText, d->Level);
            }
            break;
        case WM_ENGINE_PROCESS:
            if (auto h = ev.OnProcess.Get()) {
                auto* d = static_cast<TProcessEventData*>(data);
                h(sdk, d->Percent, d->DeviceBuffer, d->Cache, d->BytesWritten, d->ImageSize);
            }
            break;
        case WM_ENGINE_BURNFILE:
            if (auto h = ev.OnBurnFile.Get())
                h(sdk, static_cast<TBurnFileEventData*>(data)->FileName);
            break;
        case WM_ENGINE_ERASEDONE:
            if (auto h = ev.OnEraseDone.Get())
                h(sdk, static_cast<TEraseDoneEventData*>(data)->Error);
            break;
        case WM_ENGINE_FINALIZE:
            if (auto h = ev.OnFinalize.Get())
                h(sdk);
            break;
        case WM_ENGINE_BURNDONE:
            if (auto h = ev.OnBurnDone.Get())
                h(sdk, static_cast<TBurnDoneEventData*>(data)->Error);
            break;
        case WM_ENGINE_JOBDONE:
            if (auto h = ev.OnJobDone.Get())
                h(sdk);
            break;
        case WM_ENGINE_AUDIODECODEDONE:
            if (auto h = ev.OnAudioDecodeDone.Get()) {
                auto* d = static_cast<TAudioDecodeDoneEventData*>(data);
                h(sdk, d->FileName, d->Error, d->ErrorCode);
            }
            break;
        case WM_ENGINE_VIDEOSCANNER:
            if (auto h = ev.OnVideoScanner.Get()) {
                auto* d = static_cast<TVideoScannerEventData*>(data);
                h(sdk, d->Percent, d->FileName);
            }
            break;
        case WM_ENGINE_VIDEOSCANDONE:
            if (auto h = ev.OnVideoScanDone.Get()) {
                auto* d = static_cast<TVideoScanDoneEventData*>(data);
                h(sdk, d->FileName, d->Error, d->ErrorCode, d->CurrentFormat);
            }
            break;
        case WM_ENGINE_STARTVERIFY:
            if (auto h = ev.OnStartVerify.Get())
                h(sdk);
            break;
        case WM_ENGINE_VERIFYFILE:
            if (auto h = ev.OnVerifyFile.Get())
                h(sdk, static_cast<TVerifyFileEventData*>(data)->FileName);
            break;
        case WM_ENGINE_VERIFYERROR:
            if (auto h = ev.OnVerifyError.Get()) {
                auto* d = static_cast<TVerifyErrorEventData*>(data);
                h(sdk, d->FileName, d->Error);
            }
            break;
        case WM_ENGINE_VERIFYDONE:
            if (auto h = ev.OnVerifyDone.Get())
                h(sdk, static_cast<TVerifyDoneEventData*>(data)->NumErrors);
            break;
        case WM_ENGINE_RAWDATA:
            if (auto h = ev.OnRawData.Get()) {
                auto* d = static_cast<TRawDataEventData*>(data);
                h(sdk, d->LBA, d->Buffer, d->BufferSize, d->Read, d->ReturnCode);
            }
            break;
        case WM_ENGINE_VERIFYSECTOR:
            if (auto h = ev.OnVerifySector.Get()) {
                auto* d = static_cast<TVerifySectorEventData*>(data);
                h(sdk, d->sSector, d->allSector, d->isGoodSector);
            }
            break;
        }
    }

    static void Send(TQuorvexSDK& sdk, EngineMessage message, void* data)
    {
        sdk.m_dispatcher->Send([&] { DispatchEvent(sdk, message, data); });
    }

    static void InfoText(const char16_t* text, int32_t level, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (!sdk.m_events.OnInfoText.Assigned() || level < 0 || level > sdk.m_infoTextLevel)
            return;
        TInfoTextEventData data{Copy(text), static_cast<TInfoTextLevel>(level)};
        Send(sdk, WM_ENGINE_INFOTEXT, &data);
    }

    static void Process(float percent, float deviceBuffer, float cache, double bytesWritten, double imageSize,
                        void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (!sdk.m_events.OnProcess.Assigned())
            return;
        TProcessEventData data{percent, deviceBuffer, cache, bytesWritten, imageSize};
        Send(sdk, WM_ENGINE_PROCESS, &data);
    }

    static void BurnFile(const char16_t* fileName, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (!sdk.m_events.OnBurnFile.Assigned())
            return;
        TBurnFileEventData data{Copy(fileName)};
        Send(sdk, WM_ENGINE_BURNFILE, &data);
    }

    static void EraseDone(const char16_t* errorText, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (!sdk.m_events.OnEraseDone.Assigned())
            return;
        TEraseDoneEventData data{Copy(errorText)};
        Send(sdk, WM_ENGINE_ERASEDONE, &data);
    }

    static void Finalize(void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (sdk.m_events.OnFinalize.Assigned())
            Send(sdk, WM_ENGINE_FINALIZE, nullptr);
    }

    static void BurnDone(const char16_t* errorText, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (!sdk.m_events.OnBurnDone.Assigned())
            return;
        TBurnDoneEventData data{Copy(errorText)};
        Send(sdk, WM_ENGINE_BURNDONE, &data);
    }

    static void JobDone(void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (sdk.m_events.OnJobDone.Assigned())
            Send(sdk, WM_ENGINE_JOBDONE, nullptr);
    }

    static void AddFile(const char16_t* fullPath, const char16_t* jolietName, const char16_t* isoName,
                        const char16_t* udfName, double dateTime, double fileSize, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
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
        TQuorvexSDK& sdk = Sdk(userData);
        if (!sdk.m_events.OnAudioDecodeDone.Assigned())
            return;
        TAudioDecodeDoneEventData data{Copy(fileName), Copy(errorText), errorCode};
        Send(sdk, WM_ENGINE_AUDIODECODEDONE, &data);
    }

    static void VideoScanner(float percent, const char16_t* fileName, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (!sdk.m_events.OnVideoScanner.Assigned())
            return;
        TVideoScannerEventData data{percent, Copy(fileName)};
        Send(sdk, WM_ENGINE_VIDEOSCANNER, &data);
    }

    static void VideoScanDone(const char16_t* fileName, const char16_t* errorText, int32_t errorCode,
                              VideoFormat format, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (!sdk.m_events.OnVideoScanDone.Assigned())
            return;
        TVideoScanDoneEventData data{Copy(fileName), Copy(errorText), errorCode, VideoFormatFromEngine(format)};
        Send(sdk, WM_ENGINE_VIDEOSCANDONE, &data);
    }

    static void StartVerify(void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (sdk.m_events.OnStartVerify.Assigned())
            Send(sdk, WM_ENGINE_STARTVERIFY, nullptr);
    }

    static void VerifyFile(const char16_t* fileName, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (!sdk.m_events.OnVerifyFile.Assigned())
            return;
        TVerifyFileEventData data{Copy(fileName)};
        Send(sdk, WM_ENGINE_VERIFYFILE, &data);
    }

    static void VerifyError(const char16_t* fileName, const char16_t* errorText, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (!sdk.m_events.OnVerifyError.Assigned())
            return;
        TVerifyErrorEventData data{Copy(fileName), Copy(errorText)};
        Send(sdk, WM_ENGINE_VERIFYERROR, &data);
    }

    static void VerifyDone(int32_t numErrors, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (!sdk.m_events.OnVerifyDone.Assigned())
            return;
        TVerifyDoneEventData data{numErrors};
        Send(sdk, WM_ENGINE_VERIFYDONE, &data);
    }

    static void VerifySector(double sector, double allSectors, int32_t isGoodSector, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (!sdk.m_events.OnVerifySector.Assigned())
            return;
        TVerifySectorEventData data{sector, allSectors, isGoodSector != 0};
        Send(sdk, WM_ENGINE_VERIFYSECTOR, &data);
    }

    static int32_t RawData(int32_t lba, void* buffer, int32_t bufferSize, int32_t* read, void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        if (!sdk.m_events.OnRawData.Assigned())
            return 0;
        TRawDataEventData data{lba, buffer, bufferSize, read ? *read : 0, 0};
        Send(sdk, WM_ENGINE_RAWDATA, &data);
        if (read)
            *read = data.Read;
        return data.ReturnCode;
    }

    static uint8_t CompareFilesForArrangement(const FileEntryRecord* first, const FileEntryRecord* second,
                                              void* userData)
    {
        TQuorvexSDK& sdk = Sdk(userData);
        auto h = sdk.m_events.OnCompareFilesForArrangement.Get();
        if (!h)
            return 0;
        bool firstGoesFirst = false;
        h(sdk, first, second, firstGoesFirst);
        return firstGoesFirst ? 1 : 0;
    }
};

void TQuorvexSDK::RegisterCallbacks()
{
    using C = QuorvexCallbacks;
    const EngineEntryPoints& fn = m_library.Fn();
    void* self = this;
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
    RegisterFileOrder();
}

// Registered only while the tool has a handler: with a callback set the
// engine asks the host to compare files when it lays the disc out.
void TQuorvexSDK::RegisterFileOrder()
{
    const bool wanted = m_events.OnCompareFilesForArrangement.Assigned();
    m_library.Fn().SetCompareFilesForArrangementEventCallback(
        wanted ? &QuorvexCallbacks::CompareFilesForArrangement : nullptr, this);
}

} // namespace Quorvex
