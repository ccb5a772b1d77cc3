/*
 * Checks how a drive's sense bytes turn into engine error codes and texts, and how the scripted
 * channel reacts when a command departs from its script. Some tests build SenseCode straight from
 * key, ASC and ASCQ or from a raw sense buffer; others send a command through a device and read
 * the code from the sense it left behind. Expected codes are mostly bare numbers, so a renumbered
 * enumerator fails here instead of shifting both sides of a comparison.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "engine/drive/commands/SenseCode.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/drive/ScriptedDeviceFixture.h"

using DrvLib::SenseCode;

TEST(SenseCodeTest, MapsAscAndAscqToEngineCodes)
{
    struct Case {
        uint8_t key, asc, ascq;
        int code;
    };
    // Only an exact pair matches: 3A/00 gives 353, but 3A/05 gives the general 4 and not the code
    // of a neighbour with the same ASC.
    const Case cases[] = {
        {0x02, 0x3A, 0x00, 353},
        {0x05, 0x21, 0x00, 282},
        {0x03, 0x11, 0x00, 246},
        {0x05, 0x24, 0x00, 285},
        {0x05, 0x30, 0x06, 337},
        {0x00, 0x00, 0x17, 208},
        {0x00, 0x3F, 0x11, 390},
        {0x00, 0x73, 0x17, 474},
        {0x00, 0x5D, 0xFF, 426},
        // Rows that borrow or share codes of other pairs.
        {0x00, 0x26, 0x06, 242},
        {0x00, 0x26, 0x07, 243},
        {0x00, 0x0C, 0x01, 302},
        {0x00, 0x0C, 0x02, 303},
        {0x00, 0x0C, 0x03, 305},
        {0x00, 0x0C, 0x0F, 306},
        {0x00, 0x27, 0x05, 308},
        {0x00, 0x27, 0x06, 308},
        {0x00, 0x27, 0x02, 305},
        {0x00, 0x51, 0x00, 21},
        {0x00, 0x51, 0x01, 22},
        {0x00, 0x5D, 0x01, 123},
        {0x00, 0x0B, 0x04, 463},
        {0x00, 0x55, 0x00, 469},
        {0x00, 0x55, 0x02, 410},
        // The engine's own pairs.
        {0x00, 0xFF, 0x01, 457},
        {0x00, 0xFF, 0x02, 458},
        // Unlisted pairs: the general error, whatever the key.
        {0x04, 0x3A, 0x05, 4},
        {0x00, 0xFF, 0x03, 4},
        {0x00, 0x02, 0x01, 4},
        {0x00, 0x0C, 0x04, 4},
        {0x00, 0x26, 0x0E, 4},
        {0x00, 0x01, 0x00, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SenseCode(c.key, c.asc, c.ascq).ToErrorCode(), c.code)
            << std::hex << int(c.asc) << "/" << int(c.ascq);
}

TEST(SenseCodeTest, TakesTheWholeByteTwoAndShowsItInTheText)
{
    // Byte 2 holds 25h, the ILI bit 20h plus sense key 5. ASC and ASCQ come from bytes 12 and 13,
    // so the pair is 24/00.
    uint8_t sense[18] = {0x70, 0, 0x25, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0x00};
    const SenseCode code(sense);
    EXPECT_EQ(code.ToString(), KString(u"25/24/00")) << "ILI flag with key 5 is not masked off";
    EXPECT_EQ(code.ToErrorCode(), 285);
    EXPECT_EQ(SenseCode(0x0B, 0xAB, 0xCD).ToString(), KString(u"0B/AB/CD"));
}

TEST_F(ScriptedDeviceTest, ErrorCodeOfTheLastFailedCommand)
{
    m_channel.Expect({0x00, 0, 0, 0, 0, 0}).Timeout(5).Fails(0x02, 0x3A, 0x01);
    ASSERT_FALSE(m_device.TestUnitReady(5000));
    EXPECT_EQ(DrvLib::ErrorCodeFromDeviceSense(m_device), 354);
}

TEST(EngineErrorsTest, BuiltInTexts)
{
    EXPECT_EQ(KString(BuiltInErrorText(ErrNoMedium)), KString(u"No medium"));
    EXPECT_EQ(KString(BuiltInErrorText(474)), KString(u"RDZ is full ")) << "trailing blank kept";
    EXPECT_EQ(KString(BuiltInErrorText(463)), KString(u"Warning \u2013 background pre-scan detected medium error"));
    // A number without a text gives a null pointer, not an empty string, so a caller has to test
    // the result first.
    EXPECT_EQ(BuiltInErrorText(14), nullptr);
    EXPECT_EQ(BuiltInErrorText(-1), nullptr);
}

TEST(ScriptedCommandChannelTest, AMismatchFailsTheTestAndTheCommand)
{
    ScriptedCommandChannel channel;
    TargetPhysicalDevice device(channel, MakeDescriptor("E:", "VENDOR  ", "PRODUCT         "));
    GetLogger()->Clear();
    // The command block matches; only the time-out differs, since 5000 arrives at the channel as
    // 5, not 10.
    channel.Expect({0x00, 0, 0, 0, 0, 0}).Timeout(10);
    // Starts as true so that the later check proves the call really returned false.
    bool result = true;
    EXPECT_NONFATAL_FAILURE(result = device.TestUnitReady(5000), "command 0 differs");
    EXPECT_FALSE(result);
    EXPECT_EQ(DrvLib::ErrorCodeFromDeviceSense(device), 281) << "refused as 05/20/00, invalid command";
    // The mismatch used up the only scripted command, so this one finds the script empty.
    EXPECT_NONFATAL_FAILURE(device.Rewind(), "command beyond the script");
}
