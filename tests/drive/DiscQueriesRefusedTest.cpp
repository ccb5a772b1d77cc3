// The disc queries against drives that refuse what a recorder answers, send
// a TOC where an ATIP was asked for, or hold no disc at all.
#include <functional>

#include "engine/drive/disc/DiscLayout.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/disc/DiscReader.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "tests/drive/ScriptedDeviceFixture.h"

using namespace DrvLib;

namespace {

constexpr uint16_t kProfileNone = 0x0000;
constexpr uint16_t kProfileCdRom = 0x0008;
constexpr uint16_t kProfileCdR = 0x0009;
constexpr uint16_t kProfileDvdRom = 0x0010;

// One finished session with one track.
std::vector<uint8_t> FinishedDiscInformation()
{
    std::vector<uint8_t> d(kDiscInformationBytes);
    Bytes::PutBE16(d.data(), 32);
    d[2] = 0x0E; // last session complete, disc complete
    d[3] = d[4] = d[5] = d[6] = 1;
    return d;
}

// Differs from the finished disc only in byte 2, which stays 0 for an empty disc with an empty
// last session.
std::vector<uint8_t> BlankDiscInformation()
{
    std::vector<uint8_t> d(kDiscInformationBytes);
    Bytes::PutBE16(d.data(), 32);
    d[3] = d[4] = d[5] = d[6] = 1;
    return d;
}

// A TOC of one data track from LBA 0 and its lead-out: addresses as LBAs,
// or as MSF (what a drive that ignores the format field sends for an ATIP).
std::vector<uint8_t> OneTrackToc(uint32_t leadOut, bool msf)
{
    std::vector<uint8_t> t(20);
    Bytes::PutBE16(t.data(), 18);
    t[2] = t[3] = 1;
    t[5] = 0x14;
    t[6] = 1;
    t[13] = 0x14;
    t[14] = 0xAA;
    if (msf) {
        t[10] = 2; // 00:02:00
        // MSF addresses start 150 frames before LBA 0. A lead-out at LBA 2277 is frame 2427, which
        // is written as 00:32:27.
        const uint32_t frames = leadOut + 150;
        t[17] = uint8_t(frames / 4500);
        t[18] = uint8_t(frames / 75 % 60);
        t[19] = uint8_t(frames % 75);
    } else {
        Bytes::PutBE32(t.data() + 16, leadOut);
    }
    return t;
}

std::vector<uint8_t> Atip(uint8_t leadOutMinute, uint8_t leadOutSecond, uint8_t leadOutFrame)
{
    std::vector<uint8_t> a(26);
    Bytes::PutBE16(a.data(), 26);
    a[4] = 0xD2;
    a[6] = 0x84;
    a[8] = 97, a[9] = 26, a[10] = 66;
    a[12] = leadOutMinute, a[13] = leadOutSecond, a[14] = leadOutFrame;
    return a;
}

// READ CAPACITY reports the last block and not the number of blocks, so 2276 stands for a disc of
// 2277 blocks.
std::vector<uint8_t> Capacity(uint32_t lastLba)
{
    std::vector<uint8_t> a(8);
    Bytes::PutBE32(a.data(), lastLba);
    Bytes::PutBE32(a.data() + 4, 2048);
    return a;
}

// Each helper adds one expected command with its exact bytes and transfer length; the caller then
// attaches the answer or the failure. The allocation length in the command and the length given to
// In must agree, for example 0x031C and 796 for the TOC.
class DiscQueriesRefusedTest : public ScriptedDeviceTest {
protected:
    ScriptedCommand& DiscInformation() { return m_channel.Expect({0x51, 0, 0, 0, 0, 0, 0, 0, 56, 0}).In(56); }
    void Profile(uint16_t profile)
    {
        m_channel.Expect(GetConfigurationCdb(0, 268)).In(268).Answer(FeatureAnswer(0, {}, 0x01, profile));
    }
    // Sets the MSF bit and asks for format 4, the ATIP. A drive that ignores the format field
    // answers this same command with a TOC.
    ScriptedCommand& AtipMsf() { return m_channel.Expect({0x43, 0x02, 0x04, 0, 0, 0, 0, 0, 26, 0}).In(26); }
    ScriptedCommand& Toc() { return m_channel.Expect({0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x1C, 0}).In(796); }
    ScriptedCommand& FormatCapacities() { return m_channel.Expect({0x23, 0, 0, 0, 0, 0, 0, 0x01, 0x0C, 0}).In(268); }
    ScriptedCommand& TrackInfo(uint8_t track)
    {
        return m_channel.Expect({0x52, 0x01, 0, 0, 0, track, 0, 0, 38, 0}).In(38).Timeout(60);
    }
    ScriptedCommand& ReadCapacity() { return m_channel.Expect({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}).In(8); }
    // The format capacities are scripted on both sides of the track query because they are asked
    // for twice. Sense 05/20/00 says that the drive does not know the command.
    void RefusesRecorderQueries(uint8_t track)
    {
        FormatCapacities().Fails(0x05, 0x20, 0x00);
        TrackInfo(track).Fails(0x05, 0x20, 0x00);
        FormatCapacities().Fails(0x05, 0x20, 0x00);
    }
};

} // namespace

// Each script lists the commands in the order in which the capacity query falls back from one
// source to the next, so a change to that order breaks the matching case.
TEST_F(DiscQueriesRefusedTest, CapacityOfFinishedDiscsWhenTheRecorderQueriesAreRefused)
{
    struct Case {
        const char* name;
        // Kept as a function so that a case's commands are scripted just before it runs and not
        // while the table is built.
        std::function<void()> script;
        uint32_t capacity;
    };
    const Case cases[] = {
        {"CD-ROM on a drive that sends its TOC for the ATIP",
         [&] {
             DiscInformation().Answer(FinishedDiscInformation());
             Profile(kProfileCdRom);
             // Read as an ATIP, this TOC would put the lead-out at bytes 12 to 14, which hold 0,
             // 20 and 170, or 1670 frames. The expected 2277 shows that it is not taken for one.
             AtipMsf().Answer(OneTrackToc(2277, true));
             RefusesRecorderQueries(1);
             DiscInformation().Answer(FinishedDiscInformation());
             TrackInfo(1).Fails(0x05, 0x20, 0x00);
             ReadCapacity().Answer(Capacity(2276));
         },
         2277},
        {"CD-ROM whose size only the TOC's lead-out gives",
         [&] {
             DiscInformation().Answer(FinishedDiscInformation());
             Profile(kProfileCdRom);
             AtipMsf().Fails(0x05, 0x24, 0x00);
             RefusesRecorderQueries(1);
             DiscInformation().Answer(FinishedDiscInformation());
             TrackInfo(1).Fails(0x05, 0x20, 0x00);
             ReadCapacity().Fails(0x05, 0x20, 0x00);
             // Reached only after READ CAPACITY has failed too. The lead-out is the first address
             // after the track, so 2277 is the capacity as it stands, with nothing added.
             Toc().Answer(OneTrackToc(2277, false));
         },
         2277},
        {"DVD-ROM",
         [&] {
             // For a DVD the ATIP and the format capacities are not asked for at all. The last
             // block 2295103 gives 2295104 blocks.
             DiscInformation().Answer(FinishedDiscInformation());
             Profile(kProfileDvdRom);
             DiscInformation().Answer(FinishedDiscInformation());
             TrackInfo(1).Fails(0x05, 0x20, 0x00);
             ReadCapacity().Answer(Capacity(2'295'103));
         },
         2'295'104},
        {"an ATIP with a short lead-out gives way to READ CAPACITY's block count",
         [&] {
             DiscInformation().Answer(FinishedDiscInformation());
             Profile(kProfileCdR);
             // A lead-out of 00:00:00 cannot be the size of a finished disc, so the query goes on
             // to READ CAPACITY and gets 2276 + 1.
             AtipMsf().Answer(Atip(0, 0, 0));
             ReadCapacity().Answer(Capacity(2276));
             DiscInformation().Answer(FinishedDiscInformation());
             TrackInfo(1).Fails(0x05, 0x20, 0x00);
         },
         2277},
        {"a real ATIP's lead-out is the capacity",
         [&] {
             // The lead-out time 79:59:74 makes 359999 frames, used as it is without taking off
             // 150. No further command follows.
             DiscInformation().Answer(BlankDiscInformation());
             Profile(kProfileCdR);
             AtipMsf().Answer(Atip(79, 59, 74));
         },
         79 * 4500 + 59 * 75 + 74},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        EXPECT_EQ(GetMediumCapacity(m_device), c.capacity);
        // Proves that the query sent each scripted command, and leaves nothing behind that the
        // next case could run into.
        EXPECT_EQ(m_channel.Remaining(), 0u);
    }
}

TEST_F(DiscQueriesRefusedTest, AnEmptyDriveReportsNoMedium)
{
    // A drive without READ TRACK INFORMATION refuses it as an invalid command;
    // the TOC it falls back on tells that the tray is empty.
    DiscInformation().Fails(0x02, 0x3A, 0x00);
    Profile(kProfileNone);
    TrackInfo(1).Fails(0x05, 0x20, 0x00);
    // This is the last refusal and the one that decides: the result is ErrNoMedium, although the
    // track query before it failed as an unknown command.
    Toc().Fails(0x02, 0x3A, 0x00);
    TrackInformation info;
    EXPECT_EQ(QueryTrackInformation(m_device, 1, info, kQueryEverything), ErrNoMedium);

    // Sense 02/3A means no medium whatever the third value is, so the three parts of this test use
    // 0, 1 and 2 in turn.
    DiscInformation().Fails(0x02, 0x3A, 0x01);
    DiscLayout layout;
    EXPECT_EQ(ReadDiscLayout(m_device, layout), ErrNoMedium);
    EXPECT_TRUE(layout.sessions.empty() && layout.tracks.empty());

    ReadCapacity().Fails(0x02, 0x3A, 0x02);
    try {
        // The constructor itself asks for the capacity and throws when there is none, so getting
        // past this line is a failure.
        DiscReader reader(&m_device, 0, 16, 2048, ReadErrorCorrectionParams(), nullptr);
        ADD_FAILURE() << "a reader over an empty drive";
    } catch (const KException& e) {
        EXPECT_EQ(e.code, ErrNoMedium);
    }
}

TEST_F(DiscQueriesRefusedTest, ACommandThatNeverReachedTheDriveIsNotMistakenForItsSense)
{
    // The failed READ(10) leaves sense data; the layout query after it is
    // refused by the adapter and must not report that read error.
    ScsiBuffer sector(2048);
    // Reads one block at LBA 16 and fails with 03/11/00, an unrecovered read error, which is the
    // sense data that must not leak into the next result.
    m_channel.Expect({0x28, 0, 0, 0, 0, 16, 0, 0, 1, 0}).In(2048).Fails(0x03, 0x11, 0x00);
    EXPECT_FALSE(m_device.Read10(16, 1, sector));
    // The adapter reports a status of its own and the drive sends no new sense, so the layout
    // query has to look at delivery before it looks at sense.
    DiscInformation().Undelivered(0x07);
    DiscLayout layout;
    EXPECT_EQ(ReadDiscLayout(m_device, layout), ErrCommandNotDelivered);
}
