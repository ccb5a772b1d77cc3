// What a drive says it can do: medium type, capability mask, write
// capabilities with their trial mode selects, and the speed lists.
#include "tests/drive/ScriptedDeviceFixture.h"

using namespace DrvLib;

namespace {

// Each profile becomes a four-byte descriptor with the number first, most significant byte
// leading: 0011h gives 00 11 00 00. `current` goes into the answer separately, so it need not be
// in the list.
void ExpectProfileList(ScriptedCommandChannel& channel, uint16_t current, std::vector<uint16_t> profiles = {})
{
    std::vector<uint8_t> data;
    for (uint16_t p : profiles)
        data.insert(data.end(), {uint8_t(p >> 8), uint8_t(p), 0, 0});
    channel.Expect(GetConfigurationCdb(0x0000, 268)).In(268).Answer(FeatureAnswer(0x0000, data, 0x03, current));
}

void ExpectCaps(ScriptedCommandChannel& channel, const std::vector<uint8_t>& answer)
{
    channel.Expect(ModeSenseCdb(0x2A, 44)).In(44).Timeout(20).Answer(answer);
}

// An answer spends 12 bytes on the feature header and descriptor header, so `length` must be at
// least 12. The data is cut or padded with zeros to fit: 36 bytes become 4 for a length of 16.
void ExpectFeature(ScriptedCommandChannel& channel, uint16_t feature, uint16_t length, std::vector<uint8_t> data)
{
    data.resize(length - 12);
    channel.Expect(GetConfigurationCdb(feature, length)).In(length).Answer(FeatureAnswer(feature, data));
}

// Sense 05/24/00, an illegal request with an invalid field, is how the scripted drive says that it
// lacks the feature.
void ExpectNoFeature(ScriptedCommandChannel& channel, uint16_t feature, uint16_t length)
{
    channel.Expect(GetConfigurationCdb(feature, length)).In(length).Fails(0x05, 0x24, 0x00);
}

// Speeds travel most significant byte first in bytes 2 to 5. The script entry is returned so that
// a caller can still turn it into a failure.
ScriptedCommand& ExpectSetCDSpeed(ScriptedCommandChannel& channel, uint16_t read, uint16_t write)
{
    return channel.Expect(
        {0xBB, 0, uint8_t(read >> 8), uint8_t(read), uint8_t(write >> 8), uint8_t(write), 0, 0, 0, 0, 0, 0});
}

// Byte n of a feature descriptor set in a data block (descriptor bytes from 4 on).
std::vector<uint8_t> DescriptorBytes(std::initializer_list<std::pair<int, uint8_t>> bytes)
{
    // 36 bytes cover descriptor bytes 4 to 39; a smaller n would index before the start. Byte 17,
    // for example, lands at index 13.
    std::vector<uint8_t> data(36);
    for (auto [n, v] : bytes)
        data[n - 4] = v;
    return data;
}

} // namespace

TEST_F(ScriptedDeviceTest, MediumTypeFromTheCurrentProfile)
{
    ExpectProfileList(m_channel, 0x0014);
    EXPECT_EQ(m_device.GetMediumType().value, MediumType::DVDRWSequential);
    // A refused request gives the Unknown type, not an error.
    ExpectNoFeature(m_channel, 0x0000, 268);
    EXPECT_EQ(m_device.GetMediumType().value, MediumType::Unknown);
}

TEST_F(ScriptedDeviceTest, CapabilityMaskWithNothingWantedStillReadsTheDrive)
{
    ExpectProfileList(m_channel, 0x0008);
    ExpectCaps(m_channel, CapabilitiesAnswer(0, 0, 0, 0, {{2, 0xFF}, {3, 0xFF}, {4, 0xFF}}));
    // Starting with every bit set shows that the mask is overwritten, not merely added to. With
    // nothing wanted, no feature request follows the page.
    uint64_t mask = ~0ull;
    EXPECT_TRUE(m_device.GetCapabilities(mask, 0));
    EXPECT_EQ(mask, 0u);
}

TEST_F(ScriptedDeviceTest, CapabilityMaskFailsWithoutProfileListOrPage)
{
    // The profile list is tried five times before the call gives up.
    for (int i = 0; i < 5; ++i)
        ExpectNoFeature(m_channel, 0x0000, 268);
    uint64_t mask = 1;
    EXPECT_FALSE(m_device.GetCapabilities(mask, ~0ull));
    EXPECT_EQ(EngineLogLines().back(),
              "PhysicalDevice(E: VENDOR   PRODUCT MODEL)::GetCapabilities failed : error reading profile list");

    // The fifth attempt is enough.
    for (int i = 0; i < 4; ++i)
        ExpectNoFeature(m_channel, 0x0000, 268);
    ExpectProfileList(m_channel, 0x0008);
    std::vector<uint8_t> wrongPage = CapabilitiesAnswer(0, 0, 0, 0);
    // The page starts after the 8-byte header, so this replaces its page code. The command itself
    // succeeds, yet an answer holding another page must count as an error.
    wrongPage[8] = 0x05;
    ExpectCaps(m_channel, wrongPage);
    EXPECT_FALSE(m_device.GetCapabilities(mask, ~0ull));
    EXPECT_EQ(EngineLogLines().back(),
              "PhysicalDevice(E: VENDOR   PRODUCT MODEL)::GetCapabilities failed : error reading capabilities page");
}

TEST_F(ScriptedDeviceTest, CapabilityMaskFromPageAndFeatures)
{
    ExpectProfileList(m_channel, 0x0011, {0x0011, 0x0015, 0x001B});
    // Read byte 3Bh has bits 0, 1, 3, 4 and 5: CD-R, CD-RW, DVD-ROM, DVD-R and DVD-RAM. Write byte
    // 37h has bits 0, 1, 2, 4 and 5: CD-R, CD-RW, test write, DVD-R and DVD-RAM. C0h adds
    // multisession and underrun protection.
    ExpectCaps(m_channel, CapabilitiesAnswer(0, 0, 0, 0, {{2, 0x3B}, {3, 0x37}, {4, 0xC0}}));
    ExpectFeature(m_channel, 0x002A, 16, DescriptorBytes({{4, 0x01}}));
    // The feature is present with its write bit clear, so only the reading capability for
    // double-layer DVD+R is expected.
    ExpectFeature(m_channel, 0x003B, 16, DescriptorBytes({{4, 0x00}}));
    ExpectNoFeature(m_channel, 0x003A, 16);
    ExpectFeature(m_channel, 0x001F, 16, DescriptorBytes({{6, 0x00}}));
    ExpectFeature(m_channel, 0x0027, 16, {});
    // Byte 17 speaks for BD-R and byte 9 for BD-RE. In the writing feature 0041h only byte 17 is
    // set, so CapWriteBlurayR is expected without its RE counterpart.
    ExpectFeature(m_channel, 0x0040, 40, DescriptorBytes({{17, 0x02}, {9, 0x04}}));
    ExpectFeature(m_channel, 0x0041, 32, DescriptorBytes({{17, 0x02}}));
    ExpectFeature(m_channel, 0x0050, 16, DescriptorBytes({{6, 0x01}}));
    ExpectNoFeature(m_channel, 0x0051, 16);
    ExpectFeature(m_channel, 0x0028, 16, DescriptorBytes({{4, 0x01}}));
    ExpectFeature(m_channel, 0x0101, 16, {});
    ExpectNoFeature(m_channel, 0x0107, 16);
    ExpectFeature(m_channel, 0x010B, 16, {});
    ExpectNoFeature(m_channel, 0x0024, 16);
    ExpectFeature(m_channel, 0x0033, 32, {});

    const int expectedBits[] = {
        CapReadCDR,
        CapReadCDRW,
        CapReadDVD,
        CapReadDVDR,
        CapReadDVDRW,
        CapReadDVDRAM,
        CapWriteCDR,
        CapWriteCDRW,
        CapWriteTest,
        CapWriteDVDR,
        CapWriteDVDRW,
        CapWriteDVDRAM,
        CapUnderrunProtection,
        CapMultiSession,
        CapReadDVDRPlus,
        CapReadDVDRWPlus,
        CapWriteDVDRPlus,
        CapWriteDVDRWPlus,
        CapReadDVDRDLPlus,
        CapReadDVDDL,
        CapWriteDVDDL, // from profile 0015h, not from feature 001Fh
        CapReadCDRWCAV,
        CapWriteCDRWCAV,
        CapReadBlurayR,
        CapReadBlurayRE,
        CapWriteBlurayR,
        CapReadHDDVDRW,
        CapReadHDDVDROM,
        CapReadMOUNTRAINER,
        CapWriteMOUNTRAINER,
        CapSmart,
        CapCPRMAuth,
        CapLayerJumpRecording,
    };
    uint64_t expected = 0;
    for (int bit : expectedBits)
        expected |= CapabilityMask(bit);
    uint64_t mask = 0;
    ASSERT_TRUE(m_device.GetCapabilities(mask, ~0ull));
    // On a mismatch the exclusive-or prints just the bits that are wrong.
    EXPECT_EQ(mask, expected) << std::hex << (mask ^ expected);
}

TEST_F(ScriptedDeviceTest, CapabilityMaskAsksOnlyTheFeaturesOfWantedBits)
{
    ExpectProfileList(m_channel, 0x0043);
    ExpectCaps(m_channel, CapabilitiesAnswer(0, 0, 0, 0));
    // One wanted bit leads to one feature request after the profile list and the page; the script
    // has no entry for another. Byte 9 set is enough for writing BD-RE.
    ExpectFeature(m_channel, 0x0041, 32, DescriptorBytes({{9, 0x02}}));
    uint64_t mask = 0;
    ASSERT_TRUE(m_device.GetCapabilities(mask, CapabilityMask(CapWriteBlurayRE)));
    EXPECT_EQ(mask, CapabilityMask(CapWriteBlurayRE));
}

TEST_F(ScriptedDeviceTest, WriteCapabilityTrialsWithRefusals)
{
    ExpectFeature(m_channel, 0x001E, 16, DescriptorBytes({{4, 0x01}}));
    ExpectNoFeature(m_channel, 0x002E, 16);
    std::vector<uint8_t> sensed(64);
    sensed[8] = 0x05;
    // Page length 32h is 50, which with the 2 bytes of page header and the 8-byte mode header
    // makes the 60 bytes that each mode select sends.
    sensed[9] = 0x32;
    sensed[8 + 2] = 0x61; // BUFE, test write, write type 1
    sensed[8 + 4] = 0x28; // data block type 8 and a high bit to keep
    m_channel.Expect(ModeSenseCdb(0x05, 64)).In(64).Timeout(20).Answer(sensed);
    // Five trials, answered yes, no, yes, no, yes. A refusal must not stop the later ones, and the
    // sixth select puts the drive's own page back.
    m_channel.Expect(ModeSelectCdb(60)).Out(60);
    m_channel.Expect(ModeSelectCdb(60)).Out(60).Fails(0x05, 0x26, 0x00);
    m_channel.Expect(ModeSelectCdb(60)).Out(60);
    m_channel.Expect(ModeSelectCdb(60)).Out(60).Fails(0x05, 0x26, 0x00);
    m_channel.Expect(ModeSelectCdb(60)).Out(60);
    m_channel.Expect(ModeSelectCdb(60)).Out(60);
    m_channel.Expect(ModeSenseCdb(0x2D, 8)).In(8).Timeout(20);
    ExpectNoFeature(m_channel, 0xFF33, 12);
    ExpectFeature(m_channel, 0x0040, 40, DescriptorBytes({{17, 0x04}, {9, 0x02}}));
    ExpectNoFeature(m_channel, 0x0041, 32);

    // All flags start set, so each false expected below proves that a flag was actively cleared.
    WriteCapabilities caps = WriteCapabilities::AllSet();
    ASSERT_TRUE(m_device.GetWriteCapabilities(caps));
    const bool expected[WriteCapabilities::kCount] = {true, false, true, false, true,  false, true,
                                                      true, false, true, false, false, false};
    for (int i = 0; i < WriteCapabilities::kCount; ++i)
        EXPECT_EQ(caps.flags[i], expected[i]) << "flag " << i;

    // Trials: write type and data block type replaced, other bits kept.
    const std::pair<uint8_t, uint8_t> trials[] = {{0x63, 0x20}, {0x63, 0x21}, {0x63, 0x22}, {0x63, 0x23}, {0x60, 0x28}};
    for (int i = 0; i < 5; ++i) {
        // Commands 0 to 2 are the two feature requests and the mode sense, so the trials are 3 to
        // 7 and the restoring select is 8.
        EXPECT_EQ(m_channel.Command(3 + i).sent[10], trials[i].first) << i;
        EXPECT_EQ(m_channel.Command(3 + i).sent[12], trials[i].second) << i;
    }
    EXPECT_EQ(m_channel.Command(8).sent[10], 0x61) << "the page as read goes back last";
    EXPECT_EQ(m_channel.Command(8).sent[12], 0x28);
}

TEST_F(ScriptedDeviceTest, ReadSpeedsStepBy700OnDvd)
{
    // In these answers the first number is the maximum read speed and the last the current write
    // speed. The second is the current read speed and the third the maximum write speed.
    ExpectCaps(m_channel, CapabilitiesAnswer(5540, 0, 0, 2770)); // current write speed
    ExpectCaps(m_channel, CapabilitiesAnswer(5540, 0, 0, 2770)); // maximum read speed
    ExpectProfileList(m_channel, 0x0010);
    // (speed asked, speed the drive then reports)
    const std::pair<uint16_t, uint16_t> steps[] = {{5540, 5540}, {5540, 5541}, {4840, 4155}, {4155, 4155}, {3455, 4155},
                                                   {2755, 2770}, {2770, 2770}, {2070, 1385}, {1385, 1385}, {685, 1385}};
    for (auto [asked, reported] : steps) {
        ExpectSetCDSpeed(m_channel, asked, 2770);
        ExpectCaps(m_channel, CapabilitiesAnswer(5540, reported, 0, 2770));
    }
    SpeedList speeds;
    ASSERT_TRUE(m_device.GetReadSpeeds(speeds));
    // 5541 is not kept as a speed beside 5540, which leaves 1385, 2770, 4155 and 5540 in rising
    // order.
    ASSERT_EQ(speeds.Size(), 4u);
    EXPECT_EQ(speeds[0].kbps, 1385u);
    EXPECT_EQ(speeds[3].kbps, 5540u);
    EXPECT_TRUE(m_device.GetReadSpeeds(speeds)) << "a filled list is kept, nothing sent";
}

TEST_F(ScriptedDeviceTest, ReadSpeedsStepBy176OnBluRayAndStopOnRefusal)
{
    ExpectCaps(m_channel, CapabilitiesAnswer(500, 0, 0, 0));
    ExpectCaps(m_channel, CapabilitiesAnswer(500, 0, 0, 0));
    ExpectProfileList(m_channel, 0x0043);
    // Steps of 176 lead from 500 to 324 to 148, each asked twice; the next would be negative, so
    // the probe ends with three speeds.
    const std::pair<uint16_t, uint16_t> steps[] = {{500, 500}, {500, 500}, {324, 324},
                                                   {324, 324}, {148, 148}, {148, 148}};
    for (auto [asked, reported] : steps) {
        ExpectSetCDSpeed(m_channel, asked, 0xFFFF); // write speed 0 goes as "fastest"
        ExpectCaps(m_channel, CapabilitiesAnswer(500, reported, 0, 0));
    }
    SpeedList speeds;
    ASSERT_TRUE(m_device.GetReadSpeeds(speeds));
    EXPECT_EQ(speeds.Size(), 3u);

    ExpectCaps(m_channel, CapabilitiesAnswer(500, 0, 0, 0));
    ExpectCaps(m_channel, CapabilitiesAnswer(500, 0, 0, 0));
    ExpectProfileList(m_channel, 0x0043);
    // A refused speed command ends the read probe with a failure, unlike the write probe of a CD.
    ExpectSetCDSpeed(m_channel, 500, 0xFFFF).Fails(0x05, 0x24, 0x00);
    SpeedList refused;
    EXPECT_FALSE(m_device.GetReadSpeeds(refused));
}

TEST_F(ScriptedDeviceTest, WriteSpeedsOfACdAreProbed)
{
    ExpectProfileList(m_channel, 0x0009);
    // The maximum write speed, 706, is where the probe starts. The current read speed, 1764, is
    // sent with every trial so that only the write speed changes.
    ExpectCaps(m_channel, CapabilitiesAnswer(0, 1764, 706, 0)); // maximum write speed
    ExpectCaps(m_channel, CapabilitiesAnswer(0, 1764, 706, 0)); // current read speed
    // 706 - 176 = 530 is answered with 353, and 353 - 176 = 177 with 176. From 176 the next step
    // would be 0, which ends the probe.
    const std::pair<uint16_t, uint16_t> steps[] = {{706, 706}, {706, 706}, {530, 353},
                                                   {353, 353}, {177, 176}, {176, 176}};
    bool first = true;
    for (auto [asked, reported] : steps) {
        ScriptedCommand& set = ExpectSetCDSpeed(m_channel, 1764, asked);
        if (first)
            set.Fails(0x05, 0x24, 0x00); // logged; the probe goes on
        first = false;
        ExpectCaps(m_channel, CapabilitiesAnswer(0, 1764, 706, reported));
    }
    SpeedList speeds;
    ASSERT_TRUE(m_device.GetWriteSpeeds(speeds));
    ASSERT_EQ(speeds.Size(), 3u);
    EXPECT_EQ(speeds[0].kbps, 176u);
    EXPECT_EQ(speeds[1].kbps, 353u);
    EXPECT_EQ(speeds[2].kbps, 706u);
}

namespace {

// Builds an 8-byte header and a 16-byte descriptor for each speed. The length field is passed
// separately so that a test can claim more or less than the answer really holds.
std::vector<uint8_t> PerformanceAnswer(uint32_t dataLength, const std::vector<uint32_t>& writeSpeeds)
{
    std::vector<uint8_t> a(8 + 16 * writeSpeeds.size());
    Bytes::PutBE32(a.data(), dataLength);
    for (std::size_t i = 0; i < writeSpeeds.size(); ++i) {
        // End sector and read speed are filled with other numbers, so taking the write speed from
        // the wrong field would show up in the list.
        Bytes::PutBE32(a.data() + 8 + 16 * i + 4, 0x00231234);
        Bytes::PutBE32(a.data() + 8 + 16 * i + 8, 11080);
        Bytes::PutBE32(a.data() + 8 + 16 * i + 12, writeSpeeds[i]);
    }
    return a;
}

// Asks for 32 descriptors of type 3, and 8 + 32 * 16 is the 520-byte answer expected with it.
const std::vector<uint8_t> kGetPerformance = {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0x03, 0};

} // namespace

TEST_F(ScriptedDeviceTest, WriteSpeedsOfADvdComeFromTheDrive)
{
    ExpectProfileList(m_channel, 0x0011);
    // The length does not count its own four bytes: 4 for the rest of the header plus 3 * 16 is
    // 52.
    m_channel.Expect(kGetPerformance).In(520).Answer(PerformanceAnswer(4 + 3 * 16, {22160, 5540, 11080}));
    SpeedList speeds;
    // One speed is already in the list, so 4 at the end means that the drive was asked and its
    // three speeds were added.
    speeds.Insert(8310);
    ASSERT_TRUE(m_device.GetWriteSpeeds(speeds));
    EXPECT_EQ(speeds.Size(), 4u) << "taken as reported, even into a filled list";

    ExpectProfileList(m_channel, 0x0011);
    // When the drive refuses the performance request the call fails; no probing by trial follows
    // on a DVD.
    m_channel.Expect(kGetPerformance).In(520).Fails(0x05, 0x20, 0x00);
    EXPECT_FALSE(m_device.GetWriteSpeeds(speeds));
}

TEST_F(ScriptedDeviceTest, PerformanceDescriptorCountIsCappedToTheAnswerBuffer)
{
    // 40 descriptors claimed, 32 fit in the 520-byte answer.
    std::vector<uint32_t> speeds(32);
    for (std::size_t i = 0; i < speeds.size(); ++i)
        speeds[i] = 1000 + 10 * uint32_t(i);
    // The first length gives (644 - 4) / 16 = 40 descriptors. The second is the largest value the
    // field can hold, and must be capped to 32 as well.
    for (uint32_t dataLength : {4u + 40u * 16u, 0xFFFFFFFFu}) {
        ExpectProfileList(m_channel, 0x001B);
        m_channel.Expect(kGetPerformance).In(520).Answer(PerformanceAnswer(dataLength, speeds));
        SpeedList list;
        ASSERT_TRUE(m_device.GetWriteSpeeds(list));
        EXPECT_EQ(list.Size(), 32u);
    }
    // A data length below the header gives no descriptors at all.
    ExpectProfileList(m_channel, 0x001B);
    // 2 is less than the 4 header bytes that the length must cover, so a plain unsigned
    // subtraction would wrap to a huge count. The call still succeeds, with an empty list.
    m_channel.Expect(kGetPerformance).In(520).Answer(PerformanceAnswer(2, speeds));
    SpeedList none;
    ASSERT_TRUE(m_device.GetWriteSpeeds(none));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(ScriptedDeviceTest, SetWriteSpeedByMedium)
{
    // CD: SET CD SPEED with the current read speed.
    ExpectProfileList(m_channel, 0x000A);
    ExpectCaps(m_channel, CapabilitiesAnswer(0, 7056, 0, 0));
    ExpectSetCDSpeed(m_channel, 7056, 1764);
    EXPECT_TRUE(m_device.SetWriteSpeed(1764));

    // DVD: SET STREAMING; a refusal still counts as done.
    ExpectProfileList(m_channel, 0x001A);
    // The format capacities would supply the last sector for the streaming request. This failure
    // leads to the fallback end 7FFFFFFFh checked below, not to an error.
    m_channel.Expect({0x23, 0, 0, 0, 0, 0, 0, 0x01, 0x0C, 0}).In(268).Fails(0x02, 0x3A, 0x00);
    ExpectCaps(m_channel, CapabilitiesAnswer(0, 5540, 0, 0));
    m_channel.Expect({0xB6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0}).Out(28).Fails(0x05, 0x24, 0x00);
    EXPECT_TRUE(m_device.SetWriteSpeed(11080));
    // The count runs through the whole test: the CD part used commands 0 to 2, so the profile list
    // is 3, the format capacities 4, the page 5 and SET STREAMING 6.
    const std::vector<uint8_t>& sent = m_channel.Command(6).sent;
    EXPECT_EQ(Bytes::GetBE32(sent.data() + 4), 0u);
    EXPECT_EQ(Bytes::GetBE32(sent.data() + 8), 0x7FFFFFFFu) << "no format capacity";
    // Speeds are given as an amount per time: 5540 KB in 1000 ms for reading, kept from the
    // drive's current speed, and 11080 KB in 1000 ms for writing.
    EXPECT_EQ(Bytes::GetBE32(sent.data() + 12), 5540u);
    EXPECT_EQ(Bytes::GetBE32(sent.data() + 16), 1000u);
    EXPECT_EQ(Bytes::GetBE32(sent.data() + 20), 11080u);
    EXPECT_EQ(Bytes::GetBE32(sent.data() + 24), 1000u);

    // Read speed: on every medium SET CD SPEED with the current write speed.
    ExpectCaps(m_channel, CapabilitiesAnswer(0, 0, 0, 2770));
    // A read speed of 0 is sent as FFFFh, the fastest. No profile list is expected first, since
    // the medium makes no difference here.
    ExpectSetCDSpeed(m_channel, 0xFFFF, 2770);
    EXPECT_TRUE(m_device.SetReadSpeed(0));
}
