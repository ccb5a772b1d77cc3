// Drives, media, sessions and tracks as the tools see them.
#pragma once

#include <array>
#include <cstdint>

#include "tools/framework/QuorvexTypes.h"

namespace Quorvex {

inline constexpr int kMaxDevices = 26;

enum TMediumTypeCode : std::uint8_t {
    mtcUnknown = 0,
    mtcCD_ROM = 1,
    mtcCD_R = 2,
    mtcCD_RW = 3,
    mtcDVD_ROM = 4,
    mtcDVD_R = 5,
    mtcDVD_RAM = 6,
    mtcDVD_RW_RO = 7,
    mtcDVD_RW = 8,
    mtcDVD_RW_SR = 9,
    mtcDVD_PLUS_RW = 10,
    mtcDVD_PLUS_R = 11,
    mtcDD_CD_ROM = 12,
    mtcDD_CD_R = 13,
    mtcDD_CD_RW = 14,
    mtcDVD_RDL_Plus = 15,
    mtcDVD_RWDL_Plus = 16,
    mtcDVD_MRDL = 17,
    mtcBluray_R = 18,
    mtcBluray_RE = 19,
    mtcBluray_ROM = 20,
    mtcBluray_R_RRM = 21,
    mtcHD_DVD_R = 22,
    mtcHD_DVD_RW = 23,
    mtcHD_DVD_ROM = 24,
    mtcHD_DVD_RAM = 25,
    mtcHD_DVD_R_DL = 26,
    mtcHD_DVD_RW_DL = 27,
};

enum TExtendedMediumType : std::uint8_t {
    emtCD_ROM = 0,
    emtCD_ROM_XA = 1,
    emtCD_Audio = 2,
    emtCD_MixedMode = 3,
    emtCD_Enhanced = 4,
    emtCD_Multisession = 5,
    emtDVD = 6,
    emtBD = 7,
    emtHDDVD = 8,
};

enum TMediumStatus : std::uint8_t { mtEmptyDisk, mtIncompleteDisk, mtCompleteDisk, mtOther };
enum TSessionStatus : std::uint8_t { ssEmptySession, ssIncompleteSession, ssDamagedSession, ssCompleteSession };
enum TTrackFormatType : std::uint8_t { tftAudio, tftDataMode1, tftDataMode2 };
enum TRawwriteTrackFormat : std::uint8_t { rtfAudio, rtfMode1, rtfMode2Formless, rtfMode2Form1, rtfMode2Form2 };
enum TFileSystemType : std::uint8_t { fstUnknown, fstISO9660, fstJoliet, fstUDF, fstBootable };
using TFileSystemTypes = EnumSet<TFileSystemType, std::uint8_t>;

// Families of medium type codes the tools decide by.
inline bool IsCDMedium(TMediumTypeCode code)
{
    return code >= 1 && code <= 3;
}
inline bool IsDVDMedium(TMediumTypeCode code)
{
    return code >= 4 && code <= 17;
}
inline bool IsBDOrHDDVDMedium(TMediumTypeCode code)
{
    return code >= 18 && code <= 27;
}
inline bool IsOverwritableMedium(TMediumTypeCode code)
{
    return (code >= 7 && code <= 10) || code == 16 || code == 19;
}
inline bool IsRewritableMedium(TMediumTypeCode code)
{
    return code == 3 || IsOverwritableMedium(code);
}

// The drive capabilities, in the order of TDeviceInfo's flags.
enum TDeviceCapability : std::uint8_t {
    dcReadCDR,
    dcReadCDRW,
    dcReadDVD,
    dcReadDVDR,
    dcReadDVDRW,
    dcReadDVDRAM,
    dcReadDVDRPlus,
    dcReadDVDRWPlus,
    dcReadDVDDL,
    dcReadDVDMRDL,
    dcReadBlurayROM,
    dcReadBlurayR,
    dcReadBlurayRE,
    dcReadBlurayRXL,
    dcReadBlurayREXL,
    dcReadHDDVDR,
    dcReadHDDVDRW,
    dcReadHDDVDROM,
    dcReadMOUNTRAINER,
    dcReadCDRWCAV,
    dcWriteCDR,
    dcWriteCDRW,
    dcWriteDVDR,
    dcWriteDVDRW,
    dcWriteDVDRAM,
    dcWriteDVDRPlus,
    dcWriteDVDRWPlus,
    dcWriteDVDDL,
    dcWriteDVDMRDL,
    dcWriteBlurayR,
    dcWriteBlurayRE,
    dcWriteBlurayRXL,
    dcWriteBlurayREXL,
    dcWriteHDDVDR,
    dcWriteHDDVDRW,
    dcWriteMOUNTRAINER,
    dcWriteCDRWCAV,
    dcWriteTest,
    dcUnderrunProtection,
    dcSmart,
    dcMultiSession,
    dcCPRMAuth,
    dcDefectManagement,
    dcStreaming,
    dcReadDVDRDLPlus,
    dcReadDVDRWDLPlus,
    dcWriteDVDRDLPlus,
    dcWriteDVDRWDLPlus,
    dcLayerJumpRecording,
    dcAnalogAudioPlayback,
    dcCompositeAudioAndVideo,
    dcDigitalPort1,
    dcDigitalPort2,
    dcMode2Form1Read,
    dcMode2Form2Read,
    dcCDDACommands,
    dcCDDAStreamIsAccurate,
    dcRWSubchannelsRead,
    dcRWSubchannelsDeintAnorr,
    dcC2Pointers,
    dcISRCRead,
    dcUPCRead,
    dcBarcodeRead,
    dcLockMedia,
    dcLockState,
    dcPreventJumper,
    dcEjectIndividualOrMagazine,
    dcSeparateVolumeLevels,
    dcSeparateChannelMute,
    dcChangerSupportsDiscPresent,
    dcChangerSoftwareSlotSelection,
    dcChangerSideChangeCapable,
    dcRWSubchannelsInLeadInRead,
    dcMethod2AddressingFixedPackets,
    dcCDTextRead,
    dcCDTextWrite,
    dcDAORaw,
    dcDAO16,
    dcDAO96Pack,
    dcDAO96Raw,
    dcPacketWrite,
    dcLabelFlash,
    dcLightScribe,
};
inline constexpr int kCapabilityCount = 83;

// The code pair AnalyseDeviceCapability takes for one capability: a
// second code 0 tests bits of the first mask, a first code 0 bits of the
// second, a second code FFFF one named capability.
struct CapabilityCodes {
    std::int32_t first;
    std::int32_t second;
};
extern const std::array<CapabilityCodes, kCapabilityCount> kCapabilityCodeTable;

struct TDeviceInfo {
    SdkString VendorID, ProductID, ProductRevision, Name, Revision;
    std::uint32_t RegionCode = 0, RegionCodeChangesLeft = 0;
    SdkString LoaderType, ConnectionInterface, PhysicalInterface;
    std::uint32_t NumberOfVolumeLevels = 0, BufferSize = 0;
    SdkString SerialNumber;
    std::uint32_t ReadRetryCount = 0;
    std::array<bool, kCapabilityCount> Capabilities{};

    bool Has(TDeviceCapability capability) const { return Capabilities[capability]; }
};

struct TMediumInfo {
    SdkString MediumType;
    TMediumStatus MediumStatus = mtEmptyDisk;
    double MediumSize = 0, MediumUsedSize = 0, MediumFreeSize = 0;
    std::int32_t FirstSession = 0, LastSession = 0, FirstTrack = 0, LastTrack = 0;
    TSessionStatus LastSessionStatus = ssEmptySession;
    TMediumTypeCode MediumTypeCode = mtcUnknown;
    TExtendedMediumType ExtendedMediumType = emtCD_ROM;
    SdkString UPCEANCode;
};

struct TSessionInfo {
    std::uint32_t SessionSize = 0; // blocks
    std::uint8_t LastSession = 0;
    std::uint32_t StartLBA = 0, FirstTrack = 0, LastTrack = 0;
};

struct TTrackInfo {
    std::int32_t TrackNumber = 0, SessionNumber = 0, StartLBA = 0, Size = 0;
    TTrackFormatType Format = tftAudio;
    TRawwriteTrackFormat FormatEx = rtfAudio;
    TFileSystemTypes FileSystem;
};

// How an image file keeps a track (GetTrackStorage on the image read device).
struct TTrackStorage {
    std::int64_t FileOffset = 0; // the sector at the track's start
    std::int32_t SectorBytes = 0;
    // The TRawwriteDataTypeFlags a kept sector holds for the track's
    // FormatEx; 0 when the raw tracks cannot take them as they are kept.
    std::int32_t DataMask = 0;
    std::int32_t PregapSectors = 0; // kept just before FileOffset
};

// The engine's file-system bits (1 ISO 9660, 2 Joliet, 4 UDF, 8 bootable).
TFileSystemTypes FileSystemsFromEngine(std::uint8_t bits);

} // namespace Quorvex
