// Settings of the burning component that change how it stores a value.
#include "tests/multidrive/MultidriveKit.h"

using namespace Multidrive;
using namespace MultidriveTest;

TEST(ComponentProperties, TheQueueHoldsAtLeastTwoMegabytes)
{
    THavlockPro component(nullptr);
    EXPECT_EQ(component.CacheSize(), 32u);
    component.SetCacheSize(1);
    EXPECT_EQ(component.CacheSize(), 2u);
    component.SetCacheSize(64);
    EXPECT_EQ(component.CacheSize(), 64u);
}

TEST(ComponentProperties, ABootImageIsKeptOnlyWithTheSizeOfABootImage)
{
    TempDir dir;
    THavlockPro component(nullptr);
    const std::string floppy = dir.Write("floppy.img", std::string(1474560, '\0'));
    const std::string odd = dir.Write("odd.img", std::string(1474561, '\0'));
    component.SetBootImage(floppy);
    EXPECT_EQ(component.BootImage(), floppy);
    component.SetBootImage(odd);
    component.SetBootImage(dir.File("missing.img"));
    component.SetBootImage("");
    EXPECT_EQ(component.BootImage(), floppy);
}

TEST(ComponentProperties, WithoutADriveEveryOperationFails)
{
    Drives drives("[E:]\nwrites = DVD+RW\nmedium = DVD+RW\ncapacity = 4000\n");
    QueueOwner owner;
    FastWaits waits;
    THavlockPro component(&owner, &drives.Storage(), &waits);
    ASSERT_TRUE(component.InitializeASPI(false, "", ""));
    EXPECT_FALSE(component.SelectDevice(1));
    EXPECT_EQ(component.GetDeviceName(1), "");
    EXPECT_FALSE(component.EjectMedium(true));
    std::optional<bool> failed;
    component.OnEraseDone = [&failed](const void*, uint8_t, bool eraseFailed) { failed = eraseFailed; };
    EXPECT_TRUE(component.Ustavel(true));
    ASSERT_TRUE(owner.RunMessages(1));
    EXPECT_EQ(failed, std::optional<bool>(true));
}
