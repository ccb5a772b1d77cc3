#include "tools/multidrive/EraseThread.h"

#include "tools/multidrive/DriveCommands.h"
#include "tools/multidrive/ImageWrite.h"
#include "tools/multidrive/MediumQueries.h"

#include <vector>

namespace Multidrive {

namespace {

constexpr uint16_t kZeroBlocks = 32; // one 64 KiB write
constexpr uint32_t kZeroBytes = kZeroBlocks * kSectorBytes;
constexpr uint32_t kQuickZeroWrites = 16;   // 1 MiB
constexpr uint32_t kFullZeroWrites = 2048;  // 128 MiB
constexpr uint32_t kDvdRamZeroWrites = 128; // 8 MiB

bool PollDiscStateInto(TSCSIDevice& d)
{
    return ReadDiscState(d, reinterpret_cast<uint8_t*>(&d.BGFDI), 42);
}

bool PollUnitReady(TSCSIDevice& d)
{
    return TestUnitReady(d);
}

// The drive is given 5 s before each look, as a format or blank started
// with the immediate bit needs.
void WaitForDrive(TCDFiles& f, TSCSIDevice& d, bool (*poll)(TSCSIDevice&) = PollDiscState)
{
    WaitWhileNotReady(f, d, poll, false);
}

// Zeros from sector 0 on, kept open between writes; false on a failed write.
bool WriteZeros(TCDFiles& f, TSCSIDevice& d, uint32_t writes)
{
    // A buffer of its own: a whole 64 KiB write is one byte more than the
    // record's general buffer holds.
    std::vector<uint8_t> zeros(kZeroBytes);
    d.CloseFH = false;
    bool ok = true;
    for (uint32_t i = 0; i < writes && !f.Destroying; ++i)
        if (!Write10(d, kZeroBlocks * i, kZeroBlocks, kZeroBytes, zeros.data())) {
            ok = false;
            break;
        }
    return ok;
}

// Format with `list`, then the first megabyte overwritten with zeros, the
// cache written out and the disc closed.
bool QuickFormat(TCDFiles& f, TSCSIDevice& d, const uint8_t* list)
{
    if (FormatUnit(d, kFormatWithList, list, 12))
        WaitForDrive(f, d);
    const bool ok = WriteZeros(f, d, kQuickZeroWrites);
    SyncCache(d, false);
    CloseTrackSession(d, false, 3, 0, 0, 0);
    d.CloseFH = true;
    return ok;
}

// Format with `list` (a rejected format fails the erase), then the first
// 128 MiB overwritten with zeros.
bool FullFormat(TCDFiles& f, TSCSIDevice& d, const uint8_t* list)
{
    if (!FormatUnit(d, kFormatWithList, list, 12))
        return false;
    WaitForDrive(f, d, PollDiscStateInto);
    f.ComponentStatus = csErasingOverwrite;
    const bool ok = WriteZeros(f, d, kFullZeroWrites);
    SyncCache(d, false);
    d.CloseFH = true;
    return ok;
}

} // namespace

void RunEraseThread(TCDFiles& f, TSCSIDevice& d)
{
    LowerThreadPriority();
    bool failed = false;
    const TMedium m = GetMediumType(d);
    SetCDSpeed(d, d.ReadSpeed, d.WriteSpeed);
    SetWriteParameters(d, false, false, m, false);

    if (m != mtDVDRAM && m != mtDVDPLUSRW && m != mtBDRE) {
        if (!Blank(d, d.QuickErase)) {
            f.ComponentStatus = csIdle;
            if (f.ReportEraseDone)
                f.ReportEraseDone(true);
            return;
        }
        WaitForDrive(f, d);
    } else if (m == mtBDRE) {
        // A full erase formats the disc like a DVD+RW's; it never ends as a
        // success without having sent anything.
        failed = d.QuickErase ? !QuickFormat(f, d, kBdReFormatList) : !FullFormat(f, d, kBdReFormatList);
    } else if (m == mtDVDPLUSRW) {
        failed = d.QuickErase ? !QuickFormat(f, d, kDvdPlusRwFormatList) : !FullFormat(f, d, kDvdPlusRwFormatList);
    } else if (d.QuickErase) { // DVD-RAM
        failed = !WriteZeros(f, d, kDvdRamZeroWrites);
        d.CloseFH = true;
        SyncCache(d, false);
    } else {
        if (!FormatUnit(d, kFormatWithList, kDvdRamFullFormatList, 12))
            failed = true;
        else
            WaitForDrive(f, d, PollUnitReady);
    }
    f.ComponentStatus = csIdle;
    if (f.ReportEraseDone)
        f.ReportEraseDone(failed);
}

} // namespace Multidrive
