/*
 * Builds SCSI/MMC command blocks and hands them to ExecSCSICommand, one block for each call. The
 * functions create a Command on the stack, which zeroes the block and sets its flags and buffer,
 * then fill in the CDB bytes that differ from zero and call Send. Multi-byte CDB fields are
 * big-endian, so they go through the Bytes helpers. Answers land in the caller's buffer, in the
 * device's tmpBuffer or in its TrackInformation, and two of the queries also convert what they
 * received for later readers.
 */
#include "tools/multidrive/DriveCommands.h"

#include "discformat/ByteFields.h"
#include "discformat/MmcOpcodes.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace Multidrive {

using namespace Platform::Aspi;

namespace {

// The direction is seen from the host: In fills the buffer from the drive, Out sends the buffer to
// it.
enum class Data : uint8_t { None, In, Out };

// Builds the block (event notify and the data direction set), sends it and
// tells whether it succeeded; some commands also count a status of 0.
struct Command {
    TCommandBlock block;

    // The block stores the caller's pointer and makes no copy, so the buffer must stay valid until
    // Send has returned. A command without data leaves pointer and length null.
    Command(uint8_t cdbLength, Data data = Data::None, uint8_t* buffer = nullptr, uint32_t length = 0)
    {
        // The functions below rely on this: CDB bytes they do not set go out as 0.
        std::memset(&block, 0, sizeof block);
        block.SRB_CDBLen = cdbLength;
        block.SRB_Flags = kAspiEventNotify;
        if (data == Data::In)
            block.SRB_Flags |= kAspiDataIn;
        else if (data == Data::Out)
            block.SRB_Flags |= kAspiDataOut;
        block.SRB_BufPointer = buffer;
        block.SRB_BufLen = length;
    }
    uint8_t* Cdb() { return block.CDBByte; }
    // With zeroIsSuccess a status of kAspiPending passes as well as kBlockDone; any other status
    // is a failure in both cases.
    bool Send(TSCSIDevice& d, bool zeroIsSuccess = false)
    {
        const uint8_t status = ExecSCSICommand(d, block);
        return status == kBlockDone || (zeroIsSuccess && status == kAspiPending);
    }
};

// START STOP UNIT's LoEj and Start bits.
constexpr uint8_t kEjectMedium = 2;
// LoEj (2) plus Start (1); without the Start bit the same command ejects.
constexpr uint8_t kLoadMedium = 3;

// The immediate bit lets the drive answer before the tray or disc has finished moving.
bool StartStopUnit(TSCSIDevice& d, bool immediate, uint8_t loadEject)
{
    Command c(6);
    c.Cdb()[0] = Mmc::StartStopUnit;
    c.Cdb()[1] = immediate ? 1 : 0;
    c.Cdb()[4] = loadEject;
    return c.Send(d);
}

} // namespace

bool TestUnitReady(TSCSIDevice& d)
{
    Command c(6);
    c.Cdb()[0] = Mmc::TestUnitReady;
    return c.Send(d);
}

bool Rezero(TSCSIDevice& d)
{
    Command c(6);
    c.Cdb()[0] = Mmc::Rewind;
    return c.Send(d);
}

// The cast only fits the block's non-const pointer; the list is sent to the drive, not written to.
bool FormatUnit(TSCSIDevice& d, uint8_t parameter, const uint8_t* list, uint32_t length)
{
    Command c(6, Data::Out, const_cast<uint8_t*>(list), length);
    c.Cdb()[0] = Mmc::FormatUnit;
    c.Cdb()[1] = parameter;
    return c.Send(d, true);
}

// The 64 stands both in the block's buffer length and in CDB byte 4, the allocation length; the
// two must change together.
bool Inquiry(TSCSIDevice& d)
{
    Command c(6, Data::In, d.tmpBuffer.data(), 64);
    c.Cdb()[0] = Mmc::Inquiry;
    c.Cdb()[4] = 64;
    return c.Send(d);
}

bool LoadMedium(TSCSIDevice& d, bool immediate)
{
    return StartStopUnit(d, immediate, kLoadMedium);
}

bool EjectMedium(TSCSIDevice& d, bool immediate)
{
    return StartStopUnit(d, immediate, kEjectMedium);
}

// Byte 4 stays 0, which is the value that unlocks the medium.
bool AllowRemoval(TSCSIDevice& d)
{
    Command c(6);
    c.Cdb()[0] = Mmc::PreventAllow;
    return c.Send(d);
}

bool ReadFormatCapacities(TSCSIDevice& d)
{
    Command c(10, Data::In, d.tmpBuffer.data(), 124);
    c.Cdb()[0] = Mmc::ReadFormatCapacities;
    c.Cdb()[8] = 124;
    return c.Send(d);
}

// The address takes CDB bytes 2 to 5 and the block count bytes 7 and 8. Blocks are widened before
// the multiplication: 32 blocks need a buffer of 65536 bytes, and the largest count, 65535, still
// fits 32 bits.
bool Read10(TSCSIDevice& d, uint32_t lba, uint16_t blocks, uint8_t* buffer)
{
    Command c(10, Data::In, buffer, uint32_t(blocks) * 2048);
    c.Cdb()[0] = Mmc::Read10;
    Bytes::PutBE32(c.Cdb() + 2, lba);
    Bytes::PutBE16(c.Cdb() + 7, blocks);
    return c.Send(d);
}

// Here the caller gives the byte count; it must match the block count, as nothing compares the
// two.
bool Write10(TSCSIDevice& d, uint32_t lba, uint16_t blocks, uint32_t bytes, uint8_t* buffer)
{
    Command c(10, Data::Out, buffer, bytes);
    c.Cdb()[0] = Mmc::Write10;
    Bytes::PutBE32(c.Cdb() + 2, lba);
    Bytes::PutBE16(c.Cdb() + 7, blocks);
    return c.Send(d);
}

bool SyncCache(TSCSIDevice& d, bool immediate)
{
    Command c(10);
    c.Cdb()[0] = Mmc::SynchronizeCache;
    // The immediate bit is bit 1 in this command, not bit 0 as in START STOP UNIT or CLOSE
    // TRACK/SESSION.
    c.Cdb()[1] = immediate ? 2 : 0;
    return c.Send(d, true);
}

bool ReadTOC(TSCSIDevice& d, uint8_t format, uint8_t track, uint16_t length, uint8_t* buffer, bool msf)
{
    Command c(10, Data::In, buffer, length);
    c.Cdb()[0] = Mmc::ReadToc;
    c.Cdb()[1] = msf ? 2 : 0;
    c.Cdb()[2] = format;
    c.Cdb()[6] = track;
    c.Cdb()[8] = static_cast<uint8_t>(length);
    return c.Send(d);
}

bool GetConfiguration(TSCSIDevice& d, uint8_t* buffer, uint16_t length, uint16_t feature)
{
    Command c(10, Data::In, buffer, length);
    c.Cdb()[0] = Mmc::GetConfiguration;
    // Request type 2 asks for the descriptor of the named feature alone, behind the usual header.
    c.Cdb()[1] = 2;
    Bytes::PutBE16(c.Cdb() + 2, feature);
    Bytes::PutBE16(c.Cdb() + 7, length);
    return c.Send(d);
}

bool ReadDiscState(TSCSIDevice& d, uint8_t* buffer, uint16_t length)
{
    Command c(10, Data::In, buffer, length);
    c.Cdb()[0] = Mmc::ReadDiscInformation;
    Bytes::PutBE16(c.Cdb() + 7, length);
    return c.Send(d);
}

// The drive writes straight into the record, and the big-endian fields are then converted in
// place. A failed command returns before the conversion, so callers must check the result before
// using the fields.
bool ReadTrackInformation(TSCSIDevice& d, uint8_t track)
{
    auto* info = reinterpret_cast<uint8_t*>(&d.TrackInformation);
    Command c(10, Data::In, info, sizeof d.TrackInformation);
    c.Cdb()[0] = Mmc::ReadTrackInformation;
    // Address type 1 makes the drive read the address field as a track number; byte 5 is its
    // lowest byte.
    c.Cdb()[1] = 1;
    c.Cdb()[5] = track;
    c.Cdb()[8] = sizeof d.TrackInformation;
    if (!c.Send(d))
        return false;
    const uint16_t dataLength = Bytes::GetBE16(info);
    std::memcpy(info, &dataLength, sizeof dataLength);
    // The six addresses and sizes from byte 8 on.
    for (size_t at = offsetof(TTrackInformation, TrackStartAddress);
         at <= offsetof(TTrackInformation, LastRecordedAddress); at += 4) {
        // Offsets 8, 12, 16, 20, 24 and 28 are visited. The bytes 00 00 03 E8 become the host
        // value 1000; memcpy writes it back without needing an aligned address.
        const uint32_t value = Bytes::GetBE32(info + at);
        std::memcpy(info + at, &value, sizeof value);
    }
    return true;
}

bool ReserveTrack(TSCSIDevice& d, uint32_t blocks)
{
    Command c(10);
    c.Cdb()[0] = Mmc::ReserveTrack;
    Bytes::PutBE32(c.Cdb() + 5, blocks);
    return c.Send(d);
}

bool ModeSelect10(TSCSIDevice& d, uint8_t* buffer, uint16_t length)
{
    Command c(10, Data::Out, buffer, length);
    c.Cdb()[0] = Mmc::ModeSelect10;
    // The page format bit: the data follows the standard mode page layout.
    c.Cdb()[1] = 0x10;
    Bytes::PutBE16(c.Cdb() + 7, length);
    return c.Send(d, true);
}

bool ModeSense10(TSCSIDevice& d, uint8_t* buffer, uint16_t length, bool defaults, uint8_t page)
{
    Command c(10, Data::In, buffer, length);
    c.Cdb()[0] = Mmc::ModeSense10;
    // The top two bits choose which values are returned, and 80h selects the defaults. Page 2Ah
    // with defaults gives AAh, without them 2Ah.
    c.Cdb()[2] = static_cast<uint8_t>(page | (defaults ? 0x80 : 0));
    Bytes::PutBE16(c.Cdb() + 7, length);
    return c.Send(d, true);
}

bool CloseTrackSession(TSCSIDevice& d, bool immediate, uint8_t function, uint8_t b3, uint8_t b4, uint8_t b5)
{
    Command c(10);
    c.Cdb()[0] = Mmc::CloseTrackSession;
    c.Cdb()[1] = immediate ? 1 : 0;
    c.Cdb()[2] = function;
    c.Cdb()[3] = b3;
    c.Cdb()[4] = b4;
    c.Cdb()[5] = b5;
    return c.Send(d, true);
}

// Unlike CloseTrackSession, this takes a status of 0 as a failure. Function 1 closes a track, 2 a
// session.
bool CloseTrackOrSession(TSCSIDevice& d, bool track, bool immediate)
{
    Command c(10);
    c.Cdb()[0] = Mmc::CloseTrackSession;
    c.Cdb()[1] = immediate ? 1 : 0;
    c.Cdb()[2] = track ? 1 : 2;
    return c.Send(d);
}

bool ReadBufferCapacity(TSCSIDevice& d)
{
    Command c(10, Data::In, d.tmpBuffer.data(), 32);
    c.Cdb()[0] = Mmc::ReadBufferCapacity;
    c.Cdb()[8] = 32;
    if (!c.Send(d))
        return false;
    // Bytes 4 to 7 hold the buffer's total size and bytes 8 to 11 its free part, so
    // DeviceBufferPosition holds free bytes. After a failed command both keep their earlier
    // values.
    d.DeviceBufferSize = Bytes::GetBE32(d.tmpBuffer.data() + 4);
    d.DeviceBufferPosition = Bytes::GetBE32(d.tmpBuffer.data() + 8);
    return true;
}

bool Blank(TSCSIDevice& d, bool quick)
{
    Command c(12);
    c.Cdb()[0] = Mmc::Blank;
    // 10h is the immediate bit, so success means only that blanking has begun and the caller must
    // wait for the drive. The low bits give the type: 11h blanks minimally, 10h the whole disc.
    c.Cdb()[1] = static_cast<uint8_t>(0x10 | (quick ? 1 : 0));
    return c.Send(d, true);
}

bool SetStreaming(TSCSIDevice& d, uint8_t* buffer, uint16_t length)
{
    Command c(12, Data::Out, buffer, length);
    c.Cdb()[0] = Mmc::SetStreaming;
    // The list length sits in bytes 9 and 10 here, not in 7 and 8 as in the 10-byte commands.
    Bytes::PutBE16(c.Cdb() + 9, length);
    return c.Send(d);
}

bool SetCDSpeed(TSCSIDevice& d, uint16_t readSpeed, uint16_t writeSpeed)
{
    Command c(12);
    c.Cdb()[0] = Mmc::SetCdSpeed;
    c.Cdb()[1] = 1;
    // FFFFh is the command's own code for the highest speed, so a 0 from the caller is replaced in
    // either field.
    Bytes::PutBE16(c.Cdb() + 2, readSpeed ? readSpeed : 0xFFFF);
    Bytes::PutBE16(c.Cdb() + 4, writeSpeed ? writeSpeed : 0xFFFF);
    return c.Send(d);
}

bool SendDVDStructure(TSCSIDevice& d, uint8_t format, uint8_t* buffer, uint16_t length)
{
    Command c(12, Data::Out, buffer, length);
    c.Cdb()[0] = Mmc::SendDiscStructure;
    c.Cdb()[7] = format;
    Bytes::PutBE16(c.Cdb() + 8, length);
    return c.Send(d);
}

} // namespace Multidrive
