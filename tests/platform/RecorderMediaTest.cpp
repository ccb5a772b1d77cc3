/*
 * Drives the software recorder with raw SCSI/MMC commands and checks what a host would see: disc
 * status, track addresses, sense codes and the data read back. A test usually loads one kind of
 * medium through Load, writes patterned blocks, closes tracks or sessions, then compares the
 * drive's answers with numbers worked out from those writes. Order matters, because a write-once
 * medium takes data at its next writable address and a close changes what later commands may do.
 * Sense is fetched right after a refused command, as key, additional code and qualifier. Tests
 * that name a backing file also look at what the recorder leaves on disk.
 */
#include "tests/platform/RecorderHarness.h"

#include <gtest/gtest.h>

using namespace RecorderTest;
using Platform::MediumKind;

namespace {

// Starts a host on a disc of the given kind. A capacity of 0 leaves the size to the recorder: a
// pressed disc takes it from its image, a DVD+RW in memory gets its full nominal size.
Host Load(MediumKind kind, uint32_t capacity = 4096, const std::string& file = {})
{
    auto c = Host::Config(kind, capacity);
    c.backingFile = file;
    return Host::Started(c);
}

// The low two bits of byte 2 of the disc information: 0 is blank, 1 appendable, 2 complete, and 3
// is what randomly writable media such as DVD-RAM report.
uint8_t DiscStatus(Host& h)
{
    return h.DiscInfo()[2] & 3;
}
// The next two bits of the same byte describe the last session: 0 is empty, 1 incomplete, 3
// complete.
uint8_t SessionState(Host& h)
{
    return (h.DiscInfo()[2] >> 2) & 3;
}
// Byte 4 is the low byte of the session count, so the result holds for discs of up to 255
// sessions.
uint16_t Sessions(Host& h)
{
    return h.DiscInfo()[4];
}

// Sends FORMAT UNIT with a 12-byte list: a 4-byte header, whose bytes 2 and 3 give the descriptor
// length of 8, then one descriptor. Bit 0x02 in the header asks for an immediate return.
bool FormatUnit(Host& h, uint8_t type, uint32_t blocks = 0)
{
    std::vector<uint8_t> list(12, 0);
    list[1] = 0x82;
    list[3] = 8;
    Bytes::PutBE32(&list[4], blocks);
    // The format type fills the upper six bits of this byte, so type 0x30 is sent as 0xC0; the low
    // two bits belong to another field.
    list[8] = uint8_t(type << 2);
    return h.Run({0x04, 0x11, 0, 0, 0, 0}, DataDirection::Out, list.data(), 12);
}

} // namespace

// Every writable medium takes one data track, closes it and reads it back.
TEST(RecorderMedia, EachWritableMediumRecordsClosesAndReadsBack)
{
    struct Case {
        MediumKind kind;
        // Function 2 closes the session, which is enough to finish these CD and DVD-R discs, while
        // DVD+R and BD-R need function 6 or they would stay appendable.
        uint8_t closeFunction; // what finishes the disc
        uint8_t statusAfter;
        bool needsFormat;
    } cases[] = {
        {MediumKind::CdR, 2, 2, false},       {MediumKind::CdRw, 2, 2, false},
        {MediumKind::DvdMinusR, 2, 2, false}, {MediumKind::DvdMinusRwSequential, 2, 2, false},
        {MediumKind::DvdPlusR, 6, 2, false},  {MediumKind::DvdPlusRDualLayer, 6, 2, false},
        {MediumKind::BdR, 6, 2, false},       {MediumKind::DvdPlusRw, 2, 2, false},
        {MediumKind::DvdRam, 2, 3, false},    {MediumKind::BdRe, 2, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Platform::MediumKindName(c.kind));
        Host h = Load(c.kind);
        // DVD-RAM reports 3 from the start, since it is randomly writable without a format; an
        // unformatted BD-RE still counts as blank and changes to 3 once formatted.
        EXPECT_EQ(DiscStatus(h), c.kind == MediumKind::DvdRam ? 3 : 0);
        if (c.needsFormat) {
            auto data = Pattern(1, 1);
            EXPECT_FALSE(h.Write(0, 1, data));
            // Not ready, medium not formatted: a BD-RE refuses the write until FORMAT UNIT has
            // run.
            EXPECT_EQ(h.Sense(), (SenseTriple{0x02, 0x30, 0x10}));
            ASSERT_TRUE(FormatUnit(h, 0x30));
        }
        auto data = Pattern(40, 7);
        ASSERT_TRUE(h.Write(0, 24, data)) << int(h.Sense().asc);
        // The second write carries on at block 24, byte 49152 of the pattern, so that the track is
        // built from two commands and ends at block 39.
        std::vector<uint8_t> rest(data.begin() + 24 * 2048, data.end());
        ASSERT_TRUE(h.Write(24, 16, rest, true));
        ASSERT_TRUE(h.Sync());
        ASSERT_TRUE(h.Close(1, 1));
        ASSERT_TRUE(h.Close(c.closeFunction));
        EXPECT_EQ(DiscStatus(h), c.statusAfter);
        EXPECT_EQ(h.Read(0, 40), data);
        // READ CAPACITY returns the last block address in bytes 0 to 3 and the block length in
        // bytes 4 to 7.
        auto cap = h.In({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8);
        ASSERT_EQ(cap.size(), 8u);
        EXPECT_EQ(Bytes::GetBE32(&cap[4]), 2048u);
        // The size checks apply to the write-once and sequential media, where the finished track
        // ends with the data: 24 + 16 blocks give a last address of 39. DVD+RW also reports 2 but
        // can be overwritten in place, so it is left out.
        if (c.statusAfter == 2 && c.kind != MediumKind::DvdPlusRw) {
            EXPECT_EQ(Bytes::GetBE32(&cap[0]), 39u);
            auto t = h.TrackInfo(1);
            EXPECT_EQ(Bytes::GetBE32(&t[24]), 40u); // track size
            EXPECT_EQ(t[7] & 1, 0);                 // no next writable address
            EXPECT_FALSE(h.Write(40, 1, data));     // finished disc
            EXPECT_EQ(h.Sense(), (SenseTriple{0x05, 0x21, 0x02}));
        }
    }
}

TEST(RecorderMedia, SequentialWritesMustHitTheNextWritableAddress)
{
    Host h = Load(MediumKind::DvdPlusR);
    auto data = Pattern(16, 3);
    EXPECT_EQ(h.NextWritable(), 0u);
    // The blank disc expects block 0, so a write at 16 would leave a gap and gets "invalid address
    // for write". The refusal must not move the next writable address, which the accepted write at
    // 0 then confirms.
    EXPECT_FALSE(h.Write(16, 16, data));
    EXPECT_EQ(h.Sense(), (SenseTriple{0x05, 0x21, 0x02}));
    ASSERT_TRUE(h.Write(0, 16, data));
    EXPECT_EQ(h.NextWritable(), 16u);
    EXPECT_FALSE(h.Write(0, 16, data)); // no overwriting a write-once disc
    auto past = Pattern(8, 4);
    EXPECT_FALSE(h.Write(16, 5000, past)); // shorter host buffer than the transfer
    // Blocks 16 to 5015 would also run past the 4096-block disc, yet the answer is "invalid field
    // in CDB", so the transfer length mismatch is reported ahead of the address range.
    EXPECT_EQ(h.Sense(), (SenseTriple{0x05, 0x24, 0x00}));
    // Reading beyond what is recorded is out of range.
    EXPECT_TRUE(h.Read(16, 1).empty());
    EXPECT_EQ(h.Sense(), (SenseTriple{0x05, 0x21, 0x00}));
}

TEST(RecorderMedia, MultisessionKeepsEarlierSessionsAndMovesTheNextWritableAddress)
{
    for (MediumKind kind : {MediumKind::CdR, MediumKind::DvdPlusR, MediumKind::DvdMinusR, MediumKind::BdR}) {
        SCOPED_TRACE(Platform::MediumKindName(kind));
        // Borders between CD sessions take thousands of sectors, more than the default 4096 blocks
        // could hold along with a second session.
        Host h = Load(kind, 100000);
        // Next session allowed: multisession field 11b (DVD+R and BD-R keep it by close function).
        ASSERT_TRUE(h.EditWriteParameters([](uint8_t* p) { p[3] = uint8_t((p[3] & 0x3F) | 0xC0); }));
        auto one = Pattern(32, 1), two = Pattern(32, 2);
        ASSERT_TRUE(h.Write(0, 32, one));
        ASSERT_TRUE(h.Close(1, 1));
        ASSERT_TRUE(h.Close(2));
        // Closing the session leaves the disc appendable and opens an empty second one, which is
        // why the count is already 2 before anything is written to it.
        EXPECT_EQ(DiscStatus(h), 1);
        EXPECT_EQ(SessionState(h), 0);
        EXPECT_EQ(Sessions(h), 2);
        const uint32_t next = h.NextWritable();
        // This value needs its own check, as it would pass the "greater than 32" comparison below.
        ASSERT_NE(next, 0xFFFFFFFFu);
        EXPECT_GT(next, 32u);
        ASSERT_TRUE(h.Write(next, 32, two));
        // The first write into the new session turns it from empty to incomplete.
        EXPECT_EQ(SessionState(h), 1);
        ASSERT_TRUE(h.Close(1, 2));
        ASSERT_TRUE(h.Close(2));
        EXPECT_EQ(h.Read(0, 32), one);
        EXPECT_EQ(h.Read(next, 32), two);
        // TOC format 1: the last complete session starts with track 2 at `next`.
        auto toc = h.In({0x43, 0, 1, 0, 0, 0, 0, 0, 12, 0}, 12);
        ASSERT_EQ(toc.size(), 12u);
        EXPECT_EQ(toc[3], 2);
        EXPECT_EQ(toc[6], 2);
        EXPECT_EQ(Bytes::GetBE32(&toc[8]), next);
        // TOC format 0 lists tracks in 8-byte descriptors after a 4-byte header. The allocation
        // length 0x031C is 796. With two tracks the lead-out is the third descriptor, at offset 4
        // + 2 * 8 = 20, with its number in byte 22 and its address from byte 24.
        auto full = h.In({0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x1C, 0}, 796);
        ASSERT_GE(full.size(), 4u + 3 * 8);
        EXPECT_EQ(full[3], 2);                // last track
        EXPECT_EQ(full[4 + 2 * 8 + 2], 0xAA); // lead-out
        EXPECT_EQ(Bytes::GetBE32(&full[4 + 2 * 8 + 4]), next + 32);
    }
}

TEST(RecorderMedia, CdSessionClosedWithoutNextSessionFinalisesTheDisc)
{
    Host h = Load(MediumKind::CdR, 20000);
    // Clearing the top two bits sets the multisession field to 00b, so that closing the session
    // also finishes the disc. The write and Close(2) follow without a separate close of the track.
    ASSERT_TRUE(h.EditWriteParameters([](uint8_t* p) { p[3] &= 0x3F; }));
    auto data = Pattern(10, 9);
    ASSERT_TRUE(h.Write(0, 10, data));
    ASSERT_TRUE(h.Close(2));
    EXPECT_EQ(DiscStatus(h), 2);
    auto info = h.DiscInfo();
    EXPECT_EQ(info[16], 0xFF); // no next lead-in
    // ATIP of the blank form stays readable; the capacity is its lead-out.
    auto atip = h.In({0x43, 2, 4, 0, 0, 0, 0, 0, 28, 0}, 28);
    ASSERT_EQ(atip.size(), 28u);
    EXPECT_EQ(atip[6] & 0x80, 0x80);
    // The lead-out is given as minute, second and frame, where 00:02:00 is block 0, hence the
    // extra 150 frames. Here 20150 frames are 04:28:50: (4 * 60 + 28) * 75 + 50.
    EXPECT_EQ((atip[12] * 60 + atip[13]) * 75 + atip[14], 20000 + 150);
}

TEST(RecorderMedia, ReservedTracksTakeTheirOwnAddresses)
{
    Host h = Load(MediumKind::DvdMinusR, 10000);
    // RESERVE TRACK carries the size in bytes 5 to 8, so the 0x01 in byte 7 means 256. Track 1
    // then covers blocks 0 to 255 and the next track begins at 256.
    ASSERT_TRUE(h.Run({0x53, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0})); // 256 blocks
    auto t1 = h.TrackInfo(1);
    EXPECT_EQ(t1[6] & 0x80, 0x80); // reserved
    EXPECT_EQ(Bytes::GetBE32(&t1[24]), 256u);
    auto t2 = h.TrackInfo(2);
    EXPECT_EQ(Bytes::GetBE32(&t2[8]), 256u);
    auto later = Pattern(16, 5), first = Pattern(16, 6);
    // The later track is written first to show that the two tracks keep separate next writable
    // addresses; with one address for the whole disc, one of these writes would be refused.
    ASSERT_TRUE(h.Write(256, 16, later)); // the invisible track after the reservation
    ASSERT_TRUE(h.Write(0, 16, first));   // inside the reserved track
    ASSERT_TRUE(h.Close(1, 1));
    EXPECT_EQ(h.Read(0, 16), first);
    EXPECT_EQ(h.Read(256, 16), later);
}

TEST(RecorderMedia, BlankAndFormatChangeTheDisc)
{
    {
        Host h = Load(MediumKind::CdRw);
        auto data = Pattern(8, 1);
        ASSERT_TRUE(h.Write(0, 8, data));
        ASSERT_TRUE(h.Close(2));
        // BLANK with 0x11 combines the immediate bit 0x10 with blanking type 1. Afterwards the
        // next writable address is back at 0.
        ASSERT_TRUE(h.Run({0xA1, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})); // minimal blank
        EXPECT_EQ(DiscStatus(h), 0);
        EXPECT_EQ(h.NextWritable(), 0u);
    }
    {
        Host h = Load(MediumKind::CdR);
        EXPECT_FALSE(h.Run({0xA1, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        // A write-once disc can be neither blanked nor formatted; the blank is refused as an
        // incompatible medium.
        EXPECT_EQ(h.Sense(), (SenseTriple{0x05, 0x30, 0x05}));
        EXPECT_FALSE(FormatUnit(h, 0x00));
    }
    {
        // A sequential DVD-RW formatted becomes restricted overwrite and back.
        Host h = Load(MediumKind::DvdMinusRwSequential);
        ASSERT_TRUE(FormatUnit(h, 0x15));
        // Profile 0x13 is DVD-RW restricted overwrite and 0x14 is sequential recording. The format
        // switches to the first, the blank below returns to the second.
        EXPECT_EQ(h.Profile(), 0x13);
        auto data = Pattern(4, 2);
        // Block 100 is not the start of the disc, so this would fail in sequential mode;
        // restricted overwrite takes it, and takes it again.
        ASSERT_TRUE(h.Write(100, 4, data));
        ASSERT_TRUE(h.Write(100, 4, data)); // overwrite in place
        EXPECT_EQ(h.Read(100, 4), data);
        ASSERT_TRUE(h.Run({0xA1, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(h.Profile(), 0x14);
        EXPECT_EQ(DiscStatus(h), 0);
    }
    {
        // Formatting a DVD+RW reports a formatted capacity and wipes the data.
        Host h = Load(MediumKind::DvdPlusRw, 8192);
        auto data = Pattern(2, 3);
        ASSERT_TRUE(h.Write(10, 2, data));
        ASSERT_TRUE(FormatUnit(h, 0x26));
        // READ FORMAT CAPACITIES gives a 4-byte header, the current capacity from byte 4 and the
        // possible formats from byte 12. A type of 2 in byte 8 means formatted media, and each
        // later descriptor keeps its format type in the upper six bits of its fifth byte.
        auto fc = h.In({0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, 252);
        ASSERT_GE(fc.size(), 20u);
        EXPECT_EQ(fc[8] & 3, 2);
        EXPECT_EQ(Bytes::GetBE32(&fc[4]), 8192u);
        EXPECT_EQ(fc[12 + 4] >> 2, 0x26);
        EXPECT_EQ(h.Read(10, 2), std::vector<uint8_t>(4096, 0));
    }
}

TEST(RecorderMedia, PseudoOverwriteBdRAcceptsRewritesOfRecordedBlocks)
{
    Host h = Load(MediumKind::BdR);
    ASSERT_TRUE(FormatUnit(h, 0x32));
    // GET CONFIGURATION for the single feature 0x0038, pseudo-overwrite. Its descriptor follows
    // the 8-byte header, so bit 0 of byte 10 is the current flag.
    auto pow = h.In({0x46, 2, 0x00, 0x38, 0, 0, 0, 0, 16, 0}, 16);
    ASSERT_GE(pow.size(), 12u);
    EXPECT_EQ(pow[10] & 1, 1);
    auto a = Pattern(32, 1), b = Pattern(4, 2);
    ASSERT_TRUE(h.Write(0, 32, a));
    ASSERT_TRUE(h.Write(8, 4, b));
    auto back = h.Read(0, 32);
    // The expected data is patched in memory the way the second write changed the disc: blocks 8
    // to 11 are replaced and their neighbours stay.
    std::copy(b.begin(), b.end(), a.begin() + 8 * 2048);
    EXPECT_EQ(back, a);
    EXPECT_FALSE(h.Write(40, 4, b)); // unrecorded blocks still go at the next writable address
}

// In pseudo-overwrite a reservation by address splits whichever open track
// holds it, on a cluster of the unrecorded part, and both parts take data
// at their own next writable addresses.
TEST(RecorderMedia, PseudoOverwriteBdRSplitsOpenTracks)
{
    Host h = Load(MediumKind::BdR, 4096);
    ASSERT_TRUE(FormatUnit(h, 0x32));
    ASSERT_TRUE(FormatUnit(h, 0x32)) << "a formatted blank disc takes the format again";
    // Bit 0 of byte 1 makes RESERVE TRACK take an address, held big-endian in bytes 2 to 5,
    // instead of a size.
    auto reserveAt = [&h](uint32_t lba) {
        return h.Run({0x53, 0x01, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0, 0, 0, 0});
    };
    ASSERT_TRUE(reserveAt(320)); // the blank disc: [0,320) and the rest
    auto a = Pattern(32, 1);
    ASSERT_TRUE(h.Write(320, 32, a)); // opens the track after the reservation
    ASSERT_TRUE(reserveAt(1024));     // the open track ends at 1024
    ASSERT_TRUE(reserveAt(160));      // the reserved first track splits too
    EXPECT_FALSE(reserveAt(330)) << "inside the recorded part";
    EXPECT_FALSE(reserveAt(1040 + 5)) << "not on a cluster";
    // Tracks are numbered by address, so splitting the first track last pushes the later ones up.
    // Start plus size leads to the next start, up to 1024 + 3072 = 4096. Track 3 has its 32 blocks
    // written, so its next address is 320 + 32 = 352.
    struct Expected {
        uint32_t start, size, next;
    } tracks[] = {{0, 160, 0}, {160, 160, 160}, {320, 704, 352}, {1024, 3072, 1024}};
    for (uint32_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        auto t = h.TrackInfo(n);
        EXPECT_EQ(Bytes::GetBE32(&t[8]), tracks[n - 1].start);
        EXPECT_EQ(Bytes::GetBE32(&t[24]), tracks[n - 1].size);
        EXPECT_EQ(t[7] & 1, 1);
        EXPECT_EQ(Bytes::GetBE32(&t[12]), tracks[n - 1].next);
    }
    auto b = Pattern(32, 2), c = Pattern(32, 3);
    ASSERT_TRUE(h.Write(160, 32, b));
    ASSERT_TRUE(h.Write(1024, 32, c));
    // By now track 3 expects block 352, so this write passes only as a pseudo-overwrite of blocks
    // 320 to 351.
    ASSERT_TRUE(h.Write(320, 32, b)); // overwrite of a recorded cluster
    EXPECT_EQ(h.Read(160, 32), b);
    EXPECT_EQ(h.Read(320, 32), b);
    EXPECT_EQ(h.Read(1024, 32), c);
}

TEST(RecorderMedia, PressedDiscServesItsImageAndRefusesWrites)
{
    TempDir dir;
    const std::string file = dir.File("rom.iso");
    auto data = Pattern(50, 11);
    {
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    std::filesystem::permissions(file, std::filesystem::perms::owner_read); // a fixture may be read-only
    for (MediumKind kind : {MediumKind::DvdRom, MediumKind::CdRom, MediumKind::BdRom}) {
        // Capacity 0 makes the image set the size: 50 blocks of 2048 bytes give a last address of
        // 49.
        Host h = Load(kind, 0, file);
        EXPECT_EQ(DiscStatus(h), 2);
        EXPECT_EQ(h.Read(0, 50), data);
        auto cap = h.In({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8);
        EXPECT_EQ(Bytes::GetBE32(&cap[0]), 49u);
        EXPECT_FALSE(h.Write(50, 1, data));
        EXPECT_EQ(h.Sense(), (SenseTriple{0x05, 0x30, 0x05}));
    }
    EXPECT_FALSE(std::filesystem::exists(file + ".state")); // the image is left as it was
}

TEST(RecorderMedia, ReadCdBuildsRawSectorsAndQ)
{
    Host h = Load(MediumKind::CdR);
    auto data = Pattern(4, 8);
    ASSERT_TRUE(h.Write(0, 4, data));
    ASSERT_TRUE(h.Close(1, 1));
    // READ CD of one sector at LBA 2. Flags 0xF8 ask for sync, headers, user data and error
    // correction, which make up the full 2352 bytes, with user data at offset 16.
    auto raw = h.In({0xBE, 0, 0, 0, 0, 2, 0, 0, 1, 0xF8, 0, 0}, 2352);
    ASSERT_EQ(raw.size(), 2352u);
    const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_TRUE(std::equal(sync, sync + 12, raw.begin()));
    EXPECT_EQ(raw[12], 0x00); // 00:02:02 in BCD for LBA 2
    EXPECT_EQ(raw[13], 0x02);
    EXPECT_EQ(raw[14], 0x02);
    EXPECT_EQ(raw[15], 1);
    EXPECT_TRUE(std::equal(raw.begin() + 16, raw.begin() + 2064, data.begin() + 2 * 2048));
    // Flag 0x10 asks for user data alone and sub-channel selection 2 adds 16 bytes of formatted Q,
    // so Q starts at offset 2048.
    auto user = h.In({0xBE, 0, 0, 0, 0, 1, 0, 0, 1, 0x10, 2, 0}, 2048 + 16);
    ASSERT_EQ(user.size(), 2048u + 16);
    EXPECT_TRUE(std::equal(user.begin(), user.begin() + 2048, data.begin() + 2048));
    const uint8_t* q = &user[2048];
    EXPECT_EQ(q[0], 0x41); // data track, position
    EXPECT_EQ(q[1], 0x01);
    EXPECT_EQ(q[2], 0x01);
    EXPECT_EQ(q[7], 0x00); // absolute 00:02:01 for LBA 1
    EXPECT_EQ(q[8], 0x02);
    EXPECT_EQ(q[9], 0x01);
}

TEST(RecorderMedia, ImmediateBlankKeepsTheUnitBusyWithProgress)
{
    auto clock = std::make_shared<ManualClock>();
    auto c = Host::Config(MediumKind::CdRw);
    // The test keeps its own pointer to the clock, so the ten seconds of blanking pass when it
    // calls Advance.
    c.clock = clock;
    c.immediateOperationTime = std::chrono::seconds(10);
    Host h = Host::Started(c);
    auto data = Pattern(4, 1);
    ASSERT_TRUE(h.Write(0, 4, data));
    ASSERT_TRUE(h.Run({0xA1, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(h.Run({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(h.Sense(), (SenseTriple{0x02, 0x04, 0x07}));
    clock->Advance(std::chrono::seconds(5));
    auto rs = h.In({0x03, 0, 0, 0, 18, 0}, 18);
    ASSERT_EQ(rs.size(), 18u);
    EXPECT_EQ(rs[12], 0x04);
    EXPECT_EQ(rs[15] & 0x80, 0x80);
    // Progress is a fraction of 65536: 5 of 10 seconds give 32768, with some room for rounding.
    // Bit 0x80 of byte 15 marks the field as valid.
    EXPECT_NEAR(Bytes::GetBE16(&rs[16]), 32768, 400);
    EXPECT_FALSE(h.In({0x12, 0, 0, 0, 36, 0}, 36).empty()); // identity still answers
    clock->Advance(std::chrono::seconds(5));
    EXPECT_TRUE(h.Run({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(h.DiscInfo()[2] & 3, 0);
}

TEST(RecorderMedia, MemoryDiscTakesWritesNearItsEndWithoutHoldingTheWholeDisc)
{
    Host h = Load(MediumKind::DvdPlusRw, 0); // full 4.7 GB capacity, no backing file
    auto cap = h.In({0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, 252);
    // The descriptor gives a block count, so the last address is one less. Writing there and 300
    // blocks earlier leaves wide gaps, and a block in a gap reads as zeros.
    const uint32_t last = Bytes::GetBE32(&cap[4]) - 1;
    auto a = Pattern(1, 1), b = Pattern(2, 2);
    ASSERT_TRUE(h.Write(last, 1, a));
    ASSERT_TRUE(h.Write(last - 300, 2, b));
    EXPECT_EQ(h.Read(last, 1), a);
    EXPECT_EQ(h.Read(last - 300, 2), b);
    EXPECT_EQ(h.Read(1000, 1), std::vector<uint8_t>(2048, 0));
}

// Between discs of a run the written disc leaves the open tray and a blank
// one of the same kind goes in: its backing and state files moved away.
TEST(RecorderMedia, DiscTakenOutOfTheOpenTrayIsFollowedByABlankOne)
{
    TempDir dir;
    const std::string backing = dir.File("disc.img");
    Host h = Load(MediumKind::CdR, 4096, backing);
    auto data = Pattern(16, 3);
    ASSERT_TRUE(h.Write(0, 16, data));
    ASSERT_TRUE(h.Sync());
    ASSERT_TRUE(h.Close(1, 1));
    ASSERT_TRUE(h.Close(2));
    ASSERT_TRUE(h.Run({0x1B, 0, 0, 0, 2, 0})); // eject
    EXPECT_FALSE(h.Run({0x00, 0, 0, 0, 0, 0}));
    EXPECT_EQ(h.Sense(), (SenseTriple{0x02, 0x3A, 0x02})) << "an open tray holds no disc to read";
    // Still in the tray: closing it gives back the written disc.
    ASSERT_TRUE(h.Run({0x1B, 0, 0, 0, 3, 0}));
    // Settling after the load comes before the status query, because a tray that has just closed
    // may first report the medium change.
    h.Settle();
    EXPECT_EQ(DiscStatus(h), 2);
    ASSERT_TRUE(h.Run({0x1B, 0, 0, 0, 2, 0}));
    // The image and its state file move together, which frees the path for a new disc. No load
    // command follows: the next command already meets the blank disc and reports the change.
    std::filesystem::rename(backing, dir.File("first.img"));
    std::filesystem::rename(backing + ".state", dir.File("first.img.state"));
    EXPECT_FALSE(h.Run({0x00, 0, 0, 0, 0, 0}));
    EXPECT_EQ(h.Sense(), (SenseTriple{0x06, 0x28, 0x00})) << "the new disc is announced";
    h.Settle();
    EXPECT_EQ(DiscStatus(h), 0) << "blank";
    ASSERT_TRUE(h.Write(0, 16, data)) << "and writable from its start";
    EXPECT_TRUE(std::filesystem::exists(dir.File("first.img.state")));
}
