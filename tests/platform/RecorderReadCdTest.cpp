// READ CD of built sectors over more than one read-ahead run, out of order,
// and after the disc changed under a run the recorder had already built.
#include "discformat/CdSectorCoder.h"
#include "tests/platform/RecorderHarness.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace RecorderTest;

namespace {

constexpr uint32_t kRaw = 2352, kUser = 2048;

Host LoadBlank(MediumKind kind, uint32_t capacity)
{
    return Host::Started(Host::Config(kind, capacity));
}

std::vector<uint8_t> ReadCd(Host& h, uint32_t lba, uint32_t count)
{
    std::vector<uint8_t> cdb{0xBE, 0, 0, 0, 0, 0, 0, 0, uint8_t(count), 0xF8, 0, 0};
    Bytes::PutBE32(&cdb[2], lba);
    return h.In(cdb, count * kRaw);
}

// The Mode 1 sector the coder makes of user block `lba` of `user`.
std::vector<uint8_t> Expected(const std::vector<uint8_t>& user, uint32_t lba)
{
    std::vector<uint8_t> raw(kRaw);
    std::memcpy(raw.data() + 16, user.data() + size_t(lba) * kUser, kUser);
    DiscFormat::BuildMode1Sector(raw.data(), MSF::FromLba(int32_t(lba)), true, true);
    return raw;
}

void ExpectSectors(Host& h, const std::vector<uint8_t>& user, uint32_t lba, uint32_t count)
{
    const auto raw = ReadCd(h, lba, count);
    ASSERT_EQ(raw.size(), size_t(count) * kRaw) << "READ CD of " << count << " at " << lba;
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(std::memcmp(raw.data() + size_t(i) * kRaw, Expected(user, lba + i).data(), kRaw), 0)
            << "sector " << lba + i;
}

} // namespace

TEST(RecorderReadCd, RunsOfAnySizeAndOrderMatchTheCoder)
{
    constexpr uint32_t kSectors = 1200;
    Host h = LoadBlank(MediumKind::CdR, 20000);
    auto user = Pattern(kSectors, 4);
    ASSERT_TRUE(h.Write(0, kSectors, user));
    // Forward in commands that straddle every run boundary, up to the
    // recorded end, then back and forth.
    for (uint32_t lba = 0; lba < kSectors; lba += 27)
        ExpectSectors(h, user, lba, std::min(27u, kSectors - lba));
    for (auto [lba, count] : {std::pair{1199u, 1u}, {3u, 64u}, {900u, 200u}, {440u, 20u}, {0u, 1u}})
        ExpectSectors(h, user, lba, count);
    // Past the recorded end nothing is read ahead or answered.
    EXPECT_TRUE(ReadCd(h, kSectors, 1).empty());
}

TEST(RecorderReadCd, ARewrittenDiscReadsItsNewSectors)
{
    Host h = LoadBlank(MediumKind::CdRw, 20000);
    auto first = Pattern(100, 1);
    ASSERT_TRUE(h.Write(0, 100, first));
    ExpectSectors(h, first, 0, 10);
    ASSERT_TRUE(h.Run({0xA1, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})); // minimal blank
    auto second = Pattern(100, 2);
    ASSERT_TRUE(h.Write(0, 100, second));
    ExpectSectors(h, second, 0, 100);
}
