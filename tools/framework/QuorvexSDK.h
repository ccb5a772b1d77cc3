// TQuorvexSDK: the tools' handle on the engine. It loads libKestrom.so by
// name when activated, pushes its settings and options into the engine,
// turns the engine's callbacks into events on the owner thread, and turns
// engine calls into methods that answer True/False with the code kept in
// LastError. Not thread-safe beyond what each method says.
#pragma once

#include <cstdint>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/framework/EventDispatcher.h"
#include "tools/framework/QuorvexAudioTypes.h"
#include "tools/framework/QuorvexDevices.h"
#include "tools/framework/QuorvexEvents.h"
#include "tools/framework/QuorvexHelpers.h"
#include "tools/framework/QuorvexOptions.h"
#include "tools/framework/QuorvexReadingTypes.h"
#include "tools/framework/QuorvexSDKCore.h"
#include "tools/framework/QuorvexTypes.h"

namespace Quorvex {

enum TSavePath : std::uint8_t { spDontSavePath = 0, spWholePath = 1, spParentDirOnly = 2 };
enum TReadMode : std::uint8_t { rmUserData = 0, rmRaw = 1, rmRawSubchannel = 2 };
enum TFileFormat : std::uint8_t { ffWave = 0, ffISO = 1, ffBin = 2, FFMPEG = 3 };
using TImageTypes = EnumSet<TFileFormat, std::uint8_t>;

class TQuorvexSDK {
public:
    // Events go through the given dispatcher; without one the wrapper makes
    // its own, owned by the constructing thread.
    explicit TQuorvexSDK(std::shared_ptr<IEventDispatcher> dispatcher = nullptr);
    TQuorvexSDK(const TQuorvexSDK&) = delete;
    TQuorvexSDK& operator=(const TQuorvexSDK&) = delete;
    ~TQuorvexSDK();

    // ---- Binding and activation
    bool Active() const { return m_active; }
    void SetActive(bool value);
    const std::string& DLLName() const { return m_dllName; }
    void SetDLLName(const std::string& value) { m_dllName = value; }
    TASPIType InitASPIType() const { return m_initASPIType; }
    void SetInitASPIType(TASPIType value) { m_initASPIType = value; }
    TASPIType ASPIType();
    void SetASPIType(TASPIType value);
    bool EnableImageDevice() const { return m_enableImageDevice; }
    void SetEnableImageDevice(bool value);
    const SdkString& TempPath() const { return m_tempPath; }
    void SetTempPath(const SdkString& value);
    bool MediaChangeNotification() const { return m_mediaChangeNotification; }
    void SetMediaChangeNotification(bool value);
    const SdkString& Language() const { return m_language; }
    void SetLanguage(const SdkString& value);
    const SdkString& LanguageFile() const { return m_languageFile; }
    void SetLanguageFile(const SdkString& value);
    TInfoTextLevel InfoTextLevel() const { return m_infoTextLevel; }
    void SetInfoTextLevel(TInfoTextLevel value) { m_infoTextLevel = value; }

    std::int32_t LastError() const { return m_lastError; }
    SdkString LastErrorText();

    // The last information text of level 0 the engine sent in this run,
    // taken once: what it said about a failure, such as which file and why.
    // Kept whether or not OnInfoText has a handler. A run begins with a new
    // project (ClearAll) or with a copy, an image, an image burn or an
    // erase; ClearInfoText begins one by hand. The engine sends its texts
    // from its own thread a moment after the call that failed returned:
    // with `wait`, a run that has none yet waits up to that long for one.
    SdkString TakeInfoText(std::chrono::milliseconds wait = {});
    void ClearInfoText();

    // ---- Events
    TQuorvexEvents& Events() { return m_events; }
    IEventDispatcher& Dispatcher() { return *m_dispatcher; }

    // ---- Devices, media and speeds
    bool BurningDevicesOnly() const { return m_burningDevicesOnly; }
    void SetBurningDevicesOnly(bool value) { m_burningDevicesOnly = value; }
    bool AutoGetDeviceInfo() const { return m_autoGetDeviceInfo; }
    void SetAutoGetDeviceInfo(bool value) { m_autoGetDeviceInfo = value; }

    bool GetDevices();
    std::int32_t DeviceCount() const { return m_deviceCount; }
    SdkString GetDevicesEntry(std::int32_t index) const;
    const TDeviceInfo& GetDeviceInfoEntry(std::int32_t index) const;
    bool GetDeviceInfo(std::int32_t index);

    std::int32_t BurnDevice();
    void SetBurnDevice(std::int32_t value);
    std::int32_t BurnDeviceCount() const { return m_burnDeviceCount; }
    std::int32_t BurnDevices(std::int32_t i) const { return m_burnDevices[i]; }
    std::int32_t ReadDevice() const { return m_readDevice; }
    void SetReadDevice(std::int32_t value);
    // Makes the image named by SetImageFilePath the engine's read device, so
    // queries on kImageReadDevice describe the image's sessions and tracks.
    // ReadDevice is none afterwards; setting it again selects a drive.
    bool SelectImageReadDevice();
    static constexpr std::int32_t kImageReadDevice = KESTROM_READ_DEVICE;

    bool EjectDevice(std::int32_t index);
    bool UnlockDevice(std::int32_t index);
    bool GetMediumInformation(std::int32_t index);
    bool GetSessionInformation(std::int32_t index, std::int32_t session);
    bool GetTrackInformation(std::int32_t index, std::int32_t track);
    const TMediumInfo& MediumInformation() const { return m_mediumInformation; }
    const TSessionInfo& SessionInformation() const { return m_sessionInformation; }
    const TTrackInfo& TrackInformation() const { return m_trackInformation; }
    // Only for the image read device: where its file keeps the track.
    bool GetTrackStorage(std::int32_t index, std::int32_t track);
    const TTrackStorage& TrackStorage() const { return m_trackStorage; }
    bool Erase(bool fast, bool ejectAfterErase);
    bool CloseSession(std::int32_t index);

    std::int32_t BurnSpeed();
    void SetBurnSpeed(std::int32_t kbPerSec);
    std::int32_t ReadSpeed();
    void SetReadSpeed(std::int32_t kbPerSec);
    std::int32_t MaxReadSpeed() const { return m_maxReadSpeed; }
    std::int32_t MaxBurnSpeed() const { return m_maxBurnSpeed; }
    std::int32_t ReadSpeedCount() const { return m_readSpeedCount; }
    std::int32_t BurnSpeedCount() const { return m_burnSpeedCount; }
    // "52x" for a speed the engine can turn into a factor, else empty.
    SdkString SpeedToText(std::int32_t kbPerSec);

    // ---- Project and options
    TProjectType ProjectType() const { return m_projectType; }
    void SetProjectType(TProjectType value);
    std::int32_t SessionToContinue() const { return m_sessionToImport; }
    void SetSessionToContinue(std::int32_t value);

    TBurningOptions& Options() { return m_options; }
    void SetOptions(const TBurningOptions& value) { m_options.Assign(value); }
    TISOInfo& ISOInfo() { return m_isoInfo; }
    void SetISOInfo(const TISOInfo& value) { m_isoInfo.Assign(value); }
    TBootInfo& BootInfo() { return m_bootInfo; }
    void SetBootInfo(const TBootInfo& value) { m_bootInfo.Assign(value); }
    TUDFOptions& UDFOptions() { return m_udfOptions; }
    void SetUDFOptions(const TUDFOptions& value) { m_udfOptions.Assign(value); }
    TCompressEncryptInfo& CompressEncryptInfo() { return m_compressEncryptInfo; }
    void SetCompressEncryptInfo(const TCompressEncryptInfo& value) { m_compressEncryptInfo.Assign(value); }
    TDVDVideoOptions& DVDVideoOptions() { return m_dvdVideoOptions; }
    void SetDVDVideoOptions(const TDVDVideoOptions& value) { m_dvdVideoOptions.Assign(value); }
    TReadErrorCorrectionParams& ReadErrorCorrectionParams() { return m_readErrorCorrectionParams; }
    void SetReadErrorCorrectionParams(const TReadErrorCorrectionParams& value)
    {
        m_readErrorCorrectionParams.Assign(value);
    }

    // Push routines: the engine's current record overlaid with the fields
    // this wrapper owns; the setter's code goes to LastError.
    void PushBurningOptions();
    void PushISOInfo();
    void PushBootInfo();
    void PushUDFOptions();
    void PushCompressEncryptInfo();
    void PushDVDVideoOptions();

    // ---- Compilation and jobs
    bool AddFile(const SdkString& sourceFilePath, const SdkString& destinationPath, const SdkString& fileName,
                 bool videoFile, TSavePath savePath);
    bool AddDir(const SdkString& sourceDirPath, const SdkString& destinationPath, const SdkString& fileSpecification,
                TFileAttributes fileAttributes, bool recursive, TSavePath savePath);
    bool CreateDir(const SdkString& dir, const SdkString& destinationPath);
    bool RemoveDir(const SdkString& destinationPath);
    bool RemoveFile(const SdkString& file, const SdkString& destinationPath);
    bool RenameFile(const SdkString& sourcePath, const SdkString& destinationPath);
    bool RenameDir(const SdkString& sourcePath, const SdkString& destinationPath);
    bool SetFileAttr(const SdkString& filePath, TFileAttributes attributes);
    bool SetFileTimes(const SdkString& filePath, TDateTime creationTime, TDateTime modificationTime,
                      TDateTime accessTime);
    bool SetFileUserParam(const SdkString& filePath, std::int32_t userParam);
    bool ClearAll();
    bool IsValidVideoTSFolder(const SdkString& path);

    bool Prepare();
    bool Burn();
    bool BurnISO(const SdkString& filePath);
    bool SetImageFilePath(const SdkString& path);
    bool CopyDisk(TWriteMethod writeMethod, TReadMode readMode, bool verifyAfterBurn, bool ejectAfterBurn,
                  std::int32_t verifySectorBuffer, bool fullCapacity);
    bool CreateImage(const SdkString& imagePath, const SdkString& secondPath, std::int32_t imageKind,
                     TImageTypes imageTypes, std::int32_t verifySectorBuffer, bool fullCapacity);
    bool Abort();

    bool Verify();
    void SetVerify(bool value);
    double ImageSize();
    TImageTypes PossibleImageTypes();
    std::int32_t MpegCount();
    bool IgnoreFileExist() const { return false; }
    void SetIgnoreFileExist(bool value);

    // Size and number of the files of the current project (opens session 0).
    std::int64_t DataProjectSize();
    std::int32_t DataProjectCount();

    // ---- Reading discs and images
    TFileSystemType ReadFileSystem() const { return m_readFileSystem; }
    void SetReadFileSystem(TFileSystemType value);
    // -1 none, 0 the current project, 1.. a recorded session of the read device.
    std::int32_t DiskSession() const { return m_diskSession; }
    void SetDiskSession(std::int32_t value);

    bool LoadDirectory(const SdkString& directoryName);
    bool LoadDirectory(const SdkString& directoryName, TFileEntryArray& contents);
    std::int32_t DirectoryCount() const { return static_cast<std::int32_t>(m_directoryContents.size()); }
    // 1-based.
    const TFileEntry& DirectoryContents(std::int32_t index);
    // Totals below a folder of the open session ("\" the root, a folder
    // path ending in '\').
    std::int64_t GetDirectoryTotalSize(const SdkString& dir);
    std::int32_t GetDirectoryTotalCount(const SdkString& dir);

    bool GetISOVolumeInformation();
    bool GetUDFVolumeInformation();
    const TISOVolumeInfo& ISOVolumeInformation() const { return m_isoVolumeInformation; }
    const TUDFVolumeInfo& UDFVolumeInformation() const { return m_udfVolumeInformation; }

    // Jobs on a file of the open session; the end arrives as OnJobDone.
    bool ImportFile(const SdkString& sourcePath, const SdkString& destFolderPath);
    bool VerifyFile(const SdkString& sourcePath);

    // Element 0 the disc, element k the k-th track from the first one.
    bool GetCDTextTags(std::int32_t index);
    std::int32_t CDTextTagsCount() const { return static_cast<std::int32_t>(m_cdTextTags.size()); }
    const TCDTextTags& CDTextTags(std::int32_t index) const;

    // ---- Audio, ripping and raw tracks
    // "\\" as source path sets the whole disc's CD-Text and MCN.
    bool SetAudioFileProperty(const SdkString& sourceFilePath, const SdkString& title, const SdkString& performer,
                              const SdkString& songWriter, const SdkString& composer, const SdkString& arranger,
                              const SdkString& message, const SdkString& mcnIsrc, std::int32_t pause,
                              const std::vector<std::int32_t>& indexes);
    // Whole seconds, 0 when the engine cannot tell (its code in LastError).
    std::int32_t GetPlayTime(const SdkString& fileName);
    bool LoadBassPlugin(const SdkString& fileName);
    bool PlayAudioFile(const SdkString& fileName);
    bool AudioFileStop();
    bool AudioPlaying() const { return m_audioPlaying; }
    // Jobs: the end arrives as OnJobDone.
    bool SaveTrackToFile(std::int32_t index, std::int32_t trackNumber, const SdkString& fileName,
                         TFileFormat fileFormat);
    bool GrabAudioTrack(std::int32_t trackNumber, std::int32_t bitRate, std::int32_t minBitRate,
                        std::int32_t maxBitRate, std::int32_t quality, const SdkString& savePath,
                        TBitrateType bitrateType, TEncoderType encoderType, TTagExtraction tagExtraction);
    bool AddRawTrack(std::int32_t number, std::int32_t index, TRawwriteTrackFormat format, std::int32_t dataTypeMask,
                     std::int32_t ignoreDataMask, std::int32_t startAddress, std::int32_t length, std::int64_t offset);
    bool ClearRawTracks();
    std::int32_t RawTrackCount() const { return static_cast<std::int32_t>(m_rawTracks.size()); }
    bool SetRawDataFile(const SdkString& dataFile);
    bool WriteCDTextInUnicode() const { return false; }
    void SetWriteCDTextInUnicode(bool value);

    // Calls an engine export through the shared method pattern: raises
    // when inactive, keeps the code, True for 0.
    template <class Call>
    bool Engine(Call call)
    {
        CheckActive();
        return CheckResult(call(m_library.Fn()));
    }

private:
    friend struct QuorvexCallbacks;

    bool DoActivate(bool activate);
    // From the engine's event thread.
    void KeepInfoText(const char16_t* text);
    void CheckActive();
    bool CheckResult(std::int32_t code);
    void UnloadEngineLibrary();
    bool ApplyTempPath(const SdkString& path);
    bool ApplyLanguage(const SdkString& file, const SdkString& name);
    void ApplyEnableImageDevice();
    void ApplyMediaChangeNotification();
    void RegisterCallbacks();
    void CloseRipTagsHandle();
    void RegisterFileOrder();
    void RefreshBurnDevices();
    void RecreateProject();
    bool ReadDeviceInfo(std::int32_t index);
    void SelectReadDeviceByIndex(std::int32_t index);
    const char16_t* DeviceName(std::int32_t index) const;
    template <class Total, class Add>
    Total DirectoryTotal(const SdkString& dir, int depth, Add add);

    std::int32_t m_lastError = 0;
    std::mutex m_infoTextLock;
    std::condition_variable m_infoTextKept;
    SdkString m_lastInfoText;
    bool m_active = false;
    std::string m_dllName = kDefaultEngineLibrary;
    TASPIType m_initASPIType = atInternal;
    bool m_enableImageDevice = false;
    SdkString m_tempPath;
    TInfoTextLevel m_infoTextLevel = ilInfo;
    bool m_mediaChangeNotification = false;
    SdkString m_languageFile, m_language;
    bool m_burningDevicesOnly = false, m_autoGetDeviceInfo = false;
    std::int32_t m_readDevice = 0;
    char16_t m_devices[kMaxDevices][KESTROM_DEVICE_NAME_CHARS] = {};
    std::int32_t m_deviceCount = 0;
    TDeviceInfo m_deviceInfo[kMaxDevices];
    std::int32_t m_burnDevices[kMaxDevices] = {};
    std::int32_t m_burnDeviceCount = 0;
    TMediumInfo m_mediumInformation;
    TSessionInfo m_sessionInformation;
    TTrackInfo m_trackInformation;
    TTrackStorage m_trackStorage;
    std::int32_t m_maxReadSpeed = 0, m_maxBurnSpeed = 0, m_readSpeedCount = 0, m_burnSpeedCount = 0;
    TProjectType m_projectType = ptNone;
    std::int32_t m_sessionToImport = -1;
    bool m_audioPlaying = false;
    std::int32_t m_diskSession = -1;
    TFileSystemType m_readFileSystem = fstUnknown;
    std::int32_t m_sessionHandle = 0;
    bool m_haveSession = false;
    TFileEntryArray m_directoryContents;
    std::vector<RAWTrack> m_rawTracks;
    // The title lookup a running rip reads from: closed when the job ends.
    std::atomic<std::int32_t> m_ripTagsHandle{-1};
    TISOVolumeInfo m_isoVolumeInformation;
    TUDFVolumeInfo m_udfVolumeInformation;
    std::vector<TCDTextTags> m_cdTextTags;

    TBurningOptions m_options{this};
    TISOInfo m_isoInfo{this};
    TBootInfo m_bootInfo{this};
    TCompressEncryptInfo m_compressEncryptInfo{this};
    TUDFOptions m_udfOptions{this};
    TDVDVideoOptions m_dvdVideoOptions{this};
    TReadErrorCorrectionParams m_readErrorCorrectionParams;

    TQuorvexEvents m_events;
    std::shared_ptr<IEventDispatcher> m_dispatcher;
    EngineLibrary m_library;
};

} // namespace Quorvex
