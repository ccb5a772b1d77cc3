// The session table: handles, references, reuse per disc, reading files
// and extent tables, and the file-system detection behind track queries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/drive/disc/DiscQueries.h"
#include "engine/filesys/read/DirectoryHandleTable.h"
#include "engine/filesys/read/SessionAttributes.h"
#include "engine/filesys/read/SessionDetection.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/filesys/IsoDiscBuilder.h"
#include "tests/testkit/MemoryDiscDevice.h"
#include "tests/testkit/PackedField.h"

using namespace FileSys;

namespace {

// A disc with \DIR\FILE.TXT (300 bytes at sector 40) and \TOP.TXT.
IsoDiscBuilder SmallDisc(const char* topName = "TOP.TXT;1")
{
    // Root records point at sectors that are filled in by hand below, so sector numbers and sizes
    // must agree in both places.
    IsoDiscBuilder disc;
    // Flag 0x02 marks a directory in ISO 9660.
    disc.AddRootRecord("DIR", 30, 2048, 0x02);
    disc.AddRootRecord("FAR.TXT;1", 100000, 5, 0); // beyond the end of the disc
    disc.AddRootRecord(topName, 41, 5, 0);
    std::uint8_t* dir = disc.Sector(30);
    // "." and "..", then FILE.TXT;1.
    const std::uint8_t self[34] = {34, 0,   30, 0,  0,  0,  0,  0, 0, 30, 0, 8, 0, 0, 0, 0, 8,
                                   0,  124, 6,  15, 12, 30, 45, 0, 2, 0,  0, 1, 0, 0, 1, 1, 0};
    // Numbers in a directory record are stored twice, low byte first and then high byte first, so
    // sector 30 and size 2048 each appear in both orders.
    std::memcpy(dir, self, 34);
    std::memcpy(dir + 34, self, 34);
    // The name is the single byte at offset 33: 0 stands for "." and 1 for "..".
    dir[34 + 33] = 1;
    // The length of 44 is 33 fixed bytes, 10 for the name and one to make it even. The size reads
    // 0x2C, 1 and later 1, 0x2C, which is 300 both ways.
    const std::uint8_t file[44] = {44, 0, 40,   0,   0,   0,   0,   0,   0,   40,  0x2C, 1,   0,   0, 0,
                                   0,  1, 0x2C, 124, 6,   15,  12,  30,  45,  0,   0,    0,   0,   1, 0,
                                   0,  1, 10,   'F', 'I', 'L', 'E', '.', 'T', 'X', 'T',  ';', '1', 0};
    // Follows the two 34-byte records without a gap, hence offset 68.
    std::memcpy(dir + 68, file, 44);
    for (int i = 0; i < 300; ++i)
        disc.Sector(40)[i] = std::uint8_t(i);
    std::memcpy(disc.Sector(41), "hello", 5);
    return disc;
}

} // namespace

TEST(SessionTable, HandlesAreSmallNumbersCountedPerSession)
{
    MemoryDiscDevice device(SmallDisc().Bytes());
    DirectoryHandleTable table;
    TreeHandle first = kNoHandle, again = kNoHandle, joliet = kNoHandle;
    ASSERT_EQ(table.OpenSession(&device, 1, SessionFileSystemKind::Automatic, first), 0);
    ASSERT_NE(first, kNoHandle);
    EXPECT_LT(first, 1000u); // an index, not an address
    // Opening the same session again adds a reference to it instead of creating a second handle.
    ASSERT_EQ(table.OpenSession(&device, 1, SessionFileSystemKind::Automatic, again), 0);
    EXPECT_EQ(again, first);
    // No Joliet on this disc: nothing opened, no error.
    ASSERT_EQ(table.OpenSession(&device, 1, SessionFileSystemKind::Joliet, joliet), 0);
    EXPECT_EQ(joliet, kNoHandle);

    const TreeHandle dir = table.OpenDirectory(first, KString(u"\\DIR"));
    ASSERT_NE(dir, kNoHandle);
    EXPECT_EQ(table.OpenDirectory(first, KString(u"\\DIR")), dir);
    EXPECT_EQ(table.OpenDirectory(first, KString(u"\\NOPE")), kNoHandle);
    EXPECT_EQ(table.OpenDirectory(first + 1000, KString()), kNoHandle);
    std::uint32_t count = 0;
    ASSERT_EQ(table.GetNumberOfFiles(dir, count), 0);
    // The "." and ".." records are not counted.
    EXPECT_EQ(count, 1u);
    FileEntry entry{};
    EXPECT_EQ(table.ReadDirectory(dir, 0, entry), 0);
    // The version suffix ";1" of the record is removed from the name.
    EXPECT_EQ(std::u16string(entry.FileName), u"FILE.TXT");
    EXPECT_EQ(table.ReadDirectory(dir, 1, entry), ErrInvalidDirectoryIndex);
    EXPECT_EQ(table.ReadDirectory(dir, -1, entry), ErrInvalidDirectoryIndex);
    // An unknown handle gives a different error in each of these two calls.
    EXPECT_EQ(table.GetNumberOfFiles(12345, count), ErrBadRequest);
    EXPECT_EQ(table.ReadDirectory(12345, 0, entry), ErrBadParameter);

    // Two references: one close keeps everything usable, the second ends it.
    EXPECT_TRUE(table.CloseSession(first));
    EXPECT_EQ(table.ReadDirectory(dir, 0, entry), 0);
    EXPECT_TRUE(table.CloseSession(first));
    // The references are used up, so a further close reports false.
    EXPECT_FALSE(table.CloseSession(first));
    // The folder handle was never closed itself; it ends together with its session.
    EXPECT_EQ(table.ReadDirectory(dir, 0, entry), ErrBadParameter);
    // The next open reads the disc again.
    const std::uint64_t before = device.sectorsRead;
    TreeHandle reopened = kNoHandle;
    ASSERT_EQ(table.OpenSession(&device, 1, SessionFileSystemKind::Automatic, reopened), 0);
    // The old number is not handed out again here, so a handle kept from before cannot reach the
    // new session.
    EXPECT_NE(reopened, first);
    // Closing the last reference dropped what had been read; a kept copy would leave the count
    // unchanged.
    EXPECT_GT(device.sectorsRead, before);
}

TEST(SessionTable, AnotherDiscWithTheSameSessionNumberIsReadAfresh)
{
    IsoDiscBuilder first = SmallDisc("ONE.TXT;1"), second = SmallDisc("TWO.TXT;1");
    second.SetVolumeLabel("OTHER DISC");
    MemoryDiscDevice one(first.Bytes());
    MemoryDiscDevice two(second.Bytes());
    // With drive and session number equal, the table has to tell the discs apart by something
    // else.
    two.descriptor.driveString = KString("E:"); // the same drive, another disc
    DirectoryHandleTable table;
    TreeHandle a = kNoHandle, b = kNoHandle;
    ASSERT_EQ(table.OpenSession(&one, 1, SessionFileSystemKind::ISO9660, a), 0);
    ASSERT_EQ(table.OpenSession(&two, 1, SessionFileSystemKind::ISO9660, b), 0);
    ASSERT_NE(a, b);
    // Both sessions are open at once, and each root must still show its own disc's file.
    EXPECT_TRUE(table.SessionRoot(b)->GetFile(KString(u"TWO.TXT")));
    EXPECT_TRUE(table.SessionRoot(a)->GetFile(KString(u"ONE.TXT")));
}

TEST(SessionTable, FileContentsAndExtentTables)
{
    MemoryDiscDevice device(SmallDisc().Bytes());
    DirectoryHandleTable table;
    TreeHandle session = kNoHandle;
    ASSERT_EQ(table.OpenSession(&device, -1, SessionFileSystemKind::ISO9660, session), 0);
    std::uint8_t bytes[400] = {};
    // Starts at a value no call here returns, so a count left unset would show.
    std::uint32_t read = 99;
    // Asks for 400 bytes from offset 250 of a 300-byte file: the read stops at the end, returns 50
    // and still counts as success.
    ASSERT_EQ(table.ReadFileContents(&device, session, KString(u"\\DIR\\FILE.TXT"), 250, bytes, 400, read), 0);
    EXPECT_EQ(read, 50u);
    EXPECT_EQ(bytes[0], 250);
    // The pattern wraps at 256, so the last byte, number 299, holds 43.
    EXPECT_EQ(bytes[49], std::uint8_t(299));
    // An offset exactly at the end is no error; it reads nothing.
    EXPECT_EQ(table.ReadFileContents(&device, session, KString(u"\\DIR\\FILE.TXT"), 300, bytes, 1, read), 0);
    EXPECT_EQ(read, 0u);
    // A path that ends in a backslash names no file and is told apart from a file that does not
    // exist.
    EXPECT_EQ(table.ReadFileContents(&device, session, KString(u"\\DIR\\"), 0, bytes, 1, read), ErrInvalidPath);
    EXPECT_EQ(table.ReadFileContents(&device, session, KString(u"\\NOPE.TXT"), 0, bytes, 1, read), ErrBadParameter);
    // The leading backslash may be left out.
    EXPECT_EQ(table.ReadFileContents(&device, session, KString(u"TOP.TXT"), 0, bytes, 5, read), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 5), "hello");

    // A read that fails is reported, never counted as bytes.
    read = 99;
    EXPECT_NE(table.ReadFileContents(&device, session, KString(u"\\FAR.TXT"), 0, bytes, 5, read), 0);
    EXPECT_EQ(read, 0u);

    std::uint32_t size = 0;
    // The first call passes no buffer and a size of 0 to learn the size needed; the second passes
    // a buffer of that size.
    EXPECT_EQ(table.GetFileAllocationTable(session, KString(u"\\TOP.TXT"), nullptr, size), ErrBufferTooSmall);
    EXPECT_EQ(size, sizeof(ExtentTableHeader) + sizeof(ExtentTableEntry));
    std::vector<std::uint8_t> extents(size);
    ASSERT_EQ(table.GetFileAllocationTable(session, KString(u"\\TOP.TXT"), extents.data(), size), 0);
    ExtentTableHeader header{};
    ExtentTableEntry extent{};
    // Copied out because the byte buffer need not be aligned for these structures.
    std::memcpy(&header, extents.data(), sizeof header);
    std::memcpy(&extent, extents.data() + sizeof header, sizeof extent);
    const std::uint32_t extentCount = header.ExtentCount; // a packed field: copied before comparing
    EXPECT_EQ(extentCount, 1u);
    EXPECT_EQ(FieldValue(extent.Lba), 41u);
    EXPECT_EQ(FieldValue(extent.Length), 5u);

    const FileSys::ISOSessionInfoAttr* iso = nullptr;
    FileSys::BootVolumeInformation boot{};
    ASSERT_EQ(table.FindISOSessionInfo(session, iso), 0);
    EXPECT_EQ(iso->volumeLabel, KString(u"TEST VOLUME"));
    EXPECT_EQ(iso->rootAddress, IsoDiscBuilder::kRootSector);
    // The handle is valid but belongs to an ISO session, so the error differs from the one for an
    // unknown handle below.
    EXPECT_EQ(table.GetBootVolumeInformation(session, boot), ErrNotAllowed);
    EXPECT_EQ(table.FindISOSessionInfo(session + 77, iso), ErrBadParameter);
}

TEST(SessionTable, BlankAndMissingDevicesOpenNothing)
{
    DirectoryHandleTable table;
    // A nonzero start shows that a failed open resets the handle.
    TreeHandle handle = 5;
    EXPECT_EQ(table.OpenSession(nullptr, 1, SessionFileSystemKind::Automatic, handle), ErrGeneral);
    EXPECT_EQ(handle, kNoHandle);

    MemoryDiscDevice blank(std::vector<std::uint8_t>(64 * 2048, 0));
    blank.discInfo[2] = 0; // empty disc: no session, no track
    // With session -1 an empty disc is a success that opens nothing, while asking for session 1 by
    // number is an error.
    EXPECT_EQ(table.OpenSession(&blank, -1, SessionFileSystemKind::Automatic, handle), 0);
    EXPECT_EQ(handle, kNoHandle);
    EXPECT_EQ(table.OpenSession(&blank, 1, SessionFileSystemKind::ISO9660, handle), ErrInvalidSession);

    // A formatted rewritable disc whose first sectors are all zero.
    MemoryDiscDevice formatted(std::vector<std::uint8_t>(64 * 2048, 0), DrvLib::MediumType::DVDPlusRW);
    // Finding no file system is not an error either, so callers must check the handle as well as
    // the result.
    EXPECT_EQ(table.OpenSession(&formatted, 1, SessionFileSystemKind::Automatic, handle), 0);
    EXPECT_EQ(handle, kNoHandle);
}

TEST(SessionDetection, FindsEachFileSystemAndReportsThemInTrackInformation)
{
    IsoDiscBuilder disc = SmallDisc();
    disc.AddJoliet({});
    // These three identifiers, in this order, are the recognition sequence that announces UDF.
    // Each stands after the type byte at the start of its own sector, here 22 to 24.
    for (std::uint32_t i = 0; i < 3; ++i) {
        static const char* const ids[] = {"BEA01", "NSR02", "TEA01"};
        std::uint8_t* s = disc.Sector(22 + i);
        s[1] = 0;
        std::memcpy(s + 1, ids[i], 5);
    }
    MemoryDiscDevice device(disc.Bytes());

    DetectedFileSystems found;
    ASSERT_EQ(DetectSessionFileSystem(&device, 0, found), 0);
    EXPECT_EQ(found.kind, DetectedFileSystems::ISOAndUDF);
    EXPECT_TRUE(found.joliet);
    EXPECT_FALSE(found.bootRecord);
    EXPECT_FALSE(found.rockRidge);
    // Detection must stay cheap: it may look at 64 sectors at most.
    EXPECT_LE(device.sectorsRead, 64u);

    // Has to come before the query, which gets its file-system flags through the registered
    // detector.
    RegisterSessionFileSystemDetector();
    DrvLib::TrackInformation track;
    ASSERT_EQ(DrvLib::QueryTrackInformation(device, 1, track, DrvLib::kQueryFileSystems), 0);
    EXPECT_EQ(track.fileSystems, kFileSystemISO9660 | kFileSystemJoliet | kFileSystemUDF);

    // No device is a success with kind None here, whereas OpenSession returns an error for it.
    EXPECT_EQ(DetectSessionFileSystem(nullptr, 1, found), 0);
    EXPECT_EQ(found.kind, DetectedFileSystems::None);
    // The disc has no session 7; this counts as Empty, not as an error.
    EXPECT_EQ(DetectSessionFileSystem(&device, 7, found), 0);
    EXPECT_EQ(found.kind, DetectedFileSystems::Empty);
    MemoryDiscDevice zeros(std::vector<std::uint8_t>(64 * 2048, 0));
    EXPECT_EQ(DetectSessionFileSystem(&zeros, 1, found), 0);
    EXPECT_EQ(found.kind, DetectedFileSystems::Empty);
    MemoryDiscDevice noTracks(std::vector<std::uint8_t>(64 * 2048, 0));
    noTracks.discInfo[2] = 0;
    EXPECT_EQ(DetectSessionFileSystem(&noTracks, 0, found), 0);
    EXPECT_EQ(found.kind, DetectedFileSystems::Empty);
}

TEST(SessionTable, FilesBeyondTheDiscAreRefusedNotReadAsZeros)
{
    // 0xFFFFFFF0 is negative as a signed address: it must not pass as one.
    for (std::uint32_t extent : {0xFFFFFFF0u, 0x80000000u, 100000u}) {
        // As signed numbers the first two addresses are -16 and the lowest 32-bit value, so a
        // check only against the disc's end would let them pass. 100000 is the plain case of an
        // address too high.
        IsoDiscBuilder disc;
        disc.AddRootRecord("WRAP.TXT;1", extent, 5, 0);
        MemoryDiscDevice device(disc.Bytes());
        DirectoryHandleTable table;
        TreeHandle session = kNoHandle;
        // A bad address in one record does not keep the session from opening; only reading that
        // file fails.
        ASSERT_EQ(table.OpenSession(&device, 1, SessionFileSystemKind::ISO9660, session), 0);
        std::uint8_t bytes[5] = {1, 1, 1, 1, 1};
        std::uint32_t read = 99;
        EXPECT_EQ(table.ReadFileContents(&device, session, KString(u"\\WRAP.TXT"), 0, bytes, 5, read),
                  ErrSenseLogicalBlockAddressOutOfRange)
            << extent;
        EXPECT_EQ(read, 0u);
    }
}

TEST(SessionTable, SectionsOfAFileJoinInRecordOrderInBothViews)
{
    // Three sections, not adjacent on the disc: the file is A.., B.., C...
    IsoDiscBuilder disc;
    disc.EnableRockRidge();
    const std::string name = IsoDiscBuilder::NameEntry("big.bin");
    // Flag 0x80 says that another record of the same file follows; the last section has it clear.
    // The sectors 50, 40, 45 are out of order, so sorting by address would give the wrong
    // contents.
    disc.AddRootRecord("BIG.BIN;1", 50, 2048, 0x80, name);
    disc.AddRootRecord("BIG.BIN;1", 40, 2048, 0x80, name);
    disc.AddRootRecord("BIG.BIN;1", 45, 30, 0, name);
    disc.AddRootRecord("SMALL.TXT;1", 41, 5, 0, IsoDiscBuilder::NameEntry("small.txt"));
    std::memset(disc.Sector(50), 'A', 2048);
    std::memset(disc.Sector(40), 'B', 2048);
    // Sector 41 lies right behind the second section, so reading on past sector 40 would bring in
    // X instead of C.
    std::memset(disc.Sector(41), 'X', 2048);
    std::memset(disc.Sector(45), 'C', 30);
    MemoryDiscDevice device(disc.Bytes());
    const std::string expected = std::string(2048, 'A') + std::string(2048, 'B') + std::string(30, 'C');
    const struct {
        SessionFileSystemKind kind;
        const char16_t* path;
    } views[] = {{SessionFileSystemKind::ISO9660, u"\\BIG.BIN"}, {SessionFileSystemKind::RockRidge, u"\\big.bin"}};
    for (const auto& view : views) {
        // A fresh table for each view, so nothing cached by the first can help the second.
        DirectoryHandleTable table;
        TreeHandle session = kNoHandle;
        ASSERT_EQ(table.OpenSession(&device, 1, view.kind, session), 0);
        // The three records of the big file show as one entry, next to the small file.
        EXPECT_EQ(table.SessionRoot(session)->GetSize(), 2u) << int(view.kind);
        // Larger than the file's 4126 bytes, so the read has to stop by itself after the last
        // section.
        std::string bytes(5000, '?');
        std::uint32_t read = 0;
        ASSERT_EQ(table.ReadFileContents(&device, session, KString(view.path), 0, bytes.data(), 5000, read), 0);
        EXPECT_EQ(bytes.substr(0, read), expected) << int(view.kind);
        std::uint32_t size = 0;
        // The result is ignored because a call without a buffer reports that it is too small; only
        // the size matters.
        table.GetFileAllocationTable(session, KString(view.path), nullptr, size);
        // One entry for each section, since none of them adjoin on the disc.
        EXPECT_EQ(size, sizeof(ExtentTableHeader) + 3 * sizeof(ExtentTableEntry));
    }
}
