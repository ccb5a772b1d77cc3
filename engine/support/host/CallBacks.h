#pragma once

#include <cstdint>

#include "engine/support/host/LanguageManager.h"
#include "engine/support/text/KString.h"

class KLogger;
struct VideoFormat;
struct FileEntryRecord;

// The engine's event dispatcher as the lower layers see it. The engine
// interface layer derives its dispatcher (event thread, host callbacks)
// from this class; tests use a fake. It outlives every driver, job and
// tree that keeps a pointer to it.
class CallBacks : public LanguageManager {
public:
    // Stores changed progress values for the event thread (fractions
    // 0..1, byte counts); returns at once.
    virtual void SetProgress(float done, float deviceBuffer, float cache, double bytesDone, double bytesTotal) = 0;
    // Queues the burn-done event; an empty text means success.
    virtual void OnBurnDone(const KString& errorText) = 0;
    // Queues the finalize event.
    virtual void OnFinalize() = 0;
    // Queues the burn-file event: the item whose data is read next.
    virtual void OnBurnFile(const KString& name) = 0;
    // Queues an information text of level 0 (most important) to 3.
    virtual void OnInfoText(const KString& text, int level) = 0;
    // Calls the host's remove-file callback at once.
    virtual void OnRemoveFile(const KString& fullPath, const KString& folderPath, const KString& sourcePath) = 0;
    // Queue the verification events: its start, the file being compared,
    // a file that failed with the reason, a chunk of sectors compared
    // (good: 1 when it matched), and the end with the error count.
    virtual void OnStartVerify() = 0;
    virtual void OnVerifyFile(const KString& fileName) = 0;
    virtual void OnVerifyError(const KString& fileName, const KString& errorText) = 0;
    virtual void OnVerifySector(double sector, double count, int good) = 0;
    virtual void OnVerifyDone(int errorCount) = 0;
    // Queues the erase-done event; an empty text means success.
    virtual void OnEraseDone(const KString& errorText) { (void)errorText; }
    // "DebugMsg:" line with the text and level; levels above 50 dropped.
    virtual void LogDebugMessage(const KString& text, int level) = 0;
    // The engine log the events are written to.
    virtual KLogger* GetLogger() = 0;

    // Called at once on the calling thread when a project takes a file or
    // creates a folder.
    virtual void OnAddFile(const KString& sourcePath, const KString& name, const KString& isoName,
                           const KString& udfName, std::int64_t timeStamp, std::uint32_t attributes, std::int64_t size)
    {
        (void)sourcePath, (void)name, (void)isoName, (void)udfName, (void)timeStamp, (void)attributes, (void)size;
    }
    virtual void OnCreateDir(const KString& fullName, const KString& name, const KString& isoName,
                             const KString& udfName)
    {
        (void)fullName, (void)name, (void)isoName, (void)udfName;
    }
    // The scan of an MPEG file: its progress (0..1) stored for the event
    // thread, and its end queued with the code and the format found.
    virtual void OnVideoScanProgress(float done, const KString& fileName) { (void)done, (void)fileName; }
    virtual void OnVideoScanDone(const KString& fileName, int errorCode, const VideoFormat& format)
    {
        (void)fileName, (void)errorCode, (void)format;
    }
    // An audio track's source was decoded to its end (or failed): called
    // at once on the thread that decoded it; errorCode 0 when it was whole.
    virtual void OnAudioDecodeDone(const KString& fileName, int errorCode) { (void)fileName, (void)errorCode; }
    // Decoding progress of an audio track's source (fraction 0..1), stored
    // for the event thread.
    virtual void OnAudioDecoderProgress(float done, const KString& fileName, int fileType)
    {
        (void)done, (void)fileName, (void)fileType;
    }
    // The host's order of the files on the disc: true when first goes
    // before second; false when the host set no order.
    virtual bool HasFileOrder() { return false; }
    virtual bool CompareFilesForArrangement(const FileEntryRecord& first, const FileEntryRecord& second)
    {
        (void)first, (void)second;
        return false;
    }
    // The host's RAW-data callback, called at once on the calling (job)
    // thread: it fills `buffer` with sectors from `lba` on and sets `read`
    // to the bytes it delivered; its answer is 0 to go on. Without one set
    // HasRawDataSource is false and a call answers 1.
    virtual bool HasRawDataSource() { return false; }
    virtual std::int32_t ReadRawData(std::int32_t lba, void* buffer, std::int32_t bytes, std::int32_t& read)
    {
        (void)lba, (void)buffer, (void)bytes;
        read = 0;
        return 1;
    }
};

// Debug line through a dispatcher that may be absent.
inline void LogDebugMessage(const KString& text, int level, CallBacks* callbacks)
{
    if (callbacks)
        callbacks->LogDebugMessage(text, level);
}
