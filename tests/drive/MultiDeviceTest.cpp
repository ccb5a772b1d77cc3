#include "engine/drive/group/MultiDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/drive/CueSheet.h"
#include "engine/drive/SenseCode.h"
#include "engine/support/KLogger.h"
#include "engine/drive/TaskList.h"
#include "tests/testkit/FakeDevice.h"

using namespace DrvLib;

namespace {

class MultiDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetLogger()->Clear();
        auto firstDrive = std::make_unique<FakeDevice>("E:");
        auto secondDrive = std::make_unique<FakeDevice>("F:");
        first = firstDrive.get();
        second = secondDrive.get();
        group.AddDevice(std::move(firstDrive));
        group.AddDevice(std::move(secondDrive));
    }
    std::string Name()
    {
        KString name;
        return group.GetName(name).Utf8Str();
    }
    int Code() { return ErrorCodeFromDeviceSense(group); }

    MultiDevice group;
    FakeDevice* first;
    FakeDevice* second;
};

TEST_F(MultiDeviceTest, DescribesItselfAsOneDevice)
{
    group.AddDevice(nullptr);
    EXPECT_EQ(group.GetMemberCount(), 2);
    EXPECT_EQ(&group.GetMember(1), second);
    EXPECT_THROW(group.GetMember(2), std::out_of_range);
    const DeviceDescriptor& d = group.GetDescriptor();
    EXPECT_STREQ(d.driveString.Utf8Str(), "E:F:");
    EXPECT_EQ(d.hostAdapter, 0xFF);
    EXPECT_STREQ(d.vendor, "KV");
    EXPECT_STREQ(d.product, "MultiDevice");
    EXPECT_STREQ(d.revision, "1.0");
    KString letter(u"x");
    EXPECT_TRUE(group.GetDriveLetter(letter).IsEmpty());

    std::memcpy(first->inquiry + 8, "VENDOR  DRIVE PRODUCT   1.23", 28);
    uint8_t inquiry[kInquiryBytes] = {};
    ASSERT_TRUE(group.Inquiry(inquiry));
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
    struct Case {
        const char* op;
        std::function<bool()> run;
    };
    const std::vector<Case> cases = {
        {"TestUnitReady", [&] { return group.TestUnitReady(5000); }},
        {"LoadMedium", [&] { return group.LoadMedium(true); }},
        {"Blank", [&] { return group.Blank(1); }},
        {"SetWriteParams", [&] { return group.SetWriteParams(page); }},
        {"SetErrorRecoveryParams", [&] { return group.SetErrorRecoveryParams(recovery); }},
        {"CloseTrackSession", [&] { return group.CloseTrackSession(true); }},
        {"CloseTrackDVD", [&] { return group.CloseTrackDVD(2, 1); }},
        {"ReserveTrack", [&] { return group.ReserveTrack(1000, false); }},
        {"SendOPC", [&] { return group.SendOPC(); }},
        {"SendDVDStructure", [&] { return group.SendDVDStructure(0x0F, structure); }},
        {"LockMedium", [&] { return group.LockMedium(true); }},
        {"FormatUnit", [&] { return group.FormatUnit(format); }},
        {"WaitForReady", [&] { return group.WaitForReady(1000, 100); }},
        {"SetWriteSpeed", [&] { return group.SetWriteSpeed(2822); }},
        {"SetReadSpeed", [&] { return group.SetReadSpeed(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        first->calls.clear();
        second->calls.clear();
        second->failing = {};
        EXPECT_TRUE(c.run());
        EXPECT_EQ(first->calls, std::vector<std::string>{c.op});
        EXPECT_EQ(second->calls, std::vector<std::string>{c.op});
        EXPECT_EQ(Name(), "");

        second->failing = {c.op};
        EXPECT_FALSE(c.run());
        EXPECT_EQ(Code(), 235) << "the second drive's write error";
        EXPECT_EQ(Name(), "F:");
        EXPECT_EQ(Name(), "") << "the drive is named once";
    }
    first->failing = {"Blank"};
    second->calls.clear();
    EXPECT_FALSE(group.Blank(1));
    EXPECT_TRUE(second->calls.empty()) << "the first failure ends the command";
    EXPECT_EQ(Name(), "E:");
}

TEST_F(MultiDeviceTest, MediumTypesMustAgreeExceptCdRAndCdRw)
{
    struct Case {
        uint8_t a, b, expected;
        std::string marked;
        int code;
    };
    const std::vector<Case> cases = {
        {MediumType::CDR, MediumType::CDRW, MediumType::CDR, "", 200},
        {MediumType::CDRW, MediumType::CDR, MediumType::CDR, "", 200},
        {MediumType::DVDR, MediumType::DVDR, MediumType::DVDR, "", 200},
        {MediumType::CDR, MediumType::DVDR, MediumType::Unknown, "", 457},
        {MediumType::BDR, MediumType::Unknown, MediumType::Unknown, "F:", -1},
    };
    for (const Case& c : cases) {
        first->medium = c.a;
        second->medium = c.b;
        EXPECT_EQ(group.GetMediumType(), c.expected) << int(c.a) << " " << int(c.b);
        if (c.code >= 0) {
            EXPECT_EQ(Code(), c.code);
        }
        EXPECT_EQ(Name(), c.marked);
    }
}

TEST_F(MultiDeviceTest, DataReadsMustMatchOnEveryDrive)
{
    first->readData = {1, 2, 3};
    second->readData = {1, 2, 3};
    ScsiBuffer buffer(2048);
    EXPECT_TRUE(group.Read10(16, 1, buffer));
    EXPECT_EQ(buffer.Data()[2047], 2);

    second->readData = {1, 2, 4};
    EXPECT_FALSE(group.Read10(16, 1, buffer));
    EXPECT_EQ(Code(), 457);
    EXPECT_EQ(Name(), "") << "no drive is blamed for differing data";
    EXPECT_FALSE(group.ReadCD(16, 1, 0xF8, 0, buffer));
    EXPECT_EQ(Code(), 457);

    ScsiBuffer toc(12);
    EXPECT_FALSE(group.ReadTOC(0, toc, 1, false, 0));
    EXPECT_EQ(Name(), "F:");
    ScsiBuffer structure(8);
    EXPECT_FALSE(group.ReadDVDStructure(0, 0, 0, structure));
    EXPECT_EQ(Name(), "F:");

    first->failing = {"ReadSubChannel"};
    EXPECT_FALSE(group.ReadSubChannel(1, 0, structure));
    EXPECT_EQ(Name(), "E:");

    ScsiBuffer none(nullptr, 0);
    first->calls.clear();
    EXPECT_TRUE(group.Read10(16, 0, none));
    EXPECT_TRUE(first->calls.empty());
}

TEST_F(MultiDeviceTest, WriteSpeedsAreIntersectedWithinTheTolerance)
{
    for (uint32_t s : {2822u, 5645u})
        first->writeSpeeds.Insert(s);
    for (uint32_t s : {2823u, 4234u})
        second->writeSpeeds.Insert(s);
    SpeedList speeds;
    ASSERT_TRUE(group.GetWriteSpeeds(speeds));
    ASSERT_EQ(speeds.Size(), 1u);
    EXPECT_EQ(speeds[0].kbps, 2822u);
    uint32_t max = 0;
    ASSERT_TRUE(group.GetMaxWriteSpeed(max));
    EXPECT_EQ(max, 2822u);

    // A drive that can take any speed does not narrow the set.
    second->writeSpeeds.Clear();
    second->writeSpeeds.Insert(0xFFFFFFFEu);
    ASSERT_TRUE(group.GetWriteSpeeds(speeds));
    EXPECT_EQ(speeds.Size(), 2u);

    second->writeSpeeds.Clear();
    second->writeSpeeds.Insert(1385);
    ASSERT_TRUE(group.GetWriteSpeeds(speeds));
    EXPECT_TRUE(speeds.IsEmpty());
    EXPECT_FALSE(group.GetMaxWriteSpeed(max));
    EXPECT_EQ(Code(), 458);

    first->currentWriteSpeed = 2822;
    second->currentWriteSpeed = 2824;
    uint32_t current = 0;
    ASSERT_TRUE(group.GetCurrentWriteSpeed(current));
    EXPECT_EQ(current, 2822u);
    second->currentWriteSpeed = 4234;
    EXPECT_FALSE(group.GetCurrentWriteSpeed(current));
    EXPECT_EQ(Code(), 458);

    first->maxReadSpeed = 7056;
    second->maxReadSpeed = 5645;
    ASSERT_TRUE(group.GetMaxReadSpeed(current));
    EXPECT_EQ(current, 5645u);
    second->failing = {"GetCurrentReadSpeed"};
    EXPECT_FALSE(group.GetCurrentReadSpeed(current));
    EXPECT_EQ(Name(), "F:");
}

TEST_F(MultiDeviceTest, DiscInformationMergesToWhatEveryDriveAllows)
{
    // An empty disc and an appendable one with a session.
    StoreHost16(first->discInfo, 32);
    first->discInfo[2] = 0x10 | 0x00;            // erasable, empty
    second->discInfo[2] = 0x0C | 0x01;           // complete session, appendable
    StoreHost16(second->discInfo, 34);
    first->discInfo[3] = second->discInfo[3] = 1;
    first->discInfo[4] = 1;
    second->discInfo[4] = 2;
    first->discInfo[7] = 0xC0;
    second->discInfo[7] = 0x40;
    first->discInfo[12] = second->discInfo[12] = 0x55;
    StoreHost32(first->discInfo + 20, 359849);
    StoreHost32(second->discInfo + 20, 300000);
    uint8_t info[kDiscInformationBytes];
    ASSERT_TRUE(group.ReadDiscInformation(info));
    EXPECT_EQ(LoadHost16(info), 32);
    EXPECT_EQ(info[2] & 3, 0) << "disc status";
    EXPECT_EQ((info[2] >> 2) & 3, 0) << "last session state";
    EXPECT_EQ(info[2] & 0x10, 0) << "erasable only when both are";
    EXPECT_EQ(info[4], 1);
    EXPECT_EQ(info[7], 0x40);
    EXPECT_EQ(info[12], 0);
    EXPECT_EQ(LoadHost32(info + 20), 300000u);

    first->discInfo[2] = 0x02;                   // complete
    ASSERT_TRUE(group.ReadDiscInformation(info));
    EXPECT_EQ(info[2] & 3, 2);
    EXPECT_EQ((info[2] >> 2) & 3, 3);

    second->failing = {"ReadDiscInformation"};
    EXPECT_FALSE(group.ReadDiscInformation(info));
    EXPECT_EQ(Name(), "F:");
}

TEST_F(MultiDeviceTest, TrackInformationMustDescribeTheSameTrack)
{
    for (FakeDevice* d : {first, second}) {
        d->trackInfo[2] = 1;
        d->trackInfo[3] = 1;
        StoreHost32(d->trackInfo + 8, 0);
    }
    StoreHost32(first->trackInfo + 16, 1000);
    StoreHost32(second->trackInfo + 16, 900);
    StoreHost32(first->trackInfo + 24, 5000);
    StoreHost32(second->trackInfo + 24, 6000);
    uint8_t track[kTrackInformationBytes];
    ASSERT_TRUE(group.ReadTrackInformation(1, track, 1));
    EXPECT_EQ(LoadHost32(track + 16), 900u);
    EXPECT_EQ(LoadHost32(track + 24), 5000u);

    StoreHost32(second->trackInfo + 8, 16);
    EXPECT_FALSE(group.ReadTrackInformation(1, track, 1));
    EXPECT_EQ(Code(), 457);
    EXPECT_EQ(Name(), "");

    second->failing = {"ReadTrackInformation"};
    EXPECT_FALSE(group.ReadTrackInformation(1, track, 1));
    EXPECT_EQ(Name(), "F:") << "a failed read names its drive";
}

TEST_F(MultiDeviceTest, RequestSenseReportsTheFirstCodeAndTheLowestProgress)
{
    first->senseAnswer[15] = 0x80;
    PutBE16(first->senseAnswer + 16, 0x8000);
    second->senseAnswer[2] = 0x02;
    second->senseAnswer[12] = 0x04;
    second->senseAnswer[13] = 0x07;
    second->senseAnswer[15] = 0x80;
    PutBE16(second->senseAnswer + 16, 0x1000);
    uint8_t sense[kRequestSenseBytes];
    ASSERT_TRUE(group.RequestSense(sense));
    EXPECT_EQ(sense[2], 0x02);
    EXPECT_EQ(sense[12], 0x04);
    EXPECT_EQ(sense[13], 0x07);
    EXPECT_EQ(GetBE16(sense + 16), 0x1000);
}

TEST_F(MultiDeviceTest, CapabilitiesAreIntersected)
{
    std::memset(first->writeParams, 0xF0, sizeof first->writeParams);
    std::memset(second->writeParams, 0x3C, sizeof second->writeParams);
    uint8_t page[kWriteParamsPageBytes];
    ASSERT_TRUE(group.GetWriteParams(page));
    EXPECT_EQ(page[0], 0x30);

    first->capabilityMask = CapabilityMask(CapWriteCDR) | CapabilityMask(CapWriteDVDR);
    second->capabilityMask = CapabilityMask(CapWriteCDR) | CapabilityMask(CapWriteBlurayR);
    uint64_t mask = 0;
    ASSERT_TRUE(group.GetCapabilities(mask, ~uint64_t(0)));
    EXPECT_EQ(mask, CapabilityMask(CapWriteCDR));

    first->writeCapabilities[WriteCapabilities::CDTextWrite] = true;
    first->writeCapabilities[WriteCapabilities::DAORaw] = true;
    second->writeCapabilities[WriteCapabilities::DAORaw] = true;
    WriteCapabilities caps;
    ASSERT_TRUE(group.GetWriteCapabilities(caps));
    EXPECT_FALSE(caps[WriteCapabilities::CDTextWrite]);
    EXPECT_TRUE(caps[WriteCapabilities::DAORaw]);

    first->capabilities.bytes[10] = 0x3F;
    second->capabilities.bytes[10] = 0x0F;
    CapabilitiesRecord record;
    ASSERT_TRUE(group.GetCDDVDCapabilities(record));
    EXPECT_EQ(record.bytes[10], 0x0F);

    second->failing = {"GetCapabilities"};
    EXPECT_FALSE(group.GetCapabilities(mask, ~uint64_t(0)));
    EXPECT_EQ(Name(), "F:");
}

TEST_F(MultiDeviceTest, SizesAreTheSmallestAndBlockLengthsMustAgree)
{
    first->lastLba = 359847;
    second->lastLba = 300000;
    uint32_t lba = 0, length = 0;
    ASSERT_TRUE(group.ReadCapacity(&lba, &length));
    EXPECT_EQ(lba, 300000u);
    EXPECT_EQ(length, 2048u);
    second->blockLength = 2352;
    EXPECT_FALSE(group.ReadCapacity(&lba, &length));
    EXPECT_EQ(Name(), "F:");

    first->formatBlocks = 2295104;
    second->formatBlocks = 2294922;
    second->formatType = 2;
    uint32_t blocks = 0;
    uint8_t type = 0;
    ASSERT_TRUE(group.GetFormatCapacity(blocks, nullptr, &type));
    EXPECT_EQ(blocks, 2294922u);
    EXPECT_EQ(type, 2);

    first->bufferSize = 4 << 20;
    first->bufferFree = 1 << 20;
    second->bufferSize = 2 << 20;
    second->bufferFree = 2 << 20;
    uint32_t size = 0, free = 0;
    ASSERT_TRUE(group.ReadBufferCapacity(&size, &free));
    EXPECT_EQ(size, 2u << 20);
    EXPECT_EQ(free, 1u << 20);
}

TEST_F(MultiDeviceTest, AnswersThatNeedNoDriveOrEveryDrive)
{
    uint8_t page[kErrorRecoveryPageBytes];
    first->recoveryParams[2] = 0x11;
    second->recoveryParams[2] = 0x22;
    ASSERT_TRUE(group.GetErrorRecoveryParams(page));
    EXPECT_EQ(page[2], 0x11);

    second->powActive = true;
    EXPECT_FALSE(group.IsPOWActive());
    EXPECT_EQ(Code(), 457);
    first->powActive = true;
    EXPECT_TRUE(group.IsPOWActive());

    // Every drive is asked; the last one that failed is marked.
    first->failing = {"SetRegionalCode"};
    second->calls.clear();
    EXPECT_FALSE(group.SetRegionalCode(2));
    EXPECT_EQ(second->calls, std::vector<std::string>{"SetRegionalCode"});
    EXPECT_EQ(Name(), "E:");

    TaskList tasks(false, false);
    first->exclusiveCode = 183;
    second->calls.clear();
    EXPECT_EQ(group.BeginExclusiveUse(tasks), 183);
    EXPECT_TRUE(second->calls.empty());
    first->exclusiveCode = 0;
    EXPECT_EQ(group.EndExclusiveUse(tasks), 0);

    ScsiBuffer event(8);
    EXPECT_FALSE(group.GetEventStatusNotification(0x10, event));
    EXPECT_TRUE(group.StartStopUnit(2));
    EXPECT_FALSE(group.FlushCache(1000, false)) << "nothing was written";
}

TEST_F(MultiDeviceTest, WritesGoThroughTheWriterAndFlushFinishesIt)
{
    std::vector<uint8_t> data(32 * 2048, 0x5A);
    ScsiBuffer buffer(data.data(), uint32_t(data.size()));
    for (uint32_t lba = 0; lba < 256; lba += 32)
        while (!group.Write10(lba, 32, buffer))
            ASSERT_EQ(Code(), ErrorCodeFromDeviceSense(group)) << "long write in progress";
    uint32_t size = 0, free = 0;
    ASSERT_TRUE(group.ReadBufferCapacity(&size, &free));
    EXPECT_EQ(size, 2097152u) << "answered from the writer's ring";
    EXPECT_TRUE(group.FlushCache(1000, false));
    EXPECT_EQ(first->writes.size(), 8u);
    EXPECT_EQ(second->writes.size(), 8u);
    EXPECT_FALSE(group.FlushCache(1000, false)) << "the writer is gone";

    // A write after a flush makes a new writer.
    ASSERT_TRUE(group.Write10(256, 32, buffer));
    EXPECT_TRUE(group.FlushCache(1000, false));
    EXPECT_EQ(second->writes.size(), 9u);
}

TEST_F(MultiDeviceTest, AFailedMemberFailsTheFlushAndIsNamed)
{
    second->failing = {"Write10"};
    std::vector<uint8_t> data(2048, 1);
    ScsiBuffer buffer(data.data(), 2048);
    ASSERT_TRUE(group.Write10(0, 1, buffer));
    EXPECT_FALSE(group.FlushCache(1000, false));
    EXPECT_EQ(Code(), 235);
    EXPECT_EQ(Name(), "F:");
    EXPECT_EQ(first->writes.size(), 1u);
}

TEST_F(MultiDeviceTest, RawWriteParametersMakeARawWriter)
{
    StoreHost32(first->discInfo + 16, 97u << 16 | 30u << 8); // lead-in from -11400
    StoreHost32(second->discInfo + 16, 97u << 16 | 30u << 8);
    uint8_t page[kWriteParamsPageBytes] = {};
    page[2] = 0x03; // raw
    ASSERT_TRUE(group.SetWriteParams(page));
    std::vector<uint8_t> data(26 * 2352, 2);
    ScsiBuffer buffer(data.data(), uint32_t(data.size()));
    ASSERT_TRUE(group.Write10(uint32_t(-11450), 26, buffer));
    ASSERT_TRUE(group.Write10(uint32_t(-11400), 26, buffer));
    EXPECT_TRUE(group.FlushCache(1000, false));
    ASSERT_EQ(first->writes.size(), 1u);
    EXPECT_EQ(int32_t(first->writes[0].lba), -11400);
}

} // namespace
