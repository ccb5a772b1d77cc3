/*
 * Checks how optical drives get their letters and how texts naming drives, buses and SCSI
 * addresses are parsed. Most tests are tables of input and expected result, with malformed input
 * beside the valid forms. The parsers report a refusal as an empty optional, while the letter map
 * skips a bad entry and still applies the others.
 */
#include "platform/DriveLetterMap.h"
#include "platform/DriveString.h"
#include "platform/StorageLayer.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// Keeps the order of the assignment, so the expected strings also check that the result is sorted
// by letter. Each pair ends in a blank, the last one included.
std::string Letters(const std::vector<LetterAssignment>& assigned)
{
    std::string text;
    for (const LetterAssignment& a : assigned)
        text += a.device + "=" + a.letter + " ";
    return text;
}

TEST(StorageDriveLetterTest, AssignsLettersFromDOnwardUnlessPinned)
{
    struct Case {
        const char* setting;
        std::vector<std::string> devices;
        const char* expected;
    };
    // In the last case sr0 first claims F, so sr2=F and sr0=H are ignored, and the D pinned to the
    // absent sr9 stays free. The unpinned sr1 and sr2 then take D and E.
    const Case cases[] = {
        {"", {"sr0", "sr1", "sr2"}, "sr0=D sr1=E sr2=F "},
        {"", {}, ""},
        {"sr1=D:", {"sr0", "sr1"}, "sr1=D sr0=E "},
        {"sr0 = g ; sr1=E:\\", {"sr0", "sr1", "sr2"}, "sr2=D sr1=E sr0=G "},
        {"sr0=A:", {"sr0", "sr1"}, "sr0=A sr1=D "},
        // Malformed entries, second claims of a letter or a device, unknown devices.
        {"sr0, sr1=1:, =E:, sr0=F:, sr2=F:, sr0=H:, sr9=D:", {"sr0", "sr1", "sr2"}, "sr1=D sr2=E sr0=F "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Letters(DriveLetterMap(c.setting).Assign(c.devices)), c.expected) << c.setting;
}

TEST(StorageDriveLetterTest, DevicesBeyondZGetNoLetter)
{
    std::vector<std::string> devices;
    for (int i = 0; i < 30; ++i)
        devices.push_back("sr" + std::to_string(i));
    // The pinned drive takes A, and sr0 to sr22 fill the 23 letters from D to Z. The six drives
    // sr23 to sr28 are left out of the result.
    const auto assigned = DriveLetterMap("sr29=A:").Assign(devices);
    ASSERT_EQ(assigned.size(), 24u); // A, then D..Z
    EXPECT_EQ(assigned.front().device, "sr29");
    EXPECT_EQ(assigned.back().letter, 'Z');
    EXPECT_EQ(assigned.back().device, "sr22");
}

TEST(StorageDriveLetterTest, DriveRootsAndVolumePaths)
{
    struct Case {
        const char* text;
        char root;   // 0: not a drive root
        char volume; // 0: not a volume path
    };
    // A root may end in one slash of either kind, a volume path may not. No text counts as both.
    const Case cases[] = {
        {"E:", 'E', 0},     {"e:\\", 'E', 0},      {"E:/", 'E', 0},     {"E", 0, 0},
        {"E:x", 0, 0},      {"1:", 0, 0},          {"E:\\x", 0, 0},     {"\\\\.\\E:", 0, 'E'},
        {"//./f:", 0, 'F'}, {"\\\\.\\E:\\", 0, 0}, {"\\\\?\\E:", 0, 0}, {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LetterOfDriveRoot(c.text).value_or(0), c.root) << c.text;
        EXPECT_EQ(LetterOfVolumePath(c.text).value_or(0), c.volume) << c.text;
    }
    EXPECT_EQ(DriveStringOf('G'), "G:");
}

TEST(StorageDriveLetterTest, BusTypeNamesAndScsiAddresses)
{
    EXPECT_EQ(BusTypeName(BusType::Ieee1394), "IEEE 1394");
    EXPECT_EQ(BusTypeName(BusType::Raid), "RAID");
    // Naming and parsing are not inverse: Sata has no display name, yet its name is recognised
    // when read.
    EXPECT_EQ(BusTypeName(BusType::Sata), "");
    EXPECT_EQ(BusTypeFromName("usb"), BusType::Usb);
    EXPECT_EQ(BusTypeFromName("SATA"), BusType::Sata);
    EXPECT_FALSE(BusTypeFromName("USB3").has_value());

    EXPECT_EQ(ParseScsiAddress("2:0:3:1"), (ScsiAddress{2, 0, 3, 1}));
    // Covers too few and too many fields, a value above 255, a non-digit, a PCI-style address and
    // a trailing blank.
    for (const char* bad : {"2:0:3", "2:0:3:1:0", "256:0:0:0", "a:0:0:0", "0000:00:1f.2", "1:0:0:0 "})
        EXPECT_FALSE(ParseScsiAddress(bad).has_value()) << bad;
}

} // namespace
