// Byte layouts the burning component's drive access reads and keeps: the
// device list entry, sense data, and the answers of the medium queries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Multidrive {

// Medium type read from the recorder's current profile. mtDVDRW is never
// produced by the medium query; it only selects write parameters.
enum TMedium : uint8_t {
    mtUNKNOWN = 0,
    mtCDROM = 1,
    mtCDR = 2,
    mtCDRW = 3,
    mtDVDROM = 4,
    mtDVDR = 5,
    mtDVDRAM = 6,
    mtDVDRW = 7,
    mtDVDRWRO = 8,
    mtDVDRWSR = 9,
    mtDVDPLUSRW = 10,
    mtDVDPLUSR = 11,
    mtDVDPLUSRDL = 12,
    mtBDROM = 13,
    mtBDRSR = 14,
    mtBDRRR = 15,
    mtBDRE = 16,
    mtHDDVDROM = 17,
    mtHDDVDR = 18,
    mtHDDVDRAM = 19,
    mtDDCDROM = 20,
    mtDDCDR = 21,
    mtDDCDRW = 22,
};

#pragma pack(push, 1)

// One entry of the device list.
struct TDeviceEntry {
    char letter; // '?' when unknown
    uint8_t deviceType;
    uint8_t haId;
    uint8_t target;
    uint8_t lun;
    char name[128]; // zero-terminated, at most 127 characters
};
static_assert(sizeof(TDeviceEntry) == 133);

// Fixed-format sense data.
struct TSENSE {
    uint8_t ErrorCode;
    uint8_t SegmentNum;
    uint8_t SenseKey;
    uint8_t InfoByte0, InfoByte1, InfoByte2, InfoByte3;
    uint8_t AddSenLen;
    uint8_t ComSpecInf0, ComSpecInf1, ComSpecInf2, ComSpecInf3;
    uint8_t AddSenseCode;
    uint8_t AddSenQual;
    uint8_t FieldRepUCode;
    uint8_t SenKeySpec15, SenKeySpec16, SenKeySpec17;
    uint8_t AddSenseBytes[14];
};
static_assert(sizeof(TSENSE) == 32);
static_assert(offsetof(TSENSE, AddSenseCode) == 12);

// READ TRACK INFORMATION data; the 32-bit fields and DataLength are turned
// into host order after a successful read.
struct TTrackInformation {
    uint16_t DataLength;
    uint8_t TrackNumber;
    uint8_t SessionNumber;
    uint8_t Reserved1;
    uint8_t info1;
    uint8_t info2; // bit 4: fixed packet
    uint8_t Reserved2;
    uint32_t TrackStartAddress;
    uint32_t NextWritableAddress;
    uint32_t FreeBlocks;
    uint32_t FixedPacketSize;
    uint32_t TrackSize;
    uint32_t LastRecordedAddress;
    uint8_t TrackNumber2;
    uint8_t SessionNumber2;
    uint8_t Res3, Res4, Res5, Res6;
};
static_assert(sizeof(TTrackInformation) == 38);
static_assert(offsetof(TTrackInformation, TrackSize) == 24);

// READ DISC INFORMATION data, kept as the drive sent it.
struct TDiscInformation {
    uint16_t DataLen;
    uint8_t info; // bits 1-0 disc status, 3-2 state of the last session, bit 4 erasable
    uint8_t FirstTrack;
    uint8_t Sessions;
    uint8_t FirstTrackOfLastSession;
    uint8_t LastTrackOfLastSession;
    uint8_t info2;
    uint8_t DiscType;
    uint8_t Resvd1, Resvd2, Resvd3;
    uint32_t DiscIdentification;
    uint8_t Resvd4[48];
};
static_assert(sizeof(TDiscInformation) == 64);

// GET CONFIGURATION header and the first feature descriptor.
struct TConfigHeader {
    uint32_t DataLength;
    uint16_t Reseverd1;
    uint16_t CurrentProfile;
    uint16_t FeatureCode;
    uint8_t Version;
    uint8_t AdditionalLength;
    uint8_t info; // first feature byte
    uint8_t OtherData[101];
};
static_assert(sizeof(TConfigHeader) == 114);
static_assert(offsetof(TConfigHeader, info) == 12);

// Capabilities page 2Ah as received (speed words in host order after the
// query), and the maxima of its default values.
struct TModePage2A {
    uint8_t PageCode;
    uint8_t PageLen;
    uint8_t ReadInfo;
    uint8_t WriteInfo;
    uint8_t OtherInfo; // bit 7: buffer-underrun-free recording
    uint8_t CDDASupported;
    uint8_t Lock;
    uint8_t SepChanVol;
    uint16_t MaxReadSpeed;
    uint16_t NumVolLevels;
    uint16_t BufferSize;
    uint16_t CurReadSpeed;
    uint8_t Reserved16;
    uint8_t BCK;
    uint16_t MaxWriteSpeed;
    uint16_t CurWriteSpeed;
    uint8_t Others[50];
    uint16_t DeviceMaxReadSpeed;
    uint16_t DeviceMaxWriteSpeed;
};
static_assert(sizeof(TModePage2A) == 76);
static_assert(offsetof(TModePage2A, MaxWriteSpeed) == 18);

#pragma pack(pop)

// What the drive reads and writes, from the capabilities page and features.
struct TDC {
    bool Read_CDR, Read_CDRW, Read_Method2, Read_DVDR, Read_DVDRW, Read_DVDRAM, Read_DVDPLUSR, Read_DVDPLUSRDL,
        Read_DVDPLUSRW, Read_DVDROM, Read_BDROM, Read_BDR, Read_BDRE, Read_HDDVDROM, Read_HDDVDR, Read_HDDVDRAM;
    bool Write_CDR, Write_CDRW, Write_DVDR, Write_DVDRW, Write_DVDRAM, Write_DVDPLUSR, Write_DVDPLUSRDL,
        Write_DVDPLUSRW, Write_BDR, Write_BDRE, Write_HDDVDR, Write_HDDVDRAM;
    bool TestWrite, UnderRunProtection;
};

} // namespace Multidrive
