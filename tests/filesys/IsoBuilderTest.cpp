/*
 * Builds ISO 9660 file systems from directory trees held in memory and checks the resulting
 * sectors byte by byte. A Session owns the tree, hands it with the settings to an ISOBuilder, and
 * lets LayOutSession fill the image; the tests then start at the primary descriptor in sector 16
 * and follow its pointers to directories, path tables and the boot catalogue. Limits such as file
 * size, depth and folder numbers are tested through the exception code and its text. The last test
 * compares sectors made on reading with a complete write.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "discformat/ByteFields.h"
#include "engine/filesys/DiscImage.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/iso/ISOBuilder.h"
#include "engine/filesys/iso/ISOJolAttribs.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "tests/testkit/IsoImageKit.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/ZoneGuard.h"

using namespace FileSys;
using FileSys::ISOLib::ISOBuilder;
using FileSys::ISOLib::ISOBuildSettings;

namespace {

// Fixed, so that time bytes in the records can be compared with constants.
const FileTimes kTimes(1700000000, 1700000000, 1700000000);

Directory* AddTreeDir(Directory& parent, const char16_t* name)
{
    return AdoptChild(parent, KString(name), NewDirectory(kTimes, 0));
}

// The source path is empty and only the size is given, so files of several GiB cost no disk space.
// The bits argument comes after the size here but before it in NewFile.
File* AddTreeFile(Directory& parent, const KString& name, std::uint64_t size, std::uint32_t bits = 0)
{
    return AdoptChild(parent, name, NewFile(KString(), kTimes, bits, size));
}

// A decoded ISO 9660 directory record. It holds copies, so it stays valid after further sector
// reads.
struct Record {
    std::uint8_t length;
    std::uint32_t extent;
    std::uint32_t size;
    std::uint8_t flags;
    std::string id;
    std::string systemUse;
    std::uint32_t sector; // index of the extent sector holding the record
};

// The records of a directory extent as the map holds them.
std::vector<Record> ReadDirectory(const IImage& image, std::uint32_t extent, std::uint32_t sectors)
{
    std::vector<Record> records;
    for (std::uint32_t s = 0; s < sectors; ++s) {
        const std::uint8_t* p = image.Read(extent + s);
        if (!p)
            break;
        // A zero length byte ends the records of this sector, not of the directory: records do not
        // cross sectors, so the rest is padding and the next sector goes on.
        for (std::size_t at = 0; at < 2048 && p[at] != 0;) {
            const std::uint8_t* r = p + at;
            // Extent and size are stored in both byte orders; the little-endian halves at offsets
            // 2 and 10 are read.
            Record rec{r[0],
                       Bytes::GetLE32(r + 2),
                       Bytes::GetLE32(r + 10),
                       r[25],
                       std::string(reinterpret_cast<const char*>(r + 33), r[32]),
                       "",
                       s};
            // An identifier of even length is followed by a pad byte, so system use starts at an
            // even offset: README.TXT gives 33 + 10 + 1 = 44, THREE gives 33 + 5 = 38.
            const std::size_t suStart = 33 + r[32] + (r[32] % 2 == 0 ? 1 : 0);
            rec.systemUse.assign(reinterpret_cast<const char*>(r + suStart), r[0] - suStart);
            records.push_back(rec);
            at += r[0];
        }
    }
    return records;
}

// Keeps together what one build needs. The tree is declared first and so destroyed last, because
// the builder is created on it. Build must run before the accessors, which read the descriptor in
// sector 16.
struct Session {
    std::unique_ptr<Directory> root{NewDirectory(kTimes, 0)};
    FileSysImage image;
    std::unique_ptr<ISOBuilder> builder;
    // The address just past the last sector, equal to the volume size in the primary descriptor.
    std::uint32_t total = 0;

    void Build(const ISOBuildSettings& settings)
    {
        builder = std::make_unique<ISOBuilder>(*root, settings);
        total = LayOutSession(*builder, *root, image);
    }
    // The pointer is good only until the next read, so callers copy what they need for longer.
    const std::uint8_t* Sector(std::uint32_t lba) const { return image.Read(lba); }
    // The root's own directory record is embedded at byte 156 of the primary descriptor; its
    // extent is at +2 and its length in bytes at +10.
    std::uint32_t RootExtent() const { return Bytes::GetLE32(Sector(16) + 156 + 2); }
    std::uint32_t RootSectors() const { return Bytes::GetLE32(Sector(16) + 156 + 10) / 2048; }
    std::vector<Record> Root() const { return ReadDirectory(image, RootExtent(), RootSectors()); }
};

} // namespace

TEST(ISOBuilder, DescriptorSequenceAndIdentifiers)
{
    TempDir temp;
    const std::string boot = temp.Write("boot.img", std::string(100, 'b'));
    // types lists the first byte of the descriptors from sector 16 on: 1 primary, 0 boot record, 2
    // Joliet, 255 terminator. The boot record follows the primary, so it is in sector 17 when
    // present.
    struct Case {
        bool joliet, boot;
        std::vector<int> types;
    };
    for (const Case& c : {Case{false, false, {1, 255}}, Case{true, false, {1, 2, 255}}, Case{false, true, {1, 0, 255}},
                          Case{true, true, {1, 0, 2, 255}}}) {
        SCOPED_TRACE(c.types.size());
        Session s;
        ISOBuildSettings settings;
        settings.volumeName = KString(u"my disc 1.0");
        settings.joliet = c.joliet;
        settings.bootable = c.boot;
        settings.bootImagePath = KString::FromUtf8(boot.c_str());
        settings.boot.emulation = 0; // any size
        s.Build(settings);
        ASSERT_EQ(s.builder->GetVolumeDescriptorCount(), static_cast<int>(c.types.size()));
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            EXPECT_EQ(s.Sector(16 + i)[0], c.types[i]);
            EXPECT_EQ(std::memcmp(s.Sector(16 + i) + 1, "CD001", 5), 0);
        }
        const std::uint8_t* primary = s.Sector(16);
        // The primary name is folded to upper case, its spaces become underscores, and 11
        // characters are padded with 21 blanks to 32.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(primary + 40), 32), "MY_DISC_1.0" + std::string(21, ' '));
        // Escape sequences belong to the Joliet descriptor only.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(primary + 88), 32), std::string(32, '\0'));
        // The little-endian path table comes right after the descriptors, for example at 16 + 3 =
        // 19 with three of them.
        EXPECT_EQ(Bytes::GetLE32(primary + 140), 16u + c.types.size());
        EXPECT_EQ(Bytes::GetLE32(primary + 80), s.total);
        if (c.joliet) {
            // Joliet is the last descriptor before the terminator, hence size - 2: sector 18 when
            // there are four.
            const std::uint8_t* joliet = s.Sector(16 + c.types.size() - 2);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(joliet + 88), 3), "\x25\x2F\x40");
            // Big-endian 16-bit characters keep the name as typed: 11 characters, 22 bytes. The
            // explicit length is needed because of the embedded zeros, and \000 is written in full
            // before the digits 1 and 0, which an octal escape would otherwise take in.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(joliet + 40), 24),
                      std::string("\0m\0y\0 \0d\0i\0s\0c\0 \0001\0.\0000", 22) + std::string(2, '\0'));
        }
        if (c.boot) {
            // Byte 71 of the boot record holds the address of the boot catalogue.
            const std::uint32_t catalog = Bytes::GetLE32(s.Sector(17) + 71);
            const std::uint8_t* entry = s.Sector(catalog);
            // The 16 little-endian words of the catalogue's first 32 bytes must add up to zero
            // modulo 65536; the checksum word among them is chosen for that.
            std::uint16_t sum = 0;
            for (int i = 0; i < 32; i += 2)
                sum = static_cast<std::uint16_t>(sum + entry[i] + (entry[i + 1] << 8));
            EXPECT_EQ(sum, 0);
            EXPECT_EQ(entry[32], 0); // boot indicator 255: not bootable
            // The second catalogue entry starts at byte 32 and has the image address at +8. The
            // image follows the catalogue directly, and its 100 bytes are filled up with zeros to
            // a sector.
            EXPECT_EQ(Bytes::GetLE32(entry + 40), catalog + 1);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Sector(catalog + 1)), 2048),
                      std::string(100, 'b') + std::string(1948, '\0'));
            EXPECT_EQ(catalog + 2, s.total); // boot area: catalogue and one image sector
        }
    }
}

TEST(ISOBuilder, RecordsNeverCrossSectors)
{
    Session s;
    for (int i = 0; i < 100; ++i)
        AddTreeFile(*s.root, KString::Formatted("FILE%04d.TXT", i), 10);
    s.Build(ISOBuildSettings());
    // After \".\" and \"..\", 43 files fit the first sector and 44 the second (44 x 46 = 2024),
    // which leaves 13 for a third.
    ASSERT_EQ(s.RootSectors(), 3u);
    const std::vector<Record> records = s.Root();
    ASSERT_EQ(records.size(), 102u);
    // 33 bytes, a 12-character identifier and one pad byte give 46.
    EXPECT_EQ(records[2].length, 46);
    EXPECT_EQ(records[44].sector, 0u); // 68 + 43 x 46 = 2046 bytes
    EXPECT_EQ(records[45].sector, 1u);
    EXPECT_EQ(records[45].id, "FILE0043.TXT");

    Session empty;
    empty.Build(ISOBuildSettings());
    // An empty directory still needs a sector for its own and its parent's record, and the path
    // table still has the root: 8 + 1 + 1 pad = 10 bytes.
    EXPECT_EQ(empty.RootSectors(), 1u);
    EXPECT_EQ(empty.builder->GetISOPathTableSize(), 10u);
}

TEST(ISOBuilder, LargeFilesHiddenFilesAndLimits)
{
    Session s;
    const std::uint64_t threeGiB = 3ull << 30;
    File* big = AddTreeFile(*s.root, KString("big.bin"), threeGiB);
    // Exactly two full pieces of 0x7FFFF800 bytes, so it must yield two records and no empty
    // third.
    AddTreeFile(*s.root, KString("exact.bin"), 2ull * 0x7FFFF800);
    AddTreeFile(*s.root, KString("hidden.txt"), 1, 0x2);
    ISOBuildSettings settings;
    // Level 3 is what permits a file to be split over several records; the other levels refuse it
    // below.
    settings.isoInfo.level = 3;
    s.Build(settings);
    const std::vector<Record> r = s.Root();
    ASSERT_EQ(r.size(), 2u + 2 + 2 + 1);
    EXPECT_EQ(r[2].extent, big->GetStartAddress());
    EXPECT_EQ(r[2].size, 0x7FFFF800u);
    EXPECT_EQ(r[2].flags, 0x80);
    // A full piece is 0x7FFFF800 / 2048 = 0xFFFFF sectors, so the second extent starts that far
    // on. Flag 0x80 on the first record says that more follow, and the last has it clear.
    EXPECT_EQ(r[3].extent, big->GetStartAddress() + 0xFFFFF);
    EXPECT_EQ(r[3].size, threeGiB - 0x7FFFF800u);
    EXPECT_EQ(r[3].flags, 0);
    EXPECT_EQ(r[4].size, 0x7FFFF800u);
    EXPECT_EQ(r[5].size, 0x7FFFF800u);
    EXPECT_EQ(r[6].flags, 0x01);

    for (int level : {1, 2, 4}) {
        std::unique_ptr<Directory> root = NewDirectory(kTimes, 0);
        // 2 GiB is 2048 bytes more than a single record takes here. The constructor already
        // throws, before anything is laid out.
        AddTreeFile(*root, KString("a.bin"), 1ull << 31);
        ISOBuildSettings limited;
        limited.isoInfo.level = level;
        try {
            ISOBuilder builder(*root, limited);
            ADD_FAILURE() << "level " << level << " took a 2 GiB file";
        } catch (const KException& e) {
            EXPECT_EQ(e.code, 172);
            // The reason names the file.
            EXPECT_NE(std::string(e.message.Utf8Str()).find("a.bin"), std::string::npos);
        }
    }
    for (bool allowMany : {false, true}) {
        std::unique_ptr<Directory> root = NewDirectory(kTimes, 0);
        Directory* d = root.get();
        // Nine nested folders below the root make ten levels, more than the eight ISO 9660 allows,
        // so the build needs allowManyDirectories.
        for (int i = 0; i < 9; ++i)
            d = AddTreeDir(*d, u"D");
        ISOBuildSettings deep;
        deep.isoInfo.allowManyDirectories = allowMany;
        int code = 0;
        try {
            ISOBuilder builder(*root, deep);
        } catch (const KException& e) {
            code = e.code;
        }
        EXPECT_EQ(code, allowMany ? 0 : 171);
    }
}

TEST(ISOBuilder, PathTableNumbersByLevelThenParent)
{
    Session s;
    Directory* a = AddTreeDir(*s.root, u"A");
    AddTreeDir(*s.root, u"B");
    AddTreeDir(*a, u"C");
    s.Build(ISOBuildSettings());
    // Four entries of 10 bytes: 8 fixed, a one-byte identifier and a pad byte.
    EXPECT_EQ(s.builder->GetISOPathTableSize(), 40u);
    const std::uint32_t table = Bytes::GetLE32(s.Sector(16) + 140);
    // Copied: a sector read is only good until the next read.
    const std::uint8_t* read = s.Sector(table);
    const std::vector<std::uint8_t> little(read, read + kImageSectorSize);
    const std::uint8_t* p = little.data();
    // Numbers follow table order from 1, with the root as its own parent. A is number 2, so C, one
    // level deeper, names 2 as parent and comes after B.
    const struct {
        const char* id;
        std::uint16_t parent;
    } expected[] = {{"\0", 1}, {"A", 1}, {"B", 1}, {"C", 2}};
    std::size_t at = 0;
    for (const auto& e : expected) {
        EXPECT_EQ(p[at], 1);
        EXPECT_EQ(p[at + 8], static_cast<std::uint8_t>(e.id[0]));
        EXPECT_EQ(p[at + 6] | (p[at + 7] << 8), e.parent);
        at += 10;
    }
    // The layout leaves the assigned number on the tree node too, and it has to agree with C's
    // fourth place in the table.
    const auto* c =
        static_cast<ISOLib::ISOJolAttribs*>(a->GetDirectory(KString(u"C"))->GetAttribute(&ISOLib::kISOAttributesKey));
    EXPECT_EQ(c->directoryNumber, 4);
    // The big-endian copy follows the little-endian one.
    const std::uint8_t* m = s.Sector(table + 1);
    // C's entry starts at byte 30 and its extent at +2, in both tables. Reading one sector further
    // works because this table fits in a single sector.
    EXPECT_EQ(m[2 + 30] << 24 | m[3 + 30] << 16 | m[4 + 30] << 8 | m[5 + 30], static_cast<int>(Bytes::GetLE32(p + 32)));
}

TEST(ISOBuilder, RockRidgeEntriesContinuationAndEvenRecords)
{
    // Time stamps carry offset 0, so they must be universal time whatever
    // the machine's zone.
    ZoneGuard zone("America/New_York");
    Session s;
    File* readme = AddTreeFile(*s.root, KString("readme.txt"), 5);
    Directory* parent = AddTreeDir(*s.root, u"three");
    for (const char16_t* name : {u"x", u"y", u"z"})
        AddTreeDir(*parent, name);
    AddTreeFile(*s.root, KString(std::u16string(128, u'r').c_str()), 1);
    ISOBuildSettings settings;
    settings.rockRidge = true;
    s.Build(settings);

    const std::vector<Record> r = s.Root();
    // ".": sharing indicator, mode, times, then a continuation entry.
    const std::string& dot = r[0].systemUse;
    // The entries are 7, 44, 26 and 28 bytes long, which puts them at offsets 0, 7, 51 and 77.
    ASSERT_GE(dot.size(), 7u + 44 + 26 + 28);
    EXPECT_EQ(dot.substr(0, 2), "SP");
    EXPECT_EQ(dot.substr(7, 2), "PX");
    EXPECT_EQ(dot.substr(51, 2), "TF");
    EXPECT_EQ(dot.substr(77, 2), "CE");
    const auto* ce = reinterpret_cast<const std::uint8_t*>(dot.data() + 77);
    // The continuation area follows the root directory's sectors directly. The entry gives its
    // address at +4, the offset inside it at +12 and its length at +20.
    EXPECT_EQ(Bytes::GetLE32(ce + 4), s.RootExtent() + s.RootSectors());
    EXPECT_EQ(Bytes::GetLE32(ce + 12), 0u);
    EXPECT_EQ(Bytes::GetLE32(ce + 20), 184u);
    const std::uint8_t* continuation = s.Sector(Bytes::GetLE32(ce + 4));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(continuation), 2), "ER");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(continuation) + 8, 10), "IEEE_P1282");

    for (const Record& rec : r)
        EXPECT_EQ(rec.length % 2, 0) << rec.id;
    const Record* readmeRecord = nullptr;
    const Record* threeRecord = nullptr;
    const Record* longRecord = nullptr;
    for (const Record& rec : r) {
        if (rec.id == "README.TXT")
            readmeRecord = &rec;
        if (rec.id == "THREE")
            threeRecord = &rec;
        // The ISO identifier is cut to eight characters plus a dot; the full name survives only in
        // the Rock Ridge entry.
        if (rec.id == "RRRRRRRR.")
            longRecord = &rec;
    }
    ASSERT_TRUE(readmeRecord && threeRecord && longRecord);
    // 33 + 10 + 1 + 44 + 26 + 15 = 129, padded to even.
    EXPECT_EQ(readmeRecord->length, 130);
    // The name entry follows 44 + 26 = 70 bytes of mode and times. Its length byte 0x0f is 5
    // header bytes plus 10 characters.
    EXPECT_EQ(readmeRecord->systemUse.substr(70, 15), std::string("NM\x0f\x01\x00readme.txt", 15));
    const auto* px = reinterpret_cast<const std::uint8_t*>(threeRecord->systemUse.data());
    // Octal 040555 is a directory that everyone may read and enter but not write.
    EXPECT_EQ(Bytes::GetLE32(px + 4), 040555u);
    EXPECT_EQ(Bytes::GetLE32(px + 12), 5u); // two plus three child directories
    // kTimes is 2023-11-14 22:13:20 UTC: modification date after the flags
    // byte and the creation date.
    EXPECT_EQ(threeRecord->systemUse.substr(44 + 12, 7), std::string("\x7b\x0b\x0e\x16\x0d\x14\x00", 7));
    // A 128-character name still fits whole, no continuation entry.
    EXPECT_EQ(longRecord->systemUse.find("CE"), std::string::npos);
    EXPECT_NE(longRecord->systemUse.find(std::string(128, 'r')), std::string::npos);

    // A second layout after a rename carries the new name.
    readme->SetName(KString(u"notes.txt"));
    Session again;
    // Clone returns a base-class pointer, so ownership is released and taken up again as a
    // Directory. The clone leaves the first session's tree with its own builder.
    again.root.reset(s.root->Clone().release()->AsDirectory());
    again.Build(settings);
    bool found = false;
    for (const Record& rec : again.Root())
        found = found || rec.systemUse.find("notes.txt") != std::string::npos;
    EXPECT_TRUE(found);
}

// Path-table parent numbers are 16 bits wide: a folder numbered 65535 may
// still hold folders, one numbered 65536 may not, and the build says so.
TEST(ISOBuilder, PathTableParentNumbersStopAt65535)
{
    for (const std::uint32_t folders : {65534u, 65535u}) {
        SCOPED_TRACE(folders);
        Session s;
        Directory* last = nullptr;
        // Zero-padded names sort in creation order, so the last folder made also gets the highest
        // number.
        for (std::uint32_t i = 0; i < folders; ++i)
            last = AddTreeDir(*s.root, KString::Formatted("D%06u", i).WideStr());
        AddTreeDir(*last, u"CHILD");
        // Root 1, its folders from 2: the last one is folders + 1.
        const bool fits = folders + 1 <= 65535;
        try {
            s.Build(ISOBuildSettings());
            ASSERT_TRUE(fits);
        } catch (const KException& e) {
            ASSERT_FALSE(fits);
            EXPECT_EQ(e.code, ErrTooManyDirectories);
            const std::string reason = e.message.Utf8Str();
            EXPECT_NE(reason.find("65535"), std::string::npos) << reason;
            // With 65535 folders counted from 0, the parent that got number 65536 is D065534, and
            // the message has to name it.
            EXPECT_NE(reason.find("D065534"), std::string::npos) << reason;
            continue;
        }
        // The last record of the little-endian table is CHILD, under 65535.
        const std::uint32_t size = s.builder->GetISOPathTableSize();
        const std::uint32_t table = Bytes::GetLE32(s.Sector(16) + 140);
        // CHILD is the only folder on the third level, so its entry ends the table.
        const std::uint32_t at = size - 14; // 8 + "CHILD" + pad
        const std::uint8_t* sector = s.Sector(table + at / 2048);
        const std::size_t offset = at % 2048;
        // The table spans many sectors and its entries may straddle them. Here the size is 10 +
        // 65534 x 16 + 14 = 1048568, so the entry starts at offset 2026 of its sector and ends at
        // 2040.
        ASSERT_LE(offset + 14, 2048u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sector + offset + 8), 5), "CHILD");
        EXPECT_EQ(sector[offset + 6] | (sector[offset + 7] << 8), 65535);
    }
}

// Directory areas made as they are read, in any order, hold the same bytes
// as areas written at once into an image that keeps every sector.
TEST(ISOBuilder, DirectoryAreasMadeOnReadEqualAreasWrittenAtOnce)
{
    Session s;
    // Folder d gets 3 x d files with long names, so directory areas range from an empty one to one
    // of many sectors.
    for (int d = 0; d < 30; ++d) {
        Directory* sub = AddTreeDir(*s.root, KString::Formatted("folder %02d", d).WideStr());
        for (int f = 0; f < d * 3; ++f)
            AddTreeFile(*sub, KString::Formatted("%s file %03d.txt", std::string(150, 'n').c_str(), f), 10);
    }
    ISOBuildSettings settings;
    settings.isoInfo.level = 3;
    settings.joliet = true;
    settings.rockRidge = true;
    // A fixed date for "." and "..", so both writes agree to the byte.
    settings.dates.use = true;
    settings.dates.modificationSet = true;
    settings.dates.modification = PackedDateFromTime(1700000000);
    s.Build(settings);

    DiscImage kept(16, 1);
    // The same builder writes everything in one pass into a separate image, which keeps the
    // sectors for comparison.
    s.builder->WriteTo(kept);
    ASSERT_GT(s.total, 60u);
    // Runs from total - 1 down to 16 inclusive, against the writing order, so a sector cannot
    // depend on the one before it having been read.
    for (std::uint32_t lba = s.total; lba-- > 16;) {
        SCOPED_TRACE(lba);
        const std::uint8_t* made = s.Sector(lba);
        const std::uint8_t* written = kept.Contains(lba) ? kept.Read(lba) : nullptr;
        // Holes have to agree as well: a sector missing on one side only is a difference, and the
        // byte comparison needs both pointers.
        ASSERT_EQ(made == nullptr, written == nullptr);
        if (made) {
            ASSERT_EQ(std::memcmp(made, written, 2048), 0);
        }
    }
}
