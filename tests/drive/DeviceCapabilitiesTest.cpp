/*
 * Asks capability objects about single features by 64-bit id. The first test fills a mode page by
 * hand and checks both the answer and the result code that tells whether the page could give one.
 * The second does the same for write flags, which use the ids the page query turns away with 3.
 */
#include <gtest/gtest.h>

#include "engine/drive/device/DeviceCapabilities.h"

using namespace DrvLib;

TEST(DeviceCapabilitiesTest, QueryModePageAnswersFromTheRightSource)
{
    DeviceCapabilities caps;
    // The page starts after the header in the raw record, so the offsets below count from the page
    // itself.
    uint8_t* page = caps.record.bytes + CapabilitiesRecord::kHeader;
    page[2] = 0x10; // DVD-R read: both ReadDVDR and ReadDVDRW
    page[3] = 0x04; // test write
    page[4] = 0x41; // multisession, analog audio
    page[5] = 0x80; // barcode
    page[6] = 0x08; // eject individual or magazine
    page[7] = 0x20; // R-W in lead-in

    struct Case {
        uint64_t id;
        int result;
        bool value;
    };
    // Result 0 means the page gave the value. The ids 0xFFFF0000001A to 0xFFFF00000026 give 3 at
    // both ends, and 0xFFFF00000027 is past the range and gives 1. Two bits at once, as in 0x3,
    // also give 1, as does a wrong upper part such as 0xFFFE.
    const Case cases[] = {
        {0x8, 0, true},
        {0x10, 0, true},
        {0x1, 0, false},
        {0x200000, 0, false},
        {uint64_t(1) << 36, 0, true},
        {uint64_t(1) << 39, 0, true},
        {uint64_t(1) << 37, 0, false},
        {0xFFFF00000001ull, 0, true},
        {0xFFFF0000000Eull, 0, true},
        {0xFFFF00000012ull, 0, true},
        {0xFFFF00000018ull, 0, true},
        {0xFFFF00000019ull, 0, false},
        {uint64_t(1) << 6, 2, false},
        {uint64_t(1) << 47, 2, false},
        {0xFFFF0000001Aull, 3, false},
        {0xFFFF00000026ull, 3, false},
        {0, 1, false},
        {uint64_t(1) << 16, 1, false},
        {uint64_t(1) << 32, 1, false},
        {uint64_t(1) << 33, 1, false},
        {uint64_t(1) << 48, 1, false},
        {0x3, 1, false},
        {0xFFFF00000000ull, 1, false},
        {0xFFFF00000027ull, 1, false},
        {0xFFFE00000001ull, 1, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a query that returns 0 without setting
        // it is caught.
        bool out = !c.value;
        const int result = caps.QueryModePage(c.id, out);
        EXPECT_EQ(result, c.result) << std::hex << c.id;
        if (result == 0) {
            EXPECT_EQ(out, c.value) << std::hex << c.id;
        }
    }
}

TEST(DeviceCapabilitiesTest, WriteCapabilityFlags)
{
    WriteCapabilities a = WriteCapabilities::AllSet();
    WriteCapabilities b;
    b[WriteCapabilities::DAO16] = true;
    b[WriteCapabilities::WriteBlurayREXL] = true;
    // Everything was set in a, so what remains is exactly the two flags of b.
    a.Intersect(b);
    bool out = false;
    EXPECT_TRUE(a.Query(0xFFFF0000001Dull, out));
    EXPECT_TRUE(out);
    EXPECT_TRUE(a.Query(0xFFFF00000026ull, out));
    EXPECT_TRUE(out);
    // The return value says that the id is known, and out says whether the flag is set. Here a
    // known flag was removed by Intersect.
    EXPECT_TRUE(a.Query(0xFFFF0000001Aull, out));
    EXPECT_FALSE(out);
    EXPECT_FALSE(a.Query(0xFFFF00000027ull, out));
    // The number 0x1D without the 0xFFFF upper part is not an id of this kind.
    EXPECT_FALSE(a.Query(0x1D, out));
    a.Clear();
    // Clearing changes the values, not the set of known ids.
    EXPECT_TRUE(a.Query(0xFFFF0000001Dull, out));
    EXPECT_FALSE(out);
}
