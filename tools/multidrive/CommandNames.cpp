/*
 * Turns a fixed table of operation codes and texts into an array that can be indexed directly by
 * the first byte of a command block. FillCommandNames empties the 256 strings, then walks the
 * table and stores each text at its code, padded to a common width. A reader of the array needs no
 * search, and an empty string tells it that the code has no name here.
 */
#include "tools/multidrive/CommandNames.h"

#include "discformat/MmcOpcodes.h"

#include <cstdint>

namespace Multidrive {

namespace {

// Because op is a single byte, it cannot index outside the 256 names.
struct NamedCommand {
    uint8_t op;
    const char* name;
};

// Codes the recorders of this system may see, named as the log shows them.
constexpr NamedCommand kNames[] = {
    {Mmc::TestUnitReady, "TEST UNIT READY"},
    {Mmc::Rewind, "REWIND UNIT"},
    {Mmc::RequestSense, "REQUEST SENSE"},
    {Mmc::FormatUnit, "FORMAT UNIT"},
    {Mmc::Inquiry, "INQUIRY"},
    {Mmc::StartStopUnit, "START STOP UNIT"},
    {Mmc::PreventAllow, "PREVENT/ALLOW REMOVAL"},
    {Mmc::ReadFormatCapacities, "READ FORMAT CAPACITIES"},
    {Mmc::ReadCapacity, "READ CAPACITY"},
    {Mmc::Read10, "READ (10)"},
    {Mmc::Write10, "WRITE (10)"},
    {0x2B, "SEEK (10)"},
    {0x2E, "WRITE AND VERIFY (10)"},
    {0x2F, "VERIFY (10)"},
    {Mmc::SynchronizeCache, "SYNCHRONIZE CACHE"},
    {Mmc::ReadSubChannel, "READ SUB-CHANNEL"},
    {Mmc::ReadToc, "READ TOC/PMA/ATIP"},
    {0x45, "PLAY AUDIO (10)"},
    {Mmc::GetConfiguration, "GET CONFIGURATION"},
    {0x47, "PLAY AUDIO MSF"},
    {Mmc::GetEventStatus, "GET EVENT/STATUS NOTIF"},
    {0x4B, "PAUSE/RESUME"},
    {0x4E, "STOP PLAY/SCAN"},
    {Mmc::ReadDiscInformation, "READ DISC INFORMATION"},
    {Mmc::ReadTrackInformation, "READ TRACK INFORMATION"},
    {Mmc::ReserveTrack, "RESERVE TRACK"},
    {Mmc::SendOpc, "SEND OPC INFORMATION"},
    {Mmc::ModeSelect10, "MODE SELECT (10)"},
    {0x58, "REPAIR TRACK"},
    {Mmc::ModeSense10, "MODE SENSE (10)"},
    {Mmc::CloseTrackSession, "CLOSE TRACK/SESSION"},
    {Mmc::ReadBufferCapacity, "READ BUFFER CAPACITY"},
    {Mmc::SendCueSheet, "SEND CUE SHEET"},
    {Mmc::Blank, "BLANK"},
    {0xA2, "SEND EVENT"},
    {Mmc::SendKey, "SEND KEY"},
    {Mmc::ReportKey, "REPORT KEY"},
    {0xA5, "PLAY AUDIO (12)"},
    {0xA6, "LOAD/UNLOAD CD/DVD"},
    {0xA7, "SET READ AHEAD"},
    {Mmc::Read12, "READ (12)"},
    {Mmc::Write12, "WRITE (12)"},
    {Mmc::GetPerformance, "GET PERFORMANCE"},
    {Mmc::ReadDiscStructure, "READ DVD STRUCTURE"},
    {Mmc::SetStreaming, "SET STREAMING"},
    {0xB9, "READ CD MSF"},
    {0xBA, "SCAN"},
    {Mmc::SetCdSpeed, "SET CD SPEED"},
    {Mmc::MechanismStatus, "MECHANISM STATUS"},
    {Mmc::ReadCd, "READ CD"},
    {Mmc::SendDiscStructure, "SEND DVD STRUCTURE"},
};

} // namespace

void FillCommandNames(std::array<std::string, 256>& names)
{
    // Clearing first makes a second call on the same array give the same result, with no old text
    // left at codes the table lacks.
    for (std::string& name : names)
        name.clear();
    for (const NamedCommand& command : kNames) {
        std::string& name = names[command.op];
        name = command.name;
        // The resize pads short names and would cut longer ones. "BLANK" gets 17 spaces, while
        // "READ TRACK INFORMATION" is exactly 22 characters and stays as it is. A longer new entry
        // needs a larger kCommandNameWidth.
        name.resize(kCommandNameWidth, ' ');
    }
}

} // namespace Multidrive
