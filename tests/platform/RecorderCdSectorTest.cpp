// The recorder's raw sectors against a Mode 1 image another tool made: a
// pressed CD holding the image's user data must answer READ CD with the
// image's sectors, sync, header, EDC and ECC included.
#include "tests/platform/RecorderHarness.h"
#include "tests/testkit/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

using namespace RecorderTest;

TEST(RecorderCdSector, ReadCdAnswersTheSectorsOfAnImageMadeElsewhere)
{
    REQUIRE_TEST_DATA();
    constexpr uint32_t kRaw = 2352, kUser = 2048, kUserOffset = 16;
    std::vector<uint8_t> image;
    ASSERT_TRUE(LoadTestData("cd/isofs-m1.bin", image));
    ASSERT_EQ(image.size() % kRaw, 0u);
    const uint32_t sectors = static_cast<uint32_t>(image.size() / kRaw);

    TempDir dir;
    const std::string userData = dir.File("user.iso");
    {
        std::ofstream out(userData, std::ios::binary);
        for (uint32_t i = 0; i < sectors; ++i)
            out.write(reinterpret_cast<const char*>(image.data()) + size_t(i) * kRaw + kUserOffset, kUser);
    }
    auto config = Host::Config(MediumKind::CdRom, 0);
    config.backingFile = userData;
    Host h = Host::Started(config);

    // Sync, header, user data, EDC and ECC (byte 9 F8h), a few sectors a
    // command.
    constexpr uint32_t kPerCommand = 7;
    for (uint32_t lba = 0; lba < sectors; lba += kPerCommand) {
        const uint32_t count = std::min(kPerCommand, sectors - lba);
        std::vector<uint8_t> cdb{0xBE, 0, 0, 0, 0, 0, 0, 0, uint8_t(count), 0xF8, 0, 0};
        Bytes::PutBE32(&cdb[2], lba);
        const auto raw = h.In(cdb, count * kRaw);
        ASSERT_EQ(raw.size(), size_t(count) * kRaw) << "READ CD at " << lba;
        for (uint32_t i = 0; i < count; ++i)
            ASSERT_EQ(std::memcmp(raw.data() + size_t(i) * kRaw, image.data() + size_t(lba + i) * kRaw, kRaw), 0)
                << "sector " << lba + i;
    }
}
