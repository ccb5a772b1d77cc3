// QuorvexSDKCore: the engine library bound by name at run time. Every
// export the tools use gets one typed slot; a library that lacks any of
// them is refused as a whole.
#pragma once

#include <string>

#include "engine/support/public/kestrom.h"

namespace Quorvex {

// The exports the wrapper binds, in name order.
#define QUORVEX_BOUND_EXPORTS(X)                                                                                       \
    X(Abort)                                                                                                           \
    X(AddBurnDevice)                                                                                                   \
    X(AddDir)                                                                                                          \
    X(AddFile)                                                                                                         \
    X(AnalyseDeviceCapability)                                                                                         \
    X(AudioFileStop)                                                                                                   \
    X(Burn)                                                                                                            \
    X(BurnDialog)                                                                                                      \
    X(BurnISO)                                                                                                         \
    X(ClearAll)                                                                                                        \
    X(CloseCDTextHandle)                                                                                               \
    X(CloseDevice)                                                                                                     \
    X(CloseDirectory)                                                                                                  \
    X(CloseDiskSession)                                                                                                \
    X(CloseNetworkTagsHandle)                                                                                          \
    X(CloseSession)                                                                                                    \
    X(ConvertSpeedFromKBPerSec)                                                                                        \
    X(CopyDisk)                                                                                                        \
    X(CreateDir)                                                                                                       \
    X(CreateImage)                                                                                                     \
    X(CreateProject)                                                                                                   \
    X(DeInitialize)                                                                                                    \
    X(DeleteProject)                                                                                                   \
    X(DirExists)                                                                                                       \
    X(EjectDevice)                                                                                                     \
    X(EnableImageDevice)                                                                                               \
    X(EnableMCNDisabling)                                                                                              \
    X(Erase)                                                                                                           \
    X(EraseDialog)                                                                                                     \
    X(EraseMpegByIndex)                                                                                                \
    X(ForceDeInitialize)                                                                                               \
    X(GetActiveDevicesCount)                                                                                           \
    X(GetASPI)                                                                                                         \
    X(GetAudioFileSize)                                                                                                \
    X(GetBootInfoEx)                                                                                                   \
    X(GetBootVolumeInformation)                                                                                        \
    X(GetBurnDevice)                                                                                                   \
    X(GetBurnSpeed)                                                                                                    \
    X(GetCDTextDiskTagString)                                                                                          \
    X(GetCDTextTrackTagString)                                                                                         \
    X(GetCompressEncrypt)                                                                                              \
    X(GetDeviceCapabilities)                                                                                           \
    X(GetDeviceCapabilitiesHandle)                                                                                     \
    X(GetDeviceInformation)                                                                                            \
    X(GetDeviceInformationEx)                                                                                          \
    X(GetDevices)                                                                                                      \
    X(GetDVDVideoOptions)                                                                                              \
    X(GetErrorDeviceName)                                                                                              \
    X(GetFileAllocationTable)                                                                                          \
    X(GetFileEntry)                                                                                                    \
    X(GetImageSize)                                                                                                    \
    X(GetISOInfoEx)                                                                                                    \
    X(GetISOVolumeInformation)                                                                                         \
    X(GetLanguage)                                                                                                     \
    X(GetMaxBurnSpeed)                                                                                                 \
    X(GetMaxReadSpeed)                                                                                                 \
    X(GetMediumFreedbId)                                                                                               \
    X(GetMediumInformation)                                                                                            \
    X(GetMpegCount)                                                                                                    \
    X(GetNetworkDiskTagInt)                                                                                            \
    X(GetNetworkDiskTagString)                                                                                         \
    X(GetNetworkTrackTagInt)                                                                                           \
    X(GetNetworkTrackTagString)                                                                                        \
    X(GetNumberOfFiles)                                                                                                \
    X(GetOptions)                                                                                                      \
    X(GetPlayTime)                                                                                                     \
    X(GetPossibleBurnSpeeds)                                                                                           \
    X(GetPossibleImageFormats)                                                                                         \
    X(GetPossibleReadSpeeds)                                                                                           \
    X(GetPrecisePlayTime)                                                                                              \
    X(GetProjectType)                                                                                                  \
    X(GetReadSpeed)                                                                                                    \
    X(GetSessionInformation)                                                                                           \
    X(GetText)                                                                                                         \
    X(GetTmpPath)                                                                                                      \
    X(GetTrackFormatEx)                                                                                                \
    X(GetTrackIndexes)                                                                                                 \
    X(GetTrackInformation)                                                                                             \
    X(GetTrackISRC)                                                                                                    \
    X(GetUDFOptions)                                                                                                   \
    X(GetUDFOptionsEx)                                                                                                 \
    X(GetUDFVolumeInformation)                                                                                         \
    X(GetVerify)                                                                                                       \
    X(GrabAudioTrack)                                                                                                  \
    X(ImportFile)                                                                                                      \
    X(Initialize)                                                                                                      \
    X(IsDeviceReady)                                                                                                   \
    X(IsValidVideoTsFolder)                                                                                            \
    X(LoadBassPlugin)                                                                                                  \
    X(LockMedium)                                                                                                      \
    X(MultiDeviceDialog)                                                                                               \
    X(OpenDirectory)                                                                                                   \
    X(OpenDiskSession)                                                                                                 \
    X(PlayAudioFile)                                                                                                   \
    X(PlayAudioTrack)                                                                                                  \
    X(Prepare)                                                                                                         \
    X(ReadCDText)                                                                                                      \
    X(ReadDirectory)                                                                                                   \
    X(ReadFileContents)                                                                                                \
    X(ReadSectors)                                                                                                     \
    X(ReleaseDeviceCapabilities)                                                                                       \
    X(RemoveBurnDevice)                                                                                                \
    X(RemoveDir)                                                                                                       \
    X(RemoveFile)                                                                                                      \
    X(RenameDir)                                                                                                       \
    X(RenameFile)                                                                                                      \
    X(RescanDevices)                                                                                                   \
    X(ResetCallbacks)                                                                                                  \
    X(SaveTrackToFile)                                                                                                 \
    X(SetAddFileEventCallback)                                                                                         \
    X(SetASPI)                                                                                                         \
    X(SetAudioDecodeDoneEventCallback)                                                                                 \
    X(SetAudioFileProperty)                                                                                            \
    X(SetBootInfoEx)                                                                                                   \
    X(SetBurnDevice)                                                                                                   \
    X(SetBurnDoneEventCallback)                                                                                        \
    X(SetBurnFileEventCallback)                                                                                        \
    X(SetBurnSpeed)                                                                                                    \
    X(SetCompareFilesForArrangementEventCallback)                                                                      \
    X(SetCompressEncrypt)                                                                                              \
    X(SetCreateDirEventCallback)                                                                                       \
    X(SetDVDVideoOptions)                                                                                              \
    X(SetEraseDoneEventCallback)                                                                                       \
    X(SetFileAttr)                                                                                                     \
    X(SetFileTimes)                                                                                                    \
    X(SetFileUserParam)                                                                                                \
    X(SetFinalizeEventCallback)                                                                                        \
    X(SetIgnoreFileExist)                                                                                              \
    X(SetImageFilePath)                                                                                                \
    X(SetInfoTextEventCallback)                                                                                        \
    X(SetISOInfoEx)                                                                                                    \
    X(SetJobDoneEventCallback)                                                                                         \
    X(SetLanguage)                                                                                                     \
    X(SetOptions)                                                                                                      \
    X(SetProcessEventCallback)                                                                                         \
    X(SetRAWDataEventCallback)                                                                                         \
    X(SetRAWStructure)                                                                                                 \
    X(SetReadDevice)                                                                                                   \
    X(SetReadSpeed)                                                                                                    \
    X(SetRegionalCode)                                                                                                 \
    X(SetRemoveFileEventCallback)                                                                                      \
    X(SetStartVerifyEventCallback)                                                                                     \
    X(SetTmpPath)                                                                                                      \
    X(SetUDFOptions)                                                                                                   \
    X(SetUDFOptionsEx)                                                                                                 \
    X(SetVerify)                                                                                                       \
    X(SetVerifyDoneEventCallback)                                                                                      \
    X(SetVerifyErrorEventCallback)                                                                                     \
    X(SetVerifyFileEventCallback)                                                                                      \
    X(SetVerifySectorEventCallback)                                                                                    \
    X(SetVideoScanDoneEventCallback)                                                                                   \
    X(SetVideoScannerEventCallback)                                                                                    \
    X(SetWriteCDTextInUnicode)                                                                                         \
    X(StopMpegAction)                                                                                                  \
    X(TagsFromNetworkDialog)                                                                                           \
    X(VerifyFile)

inline constexpr int kBoundExportCount = 156;

// One typed entry point per bound export, null until resolved.
struct EngineEntryPoints {
#define QUORVEX_SLOT(name) KestromFn_##name name = nullptr;
    QUORVEX_BOUND_EXPORTS(QUORVEX_SLOT)
#undef QUORVEX_SLOT
};

enum class LoadResult { Loaded = 0, LibraryNotLoaded = 1, ExportMissing = 2 };

// The loaded engine library and its entry points.
class EngineLibrary {
public:
    EngineLibrary() = default;
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;
    ~EngineLibrary();

    // A bare file name is looked for in the program's own folder first,
    // then along the loader's search path; a name with a '/' is taken as
    // it stands. Every export is looked up, whatever fails; a missing one
    // unloads the library again.
    LoadResult Load(const std::string& fileName);
    void Unload();
    bool IsLoaded() const { return m_module != nullptr; }

    const EngineEntryPoints& Fn() const { return m_fn; }

private:
    void* m_module = nullptr;
    EngineEntryPoints m_fn;
};

// The folder of the running program, with a trailing '/'; empty when unknown.
std::string ProgramFolder();

} // namespace Quorvex
