// Reading recorded discs through the exports: sessions, folders, files and
// raw sectors, against what outside programs make of the same images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/api/SectorReads.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/host/EngineInstance.h"
#include "engine/support/public/kestrom.h"
#include "tests/api/EmulatedDrives.h"
#include "tests/api/EngineJobKit.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/MemoryDiscDevice.h"
#include "tests/testkit/RandomBytes.h"
#include "tests/testkit/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A source tree with folders, long and non-ASCII names, an empty file and
// sizes around the sector size and several sectors long.
void WriteReadingSourceTree(const fs::path& root)
{
    // 5000 bytes are two full sectors and 904 bytes of a third, so a reader must cut the last
    // sector at the file's length.
    WriteRandomFile(root / "top.bin", 5000, 1);
    // 6161 bytes take three full sectors and 17 bytes of a fourth, while the 2048-byte file below
    // fills one sector exactly and has no tail to cut.
    WriteRandomFile(root / "Folder" / "Inner" / "data.bin", 3 * 2048 + 17, 2);
    WriteRandomFile(root / "Folder" / "Long File Name With Spaces.txt", 2048, 3);
    // The literal is split after \x9F because a hex escape takes in all hex digits that follow it,
    // and the "e" of the name would become part of it.
    WriteRandomFile(root / "Gr\xC3\xBC\xC3\x9F"
                           "e.txt",
                    100, 4);
    // 1331203 bytes make 650 full sectors plus 3 bytes, so a file copied in several pieces must
    // still end in the right place.
    WriteRandomFile(root / "big.bin", 1300 * 1024 + 3, 5);
    WriteRandomFile(root / "empty", 0, 6);
    // diff -r reports a folder present on one side only, so a reader that skips folders without
    // files fails the comparison.
    fs::create_directories(root / "Folder" / "Empty Folder");
}

std::string ReaderDriveSet(const std::string& medium, const std::string& backing)
{
    return "[E:]\nproduct = READER\nwrites = CD-R DVD+R\nmedium = " + medium +
           "\nstate = closed\nbacking = " + backing + "\n";
}

class DiscReadingHost : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef KESTROM_C_READ_HOST
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so the source tree
        // is not written and the empty result that Read gives in such a build is not compared with
        // anything.
        GTEST_SKIP() << "the reading host is not built";
#endif
        WriteReadingSourceTree(m_source.Path());
    }

    // Runs the reading host over an image declared as a recorded DVD;
    // returns its listing.
    CommandResult Read(const std::string& image, int flags, const std::string& out)
    {
#ifdef KESTROM_C_READ_HOST
        // Each call rewrites the same drives.txt, so a second read may start only when the one
        // before it has ended.
        const std::string drives = m_work.Write("drives.txt", ReaderDriveSet("DVD+R", image));
        // The variable stands in front of the command, so it is set for the host process alone.
        // The error stream is joined to the output so that a failed comparison can print it.
        return RunCommand("KORVANE_DRIVES=" + ShellQuote(drives) + " " + ShellQuote(KESTROM_C_READ_HOST) + " " +
                          ShellQuote(KESTROM_LIBRARY) + " E: -1 " + std::to_string(flags) + " " + ShellQuote(out) +
                          " 2>&1");
#else
        (void)image, (void)flags, (void)out;
        return {};
#endif
    }

    // The host's copy of the disc equals the tree another program gives.
    static void ExpectSameTree(const std::string& expected, const std::string& got, const CommandResult& run)
    {
        // ASSERT_EQ leaves only this function, which has to return void for it. After a failed run
        // the calling test still goes on to its next comparison.
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // diff exits with 0 only when names and contents agree on both sides; a missing or an
        // extra file gives 1. Times and permissions are not compared.
        const CommandResult diff = RunCommand("diff -r " + ShellQuote(expected) + " " + ShellQuote(got) + " 2>&1");
        EXPECT_EQ(diff.exitCode, 0) << diff.output << run.output;
    }

    std::string XorrisoExtract(const std::string& image)
    {
        // The counter gives each extraction its own folder, xorriso-0, then xorriso-1, so files
        // from an earlier image can't mix with those of a later one.
        std::string out = m_work.File("xorriso-" + std::to_string(m_extracts++));
        const CommandResult extract =
            RunCommand("xorriso -osirrox on -indev " + ShellQuote(image) + " -extract / " + ShellQuote(out) + " 2>&1");
        // This has to be EXPECT_EQ because an ASSERT can't be used in a function that returns a
        // value. On failure the path is still returned, and the tree comparison fails after it.
        EXPECT_EQ(extract.exitCode, 0) << extract.output;
        return out;
    }

    TempDir m_source;
    TempDir m_work;
    int m_extracts = 0;
};

} // namespace

TEST_F(DiscReadingHost, RockRidgeAndAutomaticViewsMatchXorriso)
{
    REQUIRE_TOOLS("genisoimage", "xorriso");
    const std::string made = m_work.File("genisoimage.iso");
    const CommandResult make = RunCommand("genisoimage -quiet -R -J -joliet-long -o " + ShellQuote(made) + " " +
                                          ShellQuote(m_source.Path().string()) + " 2>&1");
    ASSERT_EQ(make.exitCode, 0) << make.output;
    const std::string byXorriso = XorrisoExtract(made);
    // The image carries Rock Ridge and Joliet names side by side. Both flag values must lead to
    // the tree xorriso extracts, which is made once above and serves both rounds.
    for (int flags : {16, 0}) {
        // Separate folders, rr-16 and rr-0, keep the second round from passing on files the first
        // one left.
        const std::string out = m_work.File("rr-" + std::to_string(flags));
        ExpectSameTree(byXorriso, out, Read(made, flags, out));
    }

    const std::string madeByXorriso = m_work.File("xorriso.iso");
    const CommandResult xorriso = RunCommand("xorriso -outdev " + ShellQuote(madeByXorriso) + " -map " +
                                             ShellQuote(m_source.Path().string()) + " / 2>&1");
    ASSERT_EQ(xorriso.exitCode, 0) << xorriso.output;
    const std::string out = m_work.File("xorriso-read");
    // C++ doesn't fix which argument is evaluated first, the extraction or the read. Either order
    // works because both only read the image and write to different folders.
    ExpectSameTree(XorrisoExtract(madeByXorriso), out, Read(madeByXorriso, 16, out));
}

TEST_F(DiscReadingHost, JolietAndUdfViewsHoldTheSourceTree)
{
    REQUIRE_TOOLS("genisoimage");
    // Without -R the image has no Rock Ridge names, so the long and non-ASCII names can come back
    // right only through Joliet. The result is compared with the source tree itself, not with
    // another program's extraction.
    const std::string joliet = m_work.File("joliet.iso");
    ASSERT_EQ(RunCommand("genisoimage -quiet -J -joliet-long -o " + ShellQuote(joliet) + " " +
                         ShellQuote(m_source.Path().string()) + " 2>&1")
                  .exitCode,
              0);
    const std::string jolietOut = m_work.File("joliet-read");
    ExpectSameTree(m_source.Path().string(), jolietOut, Read(joliet, 2, jolietOut));

    const std::string udf = m_work.File("udf.iso");
    ASSERT_EQ(RunCommand("genisoimage -quiet -udf -o " + ShellQuote(udf) + " " + ShellQuote(m_source.Path().string()) +
                         " 2>&1")
                  .exitCode,
              0);
    const std::string udfOut = m_work.File("udf-read");
    const CommandResult run = Read(udf, 4, udfOut);
    ExpectSameTree(m_source.Path().string(), udfOut, run);
}

namespace {

// The engine in this process with a recorded disc in drive F: (a software
// recorder of the api tests' drive set), which gets its blank DVD+RW back
// afterwards.
class DiscReadingExports : public ::testing::Test {
protected:
    void Load(Platform::MediumKind kind, const std::string& image)
    {
        // The disc goes into the drive before the engine is initialized, and the devices are
        // selected after that. A failed ASSERT here ends Load only, not the test that called it.
        m_recorder = RecorderOf("F:");
        ASSERT_TRUE(m_recorder) << "drive F: is not a software recorder";
        std::string error;
        ASSERT_TRUE(m_recorder->ChangeMedium(kind, image, Platform::MediumState::Closed, 0, error)) << error;
        ASSERT_EQ(Initialize(0, 0), ErrNone);
        ASSERT_EQ(SetReadDevice(u"F:"), ErrNone);
        ASSERT_EQ(SetBurnDevice(u"F:"), ErrNone);
        // The drive reports the disc change once, as a real one does.
        uint8_t ready = 0;
        DAIsDeviceReady(u"F:", &ready);
    }
    void TearDown() override
    {
        // The engine is shut down before the disc is changed, the reverse of the order in Load.
        // This also runs when Load stopped early, hence the check for a recorder that was not
        // found.
        DeInitialize();
        if (m_recorder) {
            std::string error;
            m_recorder->ChangeMedium(Platform::MediumKind::DvdPlusRw, "", Platform::MediumState::Blank, 0, error);
        }
    }
    // An image of n sectors whose sector i starts with its number.
    std::string NumberedImage(int sectors)
    {
        // The number overwrites the first four bytes of each sector, in the machine's byte order.
        // Sector 153 starts with 153 at offset 313344, so a read that is off by one sector can't
        // match.
        std::string bytes = RandomBytes(std::size_t(sectors) * 2048, 9);
        for (int i = 0; i < sectors; ++i)
            std::memcpy(&bytes[std::size_t(i) * 2048], &i, sizeof i);
        // The copy stays in memory as the reference the tests compare their buffers with.
        m_image = bytes;
        return m_work.Write("disc.img", bytes);
    }

    // Members are destroyed after TearDown, so the image file still exists until the recorder has
    // been given its blank disc.
    TempDir m_work;
    std::string m_image;
    Platform::SoftwareRecorder* m_recorder = nullptr;
};

} // namespace

TEST_F(DiscReadingExports, ReadSectorsChecksRangeAndBufferAndReadsRawOnCd)
{
    Load(Platform::MediumKind::CdR, NumberedImage(300));
    // The buffer has room for exactly 100 raw sectors of 2352 bytes.
    std::vector<uint8_t> buffer(100 * 2352, 0xAA);
    // Raw mode on a CD: whole sectors, user data after the 16-byte header.
    ASSERT_EQ(ReadSectors(-2, 150, 100, 2, buffer.data(), int32_t(buffer.size())), ErrNone);
    // The fixed pattern that opens a raw CD data sector. With the 4 header bytes after it, it
    // makes up the 16 bytes skipped below.
    static const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(std::memcmp(&buffer[i * 2352], sync, 12), 0) << i;
        // Buffer and image advance in different steps. For i = 3 the data at 3 * 2352 + 16 = 7072
        // must equal the image from sector 153 on.
        ASSERT_EQ(std::memcmp(&buffer[i * 2352 + 16], &m_image[(150 + i) * 2048], 2048), 0) << i;
    }
    // User data in every other mode.
    ASSERT_EQ(DAReadSectors(u"F:", 10, 40, 1, buffer.data(), 40 * 2048), ErrNone);
    EXPECT_EQ(std::memcmp(buffer.data(), &m_image[10 * 2048], 40 * 2048), 0);

    // The last of the 300 sectors is 299: one sector from there is allowed, two are not.
    ASSERT_EQ(ReadSectors(-2, 299, 1, 1, buffer.data(), 2048), ErrNone);
    EXPECT_EQ(ReadSectors(-2, 299, 2, 1, buffer.data(), 4096), ErrNotAllowed); // one past the end
    EXPECT_EQ(ReadSectors(-2, -1, 1, 1, buffer.data(), 2048), ErrNotAllowed);
    EXPECT_EQ(ReadSectors(-2, 0, 1, 1, nullptr, 2048), ErrNotAllowed);
    // The buffer size is a limit: sectors that do not fit are refused.
    EXPECT_EQ(ReadSectors(-2, 0, 2, 1, buffer.data(), 4095), ErrBufferTooSmall);
    // One byte short of a raw sector. The same buffer would hold a 2048-byte sector, so the check
    // must use the sector size of the mode.
    EXPECT_EQ(ReadSectors(-2, 0, 1, 2, buffer.data(), 2351), ErrBufferTooSmall);
    EXPECT_EQ(DAReadSectors(nullptr, 0, 1, 1, buffer.data(), 2048), ErrBadParameter);
}

TEST(SectorReadsTest, AFailedReadZeroesTheWholeBufferAndNamesTheError)
{
    std::vector<uint8_t> image(64 * 2048, 0x5A);
    MemoryDiscDevice disc(image);
    // Sector 40 lies inside the first read, 0 to 49, and outside the second, 0 to 30.
    disc.unreadable.insert(40);
    std::vector<uint8_t> buffer(50 * 2048, 0xAA);
    EXPECT_NE(RavIZA::ReadSectorsInto(disc, 0, 50, 1, buffer.data(), int32_t(buffer.size())), ErrNone);
    // The buffer began as 0xAA and the disc holds 0x5A, so zeroes can only come from clearing.
    // That includes the room for sectors 0 to 39, which lie before the bad one.
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), std::ptrdiff_t(buffer.size()));
    EXPECT_EQ(RavIZA::ReadSectorsInto(disc, 0, 31, 1, buffer.data(), int32_t(buffer.size())), ErrNone);
    EXPECT_EQ(buffer[0], 0x5A);
}

TEST_F(DiscReadingExports, HandlesProjectTreeAndJobChecks)
{
    Load(Platform::MediumKind::DvdPlusR, NumberedImage(64));
    // A value the engine did not give out, so the 0 found below shows that the call wrote to it.
    int32_t handle = 77;
    EXPECT_EQ(OpenDiskSession(-2, 1, nullptr, 0), ErrBadParameter);
    EXPECT_EQ(DAOpenDiskSession(nullptr, 1, &handle, 0), ErrBadParameter);
    EXPECT_EQ(CloseDirectory(0), ErrBadParameter);
    EXPECT_EQ(CloseDiskSession(0), ErrBadParameter);
    // A disc without a file system opens nothing.
    EXPECT_EQ(OpenDiskSession(-2, 1, &handle, 0), ErrNone);
    // The call succeeds and still gives no session, so a caller has to test the handle as well as
    // the return code.
    EXPECT_EQ(handle, 0);

    // Session 0 is the current project's tree.
    CreateDirRecord folder{};
    folder.Name = u"Sub";
    folder.DestinationPath = u"\\";
    ASSERT_EQ(CreateDir(folder), ErrNone);
    ASSERT_EQ(OpenDiskSession(-2, 0, &handle, 0), ErrNone);
    ASSERT_NE(handle, 0);
    int32_t root = 0;
    // An empty path opens the root of the session.
    ASSERT_EQ(OpenDirectory(handle, u"", &root), ErrNone);
    int32_t count = 0;
    ASSERT_EQ(GetNumberOfFiles(root, &count), ErrNone);
    EXPECT_EQ(count, 1);
    FileEntryRecord entry{};
    ASSERT_EQ(ReadDirectory(root, 0, &entry), ErrNone);
    EXPECT_EQ(std::u16string(entry.FileName), u"Sub");
    EXPECT_EQ(ReadDirectory(root, 1, &entry), ErrInvalidDirectoryIndex);
    int32_t missing = 5;
    EXPECT_EQ(OpenDirectory(handle, u"\\Nowhere", &missing), ErrBadParameter);
    // A failed open leaves the caller's variable as it was.
    EXPECT_EQ(missing, 5);
    // An existing folder is answered with ErrPathExists, not with ErrNone, so the result can't be
    // tested like that of the other calls.
    EXPECT_EQ(DirExists(u"\\Sub"), ErrPathExists);
    EXPECT_EQ(DirExists(u"\\Nowhere"), ErrInvalidDestinationPath);
    EXPECT_EQ(GetFileEntry(u"\\Sub", &entry), ErrNone);

    // A folder removed from the project leaves no handle into it.
    int32_t sub = 0;
    ASSERT_EQ(OpenDirectory(handle, u"\\Sub", &sub), ErrNone);
    ASSERT_EQ(GetNumberOfFiles(sub, &count), ErrNone);
    ASSERT_EQ(ClearAll(), ErrNone);
    // The root handle outlives ClearAll and now has no entry 0, which gives an index error. The
    // handle to the removed folder is itself refused, with a different code from each of the two
    // calls below.
    EXPECT_EQ(ReadDirectory(root, 0, &entry), ErrInvalidDirectoryIndex);
    EXPECT_EQ(ReadDirectory(sub, 0, &entry), ErrBadParameter);
    EXPECT_EQ(GetNumberOfFiles(sub, &count), ErrBadRequest);
    EXPECT_EQ(CloseDirectory(root), ErrNone);
    EXPECT_EQ(CloseDiskSession(handle), ErrNone);

    // While a job runs: refused with 27, the handle left alone.
    RavIZA::Orbisk& engine = *GetEngine();
    auto task = std::make_unique<BlockingTask>();
    // The raw pointer is taken before the task is moved into the job, which owns it from then on.
    // It may be used only while the job exists.
    BlockingTask* step = task.get();
    ASSERT_EQ(engine.StartJob(MakeEngineJob(engine, std::move(task))), ErrNone);
    // The checks below need the job to be really running, so they wait until its task reports that
    // it has started.
    ASSERT_TRUE(WaitFor([&] { return step->started.load(); }));
    handle = 55;
    EXPECT_EQ(OpenDiskSession(-2, 1, &handle, 0), ErrBusy);
    EXPECT_EQ(OpenDiskSession(-2, 0, &handle, 0), ErrBusy);
    // 55 is no open handle, yet the answer is ErrBusy, so the running job is checked before the
    // handle.
    EXPECT_EQ(OpenDirectory(handle, u"", &root), ErrBusy);
    EXPECT_EQ(handle, 55);
    uint8_t bytes[2048];
    EXPECT_EQ(ReadSectors(-2, 0, 1, 1, bytes, sizeof bytes), ErrBusy);
    EXPECT_EQ(Abort(), ErrNone);
    // The calls after this expect answers other than ErrBusy, so the job must have ended first.
    ASSERT_TRUE(WaitFor([&] { return !engine.JobRunning(); }));

    ASSERT_EQ(DeleteProject(), ErrNone);
    // Without a project there is no tree for session 0 to show, so it is refused, where a disc
    // without a file system gave success and handle 0.
    EXPECT_EQ(OpenDiskSession(-2, 0, &handle, 0), ErrNotAllowed);
    EXPECT_EQ(DirExists(u"\\Sub"), ErrNotAllowed);
}
