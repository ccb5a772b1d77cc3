// Device list, selection by name, tray commands and speeds.
#include "tests/tools/FakeEngineKit.h"

using namespace Quorvex;

namespace {

// Three drives, with F: as the engine's burn device, are set before activation. The wrapper's own
// list stays unread until a test calls GetDevices().
class DevicesTest : public FakeEngineTest {
protected:
    void SetUp() override
    {
        FakeEngineTest::SetUp();
        SetDevices("E: ALPHA WRITER|F: BETA WRITER|G: GAMMA ROM", "F:");
        Activate();
    }
};

TEST_F(DevicesTest, ListsDevicesAndMapsTheBurnDeviceByLetter)
{
    m_sdk->SetBurningDevicesOnly(true);
    ASSERT_TRUE(m_sdk->GetDevices());
    EXPECT_EQ(m_sdk->DeviceCount(), 3);
    EXPECT_EQ(m_sdk->GetDevicesEntry(2), u"F: BETA WRITER");
    EXPECT_EQ(Calls()[1], "GetDevices(26,1)");
    EXPECT_EQ(m_sdk->BurnDeviceCount(), 1);
    // Two numberings meet here: the index into the burn devices starts at 0, while the value it
    // gives is a device number starting at 1, so 2 is F:.
    EXPECT_EQ(m_sdk->BurnDevices(0), 2);
    // The engine names its device just as "F:"; the wrapper finds the list entry beginning with
    // that letter.
    EXPECT_EQ(m_sdk->BurnDevice(), 2);
    EXPECT_THROW(m_sdk->GetDevicesEntry(4), EQuorvexSDK);

    SetResult("GetDevices", 26);
    EXPECT_FALSE(m_sdk->GetDevices());
    EXPECT_EQ(m_sdk->LastError(), 26);
}

TEST_F(DevicesTest, SelectionChecksBoundsBeforeTheEngine)
{
    ASSERT_TRUE(m_sdk->GetDevices());
    ClearLog();
    // The values just outside 1 to 26 raise before the engine is asked, which the empty log below
    // confirms.
    for (std::int32_t bad : {0, 27}) {
        EXPECT_THROW(m_sdk->SetBurnDevice(bad), EQuorvexSDK);
        EXPECT_THROW(m_sdk->SetReadDevice(bad), EQuorvexSDK);
    }
    EXPECT_THROW(m_sdk->GetDeviceInfoEntry(27), EQuorvexSDK);
    EXPECT_TRUE(Calls().empty());

    m_sdk->SetBurnDevice(1);
    EXPECT_EQ(Calls().front(), "SetBurnDevice(E: ALPHA WRITER)");
    m_sdk->SetReadDevice(1);
    EXPECT_EQ(m_sdk->ReadDevice(), 1);
    ClearLog();
    m_sdk->SetReadDevice(1); // unchanged: no engine call
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(m_sdk->LastError(), 0);

    // A selection the engine refuses sets the error code but keeps device 1 as the read device.
    SetResult("SetReadDevice", 3);
    m_sdk->SetReadDevice(2);
    EXPECT_EQ(m_sdk->LastError(), 3);
    EXPECT_EQ(m_sdk->ReadDevice(), 1);
}

TEST_F(DevicesTest, TrayCommandsRestoreTheReadDevice)
{
    ASSERT_TRUE(m_sdk->GetDevices());
    m_sdk->SetReadDevice(1);
    ClearLog();
    EXPECT_TRUE(m_sdk->EjectDevice(2));
    EXPECT_TRUE(m_sdk->UnlockDevice(3));
    // The tray calls act on the selected read device, so each command selects its target, acts,
    // then selects E: again. Without the last step an eject would silently change the drive used
    // for reading. Unlocking is LockMedium with 0.
    const std::vector<std::string> expected = {
        "SetReadDevice(F: BETA WRITER)", "EjectDevice(-2)",  "SetReadDevice(E: ALPHA WRITER)",
        "SetReadDevice(G: GAMMA ROM)",   "LockMedium(-2,0)", "SetReadDevice(E: ALPHA WRITER)",
    };
    EXPECT_EQ(Calls(), expected);
}

TEST_F(DevicesTest, SpeedsAndTheirText)
{
    // The fake's factor is KB/s / 100: halves round to the even neighbour.
    struct Case {
        // 250 gives 2.5 and becomes 2, 350 gives 3.5 and becomes 4; 5249 and 5251 fall on either
        // side of 52.5.
        std::int32_t kbPerSec;
        const char16_t* text;
    } cases[] = {{250, u"2x"}, {350, u"4x"}, {5200, u"52x"}, {5249, u"52x"}, {5251, u"53x"}};
    for (const Case& c : cases)
        EXPECT_EQ(m_sdk->SpeedToText(c.kbPerSec), c.text) << c.kbPerSec;
    SetResult("ConvertSpeedFromKBPerSec", 27);
    EXPECT_TRUE(m_sdk->SpeedToText(250).empty());

    EXPECT_EQ(m_sdk->BurnSpeed(), 5540);
    // A failed speed query returns -1 and leaves the reason in LastError().
    SetResult("GetBurnSpeed", 23);
    EXPECT_EQ(m_sdk->BurnSpeed(), -1);
    EXPECT_EQ(m_sdk->LastError(), 23);
    ClearLog();
    m_sdk->SetBurnSpeed(-1);
    EXPECT_EQ(m_sdk->ReadSpeed(), 2770);
    const std::vector<std::string> expected = {"SetBurnSpeed(-1,-1)", "GetReadSpeed(-2)"};
    EXPECT_EQ(Calls(), expected);
}

} // namespace
