// Command execution of a drive: the failure line, the quirks, the checked
// GET CONFIGURATION, the mode pages and the drive description.
#include <cstring>

#include "engine/drive/device/DriveShellService.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/time/Timestamp.h"
#include "tests/drive/ScriptedDeviceFixture.h"
#include "tests/testkit/PackedField.h"

using namespace DrvLib;

TEST_F(ScriptedDeviceTest, FailedCommandWritesOneLineWithTheSense)
{
    ScsiBuffer buffer(2048);
    // READ(10) carries the address 16 in bytes 2 to 5 and the count 1 in bytes 7 and 8. Sense
    // 03/11/00 maps to the error for an unrecovered read.
    m_channel.Expect({0x28, 0, 0, 0, 0, 16, 0, 0, 1, 0}).In(2048).Fails(0x03, 0x11, 0x00);
    EXPECT_FALSE(m_device.Read10(16, 1, buffer));
    EXPECT_EQ(ErrorCodeFromDeviceSense(m_device), ErrUnrecoveredRead);
    // Commands that never reach the drive (an adapter error, then a failed
    // transport) keep nothing of the read error before them.
    m_channel.Expect({0x00, 0, 0, 0, 0, 0}).Timeout(5).Undelivered(0x07);
    EXPECT_FALSE(m_device.TestUnitReady(5000));
    EXPECT_EQ(ErrorCodeFromDeviceSense(m_device), ErrCommandNotDelivered);
    // A leftover 03/11/00 would pass for a new read error, so the sense has to read as zeros after
    // a command that was not delivered.
    EXPECT_EQ(SenseCode(m_device.GetSenseData()).ToString(), KString(u"00/00/00"));
    EXPECT_EQ(m_device.GetLastStatus().hostAdapter, 0x07);
    // The host status is 00 this time, so the failure must be recognised by the missing delivery
    // and not by a nonzero status.
    m_channel.Expect({0x00, 0, 0, 0, 0, 0}).Timeout(5).Undelivered();
    EXPECT_FALSE(m_device.TestUnitReady(5000));
    EXPECT_EQ(ErrorCodeFromDeviceSense(m_device), ErrCommandNotDelivered);
    m_channel.Expect({0x00, 0, 0, 0, 0, 0}).Timeout(5);
    EXPECT_TRUE(m_device.TestUnitReady(5000));
    EXPECT_EQ(EngineLogLines(),
              (std::vector<std::string>{
                  "PhysicalDevice(E: VENDOR   PRODUCT MODEL)::Read10 failed : 03/11/00",
                  "PhysicalDevice(E: VENDOR   PRODUCT MODEL)::TestUnitReady failed : not delivered, host status 07",
                  "PhysicalDevice(E: VENDOR   PRODUCT MODEL)::TestUnitReady failed : not delivered, host status 00",
              }));
    EXPECT_EQ(m_device.GetLastStatus().completion, kCompletionDone);
}

TEST(PhysicalDeviceLogTest, DriveTextsAreLoggedAsText)
{
    GetLogger()->Clear();
    ScriptedCommandChannel channel;
    // Vendor and product may hold percent signs, which have to reach the log unchanged and not be
    // read as format specifiers. In the log line the vendor keeps its padding to 8 characters and
    // the product loses its trailing blanks.
    TargetPhysicalDevice device(channel, MakeDescriptor("F:", "ACME%s  ", "100%d DRIVE     "));
    channel.Expect({0x01, 0, 0, 0, 0, 0}).Fails(0x02, 0x04, 0x01);
    EXPECT_FALSE(device.Rewind());
    EXPECT_EQ(EngineLogLines(),
              (std::vector<std::string>{"PhysicalDevice(F: ACME%s   100%d DRIVE)::Rewind failed : 02/04/01"}));
    EXPECT_EQ(device.GetLastStatus().completion, kCompletionError);
    EXPECT_EQ(device.GetLastStatus().target, 2);
}

TEST(PhysicalDeviceQuirkTest, ProductAndVendorStringsByteExact)
{
    struct Case {
        const char* vendor;
        const char* product;
        bool immedCloseTrack;
        bool slowReady;
    };
    // Blanks and positions count. SlowReady matches UJDA or TDK from the second character on, so
    // XUJDA750 and XTDK are slow while UJDA750 and TDK are not. CDRW321040X goes without the Immed
    // bit only when no padding follows. The DVR names need both blanks after DVD-RW, and DVR-104
    // its trailing blank too.
    const Case cases[] = {
        {"VENDOR  ", "PRODUCT         ", true, false}, {"VENDOR  ", "XUJDA750        ", true, true},
        {"VENDOR  ", "UJDA750         ", true, false}, // characters 2-5 are JDA7
        {"XTDK    ", "PRODUCT         ", true, true},  {"TDK     ", "PRODUCT         ", true, false},
        {"VENDOR  ", "CDRW321040X", false, false},     {"VENDOR  ", "CDRW321040X     ", true, false},
        {"VENDOR  ", "DVD-RW  DVR-103 ", true, true},  {"VENDOR  ", "DVD-RW  DVR-K12D", true, true},
        {"VENDOR  ", "DVD-RW  DVR-104 ", true, true},  {"VENDOR  ", "DVD-RW  DVR-104", true, false},
        {"VENDOR  ", "DVD-RW DVR-104  ", true, false},
    };
    for (const Case& c : cases) {
        ScriptedCommandChannel channel;
        TargetPhysicalDevice device(channel, MakeDescriptor("E:", c.vendor, c.product));
        EXPECT_EQ(device.ImmedCloseTrack(), c.immedCloseTrack) << c.vendor << "|" << c.product;
        EXPECT_EQ(device.SlowReady(), c.slowReady) << c.vendor << "|" << c.product;
    }
    ScriptedCommandChannel channel;
    TargetPhysicalDevice device(channel, MakeDescriptor("E:", "VENDOR  ", "CDRW321040X"));
    // The Immed bit would be bit 0 of byte 1. With it clear the drive answers only once closing
    // has ended, which may take up to the limit of 180 seconds.
    channel.Expect({0x5B, 0x00, 0x01, 0, 0x00, 0xFF, 0, 0, 0, 0}).Timeout(180);
    EXPECT_TRUE(device.CloseTrackSession(false)) << "no Immed bit for this drive";
    EXPECT_EQ(channel.Remaining(), 0u);
}

TEST_F(ScriptedDeviceTest, GetFeatureChecksTheAnswer)
{
    ScsiBuffer buffer(16);
    m_channel.Expect(GetConfigurationCdb(0x0107, 16)).In(16).Fails(0x05, 0x24, 0x00);
    EXPECT_FALSE(m_device.GetFeature(0x0107, buffer));
    // A header alone: the data length 4 counts just the 4 header bytes after it, so no descriptor
    // follows. The command itself succeeds, so only a check of the length can notice this.
    m_channel.Expect(GetConfigurationCdb(0x0107, 16)).In(16).Answer({0, 0, 0, 4, 0, 0, 0, 0x08});
    EXPECT_FALSE(m_device.GetFeature(0x0107, buffer));
    // Well formed, but it describes feature 0108, so the code in the descriptor has to be compared
    // with the one asked for.
    m_channel.Expect(GetConfigurationCdb(0x0107, 16)).In(16).Answer(FeatureAnswer(0x0108, {1, 2, 3, 4}));
    EXPECT_FALSE(m_device.GetFeature(0x0107, buffer));
    m_channel.Expect(GetConfigurationCdb(0x0107, 16)).In(16).Answer(FeatureAnswer(0x0107, {1, 2, 3, 4}));
    EXPECT_TRUE(m_device.GetFeature(0x0107, buffer));
    EXPECT_EQ(buffer.Data()[8 + 4], 1) << "descriptor byte n is buffer byte 8 + n";

    const std::string name = "PhysicalDevice(E: VENDOR   PRODUCT MODEL)::";
    // The refused command leaves two lines, one from GetConfiguration and one from GetFeature. The
    // other two failures are found only in GetFeature and leave one each.
    EXPECT_EQ(EngineLogLines(), (std::vector<std::string>{
                                    name + "GetConfiguration failed : 05/24/00",
                                    name + "GetFeature failed : GetConfiguration failure",
                                    name + "GetFeature failed : no feature 0107",
                                    name + "GetFeature failed : invalid feature code. 0107 expected, but 0108 found.",
                                }));
}

TEST_F(ScriptedDeviceTest, PowIsActiveOnlyWithTheCurrentBit)
{
    // Both answers contain feature 0038 and differ only in the last argument, the Current bit, so
    // finding the feature is not enough.
    m_channel.Expect(GetConfigurationCdb(0x0038, 16)).In(16).Answer(FeatureAnswer(0x0038, {0, 0, 0, 0}, 0x01));
    EXPECT_TRUE(m_device.IsPOWActive());
    m_channel.Expect(GetConfigurationCdb(0x0038, 16)).In(16).Answer(FeatureAnswer(0x0038, {0, 0, 0, 0}, 0x00));
    EXPECT_FALSE(m_device.IsPOWActive());
}

TEST_F(ScriptedDeviceTest, CapabilitiesPageConversionsDefaultsAndWrongPage)
{
    std::vector<uint8_t> answer = CapabilitiesAnswer(0x1B90, 0x0B08, 0x1B90, 0x06E4);
    // The page starts at byte 8 of the answer, so offsets 18 and 20 are page bytes 10 and 12.
    // Fields are big-endian in the answer and in host order in the record: the bytes 1B 90 must
    // read as 0x1B90 (7056), not 0x901B.
    Bytes::PutBE16(answer.data() + 18, 0x0100);
    Bytes::PutBE16(answer.data() + 20, 0x0800);
    m_channel.Expect(ModeSenseCdb(0x2A, 44)).In(44).Timeout(20).Answer(answer);
    CapabilitiesRecord record;
    ASSERT_TRUE(m_device.GetCDDVDCapabilities(record));
    EXPECT_EQ(record.Field(CapabilitiesRecord::MaxReadSpeed), 0x1B90);
    EXPECT_EQ(record.Field(CapabilitiesRecord::CurrentReadSpeed), 0x0B08);
    EXPECT_EQ(record.Field(CapabilitiesRecord::CurrentWriteSpeed), 0x06E4);
    EXPECT_EQ(record.Field(CapabilitiesRecord::VolumeLevels), 0x0100);
    EXPECT_EQ(record.Field(CapabilitiesRecord::BufferSize), 0x0800);

    // A drive without page 2Ah: the reader defaults, and success.
    m_channel.Expect(ModeSenseCdb(0x2A, 44)).In(44).Timeout(20).Fails(0x05, 0x24, 0x00);
    ASSERT_TRUE(m_device.GetCDDVDCapabilities(record));
    // The record still holds the first answer, so these checks also show that the defaults replace
    // it. The read speed of 176 is single CD speed in kB/s.
    EXPECT_EQ(record.PageByte(2), 0x3B);
    EXPECT_EQ(record.PageByte(3), 0x00);
    EXPECT_EQ(record.PageByte(4), 0x70);
    EXPECT_EQ(record.PageByte(5), 0x73);
    EXPECT_EQ(record.PageByte(6), 0x01);
    EXPECT_EQ(record.Field(CapabilitiesRecord::MaxReadSpeed), 0xFFFF);
    EXPECT_EQ(record.Field(CapabilitiesRecord::CurrentReadSpeed), 176);
    EXPECT_EQ(record.Field(CapabilitiesRecord::MaxWriteSpeed), 0);

    // A refused command leads to defaults, but an answer that carries another page is a failure.
    answer[8] = 0x05;
    m_channel.Expect(ModeSenseCdb(0x2A, 44)).In(44).Timeout(20).Answer(answer);
    EXPECT_FALSE(m_device.GetCDDVDCapabilities(record));
    EXPECT_EQ(EngineLogLines().back(),
              "PhysicalDevice(E: VENDOR   PRODUCT MODEL)::GetCDDVDCapabilities failed : invalid page code");
}

TEST_F(ScriptedDeviceTest, WriteParametersRoundTrip)
{
    // 8 bytes of header and 56 of page; GetWriteParams hands out the part from byte 8 on.
    std::vector<uint8_t> sensed(64);
    sensed[1] = 0x3E;     // mode data length, as read
    sensed[8] = 0x05;     // page code
    sensed[9] = 0x32;     // page length 50
    sensed[8 + 2] = 0x01; // write type TAO
    m_channel.Expect(ModeSenseCdb(0x05, 64)).In(64).Timeout(20).Answer(sensed);
    uint8_t page[56];
    ASSERT_TRUE(m_device.GetWriteParams(page));
    EXPECT_EQ(page[0], 0x05);
    EXPECT_EQ(page[2], 0x01);

    page[0] = 0xFF; // page code and length are not taken from the caller
    page[1] = 0x00;
    page[2] = 0x02; // SAO
    // Lies past the page, which ends after 2 + 50 = 52 bytes, so it is not sent.
    page[55] = 0x77;
    // The list is 8 + 2 + 50 = 60 bytes. No MODE SENSE is expected before it: SetWriteParams
    // reuses the header, page code and length kept from GetWriteParams, so that call has to come
    // first.
    m_channel.Expect(ModeSelectCdb(60)).Out(60);
    ASSERT_TRUE(m_device.SetWriteParams(page));
    const std::vector<uint8_t>& sent = m_channel.Command(1).sent;
    ASSERT_EQ(sent.size(), 60u) << "page length + 10";
    EXPECT_EQ(sent[1], 0x3E) << "header as read";
    EXPECT_EQ(sent[8], 0x05);
    EXPECT_EQ(sent[9], 0x32);
    EXPECT_EQ(sent[10], 0x02);

    // A refused MODE SELECT adds a line of its own.
    m_channel.Expect(ModeSelectCdb(60)).Out(60).Fails(0x05, 0x26, 0x00);
    EXPECT_FALSE(m_device.SetWriteParams(page));
    const std::vector<std::string> lines = EngineLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "PhysicalDevice(E: VENDOR   PRODUCT MODEL)::ModeSelect10 failed : 05/26/00");
    EXPECT_EQ(lines[1], "PhysicalDevice(E: VENDOR   PRODUCT MODEL)::SetWriteParams failed : error writing 05 page");
}

TEST_F(ScriptedDeviceTest, PageLengthFromTheDriveNeverReachesPastTheBuffer)
{
    // Page lengths of 255 would make lists of 265 bytes out of 64- and
    // 20-byte buffers; the lists are cut to the buffers.
    std::vector<uint8_t> sensed(64);
    sensed[8] = 0x05;
    sensed[9] = 0xFF;
    m_channel.Expect(ModeSenseCdb(0x05, 64)).In(64).Timeout(20).Answer(sensed);
    uint8_t page[56];
    ASSERT_TRUE(m_device.GetWriteParams(page));
    m_channel.Expect(ModeSelectCdb(64)).Out(64);
    EXPECT_TRUE(m_device.SetWriteParams(page));

    std::vector<uint8_t> recovery(20);
    recovery[8] = 0x01;
    recovery[9] = 0xFF;
    m_channel.Expect(ModeSenseCdb(0x01, 20)).In(20).Timeout(20).Answer(recovery);
    uint8_t params[12];
    ASSERT_TRUE(m_device.GetErrorRecoveryParams(params));
    params[3] = 9;
    m_channel.Expect(ModeSelectCdb(20)).Out(20).Fails(0x05, 0x26, 0x02);
    EXPECT_FALSE(m_device.SetErrorRecoveryParams(params));
    // The channel keeps the bytes sent even when the command is refused. Page byte 3, the read
    // retry count, lands at 8 + 3 = 11.
    EXPECT_EQ(m_channel.Command(3).sent[8 + 3], 9);
    EXPECT_EQ(EngineLogLines().back(),
              "PhysicalDevice(E: VENDOR   PRODUCT MODEL)::SetErrorRecoveryParams failed : error writing 01 page");
}

namespace {

std::u16string Wide(const char16_t* field)
{
    return std::u16string(field);
}

} // namespace

TEST_F(ScriptedDeviceTest, DeviceInformationRecord)
{
    // Physical interface standard 2 is ATAPI. The 20 bytes are 8 of header, 4 of descriptor header
    // and 8 of data.
    m_channel.Expect(GetConfigurationCdb(0x0001, 20)).In(20).Answer(FeatureAnswer(0x0001, {0, 0, 0, 2, 0, 0, 0, 0}));
    std::vector<uint8_t> serial = FeatureAnswer(0x0108, std::vector<uint8_t>(128, 'S'));
    // The descriptor claims 200 bytes where only 128 follow, so the length of the serial number
    // must be limited by the buffer and not by the claim.
    serial[11] = 200;
    serial[12] = ' ';
    m_channel.Expect(GetConfigurationCdb(0x0108, 140)).In(140).Answer(serial);
    // Page byte 6 is 0x29, binary 001 01001; its top three bits, 001, mean a tray loader.
    std::vector<uint8_t> caps = CapabilitiesAnswer(0, 0, 0, 0, {{6, 0x29}});
    Bytes::PutBE16(caps.data() + 18, 256);
    Bytes::PutBE16(caps.data() + 20, 2048);
    m_channel.Expect(ModeSenseCdb(0x2A, 44)).In(44).Timeout(20).Answer(caps);
    // Byte 4, 0x65, is binary 01 100 101: region set, 4 vendor resets and 5 user changes left.
    // Byte 5 is a mask in which a clear bit allows a region; 0xFD has only bit 1 clear, which is
    // region 2.
    m_channel.Expect({0xA4, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x08, 0}).In(8).Answer({0, 6, 0, 0, 0x65, 0xFD, 0, 0});
    // Digit pairs: century, year, month, day, hour, minute, second.
    const std::string date = "20240315123456";
    std::vector<uint8_t> firmware(date.begin(), date.end());
    firmware.resize(16);
    m_channel.Expect(GetConfigurationCdb(0x010C, 28)).In(28).Answer(FeatureAnswer(0x010C, firmware));
    std::vector<uint8_t> recovery(20);
    recovery[8] = 0x01;
    recovery[9] = 0x0A;
    recovery[8 + 3] = 5;
    m_channel.Expect(ModeSenseCdb(0x01, 20)).In(20).Timeout(20).Answer(recovery);

    DeviceInformation info{};
    ASSERT_TRUE(m_device.GetDeviceInformation(info));
    // Vendor (8), a blank and product (16) with its padding kept, unlike the trimmed product in
    // the log lines.
    EXPECT_EQ(Wide(info.name), u"VENDOR   PRODUCT MODEL   ");
    EXPECT_EQ(Wide(info.revision), u"1.00");
    EXPECT_EQ(Wide(info.physicalInterface), u"ATAPI");
    EXPECT_EQ(Wide(info.serialNumber).size(), 126u) << "127 bytes taken, the leading blank trimmed";
    EXPECT_EQ(Wide(info.loaderType), u"Tray");
    EXPECT_EQ(FieldValue(info.volumeLevels), 256);
    EXPECT_EQ(FieldValue(info.bufferSizeKB), 2048);
    EXPECT_EQ(FieldValue(info.regionChangesLeft), 5);
    EXPECT_EQ(FieldValue(info.vendorResetsLeft), 4);
    EXPECT_EQ(FieldValue(info.regionCode), 2);
    EXPECT_EQ(FieldValue(info.firmwareDate), Timestamp(2024, 3, 15, 12, 34, 56, -1, false).Value());
    EXPECT_EQ(FieldValue(info.readRetryCount), 5);
    EXPECT_TRUE(EngineLogLines().empty());
}

TEST_F(ScriptedDeviceTest, DeviceInformationWithoutRegionOrRecoveryPage)
{
    m_channel.Expect(GetConfigurationCdb(0x0001, 20)).In(20).Answer(FeatureAnswer(0x0001, {0, 0, 0, 9, 0, 0, 0, 0}));
    m_channel.Expect(GetConfigurationCdb(0x0108, 140)).In(140).Fails(0x05, 0x24, 0x00);
    m_channel.Expect(ModeSenseCdb(0x2A, 44)).In(44).Timeout(20).Answer(CapabilitiesAnswer(0, 0, 0, 0));
    // 0x25 is binary 00 100 101: the same counters as in 0x65, but the type bits are 0, so the
    // mask 0xFD must not be turned into region 2.
    m_channel.Expect({0xA4, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x08, 0}).In(8).Answer({0, 6, 0, 0, 0x25, 0xFD, 0, 0});
    m_channel.Expect(GetConfigurationCdb(0x010C, 28)).In(28).Fails(0x05, 0x24, 0x00);
    m_channel.Expect(ModeSenseCdb(0x01, 20)).In(20).Timeout(20).Fails(0x05, 0x24, 0x00);

    DeviceInformation info{};
    // Set beforehand to tell a field that is written from one that is left alone: the region
    // becomes 0, while the interface text stays.
    info.regionCode = 7;
    const char16_t before[] = u"kept";
    std::memcpy(info.physicalInterface, before, sizeof before);
    // Failing at the last command does not undo the fields filled before it. The region values
    // also show that the refused serial number did not end the reading.
    EXPECT_FALSE(m_device.GetDeviceInformation(info)) << "no error-recovery page";
    EXPECT_EQ(Wide(info.physicalInterface), u"kept") << "standard 9 has no name";
    EXPECT_EQ(FieldValue(info.regionCode), 0) << "byte 4 bits 6-7 clear: no region set";
    EXPECT_EQ(FieldValue(info.regionChangesLeft), 5);
    EXPECT_EQ(FieldValue(info.vendorResetsLeft), 4);
}

namespace {

// Puts both kinds of notice into one list, so that their order relative to each other can be
// checked.
class RecordingShell : public IDriveShellService {
public:
    void NotifyMediumRemoved(const KString& root) override
    {
        calls.push_back("removed " + std::string(root.Utf8Str()));
    }
    void DismountVolume(const KString& drive) override { calls.push_back("dismount " + std::string(drive.Utf8Str())); }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(ScriptedDeviceTest, ExclusiveUseTellsTheShell)
{
    RecordingShell shell;
    // Install hands back the service it replaces. That one must be restored before shell, a local
    // object, is destroyed; EXPECT checks do not leave the test early, so the restoring line is
    // reached even when one fails.
    IDriveShellService* previous = DriveShellService::Install(&shell);
    TaskList keep(false, true);
    TaskList eject(true, true);
    EXPECT_EQ(m_device.BeginExclusiveUse(keep), 0);
    EXPECT_EQ(m_device.EndExclusiveUse(keep), 0);
    EXPECT_EQ(m_device.BeginExclusiveUse(eject), 0);
    EXPECT_EQ(m_device.EndExclusiveUse(eject), 0);
    DriveShellService::Install(previous);
    // Four calls lead to three notices. A removal names the root with its backslash, a dismount
    // the bare drive.
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"removed E:\\", "dismount E:", "removed E:\\"}));
}
