// The recorder's own raw sector builder must agree byte for byte with the
// engine's sector coder, which the disc reader and image writers trust.
#include "discformat/CdSectorCoder.h"
#include "engine/support/MSF.h"
#include "platform/recorder/CdSector.h"
#include "tests/platform/RecorderHarness.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(RecorderCdSector, RawSectorsMatchTheEngineCoder) {
    for (int32_t lba : {0, 1, 4499, 74 * 4500 + 1234, 359848}) {
        SCOPED_TRACE(lba);
        const auto user = RecorderTest::Pattern(1, static_cast<uint32_t>(lba) + 5);
        const MSF address = MSF::FromLba(lba);

        uint8_t mine[2352], theirs[2352] = {};
        Platform::CdSector::BuildMode1(lba, user.data(), mine);
        std::memcpy(theirs + 16, user.data(), 2048);
        DiscFormat::BuildMode1Sector(theirs, address, true, true);
        EXPECT_EQ(std::memcmp(mine, theirs, sizeof mine), 0);

        const uint8_t sub[4] = {1, 2, 0x08, 0};
        Platform::CdSector::BuildMode2Form1(lba, sub, user.data(), mine);
        std::memset(theirs, 0, sizeof theirs);
        std::memcpy(theirs + 16, sub, 4);
        std::memcpy(theirs + 20, sub, 4);
        std::memcpy(theirs + 24, user.data(), 2048);
        DiscFormat::BuildMode2Form1Sector(theirs, address, true, true);
        EXPECT_EQ(std::memcmp(mine, theirs, sizeof mine), 0);
    }
}
