// What a write task learns of the image recorders before it writes: a CD
// image holds a 70-minute disc, and no image ever has a full drive buffer.
#include <gtest/gtest.h>

#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/image/ImageDeviceFactory.h"
#include "tests/testkit/TempDir.h"

TEST(ImageRecorderCapacity, CapacityAndAnEmptyBuffer)
{
    struct Case {
        std::uint8_t medium;
        std::uint32_t capacity;
    };
    const Case cases[] = {
        {DrvLib::MediumType::CDRW, 70u * 60 * 75 - 150},
        {DrvLib::MediumType::DVDPlusRW, 0xFFFFFFFFu},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir.File("image" + std::to_string(n++) + ".iso");
        auto device = DrvLib::CreateImageDevice(KString(path.c_str()), true, c.medium, nullptr);
        ASSERT_TRUE(device);
        const std::uint32_t capacity = DrvLib::GetMediumCapacity(*device);
        if (c.medium == DrvLib::MediumType::CDRW)
            EXPECT_NEAR(double(capacity), double(c.capacity), 150.0) << int(c.medium);
        else
            EXPECT_EQ(capacity, c.capacity) << int(c.medium);
        std::uint32_t size = 0, free = 0;
        ASSERT_TRUE(device->ReadBufferCapacity(&size, &free));
        EXPECT_GT(size, 0u);
        EXPECT_EQ(free, size) << int(c.medium);
    }
}
