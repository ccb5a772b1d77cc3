// The ISO 9660 session reader over hand-made sectors: names, multi-extent
// files, Rock Ridge areas and their continuations, boot entries, and what
// damaged records must not do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "engine/filesys/DirectoryAllocAttr.h"
#include "engine/filesys/read/ISOSessionReader.h"
#include "engine/filesys/read/SessionAttributes.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "tests/filesys/IsoDiscBuilder.h"
#include "tests/testkit/MemoryDiscDevice.h"

using namespace FileSys;

namespace {

std::vector<std::string> Names(const Directory& directory)
{
    std::vector<std::string> names;
    for (const FSObject* child : directory)
        names.push_back(child->GetName().Utf8Str());
    return names;
}

const FSObject* Child(const Directory& directory, const char* name)
{
    auto found = directory.Find(KString(name));
    return found == directory.end() ? nullptr : *found;
}

} // namespace

TEST(IsoSessionReader, NamesLoseTheirVersionAndMultiExtentSectionsJoin)
{
    IsoDiscBuilder disc;
    disc.AddRootRecord("FILE.TXT;1", 100, 10, 0);
    disc.AddRootRecord("A;B;1", 101, 20, 0);
    disc.AddRootRecord("BIG.BIN;1", 200, 1000, 0x80);
    disc.AddRootRecord("BIG.BIN;1", 300, 2000, 0x80);
    disc.AddRootRecord("BIG.BIN;1", 400, 30, 0);
    disc.AddRootRecord("HIDDEN;1", 102, 1, 0x01);
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto root = reader.OpenPrimary();
    ASSERT_TRUE(root);
    EXPECT_EQ(Names(*root), (std::vector<std::string>{"A;B", "BIG.BIN", "FILE.TXT", "HIDDEN"}));
    const File* big = Child(*root, "BIG.BIN")->AsFile();
    EXPECT_EQ(big->GetSize(), 3030u);
    EXPECT_EQ(big->GetStartAddress(), 200u);
    EXPECT_EQ(Child(*root, "HIDDEN")->GetAttributes(), kAttributeHidden);
    EXPECT_TRUE(root->GetAttribute(&kISOSessionInfoAttrKey));
}

TEST(IsoSessionReader, DatesOutOfRangeBecomeTheSecondOfJanuary1970)
{
    const std::uint8_t month13[7] = {120, 13, 1, 0, 0, 0, 0};
    const std::uint8_t february31[7] = {120, 2, 31, 0, 0, 0, 0};
    const std::uint8_t good[7] = {124, 6, 15, 12, 30, 45, 0};
    const std::uint8_t eastOfGreenwich[7] = {124, 6, 15, 12, 30, 45, 8}; // +2 h
    EXPECT_EQ(RecordDateToTime(month13), 86400);
    EXPECT_EQ(RecordDateToTime(february31), 86400);
    EXPECT_EQ(RecordDateToTime(good), 1718454645);
    EXPECT_EQ(RecordDateToTime(eastOfGreenwich), 1718454645 - 7200);
}

TEST(IsoSessionReader, RecordsPastTheSectorLimitAndEmptyDirectoriesReadNothing)
{
    IsoDiscBuilder disc;
    disc.AddRootRecord("EMPTYDIR", 0, 0, 0x02);
    disc.PadRootTo(2016); // the next record would start at 2016
    disc.AddRootRecord("LOST;1", 103, 1, 0);
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto root = reader.OpenPrimary();
    ASSERT_TRUE(root);
    ASSERT_TRUE(Child(*root, "EMPTYDIR"));
    EXPECT_EQ(Child(*root, "EMPTYDIR")->GetSize(), 0u);
    EXPECT_FALSE(Child(*root, "LOST"));
    EXPECT_TRUE(Child(*root, "~PAD0"));
}

TEST(IsoSessionReader, JolietNamesAreBigEndianUnits)
{
    IsoDiscBuilder disc;
    disc.AddJoliet({{std::string("\x00\x41\x00\x42", 4), 100, 5}, {std::string("\x00\xE9\x00;\x001", 6), 101, 6}});
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto root = reader.OpenJoliet();
    ASSERT_TRUE(root);
    EXPECT_EQ(Names(*root), (std::vector<std::string>{"AB", "\xC3\xA9"}));
    EXPECT_EQ(DecodeIdentifierText(reinterpret_cast<const std::uint8_t*>("\xE9 "), 2, false), KString(u"\u00E9"));
}

TEST(IsoSessionReader, RockRidgeWalkKeepsFilesAfterARecordWithoutSystemUse)
{
    IsoDiscBuilder disc;
    disc.EnableRockRidge();
    disc.AddRootRecord("A;1", 100, 1, 0, IsoDiscBuilder::NameEntry("first"));
    disc.AddRootRecord("B;1", 101, 2, 0); // no System Use area at all
    disc.AddRootRecord("C;1", 102, 3, 0, IsoDiscBuilder::NameEntry("third"));
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto root = reader.OpenRockRidge();
    ASSERT_TRUE(root);
    EXPECT_EQ(Names(*root), (std::vector<std::string>{"first", "third"}));
}

TEST(IsoSessionReader, ContinuationAreasAreReadFromTheirOffsetAndChainsEnd)
{
    IsoDiscBuilder disc;
    disc.EnableRockRidge();
    // The name continues in an area that starts 1900 bytes into sector 60
    // and runs into sector 61.
    const std::string longName(230, 'n');
    std::string continued = IsoDiscBuilder::NameEntry(longName.substr(0, 120), true);
    continued += IsoDiscBuilder::NameEntry(longName.substr(120));
    disc.PutBytes(60 * 2048 + 1900, continued);
    disc.AddRootRecord("LONG;1", 100, 1, 0,
                       IsoDiscBuilder::ContinuationEntry(60, 1900, std::uint32_t(continued.size())));
    // A continuation that points at itself must not loop.
    const std::string selfLoop = IsoDiscBuilder::ContinuationEntry(62, 0, 28);
    disc.PutBytes(62 * 2048, selfLoop);
    disc.AddRootRecord("LOOP;1", 101, 1, 0, IsoDiscBuilder::NameEntry("loop") + selfLoop);
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto root = reader.OpenRockRidge();
    ASSERT_TRUE(root);
    EXPECT_EQ(Names(*root), (std::vector<std::string>{"loop", longName}));
}

TEST(IsoSessionReader, BootImageSizeFollowsTheEmulation)
{
    struct Case {
        std::uint8_t media;
        std::uint16_t count;
        std::uint64_t bytes;
    } cases[] = {{0, 4, 2048}, {2, 1, 1474560}, {1, 1, 1228800}, {4, 1, 512}};
    for (const Case& c : cases) {
        IsoDiscBuilder disc;
        disc.AddBootCatalog(50, c.media, c.count, 70);
        MemoryDiscDevice device(disc.Bytes());
        ISOSessionReader reader(device, 1);
        auto root = reader.OpenBoot();
        ASSERT_TRUE(root);
        const File* image = Child(*root, "BootImage.img")->AsFile();
        EXPECT_EQ(image->GetSize(), c.bytes) << int(c.media);
        EXPECT_EQ(image->GetStartAddress(), 70u);
        const auto* info = dynamic_cast<const BootSessionInfoAttr*>(root->GetAttribute(&kBootSessionInfoAttrKey));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->sectorCount, c.count);
        EXPECT_EQ(info->bootIndicator, 1);
        EXPECT_EQ(Child(*root, "BootCatalog.cat")->AsFile()->GetStartAddress(), 50u);
    }
}

TEST(IsoSessionReader, EmptyMediaMarkAndMissingSessionsAreNotTrees)
{
    IsoDiscBuilder disc;
    disc.AddRootRecord("FILE;1", 100, 1, 0);
    disc.MarkEmptyMedia();
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, -1);
    EXPECT_FALSE(reader.OpenPrimary());
    EXPECT_FALSE(reader.OpenJoliet());
    EXPECT_FALSE(reader.OpenRockRidge());
    EXPECT_FALSE(reader.OpenBoot());
    for (int session : {0, 2}) {
        try {
            ISOSessionReader bad(device, session);
            ADD_FAILURE() << session;
        } catch (const KException& e) {
            EXPECT_EQ(e.code, ErrInvalidSession);
        }
    }
}

TEST(IsoSessionReader, DirectoryLoopsAndUnreadableExtentsFailCleanly)
{
    IsoDiscBuilder disc;
    // A subdirectory whose extent is the root again: walked once only.
    disc.AddRootRecord("LOOP", IsoDiscBuilder::kRootSector, 2048, 0x02);
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto root = reader.OpenPrimary();
    ASSERT_TRUE(root);
    EXPECT_EQ(Child(*root, "LOOP")->GetSize(), 0u);

    IsoDiscBuilder far;
    far.AddRootRecord("FAR", 0x7FFFFFF0, 4096, 0x02);
    MemoryDiscDevice farDevice(far.Bytes());
    ISOSessionReader farReader(farDevice, 1);
    try {
        farReader.OpenPrimary();
        ADD_FAILURE() << "an extent beyond the disc was read";
    } catch (const KException& e) {
        EXPECT_NE(e.code, 0);
    }
}
