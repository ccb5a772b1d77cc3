/*
 * Drives an emulated CD recorder through whole-session burns and reads the finished disc back the
 * way a host would. A test first edits the write parameters to choose session-at-once or raw mode,
 * then sends a cue sheet or raw sectors whose Q sub-channel holds the layout, and last checks the
 * table of contents, track information, sub-channel and user data. The order matters: the write
 * type decides whether a cue sheet is accepted, and the sheet decides which addresses may be
 * written. Refusals are checked by their sense triple as well as by the failed command.
 */
#include "tests/platform/RecorderHarness.h"

#include "platform/recorder/SubChannel.h"

#include <gtest/gtest.h>

using namespace RecorderTest;
using Platform::MediumKind;

namespace {

// Each call starts a fresh recorder, so no cue sheet, written sector or sense data carries over
// from one case to the next.
Host BlankCd()
{
    return Host::Started(Host::Config(MediumKind::CdR, 20000));
}

// Builds one 8-byte cue sheet entry. The address is stored as minute, second and frame with the
// 150-frame offset added: -150 becomes 0:0:0, 450 becomes frame 600 or 0:8:0, and 550 becomes
// frame 700 or 0:9:25. An address below -150 would give a negative frame count, so -150 is the
// lowest usable value.
std::vector<uint8_t> Entry(uint8_t ctlAdr, uint8_t tno, uint8_t index, uint8_t form, int32_t lba)
{
    const int32_t f = lba + 150;
    return {ctlAdr, tno, index, form, 0, uint8_t(f / 4500), uint8_t(f / 75 % 60), uint8_t(f % 75)};
}

// One CD-Text pack (title of the album) with its CRC, spread over 24 six-bit symbols.
std::vector<uint8_t> TextPack(uint8_t sequence)
{
    // The 4-byte pack header is followed by 12 bytes of text padded with zeros. With the CRC the
    // pack has 18 bytes, or 144 bits, which is exactly 24 symbols of 6 bits.
    std::vector<uint8_t> pack{0x80, 0, sequence, 0, 'K', 'O', 'R', 'V', 'A', 'N', 'E', 0, 0, 0, 0, 0};
    // The CRC covers the 16 bytes before it, so it must be computed before the push_back calls,
    // which append it high byte first.
    const uint16_t crc = Platform::SubChannel::Crc(pack.data(), 16);
    pack.push_back(uint8_t(crc >> 8));
    pack.push_back(uint8_t(crc));
    return pack;
}

// Cuts the 18 bytes into 6-bit symbols, highest bit first. The first byte 0x80 gives symbol 0 the
// bits 100000, or 0x20, and its last two bits open symbol 1. The two upper bits of a symbol byte,
// where P and Q would sit, stay 0.
void PackInto(const std::vector<uint8_t>& pack, uint8_t* symbols24)
{
    for (int s = 0; s < 24; ++s) {
        uint8_t v = 0;
        for (int k = 0; k < 6; ++k) {
            const int bit = s * 6 + k;
            v = uint8_t((v << 1) | ((pack[bit / 8] >> (7 - bit % 8)) & 1));
        }
        symbols24[s] = v;
    }
}

// Sends WRITE(10). The count is in sectors and fills 16 bits, while the transfer length comes from
// the vector, so the caller must size the data for the sector format in force. A lead-in or pregap
// address goes out as two's complement: -150 becomes 0xFFFFFF6A.
bool Write(Host& h, int32_t lba, uint32_t count, std::vector<uint8_t>& data)
{
    std::vector<uint8_t> cdb{0x2A, 0, 0, 0, 0, 0, 0, uint8_t(count >> 8), uint8_t(count), 0};
    Bytes::PutBE32(&cdb[2], static_cast<uint32_t>(lba));
    return h.Run(cdb, DataDirection::Out, data.data(), static_cast<uint32_t>(data.size()));
}

} // namespace

TEST(RecorderSessionAtOnce, CueSheetSessionWithGeneratedPregapsMcnIsrcAndCdText)
{
    Host h = BlankCd();
    ASSERT_TRUE(h.EditWriteParameters([](uint8_t* p) {
        // The low four bits are the write type, and 2 is session-at-once. Clearing the top two
        // bits of byte 3 leaves no room for a further session, which is why the disc reads as
        // complete afterwards.
        p[2] = uint8_t((p[2] & 0xF0) | 2);
        p[3] &= 0x3F;
    }));
    std::vector<uint8_t> sheet;
    // The catalogue number and the ISRC each take two entries: seven digits and then six with a
    // closing zero, and two halves of six characters. That makes ten entries, or 80 bytes.
    for (auto e : {Entry(0x01, 0, 0, 0x41, -150), std::vector<uint8_t>{0x02, '1', '2', '3', '4', '5', '6', '7'},
                   std::vector<uint8_t>{0x02, '8', '9', '0', '1', '2', '3', 0},
                   std::vector<uint8_t>{0x03, 1, 'U', 'S', 'A', 'B', 'C', '9'},
                   std::vector<uint8_t>{0x03, 1, '9', '0', '0', '0', '0', '1'}, Entry(0x01, 1, 0, 0x01, -150),
                   Entry(0x01, 1, 1, 0x00, 0), Entry(0x41, 2, 0, 0x14, 300), Entry(0x41, 2, 1, 0x10, 450),
                   Entry(0x41, 0xAA, 1, 0x14, 550)})
        sheet.insert(sheet.end(), e.begin(), e.end());
    const uint32_t n = static_cast<uint32_t>(sheet.size());
    ASSERT_TRUE(h.Run({0x5D, 0, 0, 0, 0, 0, 0, uint8_t(n >> 8), uint8_t(n), 0}, DataDirection::Out, sheet.data(), n));

    // The lead-in's main data is generated; the host sends 96 bytes of packed R-W per sector.
    std::vector<uint8_t> leadIn(10 * 96, 0);
    // Ten sectors hold four packs each, 40 in all, but the sequence number only alternates between
    // 0 and 1. The lead-in ends at -151, right before the pregap at -150.
    for (int s = 0; s < 10; ++s)
        for (int p = 0; p < 4; ++p)
            PackInto(TextPack(uint8_t(p % 2)), &leadIn[s * 96 + p * 24]);
    ASSERT_TRUE(Write(h, -160, 10, leadIn));
    auto audio = Pattern(300, 1, 2352), data = Pattern(100, 2);
    EXPECT_FALSE(Write(h, 10, 300, audio)); // must start where the host data begins
    ASSERT_TRUE(Write(h, 0, 300, audio));
    ASSERT_TRUE(Write(h, 450, 100, data)); // the generated pregap of track 2 is skipped

    // The low two bits give the disc status, where 2 means complete.
    EXPECT_EQ(h.DiscInfo()[2] & 3, 2);
    auto toc = h.In({0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x1C, 0}, 796);
    ASSERT_EQ(toc.size(), 4u + 3 * 8);
    // The table of contents swaps the nibbles of the cue sheet's control byte: 0x01 comes back as
    // 0x10, and 0x41 as 0x14. Descriptors are 8 bytes long and start at byte 4, so the lead-out
    // address is at byte 24.
    EXPECT_EQ(toc[5], 0x10); // audio track 1 at 0
    EXPECT_EQ(Bytes::GetBE32(&toc[8]), 0u);
    EXPECT_EQ(toc[13], 0x14); // data track 2 at 450
    EXPECT_EQ(Bytes::GetBE32(&toc[16]), 450u);
    EXPECT_EQ(Bytes::GetBE32(&toc[24]), 550u);
    EXPECT_EQ(h.Read(450, 100), data);
    EXPECT_TRUE(h.Read(0, 1).empty()); // audio has no 2048-byte user data
    EXPECT_EQ(h.Sense(), (SenseTriple{0x05, 0x64, 0x00}));
    // READ CD with 0xF8 asks for all 2352 bytes of sector 7, which must equal the audio as it was
    // sent.
    auto raw = h.In({0xBE, 0, 0, 0, 0, 7, 0, 0, 1, 0xF8, 0, 0}, 2352);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), audio.begin() + 7 * 2352));

    auto mcn = h.In({0x42, 0, 0x40, 2, 0, 0, 0, 0, 24, 0}, 24);
    ASSERT_EQ(mcn.size(), 24u);
    EXPECT_EQ(mcn[8] & 0x80, 0x80);
    EXPECT_EQ(std::string(mcn.begin() + 9, mcn.begin() + 22), "1234567890123");
    auto isrc = h.In({0x42, 0, 0x40, 3, 0, 0, 1, 0, 24, 0}, 24);
    EXPECT_EQ(std::string(isrc.begin() + 9, isrc.begin() + 21), "USABC9900001");
    // The Q of the track carries the ISRC frame within its first hundred sectors.
    bool isrcFrame = false;
    // Q frames with the ISRC are interleaved with position frames, so the loop reads sector by
    // sector until the low nibble of the first Q byte is 3.
    for (uint32_t lba = 0; lba < 100 && !isrcFrame; ++lba) {
        std::vector<uint8_t> cdb{0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0x40, 2, 0};
        Bytes::PutBE32(&cdb[2], lba);
        auto q = h.In(cdb, 16);
        isrcFrame = q.size() == 16 && (q[0] & 0x0F) == 3;
    }
    EXPECT_TRUE(isrcFrame);
    auto text = h.In({0x43, 0, 5, 0, 0, 0, 0, 0x10, 0, 0}, 4096);
    ASSERT_EQ(text.size(), 4u + 2 * 18); // two distinct packs, repeats dropped
    EXPECT_EQ(text[4], 0x80);
    EXPECT_EQ(std::string(text.begin() + 8, text.begin() + 15), "KORVANE");
}

TEST(RecorderSessionAtOnce, CueSheetOutOfOrderIsRefused)
{
    Host h = BlankCd();
    ASSERT_TRUE(h.EditWriteParameters([](uint8_t* p) { p[2] = uint8_t((p[2] & 0xF0) | 2); }));
    std::vector<uint8_t> sheet;
    // Tracks 1 and 2 both start at address 0 and no lead-in entry comes first. The refusal must
    // name an invalid field in the parameter list.
    for (auto e : {Entry(0x41, 1, 1, 0x10, 0), Entry(0x41, 2, 1, 0x10, 0), Entry(0x41, 0xAA, 1, 0x14, 10)})
        sheet.insert(sheet.end(), e.begin(), e.end());
    EXPECT_FALSE(h.Run({0x5D, 0, 0, 0, 0, 0, 0, 0, 24, 0}, DataDirection::Out, sheet.data(), 24));
    EXPECT_EQ(h.Sense(), (SenseTriple{0x05, 0x26, 0x00}));
    // Without session-at-once writing the cue sheet is out of sequence.
    ASSERT_TRUE(h.EditWriteParameters([](uint8_t* p) { p[2] = uint8_t((p[2] & 0xF0) | 1); }));
    EXPECT_FALSE(h.Run({0x5D, 0, 0, 0, 0, 0, 0, 0, 24, 0}, DataDirection::Out, sheet.data(), 24));
    EXPECT_EQ(h.Sense(), (SenseTriple{0x05, 0x2C, 0x00}));
}

TEST(RecorderSessionAtOnce, RawWritingTakesTheLayoutFromTheQSubChannel)
{
    Host h = BlankCd();
    ASSERT_TRUE(h.EditWriteParameters([](uint8_t* p) {
        p[2] = uint8_t((p[2] & 0xF0) | 3);
        p[3] &= 0x3F;
        p[4] = 3; // raw with raw P-W
    }));
    // Builds 2352 bytes of main channel plus 96 of sub-channel. The low byte of the address is
    // stored as a marker, at offset 16 for data, where mode 1 user data begins. Only control,
    // track and index are set in Q.
    auto sector = [](int32_t lba, uint8_t tno, uint8_t index, bool data) {
        std::vector<uint8_t> s(2448, 0);
        if (data) {
            s[1] = 0xFF;
            s[15] = 1;
            s[16] = uint8_t(lba);
        } else {
            s[100] = uint8_t(lba);
        }
        uint8_t q[12] = {uint8_t((data ? 0x40 : 0x00) | 1), tno, index};
        Platform::SubChannel::QToPw(q, &s[2352]);
        return s;
    };
    std::vector<uint8_t> all;
    for (int32_t lba = -150; lba < 0; ++lba) {
        auto s = sector(lba, 0x01, 0x00, false);
        all.insert(all.end(), s.begin(), s.end());
    }
    for (int32_t lba = 0; lba < 40; ++lba) {
        auto s = lba < 20 ? sector(lba, 0x01, 0x01, false) : sector(lba, 0x02, 0x01, true);
        all.insert(all.end(), s.begin(), s.end());
    }
    for (int32_t lba = 40; lba < 50; ++lba) {
        auto s = sector(lba, 0xAA, 0x01, true);
        all.insert(all.end(), s.begin(), s.end());
    }
    // The 200 sectors are 150 of pregap, 20 of audio, 20 of data and 10 of lead-out. The lead-out
    // sectors must not count towards track 2, whose length is expected to be 20.
    ASSERT_TRUE(Write(h, -150, 200, all));
    ASSERT_TRUE(h.Sync());
    EXPECT_EQ(h.DiscInfo()[2] & 3, 2);
    auto t1 = h.TrackInfo(1), t2 = h.TrackInfo(2);
    EXPECT_EQ(Bytes::GetBE32(&t1[24]), 20u);
    EXPECT_EQ(t1[5] & 4, 0);
    EXPECT_EQ(Bytes::GetBE32(&t2[8]), 20u);
    EXPECT_EQ(Bytes::GetBE32(&t2[24]), 20u);
    auto user = h.Read(25, 1);
    ASSERT_EQ(user.size(), 2048u);
    EXPECT_EQ(user[0], 25);
}

TEST(RecorderSessionAtOnce, CatalogueNumberOfDigitsAndIsrcOfLettersAndDigitsOnly)
{
    const std::vector<uint8_t> goodMcn{0x02, '1', '2', '3', '4', '5', '6', '7'};
    const std::vector<uint8_t> goodIsrc{0x03, 1, 'U', 'S', 'A', 'B', 'C', '9'};
    const std::vector<std::vector<uint8_t>> bad = {
        {0x02, '1', '2', '\n', '4', '5', '6', '7'}, // a line end in the state file
        {0x02, '1', '2', ' ', '4', '5', '6', '7'},  {0x02, 'A', '2', '3', '4', '5', '6', '7'},
        {0x03, 1, 'U', 'S', ' ', 'B', 'C', '9'},    {0x03, 1, 'u', 'S', 'A', 'B', 'C', '9'},
        {0x03, 1, 'U', 'S', 'A', 'B', 'C', 0},
    };
    // Wraps one extra entry in an otherwise valid sheet of five entries, so the 40-byte length
    // fits one byte of the command.
    auto send = [](Host& h, const std::vector<uint8_t>& extra) {
        std::vector<uint8_t> sheet;
        for (auto e : {Entry(0x01, 0, 0, 0x01, -150), extra, Entry(0x01, 1, 0, 0x01, -150), Entry(0x01, 1, 1, 0x00, 0),
                       Entry(0x01, 0xAA, 1, 0x01, 300)})
            sheet.insert(sheet.end(), e.begin(), e.end());
        const auto n = static_cast<uint8_t>(sheet.size());
        return h.Run({0x5D, 0, 0, 0, 0, 0, 0, 0, n, 0}, DataDirection::Out, sheet.data(), n);
    };
    // These accepted entries show that the surrounding sheet is valid, so the refusals below come
    // from the altered characters.
    for (const auto& entry : {goodMcn, goodIsrc}) {
        Host h = BlankCd();
        ASSERT_TRUE(h.EditWriteParameters([](uint8_t* p) { p[2] = uint8_t((p[2] & 0xF0) | 2); }));
        EXPECT_TRUE(send(h, entry)) << int(entry[0]);
    }
    for (size_t i = 0; i < bad.size(); ++i) {
        Host h = BlankCd();
        ASSERT_TRUE(h.EditWriteParameters([](uint8_t* p) { p[2] = uint8_t((p[2] & 0xF0) | 2); }));
        EXPECT_FALSE(send(h, bad[i])) << "case " << i;
        EXPECT_EQ(h.Sense(), (SenseTriple{0x05, 0x26, 0x00})) << "case " << i;
    }
}
