// What a drive can do: the mode page 2Ah record, the 64-bit capability
// mask and the write-capability flags, and the lookup of one capability by
// its 64-bit identifier.
#pragma once

#include <cstdint>

#include "engine/drive/commands/CommandBlock.h"

namespace DrvLib {

// The 8-byte mode parameter header and the first 36 bytes of page 2Ah.
// After a successful read the 16-bit speed and size fields are host order.
struct CapabilitiesRecord {
    static constexpr int kSize = 44;
    static constexpr int kHeader = 8;
    enum Offset : int {
        MaxReadSpeed = 16,
        VolumeLevels = 18,
        BufferSize = 20,
        CurrentReadSpeed = 22,
        MaxWriteSpeed = 26,
        CurrentWriteSpeed = 28,
        CopyManagementRevision = 30,
        CurrentWriteSpeedSelected = 36,
    };
    static constexpr int kHostOrderFields[] = {MaxReadSpeed,
                                               VolumeLevels,
                                               BufferSize,
                                               CurrentReadSpeed,
                                               MaxWriteSpeed,
                                               CurrentWriteSpeed,
                                               CopyManagementRevision,
                                               CurrentWriteSpeedSelected};

    uint8_t bytes[kSize] = {};

    // Byte n of mode page 2Ah.
    uint8_t PageByte(int n) const { return bytes[kHeader + n]; }
    bool PageBit(int n, int bit) const { return (PageByte(n) >> bit) & 1; }
    uint16_t Field(Offset offset) const { return LoadHost16(bytes + offset); }
};
static_assert(sizeof(CapabilitiesRecord) == 44);

// Bits of the 64-bit capability mask.
enum CapabilityBit : int {
    CapReadCDR = 0,
    CapReadCDRW = 1,
    CapReadDVD = 2,
    CapReadDVDR = 3,
    CapReadDVDRW = 4,
    CapReadDVDRAM = 5,
    CapReadDVDRPlus = 6,
    CapReadDVDRWPlus = 7,
    CapReadDVDDL = 8,
    CapReadDVDMRDL = 9,
    CapReadBlurayR = 10,
    CapReadBlurayRE = 11,
    CapReadBlurayROM = 12,
    CapReadHDDVDR = 13,
    CapReadHDDVDRW = 14,
    CapReadHDDVDROM = 15,
    CapReadMOUNTRAINER = 17,
    CapReadCDRWCAV = 18,
    CapWriteCDR = 19,
    CapWriteCDRW = 20,
    CapWriteDVDR = 21,
    CapWriteDVDRW = 22,
    CapWriteDVDRAM = 23,
    CapWriteDVDRPlus = 24,
    CapWriteDVDRWPlus = 25,
    CapWriteDVDDL = 26,
    CapWriteDVDMRDL = 27,
    CapWriteBlurayR = 28,
    CapWriteBlurayRE = 29,
    CapWriteHDDVDR = 30,
    CapWriteHDDVDRW = 31,
    CapWriteMOUNTRAINER = 34,
    CapWriteCDRWCAV = 35,
    CapWriteTest = 36,
    CapUnderrunProtection = 37,
    CapSmart = 38,
    CapMultiSession = 39,
    CapCPRMAuth = 40,
    CapDefectManagement = 41,
    CapStreaming = 42,
    CapReadDVDRDLPlus = 43,
    CapReadDVDRWDLPlus = 44,
    CapWriteDVDRDLPlus = 45,
    CapWriteDVDRWDLPlus = 46,
    CapLayerJumpRecording = 47,
};

constexpr uint64_t CapabilityMask(int bit)
{
    return uint64_t(1) << bit;
}

// Thirteen one-byte flags in this order; identifiers FFFF_0000_001Ah to
// FFFF_0000_0026h name them.
struct WriteCapabilities {
    enum Index : int {
        CDTextRead,
        CDTextWrite,
        DAORaw,
        DAO16,
        DAO96Pack,
        DAO96Raw,
        PacketWrite,
        LabelFlash,
        LightScribe,
        ReadBlurayRXL,
        ReadBlurayREXL,
        WriteBlurayRXL,
        WriteBlurayREXL,
        kCount
    };
    static constexpr uint64_t kFirstId = 0xFFFF0000001Aull;

    bool flags[kCount] = {};

    // A drive group starts from all flags set and intersects its drives.
    static WriteCapabilities AllSet();

    void Clear();
    void Intersect(const WriteCapabilities& other);
    // False for an identifier outside FFFF_0000_001Ah..0026h.
    bool Query(uint64_t id, bool& out) const;

    bool& operator[](Index i) { return flags[i]; }
    bool operator[](Index i) const { return flags[i]; }
};
static_assert(sizeof(WriteCapabilities) == 13);

// The capabilities behind a capability handle of the engine interface.
struct DeviceCapabilities {
    enum QueryResult : int {
        FromRecord = 0, // out holds the answer
        UnknownId = 1,
        FromMask = 2,     // the caller tests identifier AND mask
        FromWriteCaps = 3 // the caller asks WriteCapabilities::Query
    };

    CapabilitiesRecord record;
    uint64_t mask = 0;
    WriteCapabilities write;

    QueryResult QueryModePage(uint64_t id, bool& out) const;
};

} // namespace DrvLib
