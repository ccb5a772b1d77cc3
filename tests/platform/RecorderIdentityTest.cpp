/*
 * Sends raw command blocks to a software recorder and checks the bytes or sense that come back,
 * from identity, profiles and speeds to tray, region and write parameters. Tests build a
 * configuration, turn it into a recorder with Make and talk to it through a Host, whose `last`
 * result feeds the sense checks. Make leaves a fresh medium's attention pending, so tests that
 * need a ready unit call Settle first. Drive state carries over between the commands of a test, so
 * their order matters in the tray, speed and region tests.
 */
#include "tests/platform/RecorderHarness.h"

#include <gtest/gtest.h>

using namespace RecorderTest;
using Platform::MediumKind;

namespace {

// Unlike Host::Started, sends no command to the new recorder. A failed Create is recorded as a
// test failure and a null pointer is returned.
std::shared_ptr<Platform::SoftwareRecorder> Make(const Platform::RecorderConfig& c)
{
    std::string error;
    auto r = Platform::SoftwareRecorder::Create(c, error);
    EXPECT_TRUE(r) << error;
    return r;
}

} // namespace

TEST(RecorderIdentity, InquiryCarriesPaddedIdentity)
{
    auto c = Host::Config(MediumKind::None);
    c.vendor = "ACME";
    c.product = "WRITER 9";
    c.revision = "2.1";
    Host h(Make(c));
    auto d = h.In({0x12, 0, 0, 0, 56, 0}, 56);
    ASSERT_EQ(d.size(), 56u);
    EXPECT_EQ(d[0], 0x05);
    EXPECT_EQ(d[1] & 0x80, 0x80);
    // Fixed fields padded with spaces: vendor 8 bytes, product 16, revision 4, together the 28
    // bytes from 8 to 35.
    EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 36), "ACME    WRITER 9        2.1 ");
}

TEST(RecorderIdentity, CurrentProfileFollowsTheLoadedMedium)
{
    const std::pair<MediumKind, uint16_t> cases[] = {
        {MediumKind::CdR, 0x09},       {MediumKind::CdRw, 0x0A},
        {MediumKind::DvdMinusR, 0x11}, {MediumKind::DvdMinusRwSequential, 0x14},
        {MediumKind::DvdPlusR, 0x1B},  {MediumKind::DvdPlusRDualLayer, 0x2B},
        {MediumKind::DvdPlusRw, 0x1A}, {MediumKind::DvdRam, 0x12},
        {MediumKind::BdR, 0x41},       {MediumKind::BdRe, 0x43},
        {MediumKind::None, 0x00},
    };
    for (auto [kind, profile] : cases) {
        Host h(Make(Host::Config(kind)));
        EXPECT_EQ(h.Profile(), profile) << Platform::MediumKindName(kind);
        // The profile list marks exactly the current profile.
        auto d = h.In({0x46, 2, 0, 0, 0, 0, 0, 1, 0, 0}, 256);
        ASSERT_GT(d.size(), 12u);
        int current = 0;
        // The 8-byte header is followed by the profile list feature, whose byte 11 gives the
        // length of its entries. They start at 12 and take four bytes each: profile number, then a
        // flag byte whose bit 0 means current.
        for (size_t i = 12; i + 4 <= 12u + d[11]; i += 4)
            if (d[i + 2] & 1) {
                ++current;
                EXPECT_EQ(Bytes::GetBE16(&d[i]), profile);
            }
        // Profile 0 stands for an empty drive, where no entry may be marked.
        EXPECT_EQ(current, profile ? 1 : 0);
    }
}

TEST(RecorderIdentity, OneFeatureQueriesAnswerWhatTheDriveCanDo)
{
    auto c = Host::Config(MediumKind::BdR);
    c.bus = Platform::RecorderBus::Usb;
    Host h(Make(c));
    auto core = h.In({0x46, 2, 0x00, 0x01, 0, 0, 0, 0, 20, 0}, 20);
    ASSERT_EQ(core.size(), 20u);
    // With a request type of 2 the answer holds one feature after the 8-byte header: code at 8,
    // current bit in byte 10, own data from 12.
    EXPECT_EQ(Bytes::GetBE16(&core[8]), 0x0001);
    EXPECT_EQ(Bytes::GetBE32(&core[12]), 8u); // USB
    auto bdWrite = h.In({0x46, 2, 0x00, 0x41, 0, 0, 0, 0, 32, 0}, 32);
    ASSERT_GE(bdWrite.size(), 28u);
    EXPECT_EQ(bdWrite[10] & 1, 1); // current with a BD-R loaded
    EXPECT_EQ(bdWrite[8 + 17] & 2, 2);
    auto pow = h.In({0x46, 2, 0x00, 0x38, 0, 0, 0, 0, 16, 0}, 16);
    ASSERT_GE(pow.size(), 12u);
    EXPECT_EQ(pow[10] & 1, 0); // no pseudo-overwrite on plain sequential BD-R

    // A CD-only drive knows no DVD feature: the answer is the bare header.
    auto cdOnly = Host::Config(MediumKind::CdR);
    cdOnly.writableMedia = {MediumKind::CdR};
    Host cd(Make(cdOnly));
    auto none = cd.In({0x46, 2, 0x00, 0x2B, 0, 0, 0, 0, 16, 0}, 16);
    ASSERT_EQ(none.size(), 8u);
    // The length field does not count its own four bytes, so a bare 8-byte header reports 4.
    EXPECT_EQ(Bytes::GetBE32(&none[0]), 4u);
}

TEST(RecorderIdentity, CapabilitiesPageReportsSpeedsBufferAndWriters)
{
    auto c = Host::Config(MediumKind::DvdPlusR);
    c.bufferBytes = 4 * 1024 * 1024;
    Host h(Make(c));
    auto d = h.In({0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 44, 0}, 44);
    ASSERT_EQ(d.size(), 44u);
    // The page starts after the 8-byte mode header; 44 bytes are that header and 36 bytes of page.
    const uint8_t* p = &d[8];
    EXPECT_EQ(p[0], 0x2A);
    EXPECT_EQ(p[3] & 0x13, 0x13);             // CD-R, CD-RW, DVD-R writing
    EXPECT_EQ(p[4] & 0x80, 0x80);             // underrun protection
    EXPECT_EQ(Bytes::GetBE16(&p[12]), 4096);  // buffer in KB
    EXPECT_EQ(Bytes::GetBE16(&p[8]), 22160);  // 16x DVD read
    EXPECT_EQ(Bytes::GetBE16(&p[20]), 22160); // current write speed

    // SET CD SPEED picks the fastest supported speed not above the request.
    ASSERT_TRUE(h.Run({0xBB, 0, 0xFF, 0xFF, 0x2B, 0x5C, 0, 0, 0, 0, 0, 0})); // 11100 KB/s
    d = h.In({0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 44, 0}, 44);
    // 2B5Ch is 11100, which lies between 8x (8 * 1385 = 11080) and 16x (22160), so 8x is chosen.
    // The page is indexed from `d` again because the assignment may have replaced the buffer `p`
    // points into.
    EXPECT_EQ(Bytes::GetBE16(&d[8 + 28]), 11080);
    auto perf = h.In({0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 32, 3, 0}, 520);
    ASSERT_GE(perf.size(), 8u + 16u);
    // The length counts the four remaining header bytes and 16 for each speed descriptor: six
    // descriptors give 100, and (100 - 4) / 16 = 6. The first one carries the top speed.
    EXPECT_EQ((Bytes::GetBE32(&perf[0]) - 4) / 16, 6u);
    EXPECT_EQ(Bytes::GetBE32(&perf[8 + 12]), 22160u);
}

TEST(RecorderIdentity, RefusalsCarryStandardSense)
{
    Host empty(Make(Host::Config(MediumKind::None)));
    struct Case {
        std::vector<uint8_t> cdb;
        SenseTriple sense;
    } cases[] = {
        {{0x00, 0, 0, 0, 0, 0}, {0x02, 0x3A, 0x01}},                      // no medium
        {{0xE7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x05, 0x20, 0x00}},    // unknown opcode
        {{0x5A, 0, 0x2D, 0, 0, 0, 0, 0, 8, 0}, {0x05, 0x24, 0x00}},       // unknown page
        {{0xA4, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x01, 0}, {0x05, 0x24, 0x00}}, // key format without CSS
    };
    // The drive is empty for all four, so the last three also show that a bad opcode or field is
    // reported as such and not hidden behind the missing medium.
    for (auto& c : cases) {
        std::vector<uint8_t> buf(64);
        EXPECT_FALSE(empty.Run(c.cdb, DataDirection::In, buf.data(), 64));
        EXPECT_EQ(empty.last.scsiStatus, 2);
        EXPECT_EQ(empty.Sense(), c.sense) << std::hex << int(c.cdb[0]);
    }
    // REQUEST SENSE reports the missing medium as data.
    auto rs = empty.In({0x03, 0, 0, 0, 18, 0}, 18);
    // The command itself succeeds here; the not-ready state travels in the returned sense bytes,
    // key at 2 and code at 12.
    ASSERT_EQ(rs.size(), 18u);
    EXPECT_EQ(rs[2], 0x02);
    EXPECT_EQ(rs[12], 0x3A);
}

TEST(RecorderIdentity, EjectLoadAndLockFollowTheTray)
{
    Host h(Make(Host::Config(MediumKind::DvdPlusR)));
    h.Settle();
    // Locks the tray, so the eject that follows must be refused; the same eject passes once the
    // lock is released.
    ASSERT_TRUE(h.Run({0x1E, 0, 0, 0, 1, 0}));
    EXPECT_FALSE(h.Run({0x1B, 0, 0, 0, 2, 0}));
    EXPECT_EQ(h.Sense(), (SenseTriple{0x05, 0x53, 0x02}));
    ASSERT_TRUE(h.Run({0x1E, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(h.Run({0x1B, 0, 0, 0, 2, 0}));
    EXPECT_FALSE(h.Run({0x00, 0, 0, 0, 0, 0}));
    EXPECT_EQ(h.Sense(), (SenseTriple{0x02, 0x3A, 0x02}));
    auto mech = h.In({0xBD, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0}, 8);
    ASSERT_EQ(mech.size(), 8u);
    // Bit 4 of byte 1 reports the door open.
    EXPECT_EQ(mech[1] & 0x10, 0x10);
    ASSERT_TRUE(h.Run({0x1B, 0, 0, 0, 3, 0}));
    // Loading makes the disc a new one: the first command is refused with a unit attention, which
    // that refusal clears, so the second passes.
    EXPECT_FALSE(h.Run({0x00, 0, 0, 0, 0, 0}));
    EXPECT_EQ(h.Sense(), (SenseTriple{0x06, 0x28, 0x00}));
    EXPECT_TRUE(h.Run({0x00, 0, 0, 0, 0, 0}));
    // Polls the media event class. The event is still there although the unit attention has
    // already been reported and cleared.
    auto event = h.In({0x4A, 1, 0, 0, 0x10, 0, 0, 0, 8, 0}, 8);
    ASSERT_EQ(event.size(), 8u);
    EXPECT_EQ(event[4], 2); // new media
    EXPECT_EQ(event[5] & 2, 2);
}

TEST(RecorderIdentity, RegionKeyIsReportedAndChangedOnce)
{
    Host h(Make(Host::Config(MediumKind::None)));
    auto k = h.In({0xA4, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x08, 0}, 8);
    ASSERT_EQ(k.size(), 8u);
    // In the region mask a clear bit is an allowed region: FEh clears bit 0 for region 1, FBh
    // clears bit 2 for region 3. The low three bits of byte 4 count the changes the user has left.
    EXPECT_EQ(k[5], 0xFE);
    const uint8_t left = k[4] & 7;
    std::vector<uint8_t> key{0, 6, 0, 0, 0xFB, 0, 0, 0}; // region 3
    ASSERT_TRUE(h.Run({0xA3, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x06, 0}, DataDirection::Out, key.data(), 8));
    k = h.In({0xA4, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x08, 0}, 8);
    EXPECT_EQ(k[5], 0xFB);
    EXPECT_EQ(k[4] & 7, left - 1);
    // F0h clears four bits, regions 1 to 4, and a drive can be set to only one.
    key[4] = 0xF0; // several regions at once
    EXPECT_FALSE(h.Run({0xA3, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x06, 0}, DataDirection::Out, key.data(), 8));
}

TEST(RecorderIdentity, WriteParametersAcceptWhatTheMediumCanBeWrittenWith)
{
    // Write type 0 is packet or incremental, 1 track at once, 2 session at once, 3 raw. Block type
    // 8 is 2048-byte user data, while 0 and 3 are raw sectors, so on CD-R raw writing takes 0 and
    // 3 but not 8.
    struct Case {
        MediumKind kind;
        uint8_t writeType, blockType;
        bool testWrite, accepted;
    } cases[] = {
        {MediumKind::CdR, 3, 0, false, true},       {MediumKind::CdR, 3, 3, false, true},
        {MediumKind::CdR, 3, 8, false, false},      {MediumKind::CdR, 0, 8, false, true},
        {MediumKind::CdR, 1, 5, false, false},      {MediumKind::CdR, 2, 8, true, true},
        {MediumKind::DvdPlusR, 3, 0, false, false}, {MediumKind::DvdPlusR, 2, 8, true, false},
        {MediumKind::DvdMinusR, 0, 8, true, true},  {MediumKind::DvdPlusR, 4, 8, false, false},
        {MediumKind::DvdPlusR, 0, 5, false, false}, {MediumKind::DvdMinusR, 1, 15, false, false},
    };
    for (const auto& c : cases) {
        Host h(Make(Host::Config(c.kind)));
        h.Settle();
        const bool ok = h.EditWriteParameters([&](uint8_t* p) {
            // Keeps the top three bits, buffer underrun protection among them, and replaces the
            // test-write bit and the write type. A byte of 41h with type 2 and test write becomes
            // 52h.
            p[2] = uint8_t((p[2] & 0xE0) | (c.testWrite ? 0x10 : 0) | c.writeType);
            p[4] = c.blockType;
        });
        EXPECT_EQ(ok, c.accepted) << Platform::MediumKindName(c.kind) << " " << int(c.writeType) << "/"
                                  << int(c.blockType);
        if (!c.accepted) {
            // EditWriteParameters also returns false when the page cannot be read; this sense
            // shows that the drive refused the parameter list itself.
            EXPECT_EQ(h.Sense(), (SenseTriple{0x05, 0x26, 0x00}));
        }
        // A refused page leaves the old one in place.
        auto page = h.WriteParameters();
        ASSERT_EQ(page.size(), 64u);
        // Before any edit the write type is 1 on CD-R and 0 on the DVD media, so a refused edit
        // must read back as that value.
        EXPECT_EQ(page[8 + 2] & 0x0F, c.accepted ? c.writeType : (c.kind == MediumKind::CdR ? 1 : 0));
    }
}
