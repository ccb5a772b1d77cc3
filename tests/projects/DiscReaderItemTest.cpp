// Sectors of a source disc as a burn item, read from a software recorder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/items/BurnItems.h"
#include "engine/projects/readers/IReader.h"
#include "tests/drive/RecorderDeviceFixture.h"

namespace {

class DiscReaderItemTest : public RecorderDeviceTest {
protected:
    // All the item's bytes, read in 64 KiB steps; "!" on an error.
    std::string ReadAll(const Projects::DiscReadParameters& parameters)
    {
        std::unique_ptr<Projects::IBurnItem> item(
            Projects::CreateDiscReaderItem(KString(u"source disc"), m_device.get(), parameters));
        std::unique_ptr<Projects::IReader> reader = item->CreateReader(0);
        std::string out, buffer(65536, '\0');
        for (;;) {
            const std::int32_t n = reader->Read(buffer.data(), 65536);
            if (n < 0)
                return "!";
            out.append(buffer.data(), static_cast<std::size_t>(n));
            if (n < 65536)
                return out;
        }
    }
};

} // namespace

TEST_F(DiscReaderItemTest, DeliversTheSourceSectors)
{
    const std::string image = PatternImage(200);
    Load(Platform::MediumKind::DvdRom, Platform::MediumState::Closed, image);
    Projects::DiscReadParameters parameters;
    parameters.firstSector = 10;
    parameters.sectorCount = 150;
    EXPECT_TRUE(ReadAll(parameters) == image.substr(10 * 2048, 150 * 2048));
}

// Without error correction an unreadable run fails the item instead of
// ending it early.
TEST_F(DiscReaderItemTest, UnreadableSectorIsAReadError)
{
    Load(Platform::MediumKind::DvdRom, Platform::MediumState::Closed, PatternImage(200));
    m_recorder->Faults().UnreadableSectors(100, 1);
    Projects::DiscReadParameters parameters;
    parameters.sectorCount = 200;
    EXPECT_EQ(ReadAll(parameters), "!");
}
