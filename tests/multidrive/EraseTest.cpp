// Erasing rewritable discs that hold an ISO image: each ends blank.
#include "tests/multidrive/MultidriveKit.h"

#include "discformat/MmcOpcodes.h"
#include "tools/multidrive/EraseThread.h"

#include <map>

using namespace Multidrive;
using namespace MultidriveTest;

// Erases one disc per drive at once and waits for every report.
std::map<char, bool> EraseAll(Drives& drives, const std::vector<std::pair<char, bool>>& jobs)
{
    QueueOwner owner;
    FastWaits waits;
    std::map<char, bool> failed;
    // Holds the components until all reports are in. They are declared after the owner and the
    // map, so they are destroyed before the things their handlers use.
    std::vector<std::unique_ptr<THavlockPro>> components;
    for (const auto& [letter, quick] : jobs) {
        auto component = SelectedComponent(&owner, drives, waits, letter);
        // A plain copy, because C++17 does not let a lambda capture a structured binding. It is
        // then captured by value, as the event comes after this round of the loop has ended.
        const char l = letter;
        component->OnEraseDone = [&failed, l](const void*, uint8_t, bool eraseFailed) { failed[l] = eraseFailed; };
        EXPECT_TRUE(component->Ustavel(quick));
        components.push_back(std::move(component));
    }
    // One report per job. The handlers run while the messages are handled, so the map is complete
    // once this returns.
    EXPECT_TRUE(owner.RunMessages(jobs.size()));
    for (const auto& component : components)
        EXPECT_EQ(component->ComponentStatus(), csIdle);
    return failed;
}

TEST(Erase, RewritableDiscsOfEveryKindEndBlank)
{
    struct Case {
        char letter;
        const char* medium;
        bool quick;
        // CD-RW and DVD-RW read as empty after a blank. DVD+RW, BD-RE and DVD-RAM stay readable,
        // so for them a zeroed sector 16 is the sign that the volume is gone.
        bool sequential; // read as an empty disc afterwards
    } cases[] = {
        {'E', "CD-RW", true, true},    {'F', "DVD+RW", false, false},  {'G', "DVD-RW", false, true},
        {'H', "BD-RE", true, false},   {'I', "DVD+RW", true, false},   {'J', "CD-RW", false, true},
        {'K', "DVD-RAM", true, false}, {'L', "DVD-RAM", false, false},
    };
    std::string set;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::pair<char, bool>> jobs;
    for (const Case& c : cases) {
        set += DriveSection(c.letter, c.medium, "closed");
        files.emplace_back(std::string(1, c.letter) + ".img", SmallIsoImage());
        jobs.emplace_back(c.letter, c.quick);
    }
    Drives drives(set, false, files);
    for (const Case& c : cases)
        ASSERT_EQ(Look(drives, c.letter).sector16[0], 1) << c.letter << ": the disc holds no volume to erase";

    // All eight drives erase at the same time, mixing kinds as well as quick and full.
    const auto failed = EraseAll(drives, jobs);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.medium) + (c.quick ? " quick" : " full"));
        EXPECT_FALSE(failed.at(c.letter));
        const DiscLook look = Look(drives, c.letter);
        if (c.sequential)
            EXPECT_EQ(look.status, 0);
        else
            EXPECT_TRUE(AllZero(look.sector16));
    }
}

TEST(Erase, AFullEraseOfABdReFormatsItOrFails)
{
    const std::string set = DriveSection('E', "BD-RE", "closed") + DriveSection('F', "BD-RE", "closed");
    Drives drives(set, false, {{"E.img", SmallIsoImage()}, {"F.img", SmallIsoImage()}});
    // Only F refuses the format. Its erase must then report failure with the old volume descriptor
    // still in sector 16, while E, erased alongside it, ends blank.
    drives.Recorder("F:")->Faults().FailCommand(Mmc::FormatUnit, {0x05, 0x24, 0x00});

    const auto failed = EraseAll(drives, {{'E', false}, {'F', false}});
    EXPECT_FALSE(failed.at('E'));
    EXPECT_TRUE(AllZero(Look(drives, 'E').sector16));
    EXPECT_TRUE(failed.at('F'));
    EXPECT_EQ(Look(drives, 'F').sector16[0], 1);
}

TEST(Erase, ABlankTheDriveRejectsIsReportedAsFailed)
{
    // A DVD-R can be written only once, so there is no way for the erase to succeed.
    Drives drives(DriveSection('E', "DVD-R", "closed"), false, {{"E.img", SmallIsoImage()}});
    EXPECT_TRUE(EraseAll(drives, {{'E', true}}).at('E'));
}

TEST(Erase, AQuickEraseOfADvdPlusRwFormatsAndOverwritesTheFirstMegabyte)
{
    Drives drives(DriveSection('E', "DVD+RW", "closed"), true, {{"E.img", SmallIsoImage()}});
    auto* capture = drives.Capture("E:");
    {
        QueueOwner owner;
        FastWaits waits;
        auto component = SelectedComponent(&owner, drives, waits, 'E');
        // Cleared after the selection, so the record starts with the erase itself.
        capture->Clear();
        std::optional<bool> failed;
        component->OnEraseDone = [&failed](const void*, uint8_t, bool eraseFailed) { failed = eraseFailed; };
        component->Ustavel(true);
        ASSERT_TRUE(owner.RunMessages(1));
        EXPECT_EQ(failed, std::optional<bool>(false));
    }
    std::vector<std::vector<uint8_t>> cdbs = capture->Cdbs();
    const auto format = std::find_if(cdbs.begin(), cdbs.end(), [](const auto& c) { return c[0] == Mmc::FormatUnit; });
    ASSERT_NE(format, cdbs.end());
    // 0x10 says that a parameter list follows, and the low bits hold format code 1.
    EXPECT_EQ((*format)[1], 0x11);
    std::vector<uint32_t> writes;
    for (const auto& c : cdbs)
        if (c[0] == Mmc::Write10) {
            // Each write carries 32 sectors, 64 KB.
            EXPECT_EQ(c[7] << 8 | c[8], 32);
            writes.push_back(uint32_t(c[2]) << 24 | c[3] << 16 | c[4] << 8 | c[5]);
        }
    // 16 writes of 32 sectors are 512 sectors, exactly 1 MB. They must follow one another without
    // a gap, from address 0 to 480.
    ASSERT_EQ(writes.size(), 16u);
    for (uint32_t i = 0; i < writes.size(); ++i)
        EXPECT_EQ(writes[i], 32 * i);
    const auto last = std::find_if(cdbs.rbegin(), cdbs.rend(), [](const auto& c) { return c[0] == Mmc::Write10; });
    // The base of a reverse iterator points just past the element it names, so this copy begins
    // with the first command after the last write. What is left must be the cache flush and then
    // the close, in that order, since the close needs the data on the disc.
    const std::vector<std::vector<uint8_t>> after(last.base(), cdbs.end());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0][0], Mmc::SynchronizeCache);
    EXPECT_EQ(after[1][0], Mmc::CloseTrackSession);
    EXPECT_EQ(after[1][2], 3);
}
