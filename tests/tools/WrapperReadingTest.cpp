// Reading sessions through the wrapper: the fake engine's fixed session
// (see tests/fakeengine/FakeEngineReading.cpp), totals, volume data and
// CD-Text, and the conversions of file entries and packed dates.
#include <cmath>

#include "tests/tools/FakeEngineKit.h"

using namespace Quorvex;

namespace {

using Strings = std::vector<std::string>;

// 2024-05-06 07:08:09 as days since 1899-12-30.
constexpr double kMay6 = 45418 + (7 * 3600 + 8 * 60 + 9) / 86400.0;

// Choosing session -1 succeeds without opening anything. Reading calls then fail with code 3
// inside the wrapper, and the log stays empty.
TEST_F(FakeEngineTest, WithoutASessionNothingIsRead)
{
    Activate();
    m_sdk->SetDiskSession(-1);
    EXPECT_EQ(m_sdk->LastError(), 0);
    EXPECT_EQ(m_sdk->DiskSession(), -1);
    EXPECT_FALSE(m_sdk->LoadDirectory(u"\\"));
    EXPECT_EQ(m_sdk->LastError(), 3);
    EXPECT_FALSE(m_sdk->ImportFile(u"\\a.txt", u"/tmp"));
    EXPECT_FALSE(m_sdk->VerifyFile(u"\\a.txt"));
    EXPECT_EQ(m_sdk->LastError(), 3);
    EXPECT_EQ(Calls(), Strings{});
}

TEST_F(FakeEngineTest, SessionsOpenOnTheReadDeviceWithTheEnginesFileSystemFlags)
{
    Activate();
    const std::pair<TFileSystemType, int> flags[] = {
        {fstUnknown, 0}, {fstISO9660, 1}, {fstJoliet, 2}, {fstUDF, 4}, {fstBootable, 8}};
    for (auto [type, flag] : flags) {
        // Clearing in each pass means the log checked after the loop holds just the last pass:
        // first the close of handle 7 from the pass before, then the new open. Choosing session 1
        // again therefore reopens it, which is how a changed file system takes effect.
        ClearLog();
        m_sdk->SetReadFileSystem(type);
        m_sdk->SetDiskSession(1);
        EXPECT_EQ(Calls().back(), "OpenDiskSession(-2,1," + std::to_string(flag) + ")");
    }
    EXPECT_EQ(Calls().front(), "CloseDiskSession(7)") << "the previous session is closed first";

    // The old session is closed before the new one is tried. After a refusal the number still
    // reads 1 but no handle stands behind it, so DiskSession() alone does not tell whether reading
    // will work.
    SetResult("OpenDiskSession", 23);
    m_sdk->SetDiskSession(2);
    EXPECT_EQ(m_sdk->LastError(), 23);
    EXPECT_EQ(m_sdk->DiskSession(), 1) << "a failed open keeps the number";
    EXPECT_FALSE(m_sdk->LoadDirectory(u"\\")) << "but the old handle is gone";
}

TEST_F(FakeEngineTest, FoldersListWithEveryFieldOfTheEntries)
{
    Activate();
    m_sdk->SetDiskSession(1);
    ClearLog();
    ASSERT_TRUE(m_sdk->LoadDirectory(u"\\"));
    // 7 is the fake's session handle and 100 its folder handle; the folder is closed again before
    // LoadDirectory returns.
    EXPECT_EQ(Calls(), (Strings{"OpenDirectory(7,\\)", "GetNumberOfFiles(100)", "CloseDirectory(100)"}));
    ASSERT_EQ(m_sdk->DirectoryCount(), 3);
    // Entries are numbered from 1 to DirectoryCount(), so 0 and 4 raise below.
    const TFileEntry& file = m_sdk->DirectoryContents(1);
    EXPECT_EQ(file.FileName, u"a.txt");
    EXPECT_EQ(file.Address, 1000);
    EXPECT_EQ(file.FileSize, 10);
    // The size is also given as two 32-bit halves; 10 fits in the low one and leaves the high one
    // 0.
    EXPECT_EQ(file.FileSizeLow, 10u);
    EXPECT_EQ(file.FileSizeHigh, 0u);
    // Times are days, so 1e-6 is under a tenth of a second and an error of one second would fail.
    EXPECT_NEAR(file.DateTime, kMay6, 1e-6);
    // Day 45351 lies 67 days before 6 May 2024, and the fraction is 23:59:59, the last second of
    // that day.
    EXPECT_NEAR(file.AccessTime, 45351 + (86399 / 86400.0), 1e-6) << "29 February of a leap year";
    EXPECT_NEAR(file.CreationTime, Now(), 2 / 1440.0) << "month 0 reads as now";
    EXPECT_EQ(file.Attrib, TFileAttributes{ftArchive});
    EXPECT_EQ(file.UserParam, 0xBEEFu);
    EXPECT_TRUE(m_sdk->DirectoryContents(2).Attrib.Contains(ftDirectory));
    EXPECT_THROW(m_sdk->DirectoryContents(0), EQuorvexSDK);
    EXPECT_THROW(m_sdk->DirectoryContents(4), EQuorvexSDK);

    TFileEntryArray mine;
    // This overload fills the caller's list, so neither its success nor its failure touches the
    // wrapper's own entries.
    EXPECT_FALSE(m_sdk->LoadDirectory(u"\\missing\\", mine));
    EXPECT_EQ(m_sdk->LastError(), 2);
    EXPECT_EQ(m_sdk->DirectoryCount(), 3) << "the wrapper's own list is kept";
    EXPECT_EQ(Calls().back(), "OpenDirectory(7,\\missing\\)") << "no close for a folder never opened";
}

TEST_F(FakeEngineTest, TotalsDescendIntoFoldersButNotIntoDotNames)
{
    Activate();
    m_sdk->SetDiskSession(1);
    // The total of 3 files includes the 2 under \sub\, which leaves one in the root: folder
    // entries themselves are not counted.
    EXPECT_EQ(m_sdk->GetDirectoryTotalSize(u"\\"), 60);
    EXPECT_EQ(m_sdk->GetDirectoryTotalCount(u"\\"), 3);
    EXPECT_EQ(m_sdk->GetDirectoryTotalCount(u"\\sub\\"), 2);
    // A folder that cannot be opened adds up to 0, so the number alone does not tell it from an
    // empty one.
    EXPECT_EQ(m_sdk->GetDirectoryTotalSize(u"\\missing\\"), 0);

    ClearLog();
    EXPECT_EQ(m_sdk->DataProjectCount(), 3) << "the fake answers session 0 with its one tree";
    // Counting has a side effect: it selects session 0 in place of session 1, and a caller that
    // needs the earlier session must choose it again.
    EXPECT_EQ(m_sdk->DiskSession(), 0);
    EXPECT_EQ(Calls().at(1), "OpenDiskSession(-2,0,0)");
}

TEST_F(FakeEngineTest, VolumeInformationAndTheSessionsIdentifiersForTheProject)
{
    Activate();
    m_sdk->SetDiskSession(1);
    ClearLog();
    ASSERT_TRUE(m_sdk->GetISOVolumeInformation());
    const TISOVolumeInfo& iso = m_sdk->ISOVolumeInformation();
    EXPECT_EQ(iso.VolumeLabel, u"FAKE_VOLUME");
    EXPECT_EQ((std::vector<int>{iso.VolumeDescriptorAddress, iso.VolumeSize, iso.RootAddress, iso.PathTableAddress,
                                iso.PathTableSize}),
              (std::vector<int>{16, 1000, 20, 18, 10}));
    // Reading the volume also overwrites the project's own ISO settings. A fresh object has
    // ilLevel1 and no AddSuffix, so the values below come from this read.
    EXPECT_EQ(m_sdk->ISOInfo().GetIdentifier(TISOInfo::ApplicationIdentifier), u"FAKE APPLICATION");
    EXPECT_EQ(m_sdk->ISOInfo().Level(), ilLevel3);
    EXPECT_TRUE(m_sdk->ISOInfo().GetFlag(TISOInfo::AddSuffix));
    EXPECT_TRUE(m_sdk->ISOInfo().GetFlag(TISOInfo::AllowManyDirectories));
    EXPECT_EQ(Last(Calls(), "SetISOInfoEx"), "SetISOInfoEx(LINUX,3,0,0,0,0)") << "pushed to the project";
    EXPECT_EQ(m_sdk->LastError(), 0);

    ASSERT_TRUE(m_sdk->GetUDFVolumeInformation());
    const TUDFVolumeInfo& udf = m_sdk->UDFVolumeInformation();
    EXPECT_EQ(udf.VolumeLabel, u"FAKE_UDF");
    EXPECT_EQ(udf.Preparer, u"PREPARER");
    EXPECT_EQ(udf.Version, 0x50);
    EXPECT_EQ(udf.PartitionType, 2);
    EXPECT_EQ(udf.MVDSAddress, 32);
    EXPECT_EQ(udf.FileCount, 3);
    EXPECT_EQ(udf.DirCount, 4);

    // Failure is reported by the return value and the engine's code, without an exception.
    SetResult("GetUDFVolumeInformation", 1);
    EXPECT_FALSE(m_sdk->GetUDFVolumeInformation());
    EXPECT_EQ(m_sdk->LastError(), 1);
}

TEST_F(FakeEngineTest, ImportAndVerifyStartJobsOnTheOpenSession)
{
    Activate();
    m_sdk->SetDiskSession(1);
    ClearLog();
    EXPECT_TRUE(m_sdk->ImportFile(u"\\sub\\b.bin", u"/tmp/out"));
    EXPECT_TRUE(m_sdk->VerifyFile(u"\\a.txt"));
    // Both calls pass the open session's handle 7 first and hand the paths on as given.
    EXPECT_EQ(Calls(), (Strings{"ImportFile(7,\\sub\\b.bin,/tmp/out)", "VerifyFile(7,\\a.txt)"}));
}

TEST_F(FakeEngineTest, CDTextOfTwelveTracksGivesThirteenElements)
{
    Activate();
    ClearLog();
    ASSERT_TRUE(m_sdk->GetCDTextTags(-2));
    // Element 0 holds the disc's texts and elements 1 to 12 the tracks, hence 13 for twelve
    // tracks, with 12 the last valid index. The fake's letter follows the index: "tb" for 1, "tm"
    // for 12.
    ASSERT_EQ(m_sdk->CDTextTagsCount(), 13);
    EXPECT_EQ(m_sdk->CDTextTags(0).Title, u"disc-title");
    EXPECT_EQ(m_sdk->CDTextTags(0).Arranger, u"disc-arr");
    EXPECT_EQ(m_sdk->CDTextTags(1).SongWriter, u"tb-song");
    EXPECT_EQ(m_sdk->CDTextTags(12).Performer, u"tm-perf");
    EXPECT_THROW(m_sdk->CDTextTags(13), EQuorvexSDK);
    EXPECT_EQ(Calls(), (Strings{"ReadCDText(-2)", "GetMediumInformation(-2)", "CloseCDTextHandle(5)"}));

    // The number of tracks comes from the medium information. Without it just element 0 can be
    // filled, the call returns false, and the text handle must still be closed.
    SetResult("GetMediumInformation", 23);
    EXPECT_FALSE(m_sdk->GetCDTextTags(-2));
    EXPECT_EQ(m_sdk->CDTextTagsCount(), 1) << "the disc's texts are kept";
    EXPECT_EQ(Calls().back(), "CloseCDTextHandle(5)");
}

TEST(QuorvexHelpersTest, PackedDatesAndAttributes)
{
    const auto bytes = [](const PackedDate& d) {
        return std::vector<int>{d.year, d.month, d.day, d.hour, d.minute, d.second};
    };
    // The year is stored as years since 1900, so 2024 becomes 124, while the month counts from 1.
    EXPECT_EQ(bytes(DateTimeToEngine(kMay6)), (std::vector<int>{124, 5, 6, 7, 8, 9}));
    EXPECT_EQ(bytes(DateTimeToEngine(950315.5)), (std::vector<int>{124, 11, 14, 12, 0, 0})) << "4501-11-14";
    const PackedDate none = DateTimeToEngine(0);
    // Date 0 means no date. Comparing all 14 raw bytes also covers the part after the seconds,
    // which the bytes helper above leaves out.
    EXPECT_EQ(std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&none),
                                        reinterpret_cast<const std::uint8_t*>(&none) + sizeof none),
              std::vector<std::uint8_t>(14, 0));
    EXPECT_NEAR(DateTimeFromEngine(DateTimeToEngine(kMay6)), kMay6, 1e-6);
    // Month 13, 29 February 2023 and hour 24 are each impossible; such a date reads as the current
    // time instead of raising. Two minutes of tolerance cover the time the test takes.
    for (const PackedDate& bad : {PackedDate{124, 13, 1, 0, 0, 0, {}}, PackedDate{123, 2, 29, 0, 0, 0, {}},
                                  PackedDate{124, 1, 1, 24, 0, 0, {}}})
        EXPECT_NEAR(DateTimeFromEngine(bad), Now(), 2 / 1440.0);

    EXPECT_EQ(AttributesFromEngine(0xFF),
              (TFileAttributes{ftReadOnly, ftHidden, ftSystem, ftDirectory, ftArchive, ftAdvancedHidden}))
        << "bits 0x08 and 0x80 have no member";
    // 0x51 is read-only, directory and advanced hidden, which all have members, so it survives
    // both ways. A value with bit 0x08 or 0x80 would lose that bit.
    EXPECT_EQ(AttributesToEngine(AttributesFromEngine(0x51)), 0x51);
}

} // namespace
