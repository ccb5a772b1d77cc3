/*
 * Translates between the engine's numeric codes and the wrapper's enums, in two directions. For
 * drives, a constant table supplies the code pair to ask the engine about each capability;
 * ReadDeviceInfo walks it from first row to last and stores each answer under the same index. For
 * tracks, a function turns the engine's file-system bits into a set, which GetTrackInformation
 * stores with the track. Nothing here changes at run time or calls the engine, so neither part
 * depends on an earlier call.
 */
#include "tools/framework/QuorvexDevices.h"

namespace Quorvex {

// Row n belongs to the TDeviceCapability whose value is n; nothing but position links them, and
// the trailing names are only comments. Row 13, for example, is dcReadBlurayRXL with the pair
// 0x23, 0xFFFF. The codes do not rise steadily, as ReadBlurayROM (0x1000) stands before
// ReadBlurayR (0x400), so sorting the rows would mislabel capabilities. A code means nothing
// without its partner: 0x20 with 0 is ReadDVDRAM, but 0x20 with 0xFFFF is PacketWrite. A missing
// row would still compile and leave a 0, 0 pair at the end. The header's extern declaration gives
// this const object external linkage.
const std::array<CapabilityCodes, kCapabilityCount> kCapabilityCodeTable = {{
    {0x1, 0x0},                                    // ReadCDR
    {0x2, 0x0},                                    // ReadCDRW
    {0x4, 0x0},                                    // ReadDVD
    {0x8, 0x0},                                    // ReadDVDR
    {0x10, 0x0},                                   // ReadDVDRW
    {0x20, 0x0},                                   // ReadDVDRAM
    {0x40, 0x0},                                   // ReadDVDRPlus
    {0x80, 0x0},                                   // ReadDVDRWPlus
    {0x100, 0x0},                                  // ReadDVDDL
    {0x200, 0x0},                                  // ReadDVDMRDL
    {0x1000, 0x0},                                 // ReadBlurayROM
    {0x400, 0x0},                                  // ReadBlurayR
    {0x800, 0x0},                                  // ReadBlurayRE
    {0x23, 0xFFFF},                                // ReadBlurayRXL
    {0x24, 0xFFFF},                                // ReadBlurayREXL
    {0x2000, 0x0},                                 // ReadHDDVDR
    {0x4000, 0x0},                                 // ReadHDDVDRW
    {0x8000, 0x0},                                 // ReadHDDVDROM
    {0x20000, 0x0},                                // ReadMOUNTRAINER
    {0x40000, 0x0},                                // ReadCDRWCAV
    {0x80000, 0x0},                                // WriteCDR
    {0x100000, 0x0},                               // WriteCDRW
    {0x200000, 0x0},                               // WriteDVDR
    {0x400000, 0x0},                               // WriteDVDRW
    {0x800000, 0x0},                               // WriteDVDRAM
    {0x1000000, 0x0},                              // WriteDVDRPlus
    {0x2000000, 0x0},                              // WriteDVDRWPlus
    {0x4000000, 0x0},                              // WriteDVDDL
    {0x8000000, 0x0},                              // WriteDVDMRDL
    {0x10000000, 0x0},                             // WriteBlurayR
    {0x20000000, 0x0},                             // WriteBlurayRE
    {0x25, 0xFFFF},                                // WriteBlurayRXL
    {0x26, 0xFFFF},                                // WriteBlurayREXL
    {0x40000000, 0x0},                             // WriteHDDVDR
    {static_cast<std::int32_t>(0x80000000u), 0x0}, // WriteHDDVDRW
    {0x0, 0x4},                                    // WriteMOUNTRAINER
    {0x0, 0x8},                                    // WriteCDRWCAV
    {0x0, 0x10},                                   // WriteTest
    {0x0, 0x20},                                   // UnderrunProtection
    {0x0, 0x40},                                   // Smart
    {0x0, 0x80},                                   // MultiSession
    {0x0, 0x100},                                  // CPRMAuth
    {0x0, 0x200},                                  // DefectManagement
    {0x0, 0x400},                                  // Streaming
    {0x0, 0x800},                                  // ReadDVDRDLPlus
    {0x0, 0x1000},                                 // ReadDVDRWDLPlus
    {0x0, 0x2000},                                 // WriteDVDRDLPlus
    {0x0, 0x4000},                                 // WriteDVDRWDLPlus
    {0x0, 0x8000},                                 // LayerJumpRecording
    {0x1, 0xFFFF},                                 // AnalogAudioPlayback
    {0x2, 0xFFFF},                                 // CompositeAudioAndVideo
    {0x3, 0xFFFF},                                 // DigitalPort1
    {0x4, 0xFFFF},                                 // DigitalPort2
    {0x5, 0xFFFF},                                 // Mode2Form1Read
    {0x6, 0xFFFF},                                 // Mode2Form2Read
    {0x7, 0xFFFF},                                 // CDDACommands
    {0x8, 0xFFFF},                                 // CDDAStreamIsAccurate
    {0x9, 0xFFFF},                                 // RWSubchannelsRead
    {0xA, 0xFFFF},                                 // RWSubchannelsDeintAnorr
    {0xB, 0xFFFF},                                 // C2Pointers
    {0xC, 0xFFFF},                                 // ISRCRead
    {0xD, 0xFFFF},                                 // UPCRead
    {0xE, 0xFFFF},                                 // BarcodeRead
    {0xF, 0xFFFF},                                 // LockMedia
    {0x10, 0xFFFF},                                // LockState
    {0x11, 0xFFFF},                                // PreventJumper
    {0x12, 0xFFFF},                                // EjectIndividualOrMagazine
    {0x13, 0xFFFF},                                // SeparateVolumeLevels
    {0x14, 0xFFFF},                                // SeparateChannelMute
    {0x15, 0xFFFF},                                // ChangerSupportsDiscPresent
    {0x16, 0xFFFF},                                // ChangerSoftwareSlotSelection
    {0x17, 0xFFFF},                                // ChangerSideChangeCapable
    {0x18, 0xFFFF},                                // RWSubchannelsInLeadInRead
    {0x19, 0xFFFF},                                // Method2AddressingFixedPackets
    {0x1A, 0xFFFF},                                // CDTextRead
    {0x1B, 0xFFFF},                                // CDTextWrite
    {0x1C, 0xFFFF},                                // DAORaw
    {0x1D, 0xFFFF},                                // DAO16
    {0x1E, 0xFFFF},                                // DAO96Pack
    {0x1F, 0xFFFF},                                // DAO96Raw
    {0x20, 0xFFFF},                                // PacketWrite
    {0x21, 0xFFFF},                                // LabelFlash
    {0x22, 0xFFFF},                                // LightScribe
}};

// Maps each known bit by hand because the bit values are not the enum values: UDF is bit value 4
// but fstUDF is 3, and bootable is 8 but fstBootable is 4. For example, 13 is 8 + 4 + 1 and gives
// fstISO9660, fstUDF and fstBootable.
TFileSystemTypes FileSystemsFromEngine(std::uint8_t bits)
{
    TFileSystemTypes set;
    // These are separate tests, not an else chain, because one track can carry several file
    // systems at once, such as ISO 9660 with Joliet names: bits 3 includes both.
    if (bits & 1)
        set.Include(fstISO9660);
    if (bits & 2)
        set.Include(fstJoliet);
    if (bits & 4)
        set.Include(fstUDF);
    if (bits & 8)
        set.Include(fstBootable);
    // With no known bit set, nothing has been included. fstUnknown is not added in that case, and
    // bits above 8 are dropped silently, so a caller sees no sign of either.
    return set;
}

} // namespace Quorvex
