/*
 * Turns each drive operation into a SCSI/MMC command and reports success as a bool. A method fills
 * in a command block, wraps the caller's or a local buffer for the data phase and hands both to
 * Run, which calls the transport's ExecuteCommand and logs a failure. Multi-byte command fields
 * are big-endian; some answers are converted to host order in place before they are returned. The
 * mode page methods share member buffers: a page must be read before it is written, because the
 * write reuses the header, page code and length that the read left there. The quirk flags are set
 * once, during construction.
 */
#include "engine/drive/device/PhysicalDevice.h"

#include <algorithm>
#include <cstring>

#include "discformat/MmcOpcodes.h"
#include "engine/drive/disc/CueSheet.h"
#include "engine/drive/device/DriveShellService.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/support/logging/KLogger.h"
#include "engine/drive/jobs/TaskList.h"

namespace DrvLib {

namespace {

// Time-outs in milliseconds.
constexpr uint32_t kShortTimeout = 10000;
constexpr uint32_t kStartStopTimeout = 20000;
constexpr uint32_t kModeSenseTimeout = 20000;
constexpr uint32_t kEventStatusTimeout = 20000;
constexpr uint32_t kCueSheetTimeout = 30000;
constexpr uint32_t kTrackInformationTimeout = 60000;
constexpr uint32_t kWriteTimeout = 120000;
// SendOPC has no immediate flag set, so this has to cover the whole laser calibration.
constexpr uint32_t kOpcTimeout = 150000;
constexpr uint32_t kCloseTimeout = 180000;
// 4,800,000 ms is 80 minutes. Blank asks for an early return, but a drive that ignores that and
// holds the command until it is done still fits in here.
constexpr uint32_t kBlankTimeout = 4800000;

// Drives that need the device to behave differently, told apart by their
// INQUIRY texts.
struct DriveQuirk {
    // Selects which text of the descriptor is compared.
    enum Field { kVendor, kProduct } field;
    // Characters skipped before comparing: some drives vary the first.
    int skip;
    // For whole matches the text has to equal the descriptor field to the last character, padding
    // spaces included.
    const char* text;
    // The whole field equals the text, else the field begins with it.
    bool whole;
    // Only recorded here and handed out through SlowReady(); no command in this file changes
    // because of it.
    bool slowReady;
    // Makes CloseTrackSession wait for completion. CloseTrackDVD does not look at it.
    bool noImmedCloseTrack;
};

// With a skip of 1, a product text such as "XUJDA750" matches the first row, since the comparison
// starts at "UJDA". The DVR rows are 16 characters long, the full width of an INQUIRY product
// field, so their trailing spaces count.
constexpr DriveQuirk kDriveQuirks[] = {
    {DriveQuirk::kProduct, 1, "UJDA", false, true, false},
    {DriveQuirk::kVendor, 1, "TDK", false, true, false},
    {DriveQuirk::kProduct, 0, "CDRW321040X", true, false, true},
    {DriveQuirk::kProduct, 0, "DVD-RW  DVR-103 ", true, true, false},
    {DriveQuirk::kProduct, 0, "DVD-RW  DVR-K12D", true, true, false},
    {DriveQuirk::kProduct, 0, "DVD-RW  DVR-104 ", true, true, false},
};

bool Matches(const DriveQuirk& quirk, const DeviceDescriptor& d)
{
    // The field must hold at least skip characters, since the pointer is moved without a length
    // check.
    const char* field = (quirk.field == DriveQuirk::kVendor ? d.vendor : d.product) + quirk.skip;
    return quirk.whole ? std::strcmp(field, quirk.text) == 0
                       : std::strncmp(field, quirk.text, std::strlen(quirk.text)) == 0;
}

} // namespace

PhysicalDevice::PhysicalDevice(const DeviceDescriptor& d)
{
    // There is no stop at the first match, so several rows may apply to one drive. Flags only
    // accumulate: a row can turn slowReady on or the immediate close off, but no later row can
    // undo that.
    for (const DriveQuirk& quirk : kDriveQuirks) {
        if (!Matches(quirk, d))
            continue;
        m_slowReady = m_slowReady || quirk.slowReady;
        m_immedCloseTrack = m_immedCloseTrack && !quirk.noImmedCloseTrack;
    }
}

// ---- command execution and the failure line

bool PhysicalDevice::Run(const char* command, CommandBlock& cdb, uint32_t timeoutMs, ScsiBuffer* buffer, bool dataOut)
{
    // The command name is used for the log alone and has no influence on what is sent.
    const bool ok = ExecuteCommand(cdb, timeoutMs, buffer, dataOut);
    if (ok)
        return true;
    // Status and sense describe the command that just failed, so they must be fetched before
    // anything else is sent to the drive.
    const StatusTriple status = GetLastStatus();
    // A command that never reached the drive produced no sense of its own, so the host adapter
    // status is logged in place of it.
    if (NeverReachedDrive(status))
        LogCommandFailure(false, command, KString::Formatted("not delivered, host status %02X", status.hostAdapter));
    else
        LogCommandFailure(false, command, SenseCode(GetSenseData()).ToString());
    return false;
}

KString PhysicalDevice::GetLogName()
{
    const DeviceDescriptor& d = GetDescriptor();
    KString name = d.driveString;
    name += u' ';
    name += KString::Formatted("%s %s", d.vendor, d.product);
    name.Trim();
    return name;
}

// Returning the result lets a caller log and fail in one statement, as in return
// LogCommandFailure(false, ...).
bool PhysicalDevice::LogCommandFailure(bool result, const char* command, const KString& detail)
{
    if (result)
        return true;
    KString line(u"PhysicalDevice(");
    line += GetLogName();
    line += u")::";
    line += command;
    line += u" failed : ";
    line += detail;
    GetLogger()->LogLine(3, line);
    return false;
}

// ---- plain commands

void PhysicalDevice::Refresh() {}

bool PhysicalDevice::TestUnitReady(uint32_t timeoutMs)
{
    CommandBlock cdb(Mmc::TestUnitReady, 6);
    return Run("TestUnitReady", cdb, timeoutMs, nullptr, false);
}

bool PhysicalDevice::Rewind()
{
    CommandBlock cdb(Mmc::Rewind, 6);
    return Run("Rewind", cdb, kShortTimeout, nullptr, false);
}

bool PhysicalDevice::RequestSense(uint8_t block[kRequestSenseBytes])
{
    CommandBlock cdb(Mmc::RequestSense, 6);
    cdb[4] = kRequestSenseBytes;
    // The buffer is laid over the caller's block, so the sense bytes arrive there without a copy.
    ScsiBuffer buffer(block, kRequestSenseBytes);
    return Run("RequestSense", cdb, kShortTimeout, &buffer, false);
}

// The 12 bytes sent are a 4-byte list header and one 8-byte format descriptor. They are built in a
// local array, so the caller's list stays in host order.
bool PhysicalDevice::FormatUnit(const FormatUnitList& list)
{
    CommandBlock cdb(Mmc::FormatUnit, 6);
    cdb[1] = 0x11; // FmtData, format code 001b
    uint8_t wire[12];
    list.ToBigEndian(wire);
    ScsiBuffer buffer(wire, sizeof wire);
    return Run("FormatUnit", cdb, kShortTimeout, &buffer, true);
}

bool PhysicalDevice::Inquiry(uint8_t block[kInquiryBytes])
{
    CommandBlock cdb(Mmc::Inquiry, 6);
    cdb[4] = kInquiryBytes;
    ScsiBuffer buffer(block, kInquiryBytes);
    return Run("Inquiry", cdb, kShortTimeout, &buffer, false);
}

bool PhysicalDevice::StartStopUnit(uint8_t byte4)
{
    CommandBlock cdb(Mmc::StartStopUnit, 6);
    // The byte goes out as given. Bit 0 is Start and bit 1 is LoEj, the bits LoadMedium combines.
    cdb[4] = byte4;
    return Run("StartStopUnit", cdb, kStartStopTimeout, nullptr, false);
}

bool PhysicalDevice::LoadMedium(bool eject)
{
    CommandBlock cdb(Mmc::StartStopUnit, 6);
    // 02h is LoEj with Start clear, which opens the tray; 03h is LoEj with Start, which closes it
    // and spins up. Mind the sense of the argument: true ejects, despite the method's name.
    cdb[4] = eject ? 0x02 : 0x03;
    return Run("LoadMedium", cdb, kStartStopTimeout, nullptr, false);
}

bool PhysicalDevice::LockMedium(bool lock)
{
    CommandBlock cdb(Mmc::PreventAllow, 6);
    cdb[4] = lock ? 0x01 : 0x00;
    return Run("LockMedium", cdb, kShortTimeout, nullptr, false);
}

// Answers with the current capacity descriptor, which starts at byte 4: block count in bytes 4 to
// 7, type in the low two bits of byte 8, block length in bytes 9 to 11. For type 2, formatted
// media, a format descriptor further on may replace the block count. The outputs are written only
// on success, and the two pointers may be null.
bool PhysicalDevice::GetFormatCapacity(uint32_t& blocks, uint32_t* blockLength, uint8_t* descriptorType)
{
    constexpr uint32_t kBytes = 268;
    CommandBlock cdb(Mmc::ReadFormatCapacities, 10);
    cdb.Set16(7, kBytes);
    ScsiBuffer buffer(kBytes);
    if (!Run("GetFormatCapacity", cdb, kShortTimeout, &buffer, false))
        return false;
    const uint8_t* a = buffer.Data();
    const uint8_t type = a[8] & 3;
    uint32_t count = Bytes::GetBE32(a + 4);
    if (type == 2) {
        // The list length is the drive's; the descriptors read stay inside
        // both the list and the answer buffer.
        const uint32_t listEnd = std::min<uint32_t>(4 + a[3], kBytes);
        // Format descriptors are 8 bytes each and begin at byte 12, after the 4-byte header and
        // the current descriptor. With a[3] = 24 the list ends at 28, so the entries at 12 and 20
        // are read and the loop stops at 28.
        for (uint32_t at = 12; at + 8 <= listEnd; at += 8) {
            // The format type is in the upper six bits: a byte of 98h gives 26h.
            const uint8_t formatType = a[at + 4] >> 2;
            if (formatType == 0x00 || formatType == 0x26) {
                // A zero count in the descriptor leaves the current capacity in place. The search
                // ends at the first matching type either way.
                if (Bytes::GetBE32(a + at) != 0)
                    count = Bytes::GetBE32(a + at);
                break;
            }
        }
    }
    blocks = count;
    // Block length and type come from the current descriptor even when the count was taken from a
    // format descriptor.
    if (blockLength)
        *blockLength = Bytes::GetBE24(a + 9);
    if (descriptorType)
        *descriptorType = type;
    return true;
}

bool PhysicalDevice::ReadCapacity(uint32_t* lastLba, uint32_t* blockLength)
{
    CommandBlock cdb(Mmc::ReadCapacity, 10);
    uint8_t answer[8] = {};
    ScsiBuffer buffer(answer, sizeof answer);
    if (!Run("ReadCapacity", cdb, kShortTimeout, &buffer, false))
        return false;
    // This is the address of the last block, so the number of blocks is one more.
    if (lastLba)
        *lastLba = Bytes::GetBE32(answer);
    if (blockLength)
        *blockLength = Bytes::GetBE32(answer + 4);
    return true;
}

bool PhysicalDevice::Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer)
{
    // The buffer has to hold blockCount whole blocks; nothing here compares the two.
    CommandBlock cdb(Mmc::Read10, 10);
    cdb.Set32(2, lba);
    cdb.Set16(7, blockCount);
    return Run("Read10", cdb, kShortTimeout, &buffer, false);
}

bool PhysicalDevice::Write10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer)
{
    // A drive may report success while the data still sits in its write cache. FlushCache is what
    // forces it onto the medium.
    CommandBlock cdb(Mmc::Write10, 10);
    cdb.Set32(2, lba);
    cdb.Set16(7, blockCount);
    return Run("Write10", cdb, kWriteTimeout, &buffer, true);
}

bool PhysicalDevice::FlushCache(uint32_t timeoutMs, bool immed)
{
    CommandBlock cdb(Mmc::SynchronizeCache, 10);
    // Bit 1 is Immed: the drive answers at once and goes on flushing, so success then means
    // started, not finished. Without it, timeoutMs must cover the whole flush.
    cdb[1] = immed ? 0x02 : 0x00;
    return Run("FlushCache", cdb, timeoutMs, nullptr, false);
}

bool PhysicalDevice::ReadSubChannel(uint8_t format, uint8_t trackNumber, ScsiBuffer& buffer)
{
    CommandBlock cdb(Mmc::ReadSubChannel, 10);
    cdb[2] = 0x40; // SubQ
    cdb[3] = format;
    // The track number is sent as two decimal digits, one per half byte: track 12 becomes 12h.
    // This works for track numbers up to 99.
    cdb[6] = static_cast<uint8_t>((trackNumber / 10) << 4 | (trackNumber % 10));
    // The allocation length is a 16-bit field, here as in the other commands that take it from the
    // buffer, so buffers must not exceed 65535 bytes.
    cdb.Set16(7, static_cast<uint16_t>(buffer.Length()));
    return Run("ReadSubChannel", cdb, kShortTimeout, &buffer, false);
}

bool PhysicalDevice::ReadTOC(uint8_t format, ScsiBuffer& buffer, uint8_t trackOrSession, bool msf, uint8_t control)
{
    CommandBlock cdb(Mmc::ReadToc, 10);
    // With this bit the drive gives addresses as minute, second and frame instead of block
    // numbers, so the caller has to decode the answer to match.
    cdb[1] = msf ? 0x02 : 0x00;
    cdb[2] = format;
    cdb[6] = trackOrSession;
    cdb.Set16(7, static_cast<uint16_t>(buffer.Length()));
    cdb[9] = control;
    return Run("ReadTOC", cdb, kShortTimeout, &buffer, false);
}

bool PhysicalDevice::GetEventStatusNotification(uint8_t classRequest, ScsiBuffer& buffer)
{
    CommandBlock cdb(Mmc::GetEventStatus, 10);
    // Polled means that the drive reports its present state at once instead of holding the command
    // until an event occurs.
    cdb[1] = 0x01; // polled
    cdb[4] = classRequest;
    cdb.Set16(7, static_cast<uint16_t>(buffer.Length()));
    return Run("GetEventStatusNotification", cdb, kEventStatusTimeout, &buffer, false);
}

bool PhysicalDevice::ReadDiscInformation(uint8_t block[kDiscInformationBytes])
{
    CommandBlock cdb(Mmc::ReadDiscInformation, 10);
    cdb.Set16(7, kDiscInformationBytes);
    ScsiBuffer buffer(block, kDiscInformationBytes);
    if (!Run("ReadDiscInformation", cdb, kShortTimeout, &buffer, false))
        return false;
    // The length and the two disc addresses arrive big-endian and are swapped in the caller's
    // block. Callers must read them in host order and not convert them again.
    FieldToHost16(block);
    FieldToHost32(block + 16);
    FieldToHost32(block + 20);
    return true;
}

bool PhysicalDevice::ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t addressType)
{
    CommandBlock cdb(Mmc::ReadTrackInformation, 10);
    // The address type tells the drive how to read number: 0 as a block address, 1 as a track, 2
    // as a session.
    cdb[1] = addressType;
    cdb.Set32(2, number);
    cdb.Set16(7, kTrackInformationBytes);
    // A drive may return a shorter block than was asked for. Clearing first makes the fields it
    // leaves out read as zero rather than as old memory.
    std::memset(block, 0, kTrackInformationBytes);
    ScsiBuffer buffer(block, kTrackInformationBytes);
    if (!Run("ReadTrackInformation", cdb, kTrackInformationTimeout, &buffer, false))
        return false;
    FieldToHost16(block);
    // Converts the six 32-bit fields at offsets 8, 12, 16, 20, 24 and 28; the bytes between the
    // length and offset 8 are single-byte fields and stay untouched.
    for (int at = 8; at <= 28; at += 4)
        FieldToHost32(block + at);
    return true;
}

bool PhysicalDevice::ReserveTrack(uint32_t value, bool valueIsLba)
{
    CommandBlock cdb(Mmc::ReserveTrack, 12);
    // The two forms use different fields: an address goes to bytes 2 to 5 and needs the ARSV bit,
    // a size goes to bytes 5 to 8.
    if (valueIsLba) {
        cdb[1] = 0x01; // ARSV
        cdb.Set32(2, value);
    } else {
        cdb.Set32(5, value);
    }
    return Run("ReserveTrack", cdb, kShortTimeout, nullptr, false);
}

bool PhysicalDevice::SendOPC()
{
    CommandBlock cdb(Mmc::SendOpc, 10);
    cdb[1] = 0x01; // DoOpc
    return Run("SendOPC", cdb, kOpcTimeout, nullptr, false);
}

bool PhysicalDevice::ModeSelect10(ScsiBuffer& buffer)
{
    // The buffer must start with the 8-byte mode parameter header, followed by the page, which is
    // the layout SetPage sends.
    CommandBlock cdb(Mmc::ModeSelect10, 10);
    cdb[1] = 0x10; // PF
    cdb.Set16(7, static_cast<uint16_t>(buffer.Length()));
    return Run("ModeSelect10", cdb, kShortTimeout, &buffer, true);
}

bool PhysicalDevice::ModeSense10(uint8_t pageCode, ScsiBuffer& buffer, bool defaults)
{
    CommandBlock cdb(Mmc::ModeSense10, 10);
    // The top two bits select the kind of values and 10b means the defaults: page 05h becomes 85h.
    // Otherwise the current values are returned.
    cdb[2] = static_cast<uint8_t>(pageCode | (defaults ? 0x80 : 0x00));
    cdb.Set16(7, static_cast<uint16_t>(buffer.Length()));
    return Run("ModeSense10", cdb, kModeSenseTimeout, &buffer, false);
}

bool PhysicalDevice::CloseTrackSession(bool closeSession)
{
    CommandBlock cdb(Mmc::CloseTrackSession, 10);
    // With Immed the drive answers before the close is finished, so the caller has to wait for it
    // to become ready. Quirky drives get 0 and hold the command until done, which the long
    // time-out allows for.
    cdb[1] = m_immedCloseTrack ? 0x01 : 0x00;
    cdb[2] = closeSession ? 0x02 : 0x01;
    // FFh names the invisible track, the one still open at the end of the disc. Closing a session
    // needs no track number.
    cdb.Set16(4, closeSession ? 0x0000 : 0x00FF);
    return Run("CloseTrackSession", cdb, kCloseTimeout, nullptr, false);
}

bool PhysicalDevice::CloseTrackDVD(uint8_t closeFunction, uint16_t trackNumber)
{
    CommandBlock cdb(Mmc::CloseTrackSession, 10);
    // Immed is set regardless of the quirk flag, so success means that the close has begun.
    cdb[1] = 0x01;
    cdb[2] = closeFunction;
    cdb.Set16(4, trackNumber);
    return Run("CloseTrackDVD", cdb, kCloseTimeout, nullptr, false);
}

bool PhysicalDevice::ReadBufferCapacity(uint32_t* bufferLength, uint32_t* blankLength)
{
    CommandBlock cdb(Mmc::ReadBufferCapacity, 10);
    cdb.Set16(7, 12);
    uint8_t answer[12] = {};
    ScsiBuffer buffer(answer, sizeof answer);
    if (!Run("ReadBufferCapacity", cdb, kShortTimeout, &buffer, false))
        return false;
    // The answer has a 4-byte header, then the total buffer size and the free part of it.
    if (bufferLength)
        *bufferLength = Bytes::GetBE32(answer + 4);
    if (blankLength)
        *blankLength = Bytes::GetBE32(answer + 8);
    return true;
}

bool PhysicalDevice::Blank(uint8_t blankingType)
{
    // The type sits in the low bits of byte 1 and Immed is bit 4, so the command may succeed long
    // before the disc is blank. Callers must wait for the drive before using it.
    CommandBlock cdb(Mmc::Blank, 12);
    cdb[1] = static_cast<uint8_t>(blankingType | 0x10); // Immed always
    return Run("Blank", cdb, kBlankTimeout, nullptr, false);
}

bool PhysicalDevice::SetRegionalCode(int region)
{
    // Only regions 1 to 8 have a bit in the mask.
    if (region < 1 || region > 8)
        return false;
    CommandBlock cdb(Mmc::SendKey, 12);
    cdb.Set16(8, 8);
    cdb[10] = 0x06; // RPC structure
    uint8_t list[8] = {};
    // The list length counts the bytes after the length field itself: 8 - 2 = 6.
    Bytes::PutBE16(list, 0x0006);
    // A cleared bit permits its region. Region 3 gives 1 << 2 = 04h, inverted FBh. Drives allow
    // just a few such changes, so this must not be sent on trial.
    list[4] = static_cast<uint8_t>(~(1u << (region - 1)));
    ScsiBuffer buffer(list, sizeof list);
    return Run("SetRegionalCode", cdb, kShortTimeout, &buffer, true);
}

bool PhysicalDevice::ReportKey(uint8_t answer[8])
{
    CommandBlock cdb(Mmc::ReportKey, 12);
    // Eight bytes are asked for and written to the caller's array as the drive sent them, without
    // conversion.
    cdb.Set16(8, 8);
    cdb[10] = 0x08; // RPC state
    ScsiBuffer buffer(answer, 8);
    return Run("ReportKey", cdb, kShortTimeout, &buffer, false);
}

bool PhysicalDevice::Write12(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer, bool streaming, bool secondFlag)
{
    CommandBlock cdb(Mmc::Write12, 12);
    cdb.Set32(2, lba);
    // The transfer length is a 32-bit field in bytes 6 to 9; the 16-bit count fills its lower
    // half.
    cdb.Set16(8, blockCount);
    cdb[10] = static_cast<uint8_t>((streaming ? 0x80 : 0x00) | (secondFlag ? 0x40 : 0x00));
    return Run("Write12", cdb, kWriteTimeout, &buffer, true);
}

bool PhysicalDevice::GetPerformance(uint8_t dataType, uint8_t type, ScsiBuffer& buffer)
{
    CommandBlock cdb(Mmc::GetPerformance, 12);
    cdb[1] = dataType;
    // The command takes a number of descriptors, not bytes. The answer is an 8-byte header
    // followed by 16-byte descriptors, so a 72-byte buffer asks for (72 - 8) / 16 = 4. The length
    // test keeps the unsigned subtraction from wrapping on a small buffer.
    const uint32_t descriptors = buffer.Length() >= 8 ? (buffer.Length() - 8) / 16 : 0;
    cdb.Set16(8, static_cast<uint16_t>(descriptors));
    cdb[10] = type;
    return Run("GetPerformance", cdb, kShortTimeout, &buffer, false);
}

bool PhysicalDevice::ReadDVDStructure(uint8_t mediaType, uint8_t layer, uint8_t format, ScsiBuffer& buffer)
{
    CommandBlock cdb(Mmc::ReadDiscStructure, 12);
    cdb[1] = mediaType;
    cdb[6] = layer;
    cdb[7] = format;
    cdb.Set16(8, static_cast<uint16_t>(buffer.Length()));
    return Run("ReadDVDStructure", cdb, kShortTimeout, &buffer, false);
}

bool PhysicalDevice::SetStreaming(const StreamingDescriptor& descriptor)
{
    CommandBlock cdb(Mmc::SetStreaming, 12);
    // The list length must equal the 28 bytes of the descriptor sent below.
    cdb.Set16(9, 28);
    uint8_t wire[28];
    descriptor.ToBigEndian(wire);
    ScsiBuffer buffer(wire, sizeof wire);
    return Run("SetStreaming", cdb, kShortTimeout, &buffer, true);
}

bool PhysicalDevice::SetCDSpeed(uint32_t readKbps, uint32_t writeKbps)
{
    // 0 and anything beyond the 16-bit field ask for the fastest speed.
    auto field = [](uint32_t kbps) { return static_cast<uint16_t>(kbps == 0 || kbps > 0xFFFF ? 0xFFFF : kbps); };
    CommandBlock cdb(Mmc::SetCdSpeed, 12);
    // One command carries both speeds, so a caller that wants to change one has to pass the
    // present value of the other.
    cdb.Set16(2, field(readKbps));
    cdb.Set16(4, field(writeKbps));
    return Run("SetCDSpeed", cdb, kShortTimeout, nullptr, false);
}

bool PhysicalDevice::ReadCD(uint32_t lba, uint16_t blockCount, uint8_t byte9, uint8_t byte10, ScsiBuffer& buffer)
{
    CommandBlock cdb(Mmc::ReadCd, 12);
    cdb.Set32(2, lba);
    // The transfer length takes bytes 6 to 8; a 16-bit count leaves the top byte zero.
    cdb.Set16(7, blockCount);
    // Byte 9 selects the parts of each sector that are returned and byte 10 the subchannel data.
    // Together they fix the bytes per block, so the buffer must be sized to match.
    cdb[9] = byte9;
    cdb[10] = byte10;
    return Run("ReadCD", cdb, kShortTimeout, &buffer, false);
}

bool PhysicalDevice::SendDVDStructure(uint8_t format, ScsiBuffer& buffer)
{
    CommandBlock cdb(Mmc::SendDiscStructure, 12);
    cdb[7] = format;
    cdb.Set16(8, static_cast<uint16_t>(buffer.Length()));
    return Run("SendDVDStructure", cdb, kShortTimeout, &buffer, true);
}

// ---- GET CONFIGURATION

bool PhysicalDevice::GetFeature(uint16_t feature, ScsiBuffer& buffer)
{
    CommandBlock cdb(Mmc::GetConfiguration, 10);
    cdb[1] = 0x02; // one feature
    cdb.Set16(2, feature);
    cdb.Set16(7, static_cast<uint16_t>(buffer.Length()));
    // Run has already logged the sense by now; the extra line shows that the command was part of a
    // feature query.
    if (!Run("GetConfiguration", cdb, kShortTimeout, &buffer, false))
        return LogCommandFailure(false, "GetFeature", KString(u"GetConfiguration failure"));
    const uint8_t* a = buffer.Data();
    // The length in bytes 0 to 3 does not count itself. A value of 4 covers just the rest of the
    // 8-byte header, meaning that no descriptor follows. Ten bytes are needed to read the feature
    // code at offset 8.
    if (buffer.Length() < 10 || Bytes::GetBE32(a) <= 4)
        return LogCommandFailure(false, "GetFeature", KString::Formatted("no feature %04X", feature));
    const uint16_t found = Bytes::GetBE16(a + 8);
    if (found != feature)
        return LogCommandFailure(
            false, "GetFeature",
            KString::Formatted("invalid feature code. %04X expected, but %04X found.", feature, found));
    return true;
}

bool PhysicalDevice::IsPOWActive()
{
    ScsiBuffer buffer(16);
    // Bit 0 of descriptor byte 2 is the Current bit, so a drive that supports the feature but has
    // no suitable medium loaded gives false.
    return GetFeature(0x0038, buffer) && (buffer.Data()[8 + 2] & 0x01);
}

// ---- mode pages

bool PhysicalDevice::GetWriteParams(uint8_t page[kWriteParamsPageBytes])
{
    // The answer goes to the member buffer first, since SetWriteParams later sends that buffer
    // back with the caller's changes. The page begins after the 8-byte header.
    ScsiBuffer buffer(m_writeParams, sizeof m_writeParams);
    if (!ModeSense10(0x05, buffer))
        return false;
    std::memcpy(page, m_writeParams + 8, kWriteParamsPageBytes);
    return true;
}

// Overlays the caller's page, from its third byte on, on the page last read and sends the result.
// Before a first read the buffer is all zero, so page code and length would go out as 0. The page
// length does not count its own two leading bytes; with the 8-byte header that makes the 10 added
// below, so a length of 50 sends 60 bytes.
bool PhysicalDevice::SetPage(uint8_t* pageBuffer, uint32_t bufferBytes, const uint8_t* callerPage, uint32_t callerBytes,
                             const char* operation, const char* detail)
{
    // Page code and page length stay as the drive reported them.
    std::memcpy(pageBuffer + 8 + 2, callerPage + 2, callerBytes - 2);
    // The page length is the drive's; the list sent never reaches past the
    // buffer it lives in.
    const uint32_t length = std::min<uint32_t>(pageBuffer[8 + 1] + 10u, bufferBytes);
    ScsiBuffer buffer(pageBuffer, length);
    if (!ModeSelect10(buffer))
        return LogCommandFailure(false, operation, KString(detail));
    return true;
}

bool PhysicalDevice::SetWriteParams(const uint8_t page[kWriteParamsPageBytes])
{
    return SetPage(m_writeParams, sizeof m_writeParams, page, kWriteParamsPageBytes, "SetWriteParams",
                   "error writing 05 page");
}

bool PhysicalDevice::GetErrorRecoveryParams(uint8_t page[kErrorRecoveryPageBytes])
{
    // Same pattern as the write parameters: 8 header bytes plus a 12-byte page fill the 20-byte
    // member buffer.
    ScsiBuffer buffer(m_errorRecovery, sizeof m_errorRecovery);
    if (!ModeSense10(0x01, buffer))
        return false;
    std::memcpy(page, m_errorRecovery + 8, kErrorRecoveryPageBytes);
    return true;
}

bool PhysicalDevice::SetErrorRecoveryParams(const uint8_t page[kErrorRecoveryPageBytes])
{
    return SetPage(m_errorRecovery, sizeof m_errorRecovery, page, kErrorRecoveryPageBytes, "SetErrorRecoveryParams",
                   "error writing 01 page");
}

bool PhysicalDevice::GetCDDVDCapabilities(CapabilitiesRecord& record)
{
    ScsiBuffer buffer(record.bytes, CapabilitiesRecord::kSize);
    // A failure for whatever reason is replaced by a made-up record and reported as success. The
    // method returns false only when the drive answers with the wrong page.
    if (!ModeSense10(0x2A, buffer)) {
        // Drives without page 2Ah still get the abilities of a plain reader.
        std::memset(record.bytes, 0, sizeof record.bytes);
        uint8_t* page = record.bytes + CapabilitiesRecord::kHeader;
        // The abilities set are the read bits for recordable, rewritable and DVD media. Byte 3,
        // which holds the write abilities, stays zero.
        page[2] = 0x3B;
        page[4] = 0x70;
        page[5] = 0x73;
        page[6] = 0x01;
        // These are stored in host order, like the converted fields of a real answer, so Field
        // works on both kinds of record.
        StoreHost16(record.bytes + CapabilitiesRecord::MaxReadSpeed, 0xFFFF);
        StoreHost16(record.bytes + CapabilitiesRecord::CurrentReadSpeed, 176);
        return true;
    }
    // The mask drops the upper two bits, which are not part of the page code: AAh is accepted as
    // 2Ah.
    if ((record.PageByte(0) & 0x3F) != 0x2A)
        return LogCommandFailure(false, "GetCDDVDCapabilities", KString(u"invalid page code"));
    for (int offset : CapabilitiesRecord::kHostOrderFields)
        FieldToHost16(record.bytes + offset);
    return true;
}

bool PhysicalDevice::CapabilitySpeed(CapabilitiesRecord::Offset offset, uint32_t& kbps)
{
    // The page is read anew on each call, so a current speed reflects the last SetCDSpeed.
    // GetReadSpeeds and GetWriteSpeeds rely on that.
    CapabilitiesRecord record;
    if (!GetCDDVDCapabilities(record))
        return false;
    kbps = record.Field(offset);
    return true;
}

bool PhysicalDevice::GetMaxReadSpeed(uint32_t& kbps)
{
    return CapabilitySpeed(CapabilitiesRecord::MaxReadSpeed, kbps);
}
bool PhysicalDevice::GetMaxWriteSpeed(uint32_t& kbps)
{
    return CapabilitySpeed(CapabilitiesRecord::MaxWriteSpeed, kbps);
}
bool PhysicalDevice::GetCurrentReadSpeed(uint32_t& kbps)
{
    return CapabilitySpeed(CapabilitiesRecord::CurrentReadSpeed, kbps);
}
bool PhysicalDevice::GetCurrentWriteSpeed(uint32_t& kbps)
{
    return CapabilitySpeed(CapabilitiesRecord::CurrentWriteSpeed, kbps);
}

// ---- cue sheet, identity and exclusive use

bool PhysicalDevice::SendCueSheet(CueSheet& sheet)
{
    const int count = sheet.GetEntryCount();
    CommandBlock cdb(Mmc::SendCueSheet, 10);
    // Each entry is 8 bytes and the length field has 16 bits, which limits a sheet to 8191
    // entries.
    cdb.Set16(7, static_cast<uint16_t>(8 * count));
    // An empty sheet has no first entry to point at, so the command goes out without data.
    if (count == 0)
        return Run("SendCueSheet", cdb, kCueSheetTimeout, nullptr, true);
    // The entries lie one after the other and go out in place.
    ScsiBuffer buffer(const_cast<uint8_t*>(sheet.GetEntry(0)), static_cast<uint32_t>(8 * count));
    return Run("SendCueSheet", cdb, kCueSheetTimeout, &buffer, true);
}

KString& PhysicalDevice::GetName(KString& out)
{
    out = GetDescriptor().driveString;
    return out;
}

int PhysicalDevice::BeginExclusiveUse(TaskList&)
{
    // The shell service gets the root form with a trailing backslash here, while EndExclusiveUse
    // passes the bare drive string.
    KString root = GetDescriptor().driveString;
    root += u'\\';
    DriveShellService::Current().NotifyMediumRemoved(root);
    return 0;
}

int PhysicalDevice::EndExclusiveUse(TaskList& tasks)
{
    // An ejected medium has no volume left to dismount.
    if (!tasks.GetEjectFlag())
        DriveShellService::Current().DismountVolume(GetDescriptor().driveString);
    return 0;
}

} // namespace DrvLib
