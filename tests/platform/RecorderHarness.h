// A small host for software recorder tests: sends command blocks, keeps the
// last status and sense, and wraps the commands the tests use most.
#pragma once

#include "discformat/ByteFields.h"
#include "platform/recorder/SoftwareRecorder.h"
#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

namespace RecorderTest {

using Platform::DataDirection;
using Platform::MediumKind;
using Platform::SenseTriple;

// Time stands still until a test calls Advance, so buffer drain and underruns come out the same on
// each run. The counter is atomic, so Now and Advance may be called from different threads.
class ManualClock final : public Platform::IRecorderClock {
public:
    std::chrono::nanoseconds Now() const override { return std::chrono::nanoseconds(m_now.load()); }
    void Advance(std::chrono::nanoseconds d) { m_now += d.count(); }

private:
    std::atomic<int64_t> m_now{1'000'000'000};
};

using TempDir = ::TempDir;

class Host {
public:
    explicit Host(std::shared_ptr<Platform::SoftwareRecorder> r) : recorder(std::move(r)) {}

    // Ten media are writable, whatever is loaded, and `kind` may also be one outside that list,
    // such as None for an empty drive.
    static Platform::RecorderConfig Config(MediumKind kind, uint32_t capacity = 4096)
    {
        Platform::RecorderConfig c;
        c.writableMedia = {MediumKind::CdR,       MediumKind::CdRw,
                           MediumKind::DvdMinusR, MediumKind::DvdMinusRwSequential,
                           MediumKind::DvdPlusR,  MediumKind::DvdPlusRDualLayer,
                           MediumKind::DvdPlusRw, MediumKind::DvdRam,
                           MediumKind::BdR,       MediumKind::BdRe};
        c.loadedMedium = kind;
        c.capacityBlocks = capacity;
        return c;
    }

    // A recorder made from `config`, its fresh-medium attention cleared.
    static Host Started(const Platform::RecorderConfig& config)
    {
        std::string error;
        auto r = Platform::SoftwareRecorder::Create(config, error);
        EXPECT_TRUE(r) << error;
        Host h(r);
        // EXPECT_TRUE records a failure but goes on, so this check keeps Settle from sending a
        // command through a null recorder.
        if (r)
            h.Settle();
        return h;
    }

    // The request holds only a pointer into `cdb`; taking the vector by value keeps those bytes
    // alive until Execute returns. False covers an undelivered command as well as any nonzero
    // status, and `last` tells them apart.
    bool Run(std::vector<uint8_t> cdb, DataDirection dir = DataDirection::None, uint8_t* data = nullptr,
             uint32_t length = 0)
    {
        Platform::PassThroughRequest r;
        r.cdb = cdb.data();
        r.cdbLength = static_cast<uint8_t>(cdb.size());
        r.direction = dir;
        r.data = data;
        r.dataLength = length;
        last = recorder->Execute(r);
        return last.delivered && last.scsiStatus == 0;
    }
    // Returns only the bytes the drive sent: a 256-byte request answered with 48 yields 48. An
    // empty result means failure, or success with no data.
    std::vector<uint8_t> In(std::vector<uint8_t> cdb, uint32_t length)
    {
        std::vector<uint8_t> buf(length, 0);
        if (!Run(std::move(cdb), DataDirection::In, buf.data(), length))
            return {};
        buf.resize(last.transferred);
        return buf;
    }
    // Reads fixed-format sense: the key is the low four bits of byte 2, the additional code and
    // its qualifier are bytes 12 and 13.
    SenseTriple Sense() const { return {uint8_t(last.sense[2] & 15), last.sense[12], last.sense[13]}; }

    // Clears the unit attention of a fresh medium.
    void Settle()
    {
        for (int i = 0; i < 3 && !Run({0, 0, 0, 0, 0, 0}); ++i) {
        }
    }

    std::vector<uint8_t> DiscInfo() { return In({0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34); }
    std::vector<uint8_t> TrackInfo(uint32_t n, uint8_t type = 1)
    {
        std::vector<uint8_t> cdb{0x52, type, 0, 0, 0, 0, 0, 0, 48, 0};
        Bytes::PutBE32(&cdb[2], n);
        return In(cdb, 48);
    }
    uint16_t Profile()
    {
        auto d = In({0x46, 2, 0, 0, 0, 0, 0, 0, 16, 0}, 16);
        // FFFFh marks a failed query, since 0 is a real answer: no current profile.
        return d.size() >= 8 ? Bytes::GetBE16(&d[6]) : 0xFFFF;
    }
    // The transfer length comes from `data`, not from `count`, so the caller must size the buffer
    // to match. The 10-byte form carries 16 bits of count, the 12-byte form 32.
    bool Write(uint32_t lba, uint32_t count, std::vector<uint8_t>& data, bool twelve = false)
    {
        if (twelve) {
            std::vector<uint8_t> cdb(12, 0);
            cdb[0] = 0xAA;
            Bytes::PutBE32(&cdb[2], lba);
            Bytes::PutBE32(&cdb[6], count);
            return Run(cdb, DataDirection::Out, data.data(), static_cast<uint32_t>(data.size()));
        }
        std::vector<uint8_t> cdb{0x2A, 0, 0, 0, 0, 0, 0, uint8_t(count >> 8), uint8_t(count), 0};
        Bytes::PutBE32(&cdb[2], lba);
        return Run(cdb, DataDirection::Out, data.data(), static_cast<uint32_t>(data.size()));
    }
    std::vector<uint8_t> Read(uint32_t lba, uint32_t count)
    {
        std::vector<uint8_t> cdb{0x28, 0, 0, 0, 0, 0, 0, uint8_t(count >> 8), uint8_t(count), 0};
        Bytes::PutBE32(&cdb[2], lba);
        return In(cdb, count * 2048);
    }
    bool Close(uint8_t function, uint16_t track = 0)
    {
        return Run({0x5B, 1, function, 0, uint8_t(track >> 8), uint8_t(track), 0, 0, 0, 0});
    }
    bool Sync() { return Run({0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }
    std::vector<uint8_t> WriteParameters()
    {
        auto d = In({0x5A, 0, 0x05, 0, 0, 0, 0, 0, 64, 0}, 64);
        return d;
    }
    // Changes page 05h through `edit` (page bytes, offset 0 = page code).
    template <class Edit>
    bool EditWriteParameters(Edit edit)
    {
        auto d = WriteParameters();
        if (d.size() < 64)
            return false;
        // The page follows an 8-byte header whose first two bytes hold the mode data length; that
        // field is reserved in MODE SELECT and must go back as zero.
        d[0] = d[1] = 0;
        edit(&d[8]);
        return Run({0x55, 0x10, 0, 0, 0, 0, 0, 0, 64, 0}, DataDirection::Out, d.data(), 64);
    }
    uint32_t NextWritable()
    {
        auto d = DiscInfo();
        // The last track number is split: high byte at 11, low byte at 6. The address counts only
        // if bit 0 of track byte 7 marks it valid.
        const uint16_t last = static_cast<uint16_t>((d[11] << 8) | d[6]);
        auto t = TrackInfo(last);
        return t.size() >= 16 && (t[7] & 1) ? Bytes::GetBE32(&t[12]) : 0xFFFFFFFFu;
    }

    std::shared_ptr<Platform::SoftwareRecorder> recorder;
    // Each Run replaces this, including those inside DiscInfo or NextWritable, so check Sense
    // before calling another helper.
    Platform::PassThroughResult last;
};

// The same seed gives the same bytes, and a shorter pattern is the start of a longer one. Bits 16
// to 23 are used because the low bits of such a generator repeat quickly; seed 0 starts with C6h.
inline std::vector<uint8_t> Pattern(uint32_t blocks, uint32_t seed, uint32_t blockSize = 2048)
{
    std::vector<uint8_t> v(size_t(blocks) * blockSize);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return v;
}

} // namespace RecorderTest
