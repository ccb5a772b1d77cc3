/*
 * Answers whether a drive has one capability, named by a 64-bit identifier. QueryModePage sorts
 * the identifier by its range: it answers from the page 2Ah record where it can, and otherwise
 * returns a code that sends the caller to the mask or to WriteCapabilities::Query. The write flags
 * are a plain array in identifier order, so Query reaches one by subtraction.
 */
#include "engine/drive/device/DeviceCapabilities.h"

namespace DrvLib {

WriteCapabilities WriteCapabilities::AllSet()
{
    WriteCapabilities w;
    for (int i = 0; i < kCount; ++i)
        w.flags[i] = true;
    return w;
}

void WriteCapabilities::Clear()
{
    for (bool& f : flags)
        f = false;
}

void WriteCapabilities::Intersect(const WriteCapabilities& other)
{
    for (int i = 0; i < kCount; ++i)
        flags[i] = flags[i] && other.flags[i];
}

bool WriteCapabilities::Query(uint64_t id, bool& out) const
{
    // The range ends before kFirstId + 13; outside it out keeps its old value. FFFF_0000_001Ch
    // gives index 2, DAORaw.
    if (id < kFirstId || id >= kFirstId + kCount)
        return false;
    out = flags[id - kFirstId];
    return true;
}

namespace {

struct PageBitSource {
    uint64_t id;
    uint8_t pageByte;
    uint8_t bit;
};

// Identifiers answered straight from page 2Ah. The low identifiers are the
// mask bits page 2Ah sets; the FFFF_0000_00xxh ones exist only here.
constexpr PageBitSource kPageBits[] = {
    {CapabilityMask(CapReadCDR), 2, 0},
    {CapabilityMask(CapReadCDRW), 2, 1},
    {CapabilityMask(CapReadDVD), 2, 3},
    {CapabilityMask(CapReadDVDR), 2, 4},
    {CapabilityMask(CapReadDVDRW), 2, 4},
    {CapabilityMask(CapReadDVDRAM), 2, 5},
    {CapabilityMask(CapWriteCDR), 3, 0},
    {CapabilityMask(CapWriteCDRW), 3, 1},
    {CapabilityMask(CapWriteDVDR), 3, 4},
    {CapabilityMask(CapWriteDVDRW), 3, 4},
    {CapabilityMask(CapWriteDVDRAM), 3, 5},
    {CapabilityMask(CapWriteTest), 3, 2},
    {CapabilityMask(CapUnderrunProtection), 4, 7},
    {CapabilityMask(CapMultiSession), 4, 6},
    {0xFFFF00000019ull, 2, 2}, // Method2AddressingFixedPackets
};

constexpr uint64_t kHighWord = 0xFFFF00000000ull;

} // namespace

DeviceCapabilities::QueryResult DeviceCapabilities::QueryModePage(uint64_t id, bool& out) const
{
    for (const PageBitSource& s : kPageBits) {
        if (s.id == id) {
            out = record.PageBit(s.pageByte, s.bit);
            return FromRecord;
        }
    }
    // Page bytes 4 to 7, bit by bit: AnalogAudioPlayback ... RWSubchannelsInLeadInRead.
    struct Run {
        uint64_t first;
        uint8_t pageByte;
        uint8_t bits;
    };
    static constexpr Run kRuns[] = {
        {kHighWord + 0x01, 4, 6}, {kHighWord + 0x07, 5, 8}, {kHighWord + 0x0F, 6, 4}, {kHighWord + 0x13, 7, 6}};
    for (const Run& r : kRuns) {
        // The offset in the run is the bit number: FFFF_0000_0009h lies in the run from 07h, so it
        // reads byte 5, bit 2.
        if (id >= r.first && id < r.first + r.bits) {
            out = record.PageBit(r.pageByte, int(id - r.first));
            return FromRecord;
        }
    }
    // From here on out is not written; the return code alone tells the caller where to look.
    if (id >= WriteCapabilities::kFirstId && id < WriteCapabilities::kFirstId + WriteCapabilities::kCount)
        return FromWriteCaps;
    // Any other single bit from 6 to 47 except the unused 16, 32 and 33.
    if (id != 0 && (id & (id - 1)) == 0) {
        int bit = __builtin_ctzll(id);
        if (bit >= 6 && bit <= 47 && bit != 16 && bit != 32 && bit != 33)
            return FromMask;
    }
    return UnknownId;
}

} // namespace DrvLib
