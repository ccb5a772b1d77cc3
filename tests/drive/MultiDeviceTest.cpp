/*
 * Drives a group of two fake devices through the single-device interface and checks how their
 * answers become one. Depending on the command, the group forwards to both drives, compares their
 * data, or merges values by minimum or intersection. After a failure the tests read the error code
 * from the group's sense and the responsible drive from GetName, which is empty when the drives
 * merely disagree. Writes take another path: they are queued in a writer, and FlushCache delivers
 * the rest and reports the outcome.
 */
#include "engine/drive/group/MultiDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/drive/disc/CueSheet.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/support/logging/KLogger.h"
#include "engine/drive/jobs/TaskList.h"
#include "tests/testkit/FakeDevice.h"

using namespace DrvLib;

namespace {

// The group owns both drives; the raw pointers are kept to script answers and inspect calls, and
// stay valid as long as m_group does.
class MultiDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetLogger()->Clear();
        auto firstDrive = std::make_unique<FakeDevice>("E:");
        auto secondDrive = std::make_unique<FakeDevice>("F:");
        m_first = firstDrive.get();
        m_second = secondDrive.get();
        m_group.AddDevice(std::move(firstDrive));
        m_group.AddDevice(std::move(secondDrive));
    }
    // Reading the name also clears the mark, so a second call gives an empty string. Call it once
    // per failure and keep the result if it is needed again.
    std::string Name()
    {
        KString name;
        return m_group.GetName(name).Utf8Str();
    }
    int Code() { return ErrorCodeFromDeviceSense(m_group); }

    MultiDevice m_group;
    FakeDevice* m_first;
    FakeDevice* m_second;
};

TEST_F(MultiDeviceTest, DescribesItselfAsOneDevice)
{
    // A null device is ignored, which leaves the count at two.
    m_group.AddDevice(nullptr);
    EXPECT_EQ(m_group.GetMemberCount(), 2);
    EXPECT_EQ(&m_group.GetMember(1), m_second);
    EXPECT_THROW(m_group.GetMember(2), std::out_of_range);
    const DeviceDescriptor& d = m_group.GetDescriptor();
    EXPECT_STREQ(d.driveString.Utf8Str(), "E:F:");
    EXPECT_EQ(d.hostAdapter, 0xFF);
    EXPECT_STREQ(d.vendor, "KV");
    EXPECT_STREQ(d.product, "MultiDevice");
    EXPECT_STREQ(d.revision, "1.0");
    // Starts out non-empty to show that the group clears the string.
    KString letter(u"x");
    EXPECT_TRUE(m_group.GetDriveLetter(letter).IsEmpty());

    // The 28 bytes fill vendor (8), product (16) and revision (4) of the first drive's answer.
    // None of them may show through, as the group puts its own zero-terminated strings there.
    std::memcpy(m_first->inquiry + 8, "VENDOR  DRIVE PRODUCT   1.23", 28);
    uint8_t inquiry[kInquiryBytes] = {};
    ASSERT_TRUE(m_group.Inquiry(inquiry));
    EXPECT_STREQ(reinterpret_cast<char*>(inquiry + 8), "KV");
    EXPECT_STREQ(reinterpret_cast<char*>(inquiry + 16), "MultiDevice");
    EXPECT_STREQ(reinterpret_cast<char*>(inquiry + 32), "1.0");
}

// Commands to every drive: the first failing drive ends the command and is
// named once.
TEST_F(MultiDeviceTest, CommandsReachEveryDriveAndAFailureNamesTheDrive)
{
    uint8_t page[kWriteParamsPageBytes] = {};
    uint8_t recovery[kErrorRecoveryPageBytes] = {};
    FormatUnitList format;
    ScsiBuffer structure(8);
    // The op string does two jobs: it is the name the fake drive records in its calls, and the key
    // that makes that same command fail.
    struct Case {
        const char* op;
        std::function<bool()> run;
    };
    const std::vector<Case> cases = {
        {"TestUnitReady", [&] { return m_group.TestUnitReady(5000); }},
        {"LoadMedium", [&] { return m_group.LoadMedium(true); }},
        {"Blank", [&] { return m_group.Blank(1); }},
        {"SetWriteParams", [&] { return m_group.SetWriteParams(page); }},
        {"SetErrorRecoveryParams", [&] { return m_group.SetErrorRecoveryParams(recovery); }},
        {"CloseTrackSession", [&] { return m_group.CloseTrackSession(true); }},
        {"CloseTrackDVD", [&] { return m_group.CloseTrackDVD(2, 1); }},
        {"ReserveTrack", [&] { return m_group.ReserveTrack(1000, false); }},
        {"SendOPC", [&] { return m_group.SendOPC(); }},
        {"SendDVDStructure", [&] { return m_group.SendDVDStructure(0x0F, structure); }},
        {"LockMedium", [&] { return m_group.LockMedium(true); }},
        {"FormatUnit", [&] { return m_group.FormatUnit(format); }},
        {"WaitForReady", [&] { return m_group.WaitForReady(1000, 100); }},
        {"SetWriteSpeed", [&] { return m_group.SetWriteSpeed(2822); }},
        {"SetReadSpeed", [&] { return m_group.SetReadSpeed(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        m_first->calls.clear();
        m_second->calls.clear();
        // The previous round left the second drive failing, so this has to be reset before the
        // success run.
        m_second->failing = {};
        EXPECT_TRUE(c.run());
        // Comparing the whole list also proves that the command was sent exactly once and that no
        // other command went with it.
        EXPECT_EQ(m_first->calls, std::vector<std::string>{c.op});
        EXPECT_EQ(m_second->calls, std::vector<std::string>{c.op});
        EXPECT_EQ(Name(), "");

        m_second->failing = {c.op};
        EXPECT_FALSE(c.run());
        EXPECT_EQ(Code(), 235) << "the second drive's write error";
        EXPECT_EQ(Name(), "F:");
        EXPECT_EQ(Name(), "") << "the drive is named once";
    }
    // With the failure on the first drive, the second must not be reached at all, so a group
    // command can leave the drives in different states.
    m_first->failing = {"Blank"};
    m_second->calls.clear();
    EXPECT_FALSE(m_group.Blank(1));
    EXPECT_TRUE(m_second->calls.empty()) << "the first failure ends the command";
    EXPECT_EQ(Name(), "E:");
}

TEST_F(MultiDeviceTest, MediumTypesMustAgreeExceptCdRAndCdRw)
{
    struct Case {
        uint8_t a, b, expected;
        std::string marked;
        int code;
    };
    // CD-R and CD-RW combine to CD-R in either order. Other differing types give code 457 and mark
    // no drive, whereas a drive that reports Unknown is marked itself. A code of -1 means the code
    // is not checked.
    const std::vector<Case> cases = {
        {MediumType::CDR, MediumType::CDRW, MediumType::CDR, "", 200},
        {MediumType::CDRW, MediumType::CDR, MediumType::CDR, "", 200},
        {MediumType::DVDR, MediumType::DVDR, MediumType::DVDR, "", 200},
        {MediumType::CDR, MediumType::DVDR, MediumType::Unknown, "", 457},
        {MediumType::BDR, MediumType::Unknown, MediumType::Unknown, "F:", -1},
    };
    for (const Case& c : cases) {
        m_first->medium = c.a;
        m_second->medium = c.b;
        EXPECT_EQ(m_group.GetMediumType(), c.expected) << int(c.a) << " " << int(c.b);
        if (c.code >= 0) {
            EXPECT_EQ(Code(), c.code);
        }
        EXPECT_EQ(Name(), c.marked);
    }
}

TEST_F(MultiDeviceTest, DataReadsMustMatchOnEveryDrive)
{
    m_first->readData = {1, 2, 3};
    m_second->readData = {1, 2, 3};
    ScsiBuffer buffer(2048);
    EXPECT_TRUE(m_group.Read10(16, 1, buffer));
    // The fake drive repeats its pattern over the buffer: 2047 % 3 is 1, so the last byte is the
    // second value, 2.
    EXPECT_EQ(buffer.Data()[2047], 2);

    m_second->readData = {1, 2, 4};
    EXPECT_FALSE(m_group.Read10(16, 1, buffer));
    EXPECT_EQ(Code(), 457);
    EXPECT_EQ(Name(), "") << "no drive is blamed for differing data";
    EXPECT_FALSE(m_group.ReadCD(16, 1, 0xF8, 0, buffer));
    EXPECT_EQ(Code(), 457);

    ScsiBuffer toc(12);
    // The differing data is still in place, but these reads handle it otherwise than Read10 and
    // ReadCD: the second drive is named.
    EXPECT_FALSE(m_group.ReadTOC(0, toc, 1, false, 0));
    EXPECT_EQ(Name(), "F:");
    ScsiBuffer structure(8);
    EXPECT_FALSE(m_group.ReadDVDStructure(0, 0, 0, structure));
    EXPECT_EQ(Name(), "F:");

    m_first->failing = {"ReadSubChannel"};
    EXPECT_FALSE(m_group.ReadSubChannel(1, 0, structure));
    EXPECT_EQ(Name(), "E:");

    // A read of zero blocks succeeds without a buffer and without asking the drives.
    ScsiBuffer none(nullptr, 0);
    m_first->calls.clear();
    EXPECT_TRUE(m_group.Read10(16, 0, none));
    EXPECT_TRUE(m_first->calls.empty());
}

TEST_F(MultiDeviceTest, WriteSpeedsAreIntersectedWithinTheTolerance)
{
    for (uint32_t s : {2822u, 5645u})
        m_first->writeSpeeds.Insert(s);
    for (uint32_t s : {2823u, 4234u})
        m_second->writeSpeeds.Insert(s);
    SpeedList speeds;
    ASSERT_TRUE(m_group.GetWriteSpeeds(speeds));
    ASSERT_EQ(speeds.Size(), 1u);
    // 2822 and 2823 are within the tolerance of 2 and count as one speed, reported with the first
    // drive's value. 5645 and 4234 have no partner and drop out.
    EXPECT_EQ(speeds[0].kbps, 2822u);
    uint32_t max = 0;
    ASSERT_TRUE(m_group.GetMaxWriteSpeed(max));
    EXPECT_EQ(max, 2822u);

    // A drive that can take any speed does not narrow the set.
    m_second->writeSpeeds.Clear();
    m_second->writeSpeeds.Insert(0xFFFFFFFEu);
    ASSERT_TRUE(m_group.GetWriteSpeeds(speeds));
    EXPECT_EQ(speeds.Size(), 2u);

    m_second->writeSpeeds.Clear();
    m_second->writeSpeeds.Insert(1385);
    // An empty intersection is a valid answer for the list, but asking for the maximum of it fails
    // with 458.
    ASSERT_TRUE(m_group.GetWriteSpeeds(speeds));
    EXPECT_TRUE(speeds.IsEmpty());
    EXPECT_FALSE(m_group.GetMaxWriteSpeed(max));
    EXPECT_EQ(Code(), 458);

    m_first->currentWriteSpeed = 2822;
    // 2824 is just within the tolerance, so the drives agree and the first drive's 2822 is
    // returned; 4234 below is a real mismatch.
    m_second->currentWriteSpeed = 2824;
    uint32_t current = 0;
    ASSERT_TRUE(m_group.GetCurrentWriteSpeed(current));
    EXPECT_EQ(current, 2822u);
    m_second->currentWriteSpeed = 4234;
    EXPECT_FALSE(m_group.GetCurrentWriteSpeed(current));
    EXPECT_EQ(Code(), 458);

    m_first->maxReadSpeed = 7056;
    m_second->maxReadSpeed = 5645;
    // Maximum read speeds need not match: the slower drive sets the limit.
    ASSERT_TRUE(m_group.GetMaxReadSpeed(current));
    EXPECT_EQ(current, 5645u);
    m_second->failing = {"GetCurrentReadSpeed"};
    EXPECT_FALSE(m_group.GetCurrentReadSpeed(current));
    EXPECT_EQ(Name(), "F:");
}

TEST_F(MultiDeviceTest, DiscInformationMergesToWhatEveryDriveAllows)
{
    // An empty disc and an appendable one with a session.
    StoreHost16(m_first->discInfo, 32);
    m_first->discInfo[2] = 0x10 | 0x00;  // erasable, empty
    m_second->discInfo[2] = 0x0C | 0x01; // complete session, appendable
    StoreHost16(m_second->discInfo, 34);
    m_first->discInfo[3] = m_second->discInfo[3] = 1;
    m_first->discInfo[4] = 1;
    m_second->discInfo[4] = 2;
    // Byte 7 is combined bit by bit: 0xC0 and 0x40 leave 0x40.
    m_first->discInfo[7] = 0xC0;
    m_second->discInfo[7] = 0x40;
    // Both drives hold the same value here, yet the merged record has zero in this byte.
    m_first->discInfo[12] = m_second->discInfo[12] = 0x55;
    StoreHost32(m_first->discInfo + 20, 359849);
    StoreHost32(m_second->discInfo + 20, 300000);
    uint8_t info[kDiscInformationBytes];
    ASSERT_TRUE(m_group.ReadDiscInformation(info));
    EXPECT_EQ(LoadHost16(info), 32);
    // The lower state wins in both fields: status 0 against 1 gives 0, and session state 0 against
    // 3 gives 0.
    EXPECT_EQ(info[2] & 3, 0) << "disc status";
    EXPECT_EQ((info[2] >> 2) & 3, 0) << "last session state";
    EXPECT_EQ(info[2] & 0x10, 0) << "erasable only when both are";
    EXPECT_EQ(info[4], 1);
    EXPECT_EQ(info[7], 0x40);
    EXPECT_EQ(info[12], 0);
    EXPECT_EQ(LoadHost32(info + 20), 300000u);

    // Completeness overrides the lower-state rule. The statuses are now 2 and 1 and the session
    // bits 0 and 3, but one complete disc makes the merged disc complete, with session state 3.
    m_first->discInfo[2] = 0x02; // complete
    ASSERT_TRUE(m_group.ReadDiscInformation(info));
    EXPECT_EQ(info[2] & 3, 2);
    EXPECT_EQ((info[2] >> 2) & 3, 3);

    m_second->failing = {"ReadDiscInformation"};
    EXPECT_FALSE(m_group.ReadDiscInformation(info));
    EXPECT_EQ(Name(), "F:");
}

TEST_F(MultiDeviceTest, TrackInformationMustDescribeTheSameTrack)
{
    // Track number, session and start address are set alike, so the two records describe the same
    // track and can be merged.
    for (FakeDevice* d : {m_first, m_second}) {
        d->trackInfo[2] = 1;
        d->trackInfo[3] = 1;
        StoreHost32(d->trackInfo + 8, 0);
    }
    StoreHost32(m_first->trackInfo + 16, 1000);
    StoreHost32(m_second->trackInfo + 16, 900);
    StoreHost32(m_first->trackInfo + 24, 5000);
    StoreHost32(m_second->trackInfo + 24, 6000);
    uint8_t track[kTrackInformationBytes];
    ASSERT_TRUE(m_group.ReadTrackInformation(1, track, 1));
    // The minimum is taken for each field separately, so one record can mix drives: 900 comes from
    // the second, 5000 from the first.
    EXPECT_EQ(LoadHost32(track + 16), 900u);
    EXPECT_EQ(LoadHost32(track + 24), 5000u);

    // A different start address means a different track, so there is nothing to merge: the read
    // fails with 457 and no drive is named.
    StoreHost32(m_second->trackInfo + 8, 16);
    EXPECT_FALSE(m_group.ReadTrackInformation(1, track, 1));
    EXPECT_EQ(Code(), 457);
    EXPECT_EQ(Name(), "");

    m_second->failing = {"ReadTrackInformation"};
    EXPECT_FALSE(m_group.ReadTrackInformation(1, track, 1));
    EXPECT_EQ(Name(), "F:") << "a failed read names its drive";
}

TEST_F(MultiDeviceTest, RequestSenseReportsTheFirstCodeAndTheLowestProgress)
{
    // The first drive is given progress only, the second a code and progress. The merged answer
    // takes the code from the drive that has one and the lower progress, 0x1000 instead of 0x8000.
    // Bit 0x80 of byte 15 marks the progress field as valid.
    m_first->senseAnswer[15] = 0x80;
    Bytes::PutBE16(m_first->senseAnswer + 16, 0x8000);
    m_second->senseAnswer[2] = 0x02;
    m_second->senseAnswer[12] = 0x04;
    m_second->senseAnswer[13] = 0x07;
    m_second->senseAnswer[15] = 0x80;
    Bytes::PutBE16(m_second->senseAnswer + 16, 0x1000);
    uint8_t sense[kRequestSenseBytes];
    ASSERT_TRUE(m_group.RequestSense(sense));
    EXPECT_EQ(sense[2], 0x02);
    EXPECT_EQ(sense[12], 0x04);
    EXPECT_EQ(sense[13], 0x07);
    EXPECT_EQ(Bytes::GetBE16(sense + 16), 0x1000);
}

TEST_F(MultiDeviceTest, CapabilitiesAreIntersected)
{
    std::memset(m_first->writeParams, 0xF0, sizeof m_first->writeParams);
    std::memset(m_second->writeParams, 0x3C, sizeof m_second->writeParams);
    uint8_t page[kWriteParamsPageBytes];
    ASSERT_TRUE(m_group.GetWriteParams(page));
    // Bits supported by both drives remain: 0xF0 and 0x3C have 0x30 in common.
    EXPECT_EQ(page[0], 0x30);

    m_first->capabilityMask = CapabilityMask(CapWriteCDR) | CapabilityMask(CapWriteDVDR);
    m_second->capabilityMask = CapabilityMask(CapWriteCDR) | CapabilityMask(CapWriteBlurayR);
    uint64_t mask = 0;
    ASSERT_TRUE(m_group.GetCapabilities(mask, ~uint64_t(0)));
    EXPECT_EQ(mask, CapabilityMask(CapWriteCDR));

    // Only the first drive can write CD-Text, so the group cannot; raw DAO is set on both and
    // stays.
    m_first->writeCapabilities[WriteCapabilities::CDTextWrite] = true;
    m_first->writeCapabilities[WriteCapabilities::DAORaw] = true;
    m_second->writeCapabilities[WriteCapabilities::DAORaw] = true;
    WriteCapabilities caps;
    ASSERT_TRUE(m_group.GetWriteCapabilities(caps));
    EXPECT_FALSE(caps[WriteCapabilities::CDTextWrite]);
    EXPECT_TRUE(caps[WriteCapabilities::DAORaw]);

    m_first->capabilities.bytes[10] = 0x3F;
    m_second->capabilities.bytes[10] = 0x0F;
    CapabilitiesRecord record;
    ASSERT_TRUE(m_group.GetCDDVDCapabilities(record));
    EXPECT_EQ(record.bytes[10], 0x0F);

    m_second->failing = {"GetCapabilities"};
    EXPECT_FALSE(m_group.GetCapabilities(mask, ~uint64_t(0)));
    EXPECT_EQ(Name(), "F:");
}

TEST_F(MultiDeviceTest, SizesAreTheSmallestAndBlockLengthsMustAgree)
{
    m_first->lastLba = 359847;
    m_second->lastLba = 300000;
    uint32_t lba = 0, length = 0;
    ASSERT_TRUE(m_group.ReadCapacity(&lba, &length));
    EXPECT_EQ(lba, 300000u);
    EXPECT_EQ(length, 2048u);
    // Capacities may differ, but block lengths may not. The drive that deviates from the first is
    // named.
    m_second->blockLength = 2352;
    EXPECT_FALSE(m_group.ReadCapacity(&lba, &length));
    EXPECT_EQ(Name(), "F:");

    m_first->formatBlocks = 2295104;
    m_second->formatBlocks = 2294922;
    m_second->formatType = 2;
    uint32_t blocks = 0;
    uint8_t type = 0;
    ASSERT_TRUE(m_group.GetFormatCapacity(blocks, nullptr, &type));
    EXPECT_EQ(blocks, 2294922u);
    // The format type reported is that of the drive with the smaller capacity.
    EXPECT_EQ(type, 2);

    m_first->bufferSize = 4 << 20;
    m_first->bufferFree = 1 << 20;
    m_second->bufferSize = 2 << 20;
    m_second->bufferFree = 2 << 20;
    uint32_t size = 0, free = 0;
    ASSERT_TRUE(m_group.ReadBufferCapacity(&size, &free));
    // Size and free space are minimised independently: 2 MiB comes from the second drive and 1 MiB
    // free from the first.
    EXPECT_EQ(size, 2u << 20);
    EXPECT_EQ(free, 1u << 20);
}

TEST_F(MultiDeviceTest, AnswersThatNeedNoDriveOrEveryDrive)
{
    uint8_t page[kErrorRecoveryPageBytes];
    m_first->recoveryParams[2] = 0x11;
    m_second->recoveryParams[2] = 0x22;
    ASSERT_TRUE(m_group.GetErrorRecoveryParams(page));
    // Recovery parameters are not compared; the first drive's page stands for the group even
    // though the second differs.
    EXPECT_EQ(page[2], 0x11);

    // One active drive out of two is a disagreement, so the answer is false with code 457. It
    // becomes true once both are active.
    m_second->powActive = true;
    EXPECT_FALSE(m_group.IsPOWActive());
    EXPECT_EQ(Code(), 457);
    m_first->powActive = true;
    EXPECT_TRUE(m_group.IsPOWActive());

    // Every drive is asked; the last one that failed is marked.
    m_first->failing = {"SetRegionalCode"};
    m_second->calls.clear();
    EXPECT_FALSE(m_group.SetRegionalCode(2));
    EXPECT_EQ(m_second->calls, std::vector<std::string>{"SetRegionalCode"});
    EXPECT_EQ(Name(), "E:");

    TaskList tasks(false, false);
    m_first->exclusiveCode = 183;
    m_second->calls.clear();
    // A non-zero code ends the round at once and is returned as it is, so the second drive is not
    // asked.
    EXPECT_EQ(m_group.BeginExclusiveUse(tasks), 183);
    EXPECT_TRUE(m_second->calls.empty());
    m_first->exclusiveCode = 0;
    EXPECT_EQ(m_group.EndExclusiveUse(tasks), 0);

    ScsiBuffer event(8);
    EXPECT_FALSE(m_group.GetEventStatusNotification(0x10, event));
    EXPECT_TRUE(m_group.StartStopUnit(2));
    EXPECT_FALSE(m_group.FlushCache(1000, false)) << "nothing was written";
}

TEST_F(MultiDeviceTest, WritesGoThroughTheWriterAndFlushFinishesIt)
{
    std::vector<uint8_t> data(32 * 2048, 0x5A);
    ScsiBuffer buffer(data.data(), uint32_t(data.size()));
    // 256 blocks in chunks of 32 make eight writes, which is the number each drive must have
    // received after the flush. A refused chunk is offered again at the same address.
    for (uint32_t lba = 0; lba < 256; lba += 32)
        while (!m_group.Write10(lba, 32, buffer))
            ASSERT_EQ(Code(), ErrorCodeFromDeviceSense(m_group)) << "long write in progress";
    uint32_t size = 0, free = 0;
    ASSERT_TRUE(m_group.ReadBufferCapacity(&size, &free));
    EXPECT_EQ(size, 2097152u) << "answered from the writer's ring";
    // The flush has to come before the write counts are read, because accepted blocks may still be
    // waiting in the ring.
    EXPECT_TRUE(m_group.FlushCache(1000, false));
    EXPECT_EQ(m_first->writes.size(), 8u);
    EXPECT_EQ(m_second->writes.size(), 8u);
    EXPECT_FALSE(m_group.FlushCache(1000, false)) << "the writer is gone";

    // A write after a flush makes a new writer.
    ASSERT_TRUE(m_group.Write10(256, 32, buffer));
    EXPECT_TRUE(m_group.FlushCache(1000, false));
    // The fake drives keep their records across writers: eight writes from before plus this one.
    EXPECT_EQ(m_second->writes.size(), 9u);
}

TEST_F(MultiDeviceTest, AFailedMemberFailsTheFlushAndIsNamed)
{
    m_second->failing = {"Write10"};
    std::vector<uint8_t> data(2048, 1);
    ScsiBuffer buffer(data.data(), 2048);
    // The write is accepted although the second drive will fail it, since it is only queued at
    // this point. The error surfaces at the flush, and the healthy drive still gets its block.
    ASSERT_TRUE(m_group.Write10(0, 1, buffer));
    EXPECT_FALSE(m_group.FlushCache(1000, false));
    EXPECT_EQ(Code(), 235);
    EXPECT_EQ(Name(), "F:");
    EXPECT_EQ(m_first->writes.size(), 1u);
}

TEST_F(MultiDeviceTest, RawWriteParametersMakeARawWriter)
{
    // 97:30:00 is (97 * 60 + 30) * 75 = 438750 frames. Subtracting 100 minutes (450000) and the
    // 150 frame offset gives -11400.
    StoreHost32(m_first->discInfo + 16, 97u << 16 | 30u << 8); // lead-in from -11400
    StoreHost32(m_second->discInfo + 16, 97u << 16 | 30u << 8);
    uint8_t page[kWriteParamsPageBytes] = {};
    page[2] = 0x03; // raw
    // The parameters must be set before the first write, because that write creates the writer and
    // raw mode changes the block size to 2352 bytes.
    ASSERT_TRUE(m_group.SetWriteParams(page));
    std::vector<uint8_t> data(26 * 2352, 2);
    ScsiBuffer buffer(data.data(), uint32_t(data.size()));
    // These 26 blocks end at -11425, before the lead-in starts. They are accepted but do not reach
    // the drives, so only the next call shows up as a write.
    ASSERT_TRUE(m_group.Write10(uint32_t(-11450), 26, buffer));
    ASSERT_TRUE(m_group.Write10(uint32_t(-11400), 26, buffer));
    EXPECT_TRUE(m_group.FlushCache(1000, false));
    ASSERT_EQ(m_first->writes.size(), 1u);
    // Negative addresses travel as unsigned values, so the address is converted back before the
    // comparison.
    EXPECT_EQ(int32_t(m_first->writes[0].lba), -11400);
}

} // namespace
