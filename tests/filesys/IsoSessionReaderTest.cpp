// The ISO 9660 session reader over hand-made sectors: names, multi-extent
// files, Rock Ridge areas and their continuations, boot entries, and what
// damaged records must not do.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "engine/filesys/DirectoryAllocAttr.h"
#include "engine/filesys/SymbolicLinkAttr.h"
#include "engine/filesys/read/ISOSessionReader.h"
#include "engine/filesys/read/SessionAttributes.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/drive/image/VDImageDevice.h"
#include "tests/filesys/IsoDiscBuilder.h"
#include "tests/testkit/MemoryDiscDevice.h"
#include "tests/testkit/TestData.h"

using namespace FileSys;

namespace {

// Checks the session reader against discs whose records are set byte by byte, so that rare and
// damaged structures can be tried without an outside tool. Most tests follow one path: fill an
// IsoDiscBuilder, hand its bytes to a MemoryDiscDevice, put an ISOSessionReader on that and open
// one or more of its four trees. The disc has to be complete before Bytes is called. An Open call
// that finds no such tree gives an empty result, which the tests check before they look at
// children. ChildNames returns names in the directory's own sorted order, not in the order of the
// records, so expected lists are written sorted, capitals first.
std::vector<std::string> ChildNames(const Directory& directory)
{
    std::vector<std::string> names;
    for (const FSObject* child : directory)
        names.push_back(child->GetName().Utf8Str());
    return names;
}

// Returns null for a name that is not there, which some tests rely on to show that a record was
// dropped. The object still belongs to the directory and lives no longer than the tree.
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
    // Only the last semicolon starts the version, so "A;B;1" must become "A;B" and not "A".
    disc.AddRootRecord("A;B;1", 101, 20, 0);
    // Flag 0x80 says that the file goes on in the next record; the first record without it ends
    // the file. The three join into one child that starts at sector 200 and has 1000 + 2000 + 30 =
    // 3030 bytes.
    disc.AddRootRecord("BIG.BIN;1", 200, 1000, 0x80);
    disc.AddRootRecord("BIG.BIN;1", 300, 2000, 0x80);
    disc.AddRootRecord("BIG.BIN;1", 400, 30, 0);
    // Flag 0x01 marks a hidden file. The reader still lists it and passes the flag on as an
    // attribute.
    disc.AddRootRecord("HIDDEN;1", 102, 1, 0x01);
    disc.AddRootRecord("COPYING.;1", 103, 1, 0); // no extension: the dot goes
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto root = reader.OpenPrimary();
    ASSERT_TRUE(root);
    EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"A;B", "BIG.BIN", "COPYING", "FILE.TXT", "HIDDEN"}));
    const File* big = Child(*root, "BIG.BIN")->AsFile();
    EXPECT_EQ(big->GetSize(), 3030u);
    EXPECT_EQ(big->GetStartAddress(), 200u);
    EXPECT_EQ(Child(*root, "HIDDEN")->GetAttributes(), kAttributeHidden);
    EXPECT_TRUE(root->GetAttribute(&kISOSessionInfoAttrKey));
}

TEST(IsoSessionReader, DatesOutOfRangeBecomeTheSecondOfJanuary1970)
{
    // The seven bytes are years since 1900, month, day, hour, minute, second and the offset from
    // Greenwich in quarters of an hour. So 120 stands for 2020, and only the month is out of range
    // here.
    const std::uint8_t month13[7] = {120, 13, 1, 0, 0, 0, 0};
    const std::uint8_t february31[7] = {120, 2, 31, 0, 0, 0, 0};
    const std::uint8_t good[7] = {124, 6, 15, 12, 30, 45, 0};
    const std::uint8_t eastOfGreenwich[7] = {124, 6, 15, 12, 30, 45, 8}; // +2 h
    EXPECT_EQ(RecordDateToTime(month13), 86400);
    // February 31 would pass a plain test for days 1 to 31, so the day has to be checked against
    // its month. The fallback of 86400 seconds is midnight at the start of 2 January 1970.
    EXPECT_EQ(RecordDateToTime(february31), 86400);
    EXPECT_EQ(RecordDateToTime(good), 1718454645);
    // The recorded time is local. An offset of 8 quarters is two hours ahead of Greenwich, so
    // 12:30:45 becomes 10:30:45 UTC and 7200 seconds are taken off.
    EXPECT_EQ(RecordDateToTime(eastOfGreenwich), 1718454645 - 7200);
}

TEST(IsoSessionReader, RecordsPastTheSectorLimitAndEmptyDirectoriesReadNothing)
{
    IsoDiscBuilder disc;
    disc.AddRootRecord("EMPTYDIR", 0, 0, 0x02);
    // At 2016 only 32 bytes of the sector remain, less than the 33 that the fixed part of a record
    // takes, so no valid record can begin there.
    disc.PadRootTo(2016); // the next record would start at 2016
    disc.AddRootRecord("LOST;1", 103, 1, 0);
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto root = reader.OpenPrimary();
    ASSERT_TRUE(root);
    ASSERT_TRUE(Child(*root, "EMPTYDIR"));
    // A directory with extent 0 and length 0 is kept as an empty folder; there is nothing to read
    // for it.
    EXPECT_EQ(Child(*root, "EMPTYDIR")->GetSize(), 0u);
    EXPECT_FALSE(Child(*root, "LOST"));
    // Shows that the filler before the limit was read, so LOST is missing because of its position
    // and not because the whole sector was skipped.
    EXPECT_TRUE(Child(*root, "~PAD0"));
}

TEST(IsoSessionReader, JolietNamesAreBigEndianUnits)
{
    IsoDiscBuilder disc;
    // The lengths are given because the names contain zero bytes, which would end a plain C
    // string. The second literal is cut before the 1, since a hex escape takes in all the hex
    // digits that follow it.
    disc.AddJoliet({{std::string("\x00\x41\x00\x42", 4), 100, 5},
                    {std::string("\x00\xE9\x00;\x00"
                                 "1",
                                 6),
                     101, 6}});
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto root = reader.OpenJoliet();
    ASSERT_TRUE(root);
    // The units 0x0041 0x0042 give "AB". The second name is 0x00E9 followed by ";1"; the version
    // is dropped here as well, which leaves the two UTF-8 bytes of é.
    EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"AB", "\xC3\xA9"}));
    // With false the text is read as single bytes and not as 16-bit units: 0xE9 maps to the
    // character of the same number, and the padding blank at the end goes.
    EXPECT_EQ(DecodeIdentifierText(reinterpret_cast<const std::uint8_t*>("\xE9 "), 2, false), KString(u"\u00E9"));
}

TEST(IsoSessionReader, RockRidgeRecordsWithoutANameKeepTheirIsoName)
{
    IsoDiscBuilder disc;
    disc.EnableRockRidge();
    disc.AddRootRecord("A;1", 100, 1, 0, IsoDiscBuilder::NameEntry("first"));
    disc.AddRootRecord("B;1", 101, 2, 0); // no System Use area at all
    disc.AddRootRecord("C;1", 102, 3, 0, IsoDiscBuilder::NameEntry("third"));
    // An entry is two letters, a length that counts the whole entry, and a version, so this one is
    // four bytes without content. It makes sure that having some entry is not mistaken for having
    // a name.
    disc.AddRootRecord("COPYING.;1", 103, 4, 0, std::string("PX\x04\x01", 4)); // entries, but no NM
    disc.AddRootRecord("DIR", 0, 0, 0x02, std::string("PX\x04\x01", 4));
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto root = reader.OpenRockRidge();
    ASSERT_TRUE(root);
    // The fallback names get the usual ISO treatment, without version or final dot. A record that
    // lacks a name must not switch the records after it back to ISO names, hence "third".
    EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"B", "COPYING", "DIR", "first", "third"}));
    ASSERT_TRUE(Child(*root, "B") && Child(*root, "DIR"));
    EXPECT_EQ(Child(*root, "B")->GetSize(), 2u);
    EXPECT_TRUE(Child(*root, "DIR")->AsDirectory());
}

TEST(IsoSessionReader, ARockRidgeViewOnlyWhereTheRootShowsRockRidge)
{
    // A CD-XA record: owner, attributes, "XA", file number, reserved.
    const std::string xa("\0\0\0\0\x0D\x55XA\x01\0\0\0\0\0", 14);
    // The root's entries decide. An ER that names Rock Ridge, an RR or a PX counts as proof; SP
    // only announces that the area is shared, and an ER can name some other extension. The CD-XA
    // bytes begin with zeros where an entry would have its two letters.
    const struct {
        const char* name;
        std::string rootEntries;
        std::string recordEntries;
        bool rockRidge;
    } cases[] = {
        {"SP and ER", IsoDiscBuilder::SharingEntry() + IsoDiscBuilder::ExtensionEntry("RRIP_1991A"), "", true},
        {"ER of the standard", IsoDiscBuilder::ExtensionEntry("IEEE_P1282"), "", true},
        {"RR of the older revision", IsoDiscBuilder::SharingEntry() + std::string("RR\x05\x01\x89", 5), "", true},
        {"PX without ER", std::string("PX\x04\x01", 4), "", true},
        {"CD-XA records", xa, xa, false},
        {"SP alone", IsoDiscBuilder::SharingEntry(), "", false},
        {"ER of another extension", IsoDiscBuilder::SharingEntry() + IsoDiscBuilder::ExtensionEntry("AAIP_0200"), "",
         false},
        {"no System Use", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IsoDiscBuilder disc;
        disc.SetRootSystemUse(c.rootEntries);
        disc.AddRootRecord("MPEGAV", 0, 0, 0x02, c.recordEntries);
        disc.AddRootRecord("INFO.VCD;1", 100, 2048, 0, c.recordEntries);
        MemoryDiscDevice device(disc.Bytes());
        ISOSessionReader reader(device, 1);
        auto rr = reader.OpenRockRidge();
        // The answer is checked in both directions, as wrongly offering the view is as much an
        // error as withholding it.
        EXPECT_EQ(bool(rr), c.rockRidge);
        if (rr) {
            EXPECT_EQ(ChildNames(*rr), (std::vector<std::string>{"INFO.VCD", "MPEGAV"}));
        }
        // The plain tree must open in each case, whatever is in the System Use areas and after the
        // Rock Ridge attempt on the same reader.
        auto iso = reader.OpenPrimary();
        ASSERT_TRUE(iso);
        EXPECT_EQ(ChildNames(*iso), (std::vector<std::string>{"INFO.VCD", "MPEGAV"}));
    }
}

// The Super Video CD libcdio ships: every record has a CD-XA System Use area
// and none has Rock Ridge, so there is no Rock Ridge view of it.
TEST(IsoSessionReader, AVideoCdMadeElsewhereHasNoRockRidgeView)
{
    REQUIRE_TEST_DATA();
    DrvLib::VDImageDevice player(KString(TestDataPath("cd/videocd.nrg").c_str()), true);
    ISOSessionReader reader(player, 1);
    // A missing view is an empty result and no exception, and the reader stays usable for the
    // primary tree that follows.
    EXPECT_FALSE(reader.OpenRockRidge());
    auto iso = reader.OpenPrimary();
    ASSERT_TRUE(iso);
    EXPECT_EQ(ChildNames(*iso), (std::vector<std::string>{"EXT", "MPEG2", "SEGMENT", "SVCD"}));
}

TEST(IsoSessionReader, RockRidgeLinksKeepTheirTargetsAndDevicesAreLeftOut)
{
    // Builds a PX entry of 0x24 = 36 bytes: four of header, the mode in both byte orders, and 24
    // zeros for the remaining fields. Mode 0100644 is 0x81A4, stored as A4 81 00 00 and then 00 00
    // 81 A4.
    auto modeEntry = [](std::uint32_t mode) {
        std::string px("PX\x24\x01", 4);
        for (int i = 0; i < 4; ++i)
            px += char(mode >> (8 * i));
        for (int i = 3; i >= 0; --i)
            px += char(mode >> (8 * i));
        return px + std::string(24, '\0');
    };
    IsoDiscBuilder disc;
    disc.EnableRockRidge();
    disc.AddRootRecord("A;1", 100, 1, 0, IsoDiscBuilder::NameEntry("file") + modeEntry(0100644));
    // Has the mode of a symbolic link but no SL entry that would give a target. It is absent from
    // the expected names, just like the two devices after it.
    disc.AddRootRecord("B;1", 0, 0, 0, IsoDiscBuilder::NameEntry("link") + modeEntry(0120777));
    disc.AddRootRecord("C;1", 0, 0, 0, IsoDiscBuilder::NameEntry("tty") + modeEntry(0020620));
    disc.AddRootRecord("D;1", 0, 0, 0, IsoDiscBuilder::NameEntry("disk") + modeEntry(0060660));
    // Links: a bare one; one of root, current, parent and a name split over
    // two components; one whose name continues in a second SL entry.
    const std::pair<const char*, std::string> links[] = {
        {"bare-link", std::string("SL\x0A\x01\x00\x00\x03"
                                  "abc",
                                  10)},
        {"parts", std::string("SL\x19\x01\x00\x08\x00\x00\x03usr\x02\x00\x04\x00\x01\x02lo\x00\x03"
                              "cal",
                              25)},
        {"split", std::string("SL\x0D\x01\x01\x00\x01"
                              "a\x01\x03spl"
                              "SL\x0C\x01\x00\x00\x02it\x00\x01"
                              "b",
                              25)},
    };
    char record = 'E';
    // Gives the records the ISO names E;1, F;1 and G;1. They carry no PX entry, so the reader has
    // to recognise a link by its SL entry alone.
    for (const auto& [name, entries] : links)
        disc.AddRootRecord(std::string(1, record++) + ";1", 0, 0, 0, IsoDiscBuilder::NameEntry(name) + entries);
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto root = reader.OpenRockRidge();
    ASSERT_TRUE(root);
    EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"bare-link", "file", "parts", "split"}));
    // After its flag byte an SL entry holds components, each with a flag, a length and text. Flag
    // 8 is the root, 2 the current and 4 the parent directory, and 1 says that the name goes on.
    // So "lo" and "cal" join without a slash, and "spl" joins "it" across two entries.
    const std::pair<const char*, const char*> targets[] = {
        {"bare-link", "abc"}, {"parts", "/usr/./../local"}, {"split", "a/split/b"}};
    for (const auto& [name, target] : targets) {
        const auto found = root->Find(KString::FromUtf8(name));
        ASSERT_NE(found, root->end()) << name;
        const KString* read = SymbolicLinkTarget(**found);
        ASSERT_NE(read, nullptr) << name;
        EXPECT_EQ(std::string(read->Utf8Str()), target) << name;
        EXPECT_EQ((*found)->GetSize(), 0u) << name;
    }
}

TEST(IsoSessionReader, ContinuationAreasAreReadFromTheirOffsetAndChainsEnd)
{
    IsoDiscBuilder disc;
    disc.EnableRockRidge();
    // The name continues in an area that starts 1900 bytes into sector 60
    // and runs into sector 61.
    const std::string longName(230, 'n');
    // The flag marks the first entry as continued, so the parts of 120 and 110 characters join
    // into one name of 230.
    std::string continued = IsoDiscBuilder::NameEntry(longName.substr(0, 120), true);
    continued += IsoDiscBuilder::NameEntry(longName.substr(120));
    // The two entries take 125 + 115 = 240 bytes. Starting at 1900 they fill the last 148 bytes of
    // sector 60 and put 92 into sector 61, so the second name entry is cut by the sector boundary.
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
    // The looping record is not thrown away: the name found before the loop is kept.
    EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"loop", longName}));
}

TEST(IsoSessionReader, BootImageSizeFollowsTheEmulation)
{
    // Media type 0 means no emulation, so the count decides: 4 * 512 = 2048. Types 1 and 2 are
    // floppies of fixed size, 1228800 and 1474560 bytes, whatever the count says. Type 4 is a hard
    // disk and again follows the count, 1 * 512.
    struct Case {
        std::uint8_t media;
        std::uint16_t count;
        std::uint64_t bytes;
    } cases[] = {{0, 4, 2048}, {2, 1, 1474560}, {1, 1, 1228800}, {4, 1, 512}};
    for (const Case& c : cases) {
        IsoDiscBuilder disc;
        // The catalog goes to sector 50 and names an image at sector 70. Both numbers come back
        // below as the start addresses of the two files in the boot tree.
        disc.AddBootCatalog(50, c.media, c.count, 70);
        MemoryDiscDevice device(disc.Bytes());
        ISOSessionReader reader(device, 1);
        auto root = reader.OpenBoot();
        ASSERT_TRUE(root);
        const File* image = Child(*root, "BootImage.img")->AsFile();
        EXPECT_EQ(image->GetSize(), c.bytes) << int(c.media);
        EXPECT_EQ(image->GetStartAddress(), 70u);
        // The cast gives null for an attribute of another type as well as for a missing one, so
        // the assertion below covers both.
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
    // The disc has a good root record all the same, so the refusals below come from the mark and
    // not from a lack of content.
    disc.MarkEmptyMedia();
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, -1);
    EXPECT_FALSE(reader.OpenPrimary());
    EXPECT_FALSE(reader.OpenJoliet());
    EXPECT_FALSE(reader.OpenRockRidge());
    EXPECT_FALSE(reader.OpenBoot());
    // The disc has one session. Numbers start at 1, so 0 is as invalid as 2; both must be refused
    // by the constructor, before any tree is opened.
    for (int session : {0, 2}) {
        try {
            ISOSessionReader bad(device, session);
            // Reached only if the constructor accepted the number. Without this line a missing
            // exception would let the test pass.
            ADD_FAILURE() << session;
        } catch (const KException& e) {
            EXPECT_EQ(e.code, ErrInvalidSession);
        }
    }
}

TEST(IsoSessionReader, DirectoryLoopsAreWalkedOnce)
{
    IsoDiscBuilder disc;
    // A subdirectory whose extent is the root again: walked once only.
    disc.AddRootRecord("LOOP", IsoDiscBuilder::kRootSector, 2048, 0x02);
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto root = reader.OpenPrimary();
    ASSERT_TRUE(root);
    // The folder stays in the tree but is empty, as its extent has been walked already as the
    // root. Following it again would nest LOOP inside LOOP without end.
    EXPECT_EQ(Child(*root, "LOOP")->GetSize(), 0u);
}

TEST(IsoSessionReader, AnUnreadableSubdirectoryIsLeftOutAndTheRestKept)
{
    // Past the end, claiming 2 GB, and (in Rock Ridge) a child link past
    // the end: each folder is dropped, its siblings stay.
    IsoDiscBuilder disc;
    disc.EnableRockRidge();
    disc.AddRootRecord("FAR", 0x7FFFFFF0, 4096, 0x02, IsoDiscBuilder::NameEntry("far"));
    disc.AddRootRecord("GOOD.TXT;1", 40, 5, 0, IsoDiscBuilder::NameEntry("good.txt"));
    disc.AddRootRecord("HUGE", 30, 0x80000000u, 0x02, IsoDiscBuilder::NameEntry("huge"));
    // A child link is a CL entry of 12 bytes holding a sector number in both byte orders: F0 FF FF
    // 7F and 7F FF FF F0 both spell 0x7FFFFFF0.
    std::string childLink("CL\x0C\x01", 4);
    childLink += std::string("\xF0\xFF\xFF\x7F\x7F\xFF\xFF\xF0", 8);
    disc.AddRootRecord("MOVED", 0, 0, 0, IsoDiscBuilder::NameEntry("moved") + childLink);
    std::vector<IsoDiscBuilder::Record> inner{{"INNER.TXT;1", 41, 3, 0, IsoDiscBuilder::NameEntry("inner.txt")}};
    // WriteDirectory places the records at sector 50 and returns the length in bytes, which the
    // parent's record needs to describe the folder.
    disc.AddRootRecord("SUB", 50, disc.WriteDirectory(50, inner), 0x02, IsoDiscBuilder::NameEntry("sub"));
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto iso = reader.OpenPrimary();
    ASSERT_TRUE(iso);
    // MOVED stays in this view because its ISO record is an ordinary empty file. The link that
    // leads nowhere matters only to Rock Ridge, where the entry is dropped.
    EXPECT_EQ(ChildNames(*iso), (std::vector<std::string>{"GOOD.TXT", "MOVED", "SUB"}));
    EXPECT_EQ(Child(*iso, "SUB")->AsDirectory()->GetSize(), 1u);
    auto rr = reader.OpenRockRidge();
    ASSERT_TRUE(rr);
    EXPECT_EQ(ChildNames(*rr), (std::vector<std::string>{"good.txt", "sub"}));
}

TEST(IsoSessionReader, ThousandsOfEqualNamesGetCountedPrefixes)
{
    // 3,000 records of one name (and, for Rock Ridge, 3,000 without a
    // name): each repeat is named from a counter, not searched for.
    constexpr int kRepeats = 3000;
    IsoDiscBuilder disc;
    disc.EnableRockRidge();
    // A name a counted prefix would give is taken already (names differ
    // by case in the tree, as on the host).
    std::vector<IsoDiscBuilder::Record> same{{"New_2_A;1", 100, 1, 0, ""}}, unnamed;
    // A search from the first number for each repeat would take millions of lookups for 3000 equal
    // names, so a slip back to that shows as a slow test.
    for (int i = 0; i < kRepeats; ++i) {
        same.push_back({"A;1", 100, 1, 0, ""});
        unnamed.push_back({"B;1", 100, 1, 0, std::string("PX\x04\x01", 4)});
    }
    // The records of the first folder fill over 50 sectors from 100 on, so the second one starts
    // well clear of them at 200. Raising kRepeats needs a look at this gap.
    const std::uint32_t sameLength = disc.WriteDirectory(100, same);
    const std::uint32_t unnamedLength = disc.WriteDirectory(200, unnamed);
    disc.AddRootRecord("SAME", 100, sameLength, 0x02, IsoDiscBuilder::NameEntry("same"));
    disc.AddRootRecord("UNNAMED", 200, unnamedLength, 0x02, IsoDiscBuilder::NameEntry("unnamed"));
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);

    auto iso = reader.OpenPrimary();
    ASSERT_TRUE(iso);
    const Directory* sameDir = Child(*iso, "SAME")->AsDirectory();
    ASSERT_EQ(sameDir->GetSize(), std::uint64_t(kRepeats + 1));
    // The first record keeps "A" and the second becomes "New_A". The third would be "New_2_A",
    // which the very first record already holds, so counting moves on to 3 and the last of the
    // 3000 ends as "New_3000_A".
    for (const char* name : {"A", "New_A", "New_2_A", "New_3_A", "New_3000_A"})
        EXPECT_TRUE(Child(*sameDir, name)) << name;

    auto rr = reader.OpenRockRidge();
    ASSERT_TRUE(rr);
    const Directory* unnamedDir = Child(*rr, "unnamed")->AsDirectory();
    ASSERT_EQ(unnamedDir->GetSize(), std::uint64_t(kRepeats));
    EXPECT_TRUE(Child(*unnamedDir, "New_B"));
    // No name is taken in advance here, so the counter runs without a gap: "B", "New_B", then 2 to
    // 2999, which makes 3000.
    EXPECT_TRUE(Child(*unnamedDir, "New_2999_B"));
}

TEST(IsoSessionReader, ContinuationSectorsAreReadOncePerTree)
{
    // Every record points at one area that lies 30 sectors into its
    // extent and points back at itself: read once, not 32 times 31
    // sectors per record.
    IsoDiscBuilder disc;
    disc.EnableRockRidge();
    // Offset 62000 is byte 560 of sector 330, and 1500 bytes from there pass the sector's end by
    // 12, into 331. The entry points at the very place where it is stored itself.
    const std::string selfLoop = IsoDiscBuilder::ContinuationEntry(300, 62000, 1500);
    // The name stands behind the looping entry in the shared area. The records have no name of
    // their own, so each can get "x" only if the area is read to its end in spite of the loop.
    disc.PutBytes(300 * 2048 + 62000, selfLoop + IsoDiscBuilder::NameEntry("x"));
    disc.Sector(331); // the area's end
    std::vector<IsoDiscBuilder::Record> records(300, {"F;1", 100, 1, 0, selfLoop});
    disc.AddRootRecord("DIR", 100, disc.WriteDirectory(100, records), 0x02, IsoDiscBuilder::NameEntry("dir"));
    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto root = reader.OpenRockRidge();
    ASSERT_TRUE(root);
    const Directory* dir = Child(*root, "dir")->AsDirectory();
    ASSERT_EQ(dir->GetSize(), records.size());
    EXPECT_TRUE(Child(*dir, "x"));
    // 300 records all named "x" run from "x" and "New_x" to "New_299_x", which shows that the
    // cached area served the last record too.
    EXPECT_TRUE(Child(*dir, "New_299_x"));
    // The limit lies below the number of records, so reading even one sector afresh for each of
    // the 300 would break it.
    EXPECT_LT(reader.SectorsRead(), 200u);
}

TEST(IsoSessionReader, LargeDirectoriesAreReadInRunsAndAnUnreadableSectorDropsOnlyItsFolder)
{
    // 3,000 Rock Ridge records fill over 90 sectors: every record is
    // kept, with a few commands instead of one per sector.
    constexpr int kRecords = 3000;
    IsoDiscBuilder disc;
    disc.EnableRockRidge();
    std::vector<IsoDiscBuilder::Record> records;
    for (int i = 0; i < kRecords; ++i) {
        char name[16];
        // Five digits keep the ISO names distinct and of equal length; with version and terminator
        // they take 9 of the 16 bytes.
        std::snprintf(name, sizeof name, "F%05d;1", i);
        records.push_back({name, 40, 1, 0, IsoDiscBuilder::NameEntry("file number " + std::to_string(i))});
    }
    const std::uint32_t length = disc.WriteDirectory(100, records);
    const std::uint32_t sectors = length / 2048;
    // Makes sure the folder is large enough for the limit on commands below to mean something,
    // should the record layout change.
    ASSERT_GT(sectors, 90u);
    disc.AddRootRecord("BIG", 100, length, 0x02, IsoDiscBuilder::NameEntry("big"));
    disc.AddRootRecord("KEPT.TXT;1", 40, 5, 0, IsoDiscBuilder::NameEntry("kept.txt"));

    MemoryDiscDevice device(disc.Bytes());
    ISOSessionReader reader(device, 1);
    auto whole = reader.OpenRockRidge();
    ASSERT_TRUE(whole);
    const Directory* big = Child(*whole, "big")->AsDirectory();
    ASSERT_EQ(big->GetSize(), std::uint64_t(kRecords));
    EXPECT_TRUE(Child(*big, "file number 0"));
    EXPECT_TRUE(Child(*big, "file number 2999"));
    // With 92 sectors, for instance, fewer than 23 commands are allowed, so a return to one
    // command per sector would overshoot about four times.
    EXPECT_LT(device.readCommands, std::uint64_t(sectors / 4));

    // A bad sector in the middle of the folder (first, inside a run, and
    // last): the folder is left out, its sibling stays.
    for (std::uint32_t bad : {100u, 100u + sectors / 2, 100u + sectors - 1}) {
        // Replaces the earlier set, so just one sector is bad in each round. The reader below is a
        // new one, so sectors the first reader got hold of cannot hide the damage.
        device.unreadable = {bad};
        ISOSessionReader damaged(device, 1);
        auto root = damaged.OpenRockRidge();
        ASSERT_TRUE(root) << bad;
        // One bad sector costs the whole folder: the reader does not show the part it could read,
        // as a shortened listing would look complete.
        EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"kept.txt"})) << bad;
    }
}
