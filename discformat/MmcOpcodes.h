// Operation codes of the drive commands the engine sends and the software
// recorder answers (byte 0 of the command block).
#pragma once

#include <cstdint>

namespace Mmc {

enum Opcode : std::uint8_t {
    TestUnitReady = 0x00,
    Rewind = 0x01,
    RequestSense = 0x03,
    FormatUnit = 0x04,
    Inquiry = 0x12,
    StartStopUnit = 0x1B,
    PreventAllow = 0x1E,
    ReadFormatCapacities = 0x23,
    ReadCapacity = 0x25,
    Read10 = 0x28,
    Write10 = 0x2A,
    SynchronizeCache = 0x35,
    ReadSubChannel = 0x42,
    ReadToc = 0x43,
    GetConfiguration = 0x46,
    GetEventStatus = 0x4A,
    ReadDiscInformation = 0x51,
    ReadTrackInformation = 0x52,
    ReserveTrack = 0x53,
    SendOpc = 0x54,
    ModeSelect10 = 0x55,
    ModeSense10 = 0x5A,
    CloseTrackSession = 0x5B,
    ReadBufferCapacity = 0x5C,
    SendCueSheet = 0x5D,
    Blank = 0xA1,
    SendKey = 0xA3,
    ReportKey = 0xA4,
    Read12 = 0xA8,
    Write12 = 0xAA,
    GetPerformance = 0xAC,
    ReadDiscStructure = 0xAD,
    SetStreaming = 0xB6,
    SetCdSpeed = 0xBB,
    MechanismStatus = 0xBD,
    ReadCd = 0xBE,
    SendDiscStructure = 0xBF,
};

} // namespace Mmc
