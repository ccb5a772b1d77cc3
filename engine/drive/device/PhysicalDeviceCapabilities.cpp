// Medium type, capability mask, write capabilities and speeds of a drive.
#include <cstring>

#include "engine/drive/device/PhysicalDevice.h"

namespace DrvLib {

namespace {

constexpr uint32_t kProfileListBytes = 268;

// Descriptor byte n of a GET CONFIGURATION answer.
inline uint8_t Desc(const ScsiBuffer& b, int n)
{
    return b.Data()[8 + n];
}
inline bool DescBit(const ScsiBuffer& b, int n, int bit)
{
    return (Desc(b, n) >> bit) & 1;
}

} // namespace

MediumType PhysicalDevice::GetMediumType()
{
    ScsiBuffer buffer(kProfileListBytes);
    if (!GetFeature(0x0000, buffer))
        return MediumType(MediumType::Unknown);
    return MediumType::FromProfile(Bytes::GetBE16(buffer.Data() + 6));
}

bool PhysicalDevice::GetCapabilities(uint64_t& mask, uint64_t wanted)
{
    mask = 0;
    ScsiBuffer profiles(kProfileListBytes);
    bool haveProfiles = false;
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
    set(CapReadCDR, record.PageBit(2, 0));
    set(CapReadCDRW, record.PageBit(2, 1));
    set(CapReadDVD, record.PageBit(2, 3));
    set(CapReadDVDR, record.PageBit(2, 4));
    set(CapReadDVDRW, record.PageBit(2, 4));
    set(CapReadDVDRAM, record.PageBit(2, 5));
    set(CapWriteCDR, record.PageBit(3, 0));
    set(CapWriteCDRW, record.PageBit(3, 1));
    set(CapWriteDVDR, record.PageBit(3, 4));
    set(CapWriteDVDRW, record.PageBit(3, 4));
    set(CapWriteDVDRAM, record.PageBit(3, 5));
    set(CapWriteTest, record.PageBit(3, 2));
    set(CapUnderrunProtection, record.PageBit(4, 7));
    set(CapMultiSession, record.PageBit(4, 6));

    auto wants = [wanted](std::initializer_list<int> bits) {
        for (int bit : bits)
            if (wanted & CapabilityMask(bit))
                return true;
        return false;
    };
    if (wants({CapReadDVDRPlus, CapReadDVDRWPlus, CapWriteDVDRPlus, CapWriteDVDRWPlus})) {
        ScsiBuffer b(16);
        if (GetFeature(0x002A, b)) {
            set(CapReadDVDRPlus, true);
            set(CapReadDVDRWPlus, true);
            set(CapWriteDVDRPlus, DescBit(b, 4, 0));
            set(CapWriteDVDRWPlus, DescBit(b, 4, 0));
        }
    }
    if (wants({CapReadDVDRDLPlus, CapWriteDVDRDLPlus})) {
        ScsiBuffer b(16);
        if (GetFeature(0x003B, b)) {
            set(CapReadDVDRDLPlus, true);
            set(CapWriteDVDRDLPlus, DescBit(b, 4, 0));
        }
    }
    if (wants({CapReadDVDRWDLPlus, CapWriteDVDRWDLPlus})) {
        ScsiBuffer b(16);
        if (GetFeature(0x003A, b)) {
            set(CapReadDVDRWDLPlus, true);
            set(CapWriteDVDRWDLPlus, DescBit(b, 4, 0));
        }
    }
    if (wants({CapReadDVDDL})) {
        ScsiBuffer b(16);
        if (GetFeature(0x001F, b))
            set(CapReadDVDDL, DescBit(b, 6, 0));
    }
    if (wants({CapReadDVDDL, CapWriteDVDDL})) {
        // Profile descriptors of feature 0000h, four bytes each; the count
        // comes from the drive, the scan stays inside the answer buffer.
        const uint32_t additional = Desc(profiles, 3);
        if (additional > 3) {
            for (uint32_t k = 0; k < additional / 4 && 12 + 4 * k + 2 <= kProfileListBytes; ++k) {
                const uint16_t profile = Bytes::GetBE16(profiles.Data() + 12 + 4 * k);
                if (profile == 0x0015 || profile == 0x0016) {
                    set(CapReadDVDDL, true);
                    set(CapWriteDVDDL, true);
                }
            }
        }
    }
    if (wants({CapReadCDRWCAV, CapWriteCDRWCAV})) {
        ScsiBuffer b(16);
        if (GetFeature(0x0027, b)) {
            set(CapReadCDRWCAV, true);
            set(CapWriteCDRWCAV, true);
        }
    }
    if (wants({CapReadBlurayR, CapReadBlurayRE, CapReadBlurayROM})) {
        ScsiBuffer b(40);
        if (GetFeature(0x0040, b)) {
            set(CapReadBlurayR, DescBit(b, 17, 1));
            set(CapReadBlurayRE, DescBit(b, 9, 1) || DescBit(b, 9, 2));
            set(CapReadBlurayROM, DescBit(b, 25, 1));
        }
    }
    if (wants({CapWriteBlurayR, CapWriteBlurayRE})) {
        ScsiBuffer b(32);
        if (GetFeature(0x0041, b)) {
            set(CapWriteBlurayR, DescBit(b, 17, 1));
            set(CapWriteBlurayRE, DescBit(b, 9, 1) || DescBit(b, 9, 2));
        }
    }
    if (wants({CapReadHDDVDR, CapReadHDDVDRW, CapReadHDDVDROM})) {
        ScsiBuffer b(16);
        if (GetFeature(0x0050, b)) {
            set(CapReadHDDVDR, DescBit(b, 4, 0));
            set(CapReadHDDVDRW, DescBit(b, 6, 0));
            set(CapReadHDDVDROM, true);
        }
    }
    if (wants({CapWriteHDDVDR, CapWriteHDDVDRW})) {
        ScsiBuffer b(16);
        if (GetFeature(0x0051, b)) {
            set(CapWriteHDDVDR, DescBit(b, 4, 0));
            set(CapWriteHDDVDRW, DescBit(b, 6, 0));
        }
    }
    if (wants({CapReadMOUNTRAINER, CapWriteMOUNTRAINER})) {
        ScsiBuffer b(16);
        if (GetFeature(0x0028, b)) {
            set(CapReadMOUNTRAINER, true);
            set(CapWriteMOUNTRAINER, DescBit(b, 4, 0));
        }
    }
    struct Presence {
        int bit;
        uint16_t feature;
        uint32_t bytes;
    };
    static constexpr Presence kPresence[] = {
        {CapSmart, 0x0101, 16},
        {CapStreaming, 0x0107, 16},
        {CapCPRMAuth, 0x010B, 16},
        {CapDefectManagement, 0x0024, 16},
        {CapLayerJumpRecording, 0x0033, 32},
    };
    for (const Presence& p : kPresence) {
        if (wants({p.bit})) {
            ScsiBuffer b(p.bytes);
            set(p.bit, GetFeature(p.feature, b));
        }
    }

    mask = out & wanted;
    return true;
}

void PhysicalDevice::ProbeWriteTrials(WriteCapabilities& out)
{
    uint8_t kept[kWriteParamsPageBytes];
    if (!GetWriteParams(kept))
        return;
    uint8_t trial[kWriteParamsPageBytes];
    std::memcpy(trial, kept, sizeof trial);
    auto attempt = [&](uint8_t writeType, uint8_t blockType) {
        trial[2] = static_cast<uint8_t>((trial[2] & 0xF0) | writeType);
        trial[4] = static_cast<uint8_t>((trial[4] & 0xF0) | blockType);
        return SetWriteParams(trial);
    };
    out[WriteCapabilities::DAORaw] = attempt(3, 0);
    out[WriteCapabilities::DAO16] = attempt(3, 1);
    out[WriteCapabilities::DAO96Pack] = attempt(3, 2);
    out[WriteCapabilities::DAO96Raw] = attempt(3, 3);
    out[WriteCapabilities::PacketWrite] = attempt(0, 8);
    SetWriteParams(kept);
}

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
        ScsiBuffer b(8);
        out[WriteCapabilities::LabelFlash] = ModeSense10(0x2D, b);
    }
    {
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
    if (!speeds.IsEmpty())
        return true;
    uint32_t writeSpeed = 0xFFFF;
    if (!GetCurrentWriteSpeed(writeSpeed))
        writeSpeed = 0xFFFF;
    uint32_t maxRead = 0;
    if (!GetMaxReadSpeed(maxRead))
        maxRead = 0;
    const uint32_t step = GetMediumType().IsDVD() ? 700 : 176;
    uint32_t last = 0;
    uint32_t cur = maxRead;
    if (!(DriveSpeed(cur) > DriveSpeed(0)))
        return true;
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
    const uint32_t count = ConvertPerformanceAnswer(answer.Data(), answer.Length());
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* d = answer.Data() + kPerformanceHeaderBytes + i * kPerformanceDescriptorBytes;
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
        return SetCDSpeed(readSpeed, kbps);
    }
    StreamingDescriptor d;
    uint32_t blocks = 0;
    d.endLba = GetFormatCapacity(blocks, nullptr, nullptr) ? blocks - 1 : 0x7FFFFFFF;
    uint32_t readSpeed = 0;
    d.readSize = GetCurrentReadSpeed(readSpeed) ? readSpeed : 0x7FFFFFFF;
    d.readTime = 1000;
    d.writeSize = kbps;
    d.writeTime = 1000;
    SetStreaming(d); // a refusal is logged; the drive keeps its own choice
    return true;
}

bool PhysicalDevice::SetReadSpeed(uint32_t kbps)
{
    uint32_t writeSpeed = 0;
    if (!GetCurrentWriteSpeed(writeSpeed))
        writeSpeed = 0;
    return SetCDSpeed(kbps, writeSpeed);
}

} // namespace DrvLib
