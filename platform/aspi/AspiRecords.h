// Request records and entry points of an ASPI layer, as this machine lays
// them out: packed, pointer fields of the native pointer size. The engine's
// transport, the multi-drive burner's drive access and any layer built for
// this system include this one header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform::Aspi {

// Request codes (SRB_Cmd).
constexpr uint8_t kAspiHostAdapterInquiry = 0x00;
constexpr uint8_t kAspiExecuteCommand = 0x02;
constexpr uint8_t kAspiGetDiskInfo = 0x06;

// SRB_Status values.
constexpr uint8_t kAspiPending = 0x00;
constexpr uint8_t kAspiCompleted = 0x01;
constexpr uint8_t kAspiAborted = 0x02;
constexpr uint8_t kAspiError = 0x04;
constexpr uint8_t kAspiInvalidCommand = 0x80;
constexpr uint8_t kAspiInvalidHostAdapter = 0x81;
constexpr uint8_t kAspiNoDevice = 0x82;
constexpr uint8_t kAspiInvalidRequest = 0xE0;

// SRB_HaStat of a request that did not complete in time.
constexpr uint8_t kAspiHostTimeout = 0x09;

// SRB_Flags: completion reported through the post-processing event, data
// moving in or out.
constexpr uint8_t kAspiEventNotify = 0x40;
constexpr uint8_t kAspiDataIn = 0x08;
constexpr uint8_t kAspiDataOut = 0x10;

// Status byte of the information entry point (bits 8 to 15).
constexpr uint8_t kAspiReady = 0x01;
constexpr uint8_t kAspiNoAdapters = 0xE8;

// The drive byte of a disk-information answer that names no drive letter.
constexpr uint8_t kAspiNoDriveLetter = 0x80;

constexpr int kAspiSenseBytes = 32;

// The post-processing "event" of this system: the layer calls signal(self)
// once it has filled the request in, as its last access to that request.
struct AspiPostEvent {
    void (*signal)(AspiPostEvent* self);
    void* context;
};

#pragma pack(push, 1)
struct SRB_HAInquiry {
    uint8_t SRB_Cmd;
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
    uint32_t SRB_Hdr_Rsvd;
    uint8_t HA_Count;
    uint8_t HA_SCSI_ID;
    uint8_t HA_ManagerId[16];
    uint8_t HA_Identifier[16];
    uint8_t HA_Unique[16];
    uint16_t HA_Rsvd1;
};

struct SRB_GetDiskInfo {
    uint8_t SRB_Cmd;
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
    uint32_t SRB_Hdr_Rsvd;
    uint8_t SRB_Target;
    uint8_t SRB_Lun;
    uint8_t SRB_DriveFlags;
    uint8_t SRB_Int13HDriveInfo;
    uint8_t SRB_Heads;
    uint8_t SRB_Sectors;
    uint8_t SRB_Rsvd1[10];
};

struct SRB_ExecSCSICmd {
    uint8_t SRB_Cmd;
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
    uint32_t SRB_Hdr_Rsvd;
    uint8_t SRB_Target;
    uint8_t SRB_Lun;
    uint16_t SRB_Rsvd1;
    uint32_t SRB_BufLen;
    uint8_t* SRB_BufPointer;
    uint8_t SRB_SenseLen;
    uint8_t SRB_CDBLen;
    uint8_t SRB_HaStat;
    uint8_t SRB_TargStat;
    AspiPostEvent* SRB_PostProc;
    uint8_t SRB_Rsvd2[20];
    uint8_t CDBByte[16];
    uint8_t SenseArea[kAspiSenseBytes];
};
#pragma pack(pop)

static_assert(sizeof(SRB_HAInquiry) == 60);
static_assert(offsetof(SRB_HAInquiry, HA_Count) == 8);
static_assert(sizeof(SRB_GetDiskInfo) == 24);
static_assert(offsetof(SRB_GetDiskInfo, SRB_Int13HDriveInfo) == 11);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_BufPointer) == 16);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_SenseLen) == 16 + sizeof(void*));
static_assert(offsetof(SRB_ExecSCSICmd, SRB_PostProc) == 20 + sizeof(void*));
static_assert(offsetof(SRB_ExecSCSICmd, CDBByte) == 40 + 2 * sizeof(void*));
static_assert(sizeof(SRB_ExecSCSICmd) == 88 + 2 * sizeof(void*));

// The two entry points of a layer.
extern "C" {
using AspiCommandEntry = uint32_t (*)(void* request);
using AspiSupportInfoEntry = uint32_t (*)();
}

// A layer's name on the system it was made for ("WNASPI32.DLL") as the
// shared object that stands for it here ("libwnaspi32.so").
std::string AspiLayerFileName(const char* name);

} // namespace Platform::Aspi
