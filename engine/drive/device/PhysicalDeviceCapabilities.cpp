// Medium type, capability mask, write capabilities and speeds of a drive.
#include <cstring>

#include "engine/drive/device/PhysicalDevice.h"

namespace DrvLib {

namespace {

// 8 header bytes, 4 bytes of feature descriptor head and room for 64 profiles of 4 bytes each.
constexpr uint32_t kProfileListBytes = 268;

// Descriptor byte n of a GET CONFIGURATION answer.
inline uint8_t Desc(const ScsiBuffer& b, int n)
{
    // Nothing checks n against the buffer, so each buffer must be larger than 8 plus the highest
    // byte read. Feature 0040h reads up to byte 25, buffer byte 33, and gets 40 bytes.
    return b.Data()[8 + n];
}
inline bool DescBit(const ScsiBuffer& b, int n, int bit)
{
    return (Desc(b, n) >> bit) & 1;
}

// A capability read from byte n of the capabilities page.
struct PageCapability {
    int capability;
    int byte, bit;
};

// The page has one bit for DVD-R and DVD-RW together, so both capabilities are taken from the same
// bit and agree in every answer.
constexpr PageCapability kPageCapabilities[] = {
    {CapReadCDR, 2, 0},
    {CapReadCDRW, 2, 1},
    {CapReadDVD, 2, 3},
    {CapReadDVDR, 2, 4},
    {CapReadDVDRW, 2, 4},
    {CapReadDVDRAM, 2, 5},
    {CapWriteCDR, 3, 0},
    {CapWriteCDRW, 3, 1},
    {CapWriteDVDR, 3, 4},
    {CapWriteDVDRW, 3, 4},
    {CapWriteDVDRAM, 3, 5},
    {CapWriteTest, 3, 2},
    {CapUnderrunProtection, 4, 7},
    {CapMultiSession, 4, 6},
};

// A capability a feature answers: set when the feature is there, or with
// byte >= 0 when its descriptor byte has one of the bits of mask.
struct FeatureCapability {
    // -1 marks an unused slot, since rows with fewer than four capabilities leave the rest of the
    // array at its defaults.
    int capability = -1;
    int byte = -1;
    uint8_t mask = 0;
};

// A feature asked for only when one of its capabilities is wanted.
struct FeatureCapabilities {
    uint16_t feature;
    // Size of the answer buffer, header included. It has to cover the highest descriptor byte the
    // row tests.
    uint32_t bytes;
    FeatureCapability capabilities[4];
};

// An entry with a name alone is satisfied by the presence of the feature. A mask with several
// bits, such as 06h, is satisfied by either of them. When adding a row, check its buffer size
// against the bytes it tests.
constexpr FeatureCapabilities kFeatureCapabilities[] = {
    {0x002A, 16, {{CapReadDVDRPlus}, {CapReadDVDRWPlus}, {CapWriteDVDRPlus, 4, 0x01}, {CapWriteDVDRWPlus, 4, 0x01}}},
    {0x003B, 16, {{CapReadDVDRDLPlus}, {CapWriteDVDRDLPlus, 4, 0x01}}},
    {0x003A, 16, {{CapReadDVDRWDLPlus}, {CapWriteDVDRWDLPlus, 4, 0x01}}},
    {0x001F, 16, {{CapReadDVDDL, 6, 0x01}}},
    {0x0027, 16, {{CapReadCDRWCAV}, {CapWriteCDRWCAV}}},
    {0x0040, 40, {{CapReadBlurayR, 17, 0x02}, {CapReadBlurayRE, 9, 0x06}, {CapReadBlurayROM, 25, 0x02}}},
    {0x0041, 32, {{CapWriteBlurayR, 17, 0x02}, {CapWriteBlurayRE, 9, 0x06}}},
    {0x0050, 16, {{CapReadHDDVDR, 4, 0x01}, {CapReadHDDVDRW, 6, 0x01}, {CapReadHDDVDROM}}},
    {0x0051, 16, {{CapWriteHDDVDR, 4, 0x01}, {CapWriteHDDVDRW, 6, 0x01}}},
    {0x0028, 16, {{CapReadMOUNTRAINER}, {CapWriteMOUNTRAINER, 4, 0x01}}},
    {0x0101, 16, {{CapSmart}}},
    {0x0107, 16, {{CapStreaming}}},
    {0x010B, 16, {{CapCPRMAuth}}},
    {0x0024, 16, {{CapDefectManagement}}},
    {0x0033, 32, {{CapLayerJumpRecording}}},
};

} // namespace

MediumType PhysicalDevice::GetMediumType()
{
    ScsiBuffer buffer(kProfileListBytes);
    if (!GetFeature(0x0000, buffer))
        return MediumType(MediumType::Unknown);
    // Bytes 6 and 7 of the answer header hold the current profile, which follows the loaded
    // medium. It is asked for again on each call, so a disc change is noticed.
    return MediumType::FromProfile(Bytes::GetBE16(buffer.Data() + 6));
}

// Combines three sources: bits of the capabilities page, features queried one by one, and the
// profile list. An unreadable profile list or page fails the call with the mask at 0; a missing
// feature merely leaves its bits clear.
bool PhysicalDevice::GetCapabilities(uint64_t& mask, uint64_t wanted)
{
    mask = 0;
    ScsiBuffer profiles(kProfileListBytes);
    bool haveProfiles = false;
    // Up to five tries follow each other without a pause, and each failed one writes its own log
    // lines.
    for (int attempt = 0; attempt < 5 && !haveProfiles; ++attempt)
        haveProfiles = GetFeature(0x0000, profiles);
    if (!haveProfiles)
        return LogCommandFailure(false, "GetCapabilities", KString(u"error reading profile list"));

    CapabilitiesRecord record;
    if (!GetCDDVDCapabilities(record))
        return LogCommandFailure(false, "GetCapabilities", KString(u"error reading capabilities page"));

    uint64_t out = 0;
    auto set = [&out](int bit, bool on) {
        if (on)
            out |= CapabilityMask(bit);
    };
    for (const PageCapability& c : kPageCapabilities)
        set(c.capability, record.PageBit(c.byte, c.bit));

    for (const FeatureCapabilities& row : kFeatureCapabilities) {
        // Collecting the row's bits first spares the drive a command when none of them is wanted.
        uint64_t rowMask = 0;
        for (const FeatureCapability& c : row.capabilities)
            if (c.capability >= 0)
                rowMask |= CapabilityMask(c.capability);
        if (!(wanted & rowMask))
            continue;
        ScsiBuffer b(row.bytes);
        // Not having a feature is an ordinary answer here, although GetFeature logs it.
        if (!GetFeature(row.feature, b))
            continue;
        for (const FeatureCapability& c : row.capabilities)
            if (c.capability >= 0)
                set(c.capability, c.byte < 0 || (Desc(b, c.byte) & c.mask) != 0);
    }

    // Profile descriptors of feature 0000h, four bytes each; the count comes
    // from the drive, the scan stays inside the answer buffer.
    if (wanted & (CapabilityMask(CapReadDVDDL) | CapabilityMask(CapWriteDVDDL))) {
        // Descriptor byte 3 counts the bytes after the 4-byte descriptor head. A value of 16 means
        // four profiles, at buffer bytes 12, 16, 20 and 24.
        const uint32_t additional = Desc(profiles, 3);
        if (additional > 3) {
            for (uint32_t k = 0; k < additional / 4 && 12 + 4 * k + 2 <= kProfileListBytes; ++k) {
                const uint16_t profile = Bytes::GetBE16(profiles.Data() + 12 + 4 * k);
                // These are the two dual-layer DVD-R profiles. Either one is taken as proof of
                // both reading and writing.
                if (profile == 0x0015 || profile == 0x0016) {
                    set(CapReadDVDDL, true);
                    set(CapWriteDVDDL, true);
                }
            }
        }
    }

    // A row or the page may have set more than was asked for, so the surplus is removed.
    mask = out & wanted;
    return true;
}

// Learns the supported write modes by trying them: each is sent as write parameters and counts as
// supported if the drive accepts it. Refusals are expected and appear in the log. If the page
// cannot be read, the entries stay as Clear left them.
void PhysicalDevice::ProbeWriteTrials(WriteCapabilities& out)
{
    uint8_t kept[kWriteParamsPageBytes];
    if (!GetWriteParams(kept))
        return;
    uint8_t trial[kWriteParamsPageBytes];
    std::memcpy(trial, kept, sizeof trial);
    auto attempt = [&](uint8_t writeType, uint8_t blockType) {
        // Write type and block type each take the low half of their byte; the upper half holds
        // other settings and is kept. A byte of 42h with write type 3 becomes 43h.
        trial[2] = static_cast<uint8_t>((trial[2] & 0xF0) | writeType);
        trial[4] = static_cast<uint8_t>((trial[4] & 0xF0) | blockType);
        return SetWriteParams(trial);
    };
    // Write type 3 is raw, and block types 0 to 3 differ in the subchannel data that goes with
    // each 2352-byte sector. Write type 0 with block type 8 is packet writing with 2048-byte
    // blocks.
    out[WriteCapabilities::DAORaw] = attempt(3, 0);
    out[WriteCapabilities::DAO16] = attempt(3, 1);
    out[WriteCapabilities::DAO96Pack] = attempt(3, 2);
    out[WriteCapabilities::DAO96Raw] = attempt(3, 3);
    out[WriteCapabilities::PacketWrite] = attempt(0, 8);
    // Puts back both the drive's settings and the member buffer, which the trials overwrote. It
    // must stay after the last trial.
    SetWriteParams(kept);
}

// The probes are independent: one that fails leaves its entry cleared and the others still run, so
// the result is true in every case.
bool PhysicalDevice::GetWriteCapabilities(WriteCapabilities& out)
{
    out.Clear();
    {
        ScsiBuffer b(16);
        if (GetFeature(0x001E, b))
            out[WriteCapabilities::CDTextRead] = DescBit(b, 4, 0);
    }
    {
        ScsiBuffer b(16);
        if (GetFeature(0x002E, b))
            out[WriteCapabilities::CDTextWrite] = DescBit(b, 4, 0);
    }
    ProbeWriteTrials(out);
    {
        // Eight bytes hold just the mode header. Only the drive's acceptance of the page code
        // matters, not the content of the page.
        ScsiBuffer b(8);
        out[WriteCapabilities::LabelFlash] = ModeSense10(0x2D, b);
    }
    {
        // Room for the header and a bare 4-byte descriptor is enough, since presence alone is
        // tested.
        ScsiBuffer b(12);
        out[WriteCapabilities::LightScribe] = GetFeature(0xFF33, b);
    }
    {
        ScsiBuffer b(40);
        if (GetFeature(0x0040, b)) {
            out[WriteCapabilities::ReadBlurayRXL] = DescBit(b, 17, 2);
            out[WriteCapabilities::ReadBlurayREXL] = DescBit(b, 9, 3);
        }
    }
    {
        ScsiBuffer b(32);
        if (GetFeature(0x0041, b)) {
            out[WriteCapabilities::WriteBlurayRXL] = DescBit(b, 17, 2);
            out[WriteCapabilities::WriteBlurayREXL] = DescBit(b, 9, 3);
        }
    }
    return true;
}

// ---- speeds

bool PhysicalDevice::GetReadSpeeds(SpeedList& speeds)
{
    // A filled list is taken as the result of an earlier probe, which spares the drive the slow
    // walk through its speeds.
    if (!speeds.IsEmpty())
        return true;
    // FFFFh asks for the fastest write speed when the present one is unknown.
    uint32_t writeSpeed = 0xFFFF;
    if (!GetCurrentWriteSpeed(writeSpeed))
        writeSpeed = 0xFFFF;
    uint32_t maxRead = 0;
    if (!GetMaxReadSpeed(maxRead))
        maxRead = 0;
    // 176 KB/s is about single CD speed; 700 is about half of single DVD speed.
    const uint32_t step = GetMediumType().IsDVD() ? 700 : 176;
    uint32_t last = 0;
    uint32_t cur = maxRead;
    if (!(DriveSpeed(cur) > DriveSpeed(0)))
        return true;
    // Requests a speed and notes what the drive really chose. Suppose it reports 7056: that is
    // listed and requested again, the repeat brings nothing new, so 6880 is tried next. If the
    // drive then settles on 5645, that is listed and the walk goes on from there. The drive is
    // left at the last speed requested.
    for (;;) {
        if (!SetCDSpeed(cur, writeSpeed))
            return false;
        uint32_t r = 0;
        if (!GetCurrentReadSpeed(r))
            r = 0;
        if (DriveSpeed(r) != DriveSpeed(last)) {
            speeds.Insert(r);
            last = r;
            cur = r;
        } else if (DriveSpeed(cur) > DriveSpeed(step)) {
            cur -= step;
        } else {
            break;
        }
        if (!(DriveSpeed(cur) > DriveSpeed(0)))
            break;
    }
    return true;
}

bool PhysicalDevice::GetWriteSpeeds(SpeedList& speeds)
{
    const MediumType medium = GetMediumType();
    // CD media, and an unknown medium, are probed through SET CD SPEED; other media are asked for
    // their list of write speeds.
    if (medium.IsCD() || medium == MediumType::Unknown) {
        if (!speeds.IsEmpty())
            return true;
        uint32_t maxWrite = 0;
        if (!GetMaxWriteSpeed(maxWrite))
            maxWrite = 0;
        uint32_t readSpeed = 0;
        if (!GetCurrentReadSpeed(readSpeed))
            readSpeed = 0;
        uint32_t last = 0;
        uint32_t cur = maxWrite;
        while (DriveSpeed(cur) > DriveSpeed(0)) {
            SetCDSpeed(readSpeed, cur); // a refusal is logged; the drive still reports a speed
            uint32_t w = 0;
            if (!GetCurrentWriteSpeed(w))
                w = 0;
            // The same speed as before means that the request was rounded to a known one, so the
            // next request is 176 lower. A new speed is listed and becomes the next starting
            // point.
            if (DriveSpeed(w) == DriveSpeed(last)) {
                if (!(DriveSpeed(cur) > DriveSpeed(176)))
                    return true;
                cur -= 176;
            } else {
                speeds.Insert(w);
                last = w;
                cur = w;
            }
        }
        return true;
    }
    ScsiBuffer answer(kPerformanceAnswerBytes);
    if (!GetPerformance(0, 0x03, answer))
        return false;
    // The returned count limits the loop, and the fields are read in host order after this call,
    // so it has to come first.
    const uint32_t count = ConvertPerformanceAnswer(answer.Data(), answer.Length());
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* d = answer.Data() + kPerformanceHeaderBytes + i * kPerformanceDescriptorBytes;
        // The write speed is the last of the four 32-bit fields in the 16-byte descriptor.
        speeds.Insert(LoadHost32(d + 12));
    }
    return true;
}

bool PhysicalDevice::SetWriteSpeed(uint32_t kbps)
{
    const MediumType medium = GetMediumType();
    if (medium.IsCD() || medium == MediumType::Unknown) {
        uint32_t readSpeed = 0;
        if (!GetCurrentReadSpeed(readSpeed))
            readSpeed = 0;
        // The read speed is passed along because the command sets both. If it could not be read, 0
        // goes in, which SetCDSpeed turns into the fastest.
        return SetCDSpeed(readSpeed, kbps);
    }
    StreamingDescriptor d;
    uint32_t blocks = 0;
    // The range ends at the last block, one less than the count. Without a capacity a very high
    // address stands for the whole medium.
    d.endLba = GetFormatCapacity(blocks, nullptr, nullptr) ? blocks - 1 : 0x7FFFFFFF;
    uint32_t readSpeed = 0;
    d.readSize = GetCurrentReadSpeed(readSpeed) ? readSpeed : 0x7FFFFFFF;
    // Sizes are in KB and times in milliseconds, so 1000 makes each size a speed in KB/s:
    // writeSize 5540 means 5540 KB/s.
    d.readTime = 1000;
    d.writeSize = kbps;
    d.writeTime = 1000;
    SetStreaming(d); // a refusal is logged; the drive keeps its own choice
    // For these media the return value does not show whether the speed was accepted. Read the
    // current speed to find out.
    return true;
}

bool PhysicalDevice::SetReadSpeed(uint32_t kbps)
{
    uint32_t writeSpeed = 0;
    // Mirror of the CD branch above: the write speed is kept, and an unknown one becomes a request
    // for the fastest.
    if (!GetCurrentWriteSpeed(writeSpeed))
        writeSpeed = 0;
    return SetCDSpeed(kbps, writeSpeed);
}

} // namespace DrvLib
