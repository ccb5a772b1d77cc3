/*
 * kestrom.h - the C interface of the Kestrom engine library (libKestrom.so).
 *
 * Usable from C (C11) and C++. Hosts normally load the library with dlopen
 * and look each function up by its name with dlsym; the KestromFn_... types
 * below are the matching pointer types.
 *
 * Conventions
 *  - Every function returns an int32_t engine code (0 success) unless its
 *    comment says otherwise; KestromGetText/GetText turns a code into text.
 *    1: no engine object (call Initialize first) or the call is refused;
 *    2: a required pointer argument is null; 19: not implemented yet.
 *  - Texts are UTF-16 (char16_t), zero-terminated, never wchar_t.
 *  - Flag arguments are int32_t and true when their low byte is not 0;
 *    flag results are single bytes (uint8_t).
 *  - Handles are int32_t indexes into the engine's registries.
 *  - Records are packed (no padding) and little-endian. A record that holds
 *    a pointer keeps its field order with the pointer widened to 8 bytes;
 *    the KESTROM_OFFSET_... constants give those fields' offsets.
 *  - Callbacks use the platform's C calling convention and receive the
 *    registered user data (void*) as their last argument. Queued and
 *    progress events arrive on the engine's event thread; a callback may
 *    call back into the library.
 *  - Records whose operations are not available yet are declared as
 *    incomplete types; their layout is published with their operations.
 *  - DeInitialize aborts a running job and waits for its end before the
 *    engine goes; called from inside a callback it is refused (1).
 *
 * Fixed-size text buffers (no capacity argument), and what the library does
 * when a text is longer than the slot:
 *  - GetTmpPath: 260 characters; the whole buffer is cleared and the path is
 *    cut to 259 characters plus the terminator.
 *  - GetLanguage: 50 characters (name) and 260 characters (path); each
 *    buffer is cleared whole and the text cut to fit with its terminator.
 *  - GetDevices and GetBurnDevices: slots of KESTROM_DEVICE_NAME_CHARS
 *    characters. On entry *count holds the number of slots the buffer has
 *    (the capacity); names are cut to fit their slot. On return *count is
 *    the number of names; when that is more than the slots given, only the
 *    slots given are filled and the result is 26 ("The supplied buffer is
 *    too small."). A null buffer only counts (*count out, result 0).
 */
#ifndef KESTROM_H
#define KESTROM_H

#include <stdint.h>

#ifdef __cplusplus
#define KESTROM_EXTERN_C extern "C"
#define KESTROM_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#include <uchar.h>
#define KESTROM_EXTERN_C
#define KESTROM_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#if defined(KESTROM_BUILDING_LIBRARY)
#define KESTROM_API KESTROM_EXTERN_C __attribute__((visibility("default")))
#else
#define KESTROM_API KESTROM_EXTERN_C
#endif

#define KESTROM_DEVICE_NAME_CHARS 50
#define KESTROM_TMP_PATH_CHARS 260
#define KESTROM_LANGUAGE_NAME_CHARS 50
#define KESTROM_LANGUAGE_PATH_CHARS 260

/* Device selectors of the plain family (n >= 0: the n-th selected burn device). */
#define KESTROM_BURN_DEVICES (-1)
#define KESTROM_READ_DEVICE (-2)

/* ---- Records ---------------------------------------------------------- */

#pragma pack(push, 1)

/* The stream format reported with VideoScanDone (41 bytes, by value). */
typedef struct VideoFormat {
    uint8_t Refused;     /* 1: read, but refused by the project's format check */
    int32_t Width;
    int32_t Height;
    int32_t BitRate;
    double FrameRate;
    int32_t AspectRatio;
    int32_t PlayTime;    /* seconds */
    uint8_t Reserved[12];
} VideoFormat;

#pragma pack(pop)

#ifdef __cplusplus
#include <cstddef>
#define KESTROM_OFFSETOF(type, field) offsetof(type, field)
#else
#include <stddef.h>
#define KESTROM_OFFSETOF(type, field) offsetof(type, field)
#endif

KESTROM_STATIC_ASSERT(sizeof(VideoFormat) == 41, "VideoFormat is 41 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(VideoFormat, Width) == 1, "VideoFormat.Width");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(VideoFormat, Height) == 5, "VideoFormat.Height");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(VideoFormat, BitRate) == 9, "VideoFormat.BitRate");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(VideoFormat, FrameRate) == 13, "VideoFormat.FrameRate");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(VideoFormat, AspectRatio) == 21, "VideoFormat.AspectRatio");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(VideoFormat, PlayTime) == 25, "VideoFormat.PlayTime");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(VideoFormat, Reserved) == 29, "VideoFormat.Reserved");

/* ---- Project options (SetOptions, GetOptions, BurnISO; 1886 bytes) ----
 * Every field has a "not set" value that leaves the project's option as it
 * is: the text "BS_NDEF", -1 for the numbers, 255 for the flag bytes. A set
 * flag byte is false when 0 and true otherwise. Fields the project type does
 * not honour read back as not set and are ignored when sent. */
#define KESTROM_NOT_SET_TEXT u"BS_NDEF"
#define KESTROM_NOT_SET_FLAG 255

/* WriteMethod values. */
#define KESTROM_WRITE_TAO 0
#define KESTROM_WRITE_DAO 1
#define KESTROM_WRITE_DAO96 2

#pragma pack(push, 1)
typedef struct ProjectOptions {
    char16_t VolumeLabel[128];     /* at most 127 characters */
    int32_t WriteMethod;           /* KESTROM_WRITE_..., -1 not set */
    uint8_t JolietFileSystem;
    uint8_t Bootable;
    char16_t BootImage[260];       /* path of the boot image, at most 259 characters */
    uint8_t Finalize;              /* 0 leaves the disc appendable */
    uint8_t TestBurn;
    uint8_t PerformOPC;
    uint8_t VerifyAfterBurn;
    int32_t CacheSize;             /* read-ahead cache in bytes, -1 not set */
    uint8_t UnderrunProtection;
    uint8_t EjectAfterBurn;
    uint8_t AutoErase;             /* write from address 0 of a rewritable disc */
    uint8_t RockRidgeFileSystem;
    int32_t NCopies;               /* -1 not set */
    uint8_t PadDataTracks;
    uint8_t Reserved[1087];        /* not interpreted */
} ProjectOptions;
#pragma pack(pop)

KESTROM_STATIC_ASSERT(sizeof(ProjectOptions) == 1886, "ProjectOptions is 1886 bytes");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, WriteMethod) == 256, "ProjectOptions.WriteMethod");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, JolietFileSystem) == 260, "ProjectOptions.JolietFileSystem");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, Bootable) == 261, "ProjectOptions.Bootable");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, BootImage) == 262, "ProjectOptions.BootImage");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, Finalize) == 782, "ProjectOptions.Finalize");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, TestBurn) == 783, "ProjectOptions.TestBurn");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, PerformOPC) == 784, "ProjectOptions.PerformOPC");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, VerifyAfterBurn) == 785, "ProjectOptions.VerifyAfterBurn");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, CacheSize) == 786, "ProjectOptions.CacheSize");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, UnderrunProtection) == 790, "ProjectOptions.UnderrunProtection");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, EjectAfterBurn) == 791, "ProjectOptions.EjectAfterBurn");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, AutoErase) == 792, "ProjectOptions.AutoErase");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, RockRidgeFileSystem) == 793, "ProjectOptions.RockRidgeFileSystem");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, NCopies) == 794, "ProjectOptions.NCopies");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, PadDataTracks) == 798, "ProjectOptions.PadDataTracks");
KESTROM_STATIC_ASSERT(KESTROM_OFFSETOF(ProjectOptions, Reserved) == 799, "ProjectOptions.Reserved");

/* Records of operations still to come (incomplete types for now). */
typedef struct FileEntryRecord FileEntryRecord;
typedef struct DeviceInformation DeviceInformation;
typedef struct CapabilityMask CapabilityMask;
typedef struct SpeedEntry SpeedEntry;
typedef struct MediumInformation MediumInformation;
typedef struct SessionInformation SessionInformation;
typedef struct TrackInformation TrackInformation;
typedef struct FileExtent FileExtent;
typedef struct ISOVolumeInformation ISOVolumeInformation;
typedef struct UDFVolumeInformation UDFVolumeInformation;
typedef struct BootVolumeInformation BootVolumeInformation;
typedef struct AddFileRecord AddFileRecord;
typedef struct AddFileExRecord AddFileExRecord;
typedef struct AddDirRecord AddDirRecord;
typedef struct CreateDirRecord CreateDirRecord;
typedef struct RemoveFileRecord RemoveFileRecord;
typedef struct RemoveDirRecord RemoveDirRecord;
typedef struct RenameRecord RenameRecord;
typedef struct PackedDate PackedDate;
typedef struct FileTimeEx FileTimeEx;
typedef struct ISOInfoEx ISOInfoEx;
typedef struct BootInfoEx BootInfoEx;
typedef struct CompressEncryptInfo CompressEncryptInfo;
typedef struct DVDVideoOptions DVDVideoOptions;
typedef struct UDFOptions UDFOptions;
typedef struct UDFOptionsEx UDFOptionsEx;
typedef struct RAWTrack RAWTrack;
typedef struct DiscCopyParameters DiscCopyParameters;
typedef struct ImageCreateParameters ImageCreateParameters;
typedef struct AudioGrabParameters AudioGrabParameters;
typedef struct AudioFileProperty AudioFileProperty;

/* ---- Event callbacks -------------------------------------------------- */
/* Called at once on the calling thread: AddFile, CreateDir, RemoveFile,
 * AudioDecodeDone, CompareFilesForArrangement, GetText; RAWData on the job
 * thread. Process, AudioDecoder and VideoScanner: at most every 50 ms on the
 * event thread. All others: queued, in order, on the event thread. */

typedef void (*AddFileEventCallback)(const char16_t* fullPath, const char16_t* jolietName, const char16_t* isoName,
                                     const char16_t* udfName, double dateTime, double fileSize, void* userData);
typedef void (*CreateDirEventCallback)(const char16_t* fullName, const char16_t* jolietName, const char16_t* isoName,
                                       const char16_t* udfName, void* userData);
typedef void (*RemoveFileEventCallback)(const char16_t* fullPath, const char16_t* destinationPath,
                                        const char16_t* fileName, void* userData);
typedef void (*AudioDecodeDoneEventCallback)(const char16_t* fileName, const char16_t* errorText, int32_t errorCode,
                                             void* userData);
/* Returns non-zero when the first entry goes before the second. */
typedef uint8_t (*CompareFilesForArrangementEventCallback)(const FileEntryRecord* first,
                                                           const FileEntryRecord* second, void* userData);
/* Fills the sectors from lba; *read receives the bytes delivered; 0 = go on. */
typedef int32_t (*RAWDataEventCallback)(int32_t lba, void* buffer, int32_t bufferSize, int32_t* read,
                                        void* userData);
/* Percentages 0..100; byte counts. */
typedef void (*ProcessEventCallback)(float percent, float deviceBuffer, float cache, double bytesWritten,
                                     double imageSize, void* userData);
typedef void (*AudioDecoderEventCallback)(float percent, const char16_t* fileName, int32_t reserved,
                                          void* userData);
typedef void (*VideoScannerEventCallback)(float percent, const char16_t* fileName, void* userData);
/* errorText is null on success. */
typedef void (*EraseDoneEventCallback)(const char16_t* errorText, void* userData);
typedef void (*FinalizeEventCallback)(void* userData);
typedef void (*BurnDoneEventCallback)(const char16_t* errorText, void* userData);
typedef void (*BurnFileEventCallback)(const char16_t* fileName, void* userData);
typedef void (*JobDoneEventCallback)(void* userData);
/* level 0..3 */
typedef void (*InfoTextEventCallback)(const char16_t* text, int32_t level, void* userData);
typedef void (*StartVerifyEventCallback)(void* userData);
typedef void (*VerifyFileEventCallback)(const char16_t* fileName, void* userData);
typedef void (*VerifyErrorEventCallback)(const char16_t* fileName, const char16_t* errorText, void* userData);
typedef void (*VerifyDoneEventCallback)(int32_t numErrors, void* userData);
typedef void (*VerifySectorEventCallback)(double sector, double allSectors, int32_t isGoodSector, void* userData);
typedef void (*VideoScanDoneEventCallback)(const char16_t* fileName, const char16_t* errorText, int32_t errorCode,
                                           VideoFormat format, void* userData);
/* Answers the text of a code by the GetText rules; 25 = not handled here. */
typedef int32_t (*GetTextEventCallback)(int32_t code, char16_t* buffer, int32_t* length, void* userData);

/* ---- Exported functions ---------------------------------------------- */
/* KESTROM_FUNCTIONS(X) lists every export as X(result, name, parameters);
 * it declares the functions here and gives hosts one pointer type per
 * export (KestromFn_<name>). */

#define KESTROM_FUNCTIONS(X) \
    /* Engine object, language and texts */ \
    X(int32_t, Initialize, (int32_t interfaceMode, int32_t imageDevice)) \
    X(int32_t, DeInitialize, (void)) \
    X(int32_t, ForceDeInitialize, (int32_t flag)) \
    X(int32_t, SaveLogToFile, (const char16_t* path)) \
    X(int32_t, SetTmpPath, (const char16_t* path)) \
    X(int32_t, GetTmpPath, (char16_t* buffer)) \
    X(int32_t, SetLanguage, (const char16_t* name, const char16_t* path)) \
    X(int32_t, GetLanguage, (char16_t* name, char16_t* path)) \
    /* Text convention C: *length is the capacity in; the length out. */ \
    X(int32_t, GetText, (int32_t code, char16_t* buffer, int32_t* length)) \
    X(int32_t, SetFXApp, (int32_t ignored)) \
    /* Event registration */ \
    X(int32_t, SetAddFileEventCallback, (AddFileEventCallback callback, void* userData)) \
    X(int32_t, SetAudioDecodeDoneEventCallback, (AudioDecodeDoneEventCallback callback, void* userData)) \
    X(int32_t, SetAudioDecoderEventCallback, (AudioDecoderEventCallback callback, void* userData)) \
    X(int32_t, SetBurnDoneEventCallback, (BurnDoneEventCallback callback, void* userData)) \
    X(int32_t, SetBurnFileEventCallback, (BurnFileEventCallback callback, void* userData)) \
    X(int32_t, SetCompareFilesForArrangementEventCallback, \
      (CompareFilesForArrangementEventCallback callback, void* userData)) \
    X(int32_t, SetCreateDirEventCallback, (CreateDirEventCallback callback, void* userData)) \
    X(int32_t, SetEraseDoneEventCallback, (EraseDoneEventCallback callback, void* userData)) \
    X(int32_t, SetFinalizeEventCallback, (FinalizeEventCallback callback, void* userData)) \
    X(int32_t, SetGetTextEventCallback, (GetTextEventCallback callback, void* userData)) \
    X(int32_t, SetInfoTextEventCallback, (InfoTextEventCallback callback, int32_t level, void* userData)) \
    X(int32_t, SetJobDoneEventCallback, (JobDoneEventCallback callback, void* userData)) \
    X(int32_t, SetProcessEventCallback, (ProcessEventCallback callback, void* userData)) \
    X(int32_t, SetRAWDataEventCallback, (RAWDataEventCallback callback, void* userData)) \
    X(int32_t, SetRemoveFileEventCallback, (RemoveFileEventCallback callback, void* userData)) \
    X(int32_t, SetStartVerifyEventCallback, (StartVerifyEventCallback callback, void* userData)) \
    X(int32_t, SetVerifyDoneEventCallback, (VerifyDoneEventCallback callback, void* userData)) \
    X(int32_t, SetVerifyErrorEventCallback, (VerifyErrorEventCallback callback, void* userData)) \
    X(int32_t, SetVerifyFileEventCallback, (VerifyFileEventCallback callback, void* userData)) \
    X(int32_t, SetVerifySectorEventCallback, (VerifySectorEventCallback callback, void* userData)) \
    X(int32_t, SetVideoScanDoneEventCallback, (VideoScanDoneEventCallback callback, void* userData)) \
    X(int32_t, SetVideoScannerEventCallback, (VideoScannerEventCallback callback, void* userData)) \
    X(int32_t, ResetCallbacks, (void)) \
    /* Event queries: the callback (null when none); *userData when not null. */ \
    X(BurnDoneEventCallback, GetBurnDoneEventCallback, (void** userData)) \
    X(BurnFileEventCallback, GetBurnFileEventCallback, (void** userData)) \
    X(CompareFilesForArrangementEventCallback, GetCompareFilesForArrangementEventCallback, (void** userData)) \
    X(EraseDoneEventCallback, GetEraseDoneEventCallback, (void** userData)) \
    X(FinalizeEventCallback, GetFinalizeEventCallback, (void** userData)) \
    X(InfoTextEventCallback, GetInfoTextEventCallback, (void** userData)) \
    X(JobDoneEventCallback, GetJobDoneEventCallback, (void** userData)) \
    X(ProcessEventCallback, GetProcessEventCallback, (void** userData)) \
    X(RAWDataEventCallback, GetRAWDataEventCallback, (void** userData)) \
    X(StartVerifyEventCallback, GetStartVerifyEventCallback, (void** userData)) \
    X(VerifyDoneEventCallback, GetVerifyDoneEventCallback, (void** userData)) \
    X(VerifyErrorEventCallback, GetVerifyErrorEventCallback, (void** userData)) \
    X(VerifyFileEventCallback, GetVerifyFileEventCallback, (void** userData)) \
    X(VerifySectorEventCallback, GetVerifySectorEventCallback, (void** userData)) \
    /* Devices. GetDevices/GetBurnDevices: see the slot rule at the top. */ \
    X(int32_t, GetDevices, (char16_t* buffer, int32_t* count, int32_t writersOnly)) \
    X(int32_t, GetBurnDevices, (char16_t* buffer, int32_t* count)) \
    /* Text convention A: *length is the capacity in; the length out. */ \
    X(int32_t, GetBurnDevice, (char16_t* buffer, int32_t* length)) \
    X(int32_t, GetReadDevice, (char16_t* buffer, int32_t* length)) \
    X(int32_t, SetBurnDevice, (const char16_t* name)) \
    X(int32_t, AddBurnDevice, (const char16_t* name)) \
    X(int32_t, RemoveBurnDevice, (const char16_t* name)) \
    X(int32_t, SetReadDevice, (const char16_t* name)) \
    X(int32_t, GetActiveDevicesCount, (int32_t* count)) \
    X(int32_t, RescanDevices, (void)) \
    X(int32_t, SetASPI, (int32_t interfaceMode)) \
    X(int32_t, GetASPI, (int32_t* interfaceMode)) \
    X(int32_t, EnableImageDevice, (int32_t enable)) \
    X(int32_t, EnableMCNDisabling, (int32_t enable)) \
    /* vendor[9], product[17], revision[5] */ \
    X(int32_t, GetDeviceInformation, (int32_t device, char16_t* vendor, char16_t* product, char16_t* revision)) \
    X(int32_t, DAGetDeviceInformation, \
      (const char16_t* name, char16_t* vendor, char16_t* product, char16_t* revision)) \
    X(int32_t, GetDeviceInformationEx, (int32_t device, DeviceInformation* info)) \
    X(int32_t, DAGetDeviceInformationEx, (const char16_t* name, DeviceInformation* info)) \
    X(int32_t, GetDeviceCapabilities, (int32_t device, CapabilityMask* mask)) \
    X(int32_t, DAGetDeviceCapabilities, (const char16_t* name, CapabilityMask* mask)) \
    X(int32_t, GetDeviceCapabilitiesHandle, (int32_t device, int32_t* handle)) \
    X(int32_t, DAGetDeviceCapabilitiesHandle, (const char16_t* name, int32_t* handle)) \
    X(int32_t, AnalyseDeviceCapability, (int32_t handle, int32_t low, int32_t high, uint8_t* present)) \
    X(int32_t, ReleaseDeviceCapabilities, (int32_t handle)) \
    X(int32_t, GetBurnSpeed, (int32_t device, int32_t* kbPerSec)) \
    X(int32_t, DAGetBurnSpeed, (const char16_t* name, int32_t* kbPerSec)) \
    X(int32_t, SetBurnSpeed, (int32_t device, int32_t kbPerSec)) \
    X(int32_t, DASetBurnSpeed, (const char16_t* name, int32_t kbPerSec)) \
    X(int32_t, GetReadSpeed, (int32_t device, int32_t* kbPerSec)) \
    X(int32_t, DAGetReadSpeed, (const char16_t* name, int32_t* kbPerSec)) \
    X(int32_t, SetReadSpeed, (int32_t device, int32_t kbPerSec)) \
    X(int32_t, DASetReadSpeed, (const char16_t* name, int32_t kbPerSec)) \
    X(int32_t, GetMaxBurnSpeed, (int32_t device, int32_t* kbPerSec)) \
    X(int32_t, GetMaxReadSpeed, (int32_t device, int32_t* kbPerSec)) \
    X(int32_t, DAGetMaxBurnSpeed, (const char16_t* name, int32_t* kbPerSec)) \
    X(int32_t, DAGetMaxReadSpeed, (const char16_t* name, int32_t* kbPerSec)) \
    X(int32_t, GetPossibleBurnSpeeds, (int32_t device, SpeedEntry* speeds, int32_t* count)) \
    X(int32_t, DAGetPossibleBurnSpeeds, (const char16_t* name, SpeedEntry* speeds, int32_t* count)) \
    X(int32_t, GetPossibleReadSpeeds, (int32_t device, SpeedEntry* speeds, int32_t* count)) \
    X(int32_t, DAGetPossibleReadSpeeds, (const char16_t* name, SpeedEntry* speeds, int32_t* count)) \
    X(int32_t, ConvertSpeedFromKBPerSec, (int32_t kbPerSec, float* factor)) \
    X(int32_t, DAConvertSpeedFromKBPerSec, (const char16_t* name, int32_t kbPerSec, float* factor)) \
    X(int32_t, GetPossibleImageFormats, (uint16_t* flags)) \
    X(int32_t, DAGetPossibleImageFormats, (const char16_t* name, uint16_t* flags)) \
    X(int32_t, GetMediumInformation, (int32_t device, MediumInformation* info)) \
    X(int32_t, DAGetMediumInformation, (const char16_t* name, MediumInformation* info)) \
    X(int32_t, GetSessionInformation, (int32_t device, int32_t session, SessionInformation* info)) \
    X(int32_t, DAGetSessionInformation, (const char16_t* name, int32_t session, SessionInformation* info)) \
    X(int32_t, GetTrackInformation, (int32_t device, int32_t track, TrackInformation* info)) \
    X(int32_t, DAGetTrackInformation, (const char16_t* name, int32_t track, TrackInformation* info)) \
    X(int32_t, GetTrackFormatEx, (int32_t device, int32_t track, uint8_t* format)) \
    X(int32_t, DAGetTrackFormatEx, (const char16_t* name, int32_t track, uint8_t* format)) \
    /* isrc[12], no terminator */ \
    X(int32_t, GetTrackISRC, (int32_t device, int32_t track, char16_t* isrc)) \
    X(int32_t, DAGetTrackISRC, (const char16_t* name, int32_t track, char16_t* isrc)) \
    X(int32_t, GetTrackIndexes, (int32_t device, int32_t track, int32_t* indexes, int32_t* count)) \
    X(int32_t, DAGetTrackIndexes, (const char16_t* name, int32_t track, int32_t* indexes, int32_t* count)) \
    /* *ready: 1 ready, 0 not ready, 255 when the call failed */ \
    X(int32_t, IsDeviceReady, (int32_t device, uint8_t* ready)) \
    X(int32_t, DAIsDeviceReady, (const char16_t* name, uint8_t* ready)) \
    X(int32_t, LockMedium, (int32_t device, int32_t lock)) \
    X(int32_t, DALockMedium, (const char16_t* name, int32_t lock)) \
    X(int32_t, EjectDevice, (int32_t device)) \
    X(int32_t, DAEjectDevice, (const char16_t* name)) \
    X(int32_t, CloseDevice, (int32_t device)) \
    X(int32_t, DACloseDevice, (const char16_t* name)) \
    X(int32_t, CloseSession, (int32_t device)) \
    X(int32_t, DACloseSession, (const char16_t* name)) \
    X(int32_t, SetRegionalCode, (int32_t device, int32_t region)) \
    X(int32_t, DASetRegionalCode, (const char16_t* name, int32_t region)) \
    /* Copies at most capacity - 1 characters and a terminator; clears the name. */ \
    X(int32_t, GetErrorDeviceName, (char16_t* buffer, int32_t capacity)) \
    /* Reading recorded sessions and sectors */ \
    X(int32_t, OpenDiskSession, (int32_t device, int32_t session, int32_t* handle, int32_t fileSystem)) \
    X(int32_t, DAOpenDiskSession, (const char16_t* name, int32_t session, int32_t* handle, int32_t fileSystem)) \
    X(int32_t, CloseDiskSession, (int32_t session)) \
    X(int32_t, OpenDirectory, (int32_t session, const char16_t* path, int32_t* directory)) \
    X(int32_t, CloseDirectory, (int32_t directory)) \
    X(int32_t, GetNumberOfFiles, (int32_t directory, int32_t* count)) \
    X(int32_t, ReadDirectory, (int32_t directory, int32_t index, FileEntryRecord* entry)) \
    X(int32_t, GetFileEntry, (const char16_t* path, FileEntryRecord* entry)) \
    X(int32_t, DirExists, (const char16_t* path)) \
    X(int32_t, ReadFileContents, (int32_t session, const char16_t* path, uint32_t offsetLow, uint32_t offsetHigh, \
                                  void* buffer, uint32_t length, int32_t* bytesRead)) \
    X(int32_t, DAReadFileContents, (const char16_t* name, int32_t session, const char16_t* path, \
                                    uint32_t offsetLow, uint32_t offsetHigh, void* buffer, uint32_t length, \
                                    int32_t* bytesRead)) \
    X(int32_t, GetFileAllocationTable, (int32_t session, const char16_t* path, FileExtent* extents, \
                                        int32_t* count)) \
    X(int32_t, GetISOVolumeInformation, (int32_t session, ISOVolumeInformation* info)) \
    X(int32_t, GetUDFVolumeInformation, (int32_t session, UDFVolumeInformation* info)) \
    X(int32_t, GetBootVolumeInformation, (int32_t session, BootVolumeInformation* info)) \
    X(int32_t, ReadSectors, (int32_t device, int32_t lba, int32_t count, int32_t mode, void* buffer, \
                             int32_t bufferSize)) \
    X(int32_t, DAReadSectors, (const char16_t* name, int32_t lba, int32_t count, int32_t mode, void* buffer, \
                               int32_t bufferSize)) \
    /* Projects */ \
    X(int32_t, CreateProject, (int32_t projectType, int32_t session)) \
    X(int32_t, DeleteProject, (void)) \
    X(int32_t, GetProjectType, (int32_t* projectType)) \
    X(int32_t, ClearAll, (void)) \
    X(int32_t, AddFile, (AddFileRecord record)) \
    X(int32_t, AddFileEx, (AddFileExRecord record)) \
    X(int32_t, AddDir, (AddDirRecord record)) \
    X(int32_t, CreateDir, (CreateDirRecord record)) \
    X(int32_t, RemoveFile, (RemoveFileRecord record)) \
    X(int32_t, RemoveDir, (RemoveDirRecord record)) \
    X(int32_t, RenameFile, (RenameRecord record)) \
    X(int32_t, RenameDir, (RenameRecord record)) \
    X(int32_t, SetFileAttr, (const char16_t* path, int32_t attributes)) \
    X(int32_t, SetFileTimes, (const char16_t* path, const PackedDate* creation, const PackedDate* modification, \
                              const PackedDate* access)) \
    X(int32_t, SetFileTimeEx, (FileTimeEx record)) \
    X(int32_t, GetFileTimeEx, (FileTimeEx* record)) \
    X(int32_t, SetFileUserParam, (const char16_t* path, int32_t value)) \
    X(int32_t, SetIgnoreFileExist, (int32_t ignore)) \
    X(int32_t, SetOptions, (ProjectOptions options)) \
    X(int32_t, GetOptions, (ProjectOptions* options)) \
    X(int32_t, SetOptionsFromFile, (const char16_t* path)) \
    X(int32_t, SaveOptionsToFile, (const char16_t* path)) \
    X(int32_t, SetISOInfoEx, (ISOInfoEx info)) \
    X(int32_t, GetISOInfoEx, (ISOInfoEx* info)) \
    X(int32_t, SetBootInfoEx, (BootInfoEx info)) \
    X(int32_t, GetBootInfoEx, (BootInfoEx* info)) \
    X(int32_t, SetCompressEncrypt, (CompressEncryptInfo info)) \
    X(int32_t, GetCompressEncrypt, (CompressEncryptInfo* info)) \
    X(int32_t, SetDVDVideoOptions, (DVDVideoOptions options)) \
    X(int32_t, GetDVDVideoOptions, (DVDVideoOptions* options)) \
    X(int32_t, SetUDFOptions, (UDFOptions options)) \
    X(int32_t, GetUDFOptions, (UDFOptions* options)) \
    X(int32_t, SetUDFOptionsEx, (UDFOptionsEx* options)) \
    X(int32_t, GetUDFOptionsEx, (UDFOptionsEx* options)) \
    X(int32_t, SetRAWStructure, (const RAWTrack* tracks, int32_t count)) \
    X(int32_t, SetImageFilePath, (const char16_t* path)) \
    /* Text convention B: *length is the capacity in; the needed size out on 26. */ \
    X(int32_t, GetImageFilePath, (char16_t* buffer, int32_t* length)) \
    X(int32_t, GetImageSize, (double* bytes)) \
    /* Jobs: they return at once; the outcome arrives through the events. */ \
    X(int32_t, Burn, (void)) \
    X(int32_t, DABurn, (const char16_t* name)) \
    X(int32_t, BurnISO, (const char16_t* imagePath, ProjectOptions options)) \
    X(int32_t, DABurnISOImage, (const char16_t* name, const char16_t* imagePath, ProjectOptions options)) \
    X(int32_t, CopyDisk, (DiscCopyParameters parameters)) \
    X(int32_t, DACopyDisk, (const char16_t* name, DiscCopyParameters parameters)) \
    X(int32_t, CreateImage, (ImageCreateParameters parameters, int32_t jobFlags)) \
    X(int32_t, DACreateImage, (const char16_t* name, ImageCreateParameters parameters, int32_t jobFlags)) \
    X(int32_t, Erase, (int32_t fast, int32_t eject)) \
    X(int32_t, DAErase, (const char16_t* name, int32_t fast, int32_t eject)) \
    X(int32_t, GrabAudioTrack, (AudioGrabParameters parameters, int32_t track, const char16_t* outputPath)) \
    X(int32_t, DAGrabAudioTrack, (const char16_t* name, AudioGrabParameters parameters, int32_t track, \
                                  const char16_t* outputPath)) \
    X(int32_t, SaveTrackToFile, (int32_t device, int32_t track, const char16_t* path, int32_t format)) \
    X(int32_t, DASaveTrackToFile, (const char16_t* name, int32_t track, const char16_t* path, int32_t format)) \
    X(int32_t, PlayAudioTrack, (int32_t track)) \
    X(int32_t, DAPlayAudioTrack, (const char16_t* name, int32_t track)) \
    X(int32_t, ImportFile, (int32_t session, const char16_t* sourcePath, const char16_t* destinationFolder)) \
    X(int32_t, DAImportFile, (const char16_t* name, int32_t session, const char16_t* sourcePath, \
                              const char16_t* destinationFolder)) \
    X(int32_t, ImportFileEx, (int32_t session, const char16_t* sourcePath, const char16_t* destinationFolder, \
                              const char16_t* password)) \
    X(int32_t, DAImportFileEx, (const char16_t* name, int32_t session, const char16_t* sourcePath, \
                                const char16_t* destinationFolder, const char16_t* password)) \
    X(int32_t, VerifyFile, (int32_t session, const char16_t* path)) \
    X(int32_t, DAVerifyFile, (const char16_t* name, int32_t session, const char16_t* path)) \
    X(int32_t, Prepare, (void)) \
    X(int32_t, DAPrepare, (const char16_t* name)) \
    X(int32_t, CheckSignature, (void)) \
    X(int32_t, DACheckSignature, (const char16_t* name)) \
    X(int32_t, SetVerify, (int32_t verify)) \
    X(int32_t, GetVerify, (uint8_t* verify)) \
    X(int32_t, Abort, (void)) \
    /* Media: audio files, CD-Text, network tags, MPEG items */ \
    X(int32_t, GetAudioFileSize, (const char16_t* path, double* bytes)) \
    X(int32_t, GetPlayTime, (const char16_t* path, int32_t* seconds)) \
    X(int32_t, GetPrecisePlayTime, (const char16_t* path, double* seconds)) \
    X(int32_t, PlayAudioFile, (const char16_t* path)) \
    X(int32_t, AudioFileStop, (void)) \
    X(int32_t, LoadBassPlugin, (const char16_t* path)) \
    X(int32_t, SetAudioFileProperty, (AudioFileProperty property)) \
    X(int32_t, SetWriteCDTextInUnicode, (int32_t unicode)) \
    X(int32_t, GetWriteCDTextInUnicode, (uint8_t* unicode)) \
    X(int32_t, ReadCDText, (int32_t device, int32_t* handle)) \
    X(int32_t, DAReadCDText, (const char16_t* name, int32_t* handle)) \
    /* Text convention D: null buffer asks for the size. */ \
    X(int32_t, GetCDTextDiskTagString, (int32_t handle, int32_t tag, char16_t* buffer, int32_t* length)) \
    X(int32_t, GetCDTextTrackTagString, (int32_t handle, int32_t track, int32_t tag, char16_t* buffer, \
                                         int32_t* length)) \
    X(int32_t, CloseCDTextHandle, (int32_t handle)) \
    X(int32_t, GetMediumFreedbId, (int32_t device, char16_t* buffer)) \
    X(int32_t, DAGetMediumFreedbId, (const char16_t* name, char16_t* buffer)) \
    X(int32_t, GetNetworkDiskTagInt, (int32_t handle, int32_t tag, int32_t* value)) \
    X(int32_t, GetNetworkDiskTagString, (int32_t handle, int32_t tag, char16_t* buffer, int32_t* length)) \
    X(int32_t, GetNetworkTrackTagInt, (int32_t handle, int32_t track, int32_t tag, int32_t* value)) \
    X(int32_t, GetNetworkTrackTagString, (int32_t handle, int32_t track, int32_t tag, char16_t* buffer, \
                                          int32_t* length)) \
    X(int32_t, CloseNetworkTagsHandle, (int32_t handle)) \
    /* A count, not a code. */ \
    X(int32_t, GetMpegCount, (void)) \
    X(int32_t, EraseMpegByIndex, (int32_t item)) \
    X(int32_t, StopMpegAction, (void)) \
    X(int32_t, SetVCDKeyHandler, (int32_t item, int32_t key, int32_t target)) \
    X(int32_t, SetVCDTimeOutHandler, (int32_t item, int32_t seconds, int32_t target)) \
    /* Non-zero when the folder holds only DVD-Video files; needs no engine. */ \
    X(uint8_t, IsValidVideoTsFolder, (const char16_t* folder)) \
    /* Engine dialogs */ \
    X(int32_t, BurnDialog, (int32_t autoRun, int32_t openSettings, int32_t viewSettings, const char16_t* caption, \
                            const char16_t* imagePath)) \
    X(int32_t, EraseDialog, (const char16_t* caption)) \
    X(int32_t, MultiDeviceDialog, (void)) \
    X(int32_t, TagsFromNetworkDialog, (int32_t device, int32_t* handle))

#define KESTROM_DECLARE_FUNCTION(result, name, parameters) \
    KESTROM_API result name parameters; \
    typedef result(*KestromFn_##name) parameters;
KESTROM_FUNCTIONS(KESTROM_DECLARE_FUNCTION)
#undef KESTROM_DECLARE_FUNCTION

#endif /* KESTROM_H */
