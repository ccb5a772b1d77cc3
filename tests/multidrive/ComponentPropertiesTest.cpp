// Settings of the burning component that change how it stores a value.
#include "tests/multidrive/MultidriveKit.h"

using namespace Multidrive;
using namespace MultidriveTest;

TEST(ComponentProperties, TheQueueHoldsAtLeastTwoMegabytes)
{
    THavlockPro component(nullptr);
    EXPECT_EQ(component.CacheSize(), 32u);
    // A request below the floor is raised instead of refused: 1 reads back as 2, while 64 is kept
    // as given.
    component.SetCacheSize(1);
    EXPECT_EQ(component.CacheSize(), 2u);
    component.SetCacheSize(64);
    EXPECT_EQ(component.CacheSize(), 64u);
}

TEST(ComponentProperties, ABootImageIsKeptOnlyWithTheSizeOfABootImage)
{
    TempDir dir;
    THavlockPro component(nullptr);
    // 1474560 bytes are 2880 sectors of 512 bytes, a 1.44 MB floppy. The second file misses that
    // by one byte, so a check that only compared rough sizes would accept it.
    const std::string floppy = dir.Write("floppy.img", std::string(1474560, '\0'));
    const std::string odd = dir.Write("odd.img", std::string(1474561, '\0'));
    component.SetBootImage(floppy);
    EXPECT_EQ(component.BootImage(), floppy);
    // A wrong size, a missing file and an empty path each leave the earlier setting in place, so
    // an empty path does not clear the boot image.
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
    // The set holds one drive at index 0, so index 1 is one past the end and the component is left
    // without a drive.
    EXPECT_FALSE(component.SelectDevice(1));
    EXPECT_EQ(component.GetDeviceName(1), "");
    EXPECT_FALSE(component.EjectMedium(true));
    std::optional<bool> failed;
    component.OnEraseDone = [&failed](const void*, uint8_t, bool eraseFailed) { failed = eraseFailed; };
    // Starting the erase succeeds even without a drive. The failure arrives only as a message
    // through the owner, so a caller has to watch the event and not the return value.
    EXPECT_TRUE(component.Ustavel(true));
    ASSERT_TRUE(owner.RunMessages(1));
    EXPECT_EQ(failed, std::optional<bool>(true));
}

TEST(ComponentProperties, TheVolumeLabelIsOneTextInBothWidths)
{
    THavlockPro component(nullptr);
    component.SetVolumeID("BACKUP");
    EXPECT_EQ(component.VolumeIDW(), L"BACKUP");
    // Both accented letters fit in one byte, E9 and E0, but U+20AC does not and becomes a question
    // mark in the narrow reading. The wide reading still returns it whole.
    component.SetVolumeIDW(L"D\u00e9j\u00e0 \u20ac");
    EXPECT_EQ(component.VolumeIDW(), L"D\u00e9j\u00e0 \u20ac");
    EXPECT_EQ(component.VolumeID(), "D\xe9j\xe0 ?");
}

// Messages handed back by the owner raise their events on the owner's
// thread with the component as sender and the message's values.
TEST(ComponentProperties, OwnerMessagesRaiseTheirEvents)
{
    QueueOwner owner;
    THavlockPro component(&owner);
    std::vector<std::string> raised;
    component.OnVerifyDone = [&](const void* sender, uint8_t device, uint32_t fileId, bool failed) {
        EXPECT_EQ(sender, &component);
        raised.push_back("verify " + std::to_string(device) + " " + std::to_string(fileId) + " " +
                         std::to_string(failed));
    };
    component.OnGenerateSmartReferencesDone = [&](const void* sender, bool failed, uint32_t canSave) {
        EXPECT_EQ(sender, &component);
        raised.push_back("refs " + std::to_string(failed) + " " + std::to_string(canSave));
    };
    component.OnWriteDone = [&](const void*, uint8_t, bool failed) {
        raised.push_back("write " + std::to_string(failed));
    };
    // The two values are not laid out alike in every message: verify has the failure flag first
    // and the file number second (1, 42), whereas write has its flag second (0, 1).
    ASSERT_TRUE(component.PostOwnerMessage(kVerifyDoneMessage, 1, 42));
    ASSERT_TRUE(component.PostOwnerMessage(kSmartRefGenDoneMessage, 0, 4096));
    ASSERT_TRUE(component.PostOwnerMessage(kWriteDoneMessage, 0, 1));
    ASSERT_TRUE(component.PostOwnerMessage(kEraseDoneMessage, 0, 1)); // no handler: dropped
    ASSERT_TRUE(component.PostOwnerMessage(1200, 0, 0));              // not the component's
    EXPECT_TRUE(raised.empty());
    // All five messages count here, although only three of them leave an entry in the list.
    ASSERT_TRUE(owner.RunMessages(5));
    EXPECT_EQ(raised, (std::vector<std::string>{"verify 0 42 1", "refs 0 4096", "write 1"}));

    // With no owner there is no queue to post to, and the call says so by returning false.
    THavlockPro ownerless(nullptr);
    EXPECT_FALSE(ownerless.PostOwnerMessage(kVerifyDoneMessage, 0, 1));
}
