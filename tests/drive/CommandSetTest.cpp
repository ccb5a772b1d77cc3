// Every command block the drive layer sends, byte for byte, with its data
// direction, length and time-out; then the answers it converts.
#include <cstring>
#include <functional>

#include "engine/drive/disc/CueSheet.h"
#include "tests/drive/ScriptedDeviceFixture.h"
#include "tests/testkit/PackedField.h"

using namespace DrvLib;
using Platform::DataDirection;

namespace {

// One row of the table: a call on the device and the command it must put on the channel. A row
// with direction None has length 0. Time-outs are in seconds here, while the calls that take one
// get milliseconds, as in TestUnitReady(5000) against 5.
struct CommandCase {
    const char* name;
    std::function<void(TargetPhysicalDevice&)> call;
    std::vector<uint8_t> cdb;
    DataDirection direction;
    // The transfer length is stated apart from the cdb because the two need not carry the same
    // number: Write12 names 0x0102 blocks in its cdb but moves the 2048 bytes of its buffer.
    uint32_t length;
    uint32_t timeoutSeconds;
};

// Shared target for the calls that take a bare pointer. The longest transfer into it is 56 bytes,
// and its contents are not checked.
uint8_t g_data[600];

std::vector<CommandCase> Cases()
{
    // The buffers are static because the lambdas run after this function has returned, and because
    // a lambda without captures can name only variables of static storage. Where a command carries
    // an allocation length, it comes from the buffer's size: buf24 puts 24 in byte 8 of
    // ReadSubChannel.
    static ScsiBuffer buf2048(2048);
    static ScsiBuffer buf24(24), buf100(100), buf8(8), buf20(20), buf16(16), buf44(44), buf520(520);
    // Several rows pin a conversion rather than a copied argument. ReadSubChannel sends track 12
    // as BCD 0x12. ModeSense10 with defaults turns page 0x2A into 0xAA by setting bit 7.
    // GetPerformance sends a descriptor count, (520 - 8) / 16 = 32. SetCDSpeed sends 0xFFFF for
    // speed 0 and for 0x10000, which does not fit in 16 bits, while 1764 goes out as 0x06E4.
    return {
        {"TestUnitReady", [](auto& d) { d.TestUnitReady(5000); }, {0x00, 0, 0, 0, 0, 0}, DataDirection::None, 0, 5},
        {"Rewind", [](auto& d) { d.Rewind(); }, {0x01, 0, 0, 0, 0, 0}, DataDirection::None, 0, 10},
        {"RequestSense", [](auto& d) { d.RequestSense(g_data); }, {0x03, 0, 0, 0, 33, 0}, DataDirection::In, 33, 10},
        {"FormatUnit",
         [](auto& d) { d.FormatUnit(FormatUnitList()); },
         {0x04, 0x11, 0, 0, 0, 0},
         DataDirection::Out,
         12,
         10},
        {"Inquiry", [](auto& d) { d.Inquiry(g_data); }, {0x12, 0, 0, 0, 56, 0}, DataDirection::In, 56, 10},
        {"StartStopUnit", [](auto& d) { d.StartStopUnit(0x01); }, {0x1B, 0, 0, 0, 0x01, 0}, DataDirection::None, 0, 20},
        {"LoadMedium eject", [](auto& d) { d.LoadMedium(true); }, {0x1B, 0, 0, 0, 0x02, 0}, DataDirection::None, 0, 20},
        {"LoadMedium load", [](auto& d) { d.LoadMedium(false); }, {0x1B, 0, 0, 0, 0x03, 0}, DataDirection::None, 0, 20},
        {"LockMedium lock", [](auto& d) { d.LockMedium(true); }, {0x1E, 0, 0, 0, 0x01, 0}, DataDirection::None, 0, 10},
        {"LockMedium allow",
         [](auto& d) { d.LockMedium(false); },
         {0x1E, 0, 0, 0, 0x00, 0},
         DataDirection::None,
         0,
         10},
        {"GetFormatCapacity",
         [](auto& d) {
             // The block count is returned through a reference, so it needs a variable even though
             // the row ignores it; the other two outputs may be null.
             uint32_t b;
             d.GetFormatCapacity(b, nullptr, nullptr);
         },
         {0x23, 0, 0, 0, 0, 0, 0, 0x01, 0x0C, 0},
         DataDirection::In,
         268,
         10},
        {"ReadCapacity",
         [](auto& d) { d.ReadCapacity(nullptr, nullptr); },
         {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         DataDirection::In,
         8,
         10},
        {"Read10",
         [](auto& d) { d.Read10(0x11223344, 0x0102, buf2048); },
         {0x28, 0, 0x11, 0x22, 0x33, 0x44, 0, 0x01, 0x02, 0},
         DataDirection::In,
         2048,
         10},
        {"Write10",
         [](auto& d) { d.Write10(0x00ABCDEF, 1, buf2048); },
         {0x2A, 0, 0x00, 0xAB, 0xCD, 0xEF, 0, 0, 1, 0},
         DataDirection::Out,
         2048,
         120},
        {"FlushCache Immed",
         [](auto& d) { d.FlushCache(30000, true); },
         {0x35, 0x02, 0, 0, 0, 0, 0, 0, 0, 0},
         DataDirection::None,
         0,
         30},
        {"FlushCache",
         [](auto& d) { d.FlushCache(60000, false); },
         {0x35, 0x00, 0, 0, 0, 0, 0, 0, 0, 0},
         DataDirection::None,
         0,
         60},
        {"ReadSubChannel track 12",
         [](auto& d) { d.ReadSubChannel(2, 12, buf24); },
         {0x42, 0, 0x40, 0x02, 0, 0, 0x12, 0, 24, 0},
         DataDirection::In,
         24,
         10},
        {"ReadSubChannel track 10",
         [](auto& d) { d.ReadSubChannel(3, 10, buf24); },
         {0x42, 0, 0x40, 0x03, 0, 0, 0x10, 0, 24, 0},
         DataDirection::In,
         24,
         10},
        {"ReadTOC",
         [](auto& d) { d.ReadTOC(2, buf100, 3, true, 0x40); },
         {0x43, 0x02, 0x02, 0, 0, 0, 3, 0, 100, 0x40},
         DataDirection::In,
         100,
         10},
        {"ReadTOC LBA",
         [](auto& d) { d.ReadTOC(0, buf100, 1, false, 0); },
         {0x43, 0x00, 0x00, 0, 0, 0, 1, 0, 100, 0},
         DataDirection::In,
         100,
         10},
        {"GetFeature",
         [](auto& d) { d.GetFeature(0x0107, buf16); },
         {0x46, 0x02, 0x01, 0x07, 0, 0, 0, 0, 16, 0},
         DataDirection::In,
         16,
         10},
        {"GetEventStatusNotification",
         [](auto& d) { d.GetEventStatusNotification(0x10, buf8); },
         {0x4A, 0x01, 0, 0, 0x10, 0, 0, 0, 8, 0},
         DataDirection::In,
         8,
         20},
        {"ReadDiscInformation",
         [](auto& d) { d.ReadDiscInformation(g_data); },
         {0x51, 0, 0, 0, 0, 0, 0, 0, 56, 0},
         DataDirection::In,
         56,
         10},
        {"ReadTrackInformation",
         [](auto& d) { d.ReadTrackInformation(0x01020305, g_data, 1); },
         {0x52, 0x01, 0x01, 0x02, 0x03, 0x05, 0, 0, 38, 0},
         DataDirection::In,
         38,
         60},
        {"ReserveTrack by LBA",
         [](auto& d) { d.ReserveTrack(0x00012345, true); },
         {0x53, 0x01, 0x00, 0x01, 0x23, 0x45, 0, 0, 0, 0, 0, 0},
         DataDirection::None,
         0,
         10},
        {"ReserveTrack by size",
         [](auto& d) { d.ReserveTrack(0x00012345, false); },
         {0x53, 0, 0, 0, 0, 0x00, 0x01, 0x23, 0x45, 0, 0, 0},
         DataDirection::None,
         0,
         10},
        {"SendOPC", [](auto& d) { d.SendOPC(); }, {0x54, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}, DataDirection::None, 0, 150},
        {"ModeSelect10",
         [](auto& d) { d.ModeSelect10(buf20); },
         {0x55, 0x10, 0, 0, 0, 0, 0, 0, 20, 0},
         DataDirection::Out,
         20,
         10},
        {"CloseTrackSession track",
         [](auto& d) { d.CloseTrackSession(false); },
         {0x5B, 0x01, 0x01, 0, 0x00, 0xFF, 0, 0, 0, 0},
         DataDirection::None,
         0,
         180},
        {"CloseTrackSession session",
         [](auto& d) { d.CloseTrackSession(true); },
         {0x5B, 0x01, 0x02, 0, 0x00, 0x00, 0, 0, 0, 0},
         DataDirection::None,
         0,
         180},
        {"CloseTrackDVD",
         [](auto& d) { d.CloseTrackDVD(0x05, 0x0102); },
         {0x5B, 0x01, 0x05, 0, 0x01, 0x02, 0, 0, 0, 0},
         DataDirection::None,
         0,
         180},
        {"ModeSense10 defaults",
         [](auto& d) { d.ModeSense10(0x2A, buf44, true); },
         {0x5A, 0, 0xAA, 0, 0, 0, 0, 0, 44, 0},
         DataDirection::In,
         44,
         20},
        {"ReadBufferCapacity",
         [](auto& d) { d.ReadBufferCapacity(nullptr, nullptr); },
         {0x5C, 0, 0, 0, 0, 0, 0, 0, 12, 0},
         DataDirection::In,
         12,
         10},
        {"SendCueSheet",
         [](auto& d) {
             // Each entry takes eight bytes on the wire, so two entries give the 16 in both the
             // cdb and the transfer length.
             CueSheet sheet;
             sheet.AddEntry(CueSheetEntry(0, 0, 0, 0x01, 0));
             sheet.AddEntry(CueSheetEntry(4, 1, 1, 0x10, 0));
             d.SendCueSheet(sheet);
         },
         {0x5D, 0, 0, 0, 0, 0, 0, 0, 16, 0},
         DataDirection::Out,
         16,
         30},
        {"Blank",
         [](auto& d) { d.Blank(0x01); },
         {0xA1, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         DataDirection::None,
         0,
         4800},
        {"SetRegionalCode",
         [](auto& d) { d.SetRegionalCode(2); },
         {0xA3, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x06, 0},
         DataDirection::Out,
         8,
         10},
        {"ReportKey",
         [](auto& d) { d.ReportKey(g_data); },
         {0xA4, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x08, 0},
         DataDirection::In,
         8,
         10},
        {"Write12 streaming",
         [](auto& d) { d.Write12(0x10203040, 0x0102, buf2048, true, false); },
         {0xAA, 0, 0x10, 0x20, 0x30, 0x40, 0, 0, 0x01, 0x02, 0x80, 0},
         DataDirection::Out,
         2048,
         120},
        {"Write12 both flags",
         [](auto& d) { d.Write12(1, 1, buf2048, true, true); },
         {0xAA, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0xC0, 0},
         DataDirection::Out,
         2048,
         120},
        {"GetPerformance",
         [](auto& d) { d.GetPerformance(0, 0x03, buf520); },
         {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0x03, 0},
         DataDirection::In,
         520,
         10},
        {"ReadDVDStructure",
         [](auto& d) { d.ReadDVDStructure(0x01, 1, 0x0F, buf100); },
         {0xAD, 0x01, 0, 0, 0, 0, 1, 0x0F, 0, 100, 0, 0},
         DataDirection::In,
         100,
         10},
        {"SetStreaming",
         [](auto& d) { d.SetStreaming(StreamingDescriptor()); },
         {0xB6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0},
         DataDirection::Out,
         28,
         10},
        {"SetCDSpeed",
         [](auto& d) { d.SetCDSpeed(0, 1764); },
         {0xBB, 0, 0xFF, 0xFF, 0x06, 0xE4, 0, 0, 0, 0, 0, 0},
         DataDirection::None,
         0,
         10},
        {"SetCDSpeed beyond the 16-bit field asks for the fastest",
         [](auto& d) { d.SetCDSpeed(72000, 0x10000); },
         {0xBB, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0},
         DataDirection::None,
         0,
         10},
        {"ReadCD",
         [](auto& d) { d.ReadCD(0x00000102, 2, 0xF8, 0x01, buf2048); },
         {0xBE, 0, 0, 0, 0x01, 0x02, 0, 0, 2, 0xF8, 0x01, 0},
         DataDirection::In,
         2048,
         10},
        {"SendDVDStructure",
         [](auto& d) { d.SendDVDStructure(0x30, buf20); },
         {0xBF, 0, 0, 0, 0, 0, 0, 0x30, 0, 20, 0, 0},
         DataDirection::Out,
         20,
         10},
    };
}

} // namespace

TEST_F(ScriptedDeviceTest, EveryCommandBlockByteForByte)
{
    for (const CommandCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Expect hands back the scripted command by reference, so direction and length can still
        // be filled in from the row. This must be done before the call, which is matched against
        // the script.
        ScriptedCommand& expected = m_channel.Expect(c.cdb).Timeout(c.timeoutSeconds);
        expected.direction = c.direction;
        expected.dataLength = c.length;
        // The result is ignored: the rows check what is sent, and no answer is scripted for them.
        c.call(m_device);
        // Nothing left in the script means the call did send its command. Without this check a
        // call that sent nothing would pass.
        EXPECT_EQ(m_channel.Remaining(), 0u);
    }
}

TEST_F(ScriptedDeviceTest, ParameterListsGoOutBigEndian)
{
    FormatUnitList list;
    list.blocks = 0x01020304;
    // The format type sits in the upper six bits of its byte, so 0x26 becomes 0x98 in the bytes
    // sent.
    list.formatType = 0x26 << 2;
    list.parameterHigh = 0x07;
    list.parameterLow = 0x0506;
    m_channel.Expect({0x04, 0x11, 0, 0, 0, 0}).Out(12);
    EXPECT_TRUE(m_device.FormatUnit(list));
    // The first four bytes are the list header, whose last two give the length of what follows, 8.
    // The block count, the type byte and the three parameter bytes make up those eight.
    EXPECT_EQ(m_channel.Command(0).sent,
              (std::vector<uint8_t>{0x00, 0x82, 0x00, 0x08, 0x01, 0x02, 0x03, 0x04, 0x98, 0x07, 0x05, 0x06}));
    // Had the conversion been done in place, a little-endian host would read 0x04030201 here.
    EXPECT_EQ(FieldValue(list.blocks), 0x01020304u) << "the caller's list stays in host order";

    StreamingDescriptor s;
    // Each field gets a value whose bytes show both its place and its order; equal times are
    // enough because the sizes beside them differ.
    s.startLba = 1;
    s.endLba = 0x00223344;
    s.readSize = 0x7FFFFFFF;
    s.readTime = 1000;
    s.writeSize = 5540;
    s.writeTime = 1000;
    m_channel.Expect({0xB6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0}).Out(28);
    EXPECT_TRUE(m_device.SetStreaming(s));
    // Seven groups of four bytes: the untouched leading ones stay zero, then start, end, read
    // size, read time, write size and write time. 5540 appears as 0x15A4 and 1000 as 0x03E8.
    EXPECT_EQ(m_channel.Command(1).sent,
              (std::vector<uint8_t>{0,    0,    0, 0, 0,    0,    0, 1, 0,    0x22, 0x33, 0x44, 0x7F, 0xFF,
                                    0xFF, 0xFF, 0, 0, 0x03, 0xE8, 0, 0, 0x15, 0xA4, 0,    0,    0x03, 0xE8}));

    // Region 3: only bit 2 of the mask cleared.
    m_channel.Expect({0xA3, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x06, 0}).Out(8);
    EXPECT_TRUE(m_device.SetRegionalCode(3));
    // The leading 0x0006 counts the bytes after the length field. The mask at byte 4 is 0xFF
    // without 1 << (3 - 1), which gives 0xFB.
    EXPECT_EQ(m_channel.Command(2).sent, (std::vector<uint8_t>{0x00, 0x06, 0, 0, 0xFB, 0, 0, 0}));
    EXPECT_FALSE(m_device.SetRegionalCode(0)) << "no region bit to clear: nothing is sent";
    // Region 9 would need bit 8, which a one-byte mask does not have, so the accepted numbers end
    // at 8.
    EXPECT_FALSE(m_device.SetRegionalCode(9));
}

TEST_F(ScriptedDeviceTest, ReadDiscInformationConvertsOnlyTheListedFields)
{
    // The answer is laid out as the drive sends it, high byte first; bytes not set below stay
    // zero.
    std::vector<uint8_t> answer(56);
    answer[0] = 0x00, answer[1] = 0x20;                                         // length
    answer[12] = 0xDE, answer[13] = 0xAD, answer[14] = 0xBE, answer[15] = 0xEF; // disc id
    answer[16] = 0x00, answer[17] = 0x01, answer[18] = 0x02, answer[19] = 0x03; // last session lead-in
    answer[20] = 0x00, answer[21] = 0x04, answer[22] = 0x05, answer[23] = 0x06; // last lead-out
    m_channel.Expect({0x51, 0, 0, 0, 0, 0, 0, 0, 56, 0}).In(56).Answer(answer);
    uint8_t block[56];
    ASSERT_TRUE(m_device.ReadDiscInformation(block));
    // LoadHost16 and LoadHost32 read in the machine's own order, so these values come out right
    // only if the call converted the fields inside the caller's block.
    EXPECT_EQ(LoadHost16(block), 0x0020);
    EXPECT_EQ(LoadHost32(block + 16), 0x00010203u);
    EXPECT_EQ(LoadHost32(block + 20), 0x00040506u);
    // Reading this one as big-endian gives 0xDEADBEEF only while its bytes are still in the order
    // they arrived in. Converting it as well would break callers that treat it as raw bytes.
    EXPECT_EQ(Bytes::GetBE32(block + 12), 0xDEADBEEFu) << "disc identification stays big-endian";
}

TEST_F(ScriptedDeviceTest, ReadTrackInformationConvertsSevenFieldsAndKeepsTheTail)
{
    std::vector<uint8_t> answer(38);
    // 0x24 is 36, the size of the 38-byte block without the two bytes of the length itself.
    answer[1] = 0x24;
    // Six 32-bit fields lie at 8, 12, 16, 20, 24 and 28; with the 16-bit length they make the
    // seven converted ones. The offset is the top byte of each value, 0x08001234 at 8 and
    // 0x1C001234 at 28, so a field swapped or taken from the wrong place shows up.
    for (int at = 8; at <= 28; at += 4)
        Bytes::PutBE32(answer.data() + at, 0x01000000u * uint32_t(at) + 0x1234);
    // These lie past the last converted field and must come through as they are; swapping another
    // group of four at 32 would move the 0x01 away from its place.
    answer[32] = 0x01, answer[33] = 0x02, answer[34] = 0x03;
    m_channel.Expect({0x52, 0x01, 0, 0, 0, 3, 0, 0, 38, 0}).In(38).Timeout(60).Answer(answer);
    uint8_t block[38];
    // A non-zero fill makes a byte that nothing writes stand out from a zero in the answer.
    std::memset(block, 0xEE, sizeof block);
    ASSERT_TRUE(m_device.ReadTrackInformation(3, block, 1));
    EXPECT_EQ(LoadHost16(block), 0x0024);
    for (int at = 8; at <= 28; at += 4)
        EXPECT_EQ(LoadHost32(block + at), 0x01000000u * uint32_t(at) + 0x1234) << at;
    EXPECT_EQ(block[32], 0x01);
    EXPECT_EQ(block[35], 0x00) << "the block is cleared before the command";
}

TEST_F(ScriptedDeviceTest, CapacityAnswers)
{
    // Two big-endian words: the last block address, then the block length, where 0x0800 is 2048.
    m_channel.Expect({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}).In(8).Answer({0x00, 0x23, 0x45, 0x67, 0x00, 0x00, 0x08, 0x00});
    uint32_t last = 0, length = 0;
    ASSERT_TRUE(m_device.ReadCapacity(&last, &length));
    EXPECT_EQ(last, 0x00234567u);
    EXPECT_EQ(length, 2048u);

    // The length word starts at byte 4 and the free space at byte 8; the first four bytes are not
    // part of either result.
    m_channel.Expect({0x5C, 0, 0, 0, 0, 0, 0, 0, 12, 0}).In(12).Answer({0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0x3F, 0, 0});
    uint32_t bufferLength = 0, blank = 0;
    ASSERT_TRUE(m_device.ReadBufferCapacity(&bufferLength, &blank));
    EXPECT_EQ(bufferLength, 0x400000u);
    EXPECT_EQ(blank, 0x3F0000u);

    // A failed command leaves the outputs alone.
    m_channel.Expect({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}).In(8).Fails(0x02, 0x3A, 0x00);
    // A known value set beforehand shows whether the failing call wrote to its output. The sense
    // scripted above, 02/3A/00, is the one for no medium present.
    last = 7;
    EXPECT_FALSE(m_device.ReadCapacity(&last, nullptr));
    EXPECT_EQ(last, 7u);
}

namespace {

// READ FORMAT CAPACITIES answer: list length, the current descriptor and
// formattable descriptors {blocks, type << 2}.
std::vector<uint8_t> FormatCapacities(uint32_t current, uint8_t descriptorType,
                                      std::vector<std::pair<uint32_t, uint8_t>> formattable)
{
    // Four bytes of header, eight for the current descriptor and eight for each formattable one:
    // three of them make 36 bytes.
    std::vector<uint8_t> a(12 + 8 * formattable.size());
    // The list length leaves out the four header bytes, so three formattable descriptors give 32.
    // It is kept in one byte, which holds at most 30 of them.
    a[3] = static_cast<uint8_t>(8 + 8 * formattable.size());
    Bytes::PutBE32(a.data() + 4, current);
    a[8] = descriptorType;
    // The block length is only 24 bits wide and starts right after the type byte; a 32-bit write
    // from byte 8 would wipe out the type.
    Bytes::PutBE24(a.data() + 9, 2048);
    for (std::size_t k = 0; k < formattable.size(); ++k) {
        Bytes::PutBE32(a.data() + 12 + 8 * k, formattable[k].first);
        // The low two bits of this byte are not part of the type, hence the shift: 0x26 is stored
        // as 0x98. The three bytes after it stay zero.
        a[12 + 8 * k + 4] = static_cast<uint8_t>(formattable[k].second << 2);
    }
    return a;
}

} // namespace

TEST_F(ScriptedDeviceTest, FormatCapacityPicksTheFullFormatOfAFormattedMedium)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> answer;
        uint32_t blocks;
    };
    // Descriptor type 2 stands for a formatted medium and 1 for an unformatted one. In the first
    // row 0x10 is passed over and 0x26 with 7000 blocks wins, although 0x00 follows. In the second
    // the first full format has zero blocks, so the result falls back to the current 1000 and does
    // not go on to the 9000 behind it.
    const Case cases[] = {
        {"formatted: first full-format descriptor",
         FormatCapacities(1000, 2, {{5000, 0x10}, {7000, 0x26}, {9000, 0x00}}), 7000},
        {"formatted, full format of zero blocks", FormatCapacities(1000, 2, {{0, 0x00}, {9000, 0x26}}), 1000},
        {"unformatted: current descriptor", FormatCapacities(1000, 1, {{7000, 0x00}}), 1000},
        {"formatted without formattable descriptors", FormatCapacities(1234, 2, {}), 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The call asks for 0x010C = 268 bytes, room for the header, the current descriptor and 32
        // more, whatever the shorter scripted answer holds.
        m_channel.Expect({0x23, 0, 0, 0, 0, 0, 0, 0x01, 0x0C, 0}).In(268).Answer(c.answer);
        uint32_t blocks = 0, blockLength = 0;
        // 0xFF cannot come out of a two-bit type, so a type that was not written fails the last
        // check.
        uint8_t type = 0xFF;
        ASSERT_TRUE(m_device.GetFormatCapacity(blocks, &blockLength, &type));
        EXPECT_EQ(blocks, c.blocks);
        // The block length has to come from the current descriptor even when the block count does
        // not: the formattable descriptors built here carry zeros in that place.
        EXPECT_EQ(blockLength, 2048u);
        EXPECT_EQ(type, c.answer[8] & 3);
    }
}
