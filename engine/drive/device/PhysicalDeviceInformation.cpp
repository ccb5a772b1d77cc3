// The drive description record and the ready wait of a drive.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/drive/device/PhysicalDevice.h"
#include "engine/support/time/KClock.h"
#include "engine/support/logging/KLogger.h"
#include "engine/support/base/Numeric.h"
#include "engine/support/time/Timestamp.h"

namespace DrvLib {

namespace {

// Copies text into a record field of kTextUnits units, cut to fit with its
// terminator. The record is packed, so the field is written as bytes: it
// may sit where no char16_t reference may point.
void PutText(void* field, const KString& text)
{
    // One unit is held back for the terminator, so longer text is cut to kTextUnits - 1 units.
    // Empty text gives n = 0 and leaves just a terminator at the start of the field.
    const int n = std::min(text.GetLength(), DeviceInformation::kTextUnits - 1);
    auto* bytes = static_cast<unsigned char*>(field);
    std::memcpy(bytes, text.WideStr(), n * sizeof(char16_t));
    // Writes a single zero unit right behind the text; the rest of the field keeps what it held,
    // so readers must stop at the terminator.
    std::memset(bytes + n * sizeof(char16_t), 0, sizeof(char16_t));
}

// Drive identification bytes are ASCII; each byte becomes one code unit so
// an odd byte cannot lose the whole text.
KString WidenBytes(const char* bytes, int count)
{
    KString text;
    // Stops at a zero byte or at count, whichever comes first, because the descriptor's
    // fixed-width fields need not be terminated.
    for (int i = 0; i < count && bytes[i]; ++i)
        text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]));
    return text;
}

constexpr const char16_t* kPhysicalInterfaces[] = {
    u"Unspecified", u"SCSI",         u"ATAPI", u"IEEE 1394-1995", u"IEEE 1394a", u"Fiber Channel",
    u"IEEE 1394b",  u"Serial ATAPI", u"USB",
};

// Indexed by a three-bit value, so the table must keep its eight entries, the reserved ones
// included.
constexpr const char16_t* kLoaderTypes[] = {
    u"Caddy",
    u"Tray",
    u"Pop-up",
    u"Reserved1",
    u"Changer with individually changeable discs",
    u"Changer using a Magazine mechanism",
    u"Reserved2",
    u"Reserved3",
};

constexpr int kMaxSerialBytes = 127;

} // namespace

// Builds the date from ASCII digit pairs that start at offset 12, behind the 8-byte feature header
// and the 4-byte descriptor header. The first two pairs form the year: "20" and "24" give 20 * 100
// + 24 = 2024. Without the feature, firmwareDate is left as it was.
void PhysicalDevice::FillFirmwareDate(DeviceInformation& info)
{
    ScsiBuffer b(28);
    if (!GetFeature(0x010C, b))
        return;
    const char* digits = reinterpret_cast<const char*>(b.Data());
    auto pair = [digits](int at) { return AtoiN(digits + at, 2); };
    const int year = pair(12) * 100 + pair(14);
    info.firmwareDate = Timestamp(year, pair(16), pair(18), pair(20), pair(22), pair(24), -1, false).Value();
}

bool PhysicalDevice::GetDeviceInformation(DeviceInformation& info)
{
    const DeviceDescriptor& d = GetDescriptor();
    KString name = WidenBytes(d.vendor, 8);
    name += u' ';
    name += WidenBytes(d.product, 16);
    PutText(info.name, name);
    PutText(info.revision, WidenBytes(d.revision, 4));

    {
        ScsiBuffer b(20);
        if (GetFeature(0x0001, b)) {
            const uint32_t standard = Bytes::GetBE32(b.Data() + 12);
            // A standard beyond the table leaves the field untouched.
            if (standard < std::size(kPhysicalInterfaces))
                PutText(info.physicalInterface, KString(kPhysicalInterfaces[standard]));
        }
    }
    {
        ScsiBuffer b(140);
        if (GetFeature(0x0108, b)) {
            // Byte 11 is the length of the feature's data. The cap keeps the read inside the
            // buffer: 12 + 127 = 139 of 140 bytes.
            const int length = std::min<int>(b.Data()[11], kMaxSerialBytes);
            if (length != 0) {
                KString serial = WidenBytes(reinterpret_cast<const char*>(b.Data() + 12), length);
                serial.Trim();
                PutText(info.serialNumber, serial);
            }
        }
    }
    {
        CapabilitiesRecord record;
        if (GetCDDVDCapabilities(record)) {
            // The top three bits of the byte select the loader: 0x29 >> 5 = 1, which is "Tray".
            PutText(info.loaderType, KString(kLoaderTypes[record.PageByte(6) >> 5]));
            info.volumeLevels = record.Field(CapabilitiesRecord::VolumeLevels);
            info.bufferSizeKB = record.Field(CapabilitiesRecord::BufferSize);
        }
    }
    {
        uint8_t rpc[8] = {};
        if (ReportKey(rpc)) {
            // Three values share this byte: state 0x65 gives 5 region changes left, 4 vendor
            // resets left and a region state of 1.
            const uint8_t state = rpc[4];
            info.regionChangesLeft = state & 0x07;
            info.vendorResetsLeft = (state >> 3) & 0x07;
            if ((state >> 6) == 0) {
                info.regionCode = 0;
            } else {
                // The first region whose bit is clear in the mask.
                int ones = 0;
                // The mask 0xFD has bit 0 set and bit 1 clear, so ones ends at 1 and the region is
                // 2. The bound of 8 ends the scan when no bit is clear.
                while (ones < 8 && ((rpc[5] >> ones) & 1))
                    ++ones;
                info.regionCode = 1 + ones;
            }
        }
    }
    FillFirmwareDate(info);

    uint8_t recovery[kErrorRecoveryPageBytes];
    // The one query whose failure fails the call. Those above just skip their fields, and what
    // they filled in stays in info even when false is returned.
    if (!GetErrorRecoveryParams(recovery))
        return false;
    info.readRetryCount = recovery[3];
    return true;
}

// Tests the additional sense code, where 04h means "logical unit not ready". It judges the sense
// data held at that moment, so call it straight after the command in question.
bool PhysicalDevice::LastSenseIsNotReady()
{
    return GetSenseData()[12] == 0x04;
}

// Polls in stages that share one time budget: an optional slow start, READ DISC INFORMATION, TEST
// UNIT READY, and last REQUEST SENSE until it reports no condition. A stage ends when the sense is
// no longer "not ready", which can also mean a different error, so the later stages still have to
// confirm readiness.
bool PhysicalDevice::WaitForReady(uint32_t timeoutMs, uint32_t intervalMs)
{
    GetLogger()->LogLine(0, KString(u"WaitForReady..."));
    auto timedOut = [this] { return LogCommandFailure(false, "WaitForReady", KString(u"time is out")); };
    // Counts the pauses only, not the time the commands take.
    int64_t remaining = timeoutMs;
    // Signed 64-bit like the budget, so that a subtraction can take the budget below zero instead
    // of wrapping.
    const int64_t interval = intervalMs;

    if (m_slowReady) {
        do {
            KClock::Sleep(1500);
            remaining -= 1500;
            // Running out here ends the slow start without a failure; the stages below decide.
            // With 3000 ms the budget goes 1500, 0, -1500: three pauses and two tests.
            if (remaining < 0)
                break;
            TestUnitReady(5000);
        } while (LastSenseIsNotReady());
    }

    if (GetMediumType() != MediumType::DVDRAM) {
        uint8_t scratch[kDiscInformationBytes];
        for (;;) {
            if (remaining < 0)
                return timedOut();
            ReadDiscInformation(scratch);
            if (!LastSenseIsNotReady())
                break;
            KClock::Sleep(intervalMs);
            remaining -= interval;
        }
    }

    if (TestUnitReady(5000))
        return true;

    do {
        // Pauses before testing again, since the unit has only just failed the test above.
        KClock::Sleep(intervalMs);
        remaining -= interval;
        if (remaining < 0)
            return timedOut();
        TestUnitReady(5000);
    } while (LastSenseIsNotReady());

    for (;;) {
        uint8_t block[kRequestSenseBytes] = {};
        RequestSense(block);
        remaining -= interval;
        if (remaining < 0)
            return timedOut();
        // A current error with a valid block counts as "becoming ready".
        const uint8_t asc = block[0] == 0xF0 ? 0x04 : block[12];
        if (asc == 0x04) {
            KClock::Sleep(intervalMs);
            continue;
        }
        if (asc != 0)
            continue; // counted but not waited
        return true;
    }
}

} // namespace DrvLib
