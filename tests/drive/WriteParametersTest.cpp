/*
 * Checks the write parameters page that SetupWriteParameters leaves in a simulated recorder, and
 * the results of MediumFormatter on several kinds of media. A medium is loaded before the call
 * under test, and the page is then read back from the device and compared byte by byte. Where a
 * call has to stay silent, the recorder's command counter is compared before and after it. The
 * format tests install a clock that moves only when polled, so long waits pass at once and the
 * clock shows how far a wait went.
 */
#include "engine/drive/device/MediumFormatter.h"
#include "engine/drive/device/WriteParameters.h"
#include "engine/support/time/KClock.h"
#include "engine/support/errors/KException.h"
#include "tests/drive/RecorderDeviceFixture.h"

#include <atomic>

using namespace DrvLib;
using Platform::MediumKind;
using Platform::MediumState;

namespace {

// Every look at the poll interval moves the time a second on: five-second
// polls pass without real waiting.
class JumpingClock : public IClock {
public:
    // Reading the time leaves it alone, so a test can compare two readings and see whether a wait
    // polled in between.
    std::int64_t Now() override { return now.load(); }
    std::int64_t PollInterval() override
    {
        // Five looks make up a five-second pause, and the zero handed back means no real time is
        // spent on them.
        now += 1000;
        return 0;
    }
    std::atomic<std::int64_t> now{0};
};

class WriteParametersTest : public RecorderDeviceTest {
protected:
    std::vector<uint8_t> Page()
    {
        std::vector<uint8_t> page(kWriteParamsPageBytes);
        // EXPECT rather than ASSERT, because an ASSERT can't be used in a function that returns a
        // value. If the read fails, the caller still gets a page of the full size.
        EXPECT_TRUE(m_device->GetWriteParams(page.data()));
        return page;
    }
    // A running total, so tests compare differences and not absolute numbers.
    uint32_t Commands() { return m_recorder->Counters().commands; }
};

} // namespace

TEST_F(WriteParametersTest, DvdMinusRChoosesSessionAtOnceOnlyOnABlankDisc)
{
    Load(MediumKind::DvdMinusR);
    ASSERT_TRUE(SetupWriteParameters(*m_device, false, true, false, MediumType::DVDR, 8, KString(), KString()));
    auto page = Page();
    EXPECT_EQ(page[2] & 0x0F, 2) << "session at once";
    EXPECT_EQ(page[3] & 0x20, 0) << "FP clear";
    EXPECT_EQ(page[2] & 0x40, 0x40) << "BUFE";
    EXPECT_EQ(page[5], 0x10) << "link size";
    // Bytes 14 and 15 hold one number, high byte first: 0x00 and 0x96 give 150.
    EXPECT_EQ(page[14] << 8 | page[15], 150);

    // The arguments stay the same as for the blank disc; only the disc's state changes the write
    // type and FP.
    Load(MediumKind::DvdMinusR, MediumState::Appendable, PatternImage(64));
    ASSERT_TRUE(SetupWriteParameters(*m_device, false, true, false, MediumType::DVDR, 8, KString(), KString()));
    page = Page();
    EXPECT_EQ(page[2] & 0x0F, 0) << "incremental";
    EXPECT_EQ(page[3] & 0x20, 0x20) << "FP set";

    ASSERT_TRUE(SetupWriteParameters(*m_device, false, true, true, MediumType::DVDR, 8, KString(), KString()));
    // 0xE5 is 0xC0 for keeping the disc open, 0x20 for FP and 0x05 in the low half.
    EXPECT_EQ(Page()[3], 0xE5);
}

TEST_F(WriteParametersTest, PerMediumPages)
{
    struct Case {
        MediumKind kind;
        MediumType type;
        bool keepOpen;
        uint8_t byte2Low;
        uint8_t byte3;
    };
    // Keeping the disc open adds 0xC0 to byte 3, as in 0x04 and 0xC4 for DVD+R. Sequential DVD-RW
    // also goes from write type 2 to 0 and gains FP, which turns 0x05 into 0xE5.
    const Case cases[] = {
        {MediumKind::DvdPlusR, MediumType::DVDPlusR, false, 2, 0x04},
        {MediumKind::DvdPlusR, MediumType::DVDPlusR, true, 2, 0xC4},
        {MediumKind::DvdMinusRwSequential, MediumType::DVDRWSequential, false, 2, 0x05},
        {MediumKind::DvdMinusRwSequential, MediumType::DVDRWSequential, true, 0, 0xE5},
        {MediumKind::DvdRam, MediumType::DVDRAM, false, 0, 0x25},
        {MediumKind::CdR, MediumType::CDR, true, 1, 0xC4},
        {MediumKind::CdR, MediumType::CDR, false, 1, 0x04},
    };
    for (const auto& c : cases) {
        Load(c.kind);
        // A refused setup ends the whole test here, while a wrong byte further down only marks its
        // row and lets the loop go on.
        ASSERT_TRUE(SetupWriteParameters(*m_device, false, false, c.keepOpen, c.type, 8, KString(), KString()))
            << int(c.type);
        const auto page = Page();
        EXPECT_EQ(page[2] & 0x0F, c.byte2Low) << int(c.type) << " keep open " << c.keepOpen;
        EXPECT_EQ(page[3], c.byte3) << int(c.type) << " keep open " << c.keepOpen;
        EXPECT_EQ(page[4] & 0x0F, 8);
    }
}

TEST_F(WriteParametersTest, CdUnderrunProtectionNeedsTheDrivesCapabilityAndTextsAreChecked)
{
    // Same arguments as the DVD-R case that sets BUFE, so the cleared bit comes from the drive's
    // missing capability.
    Load(MediumKind::CdR, MediumState::Blank, std::string(), 4096, /*underrunProtection=*/false);
    ASSERT_TRUE(SetupWriteParameters(*m_device, false, true, false, MediumType::CDR, 8, KString(), KString()));
    EXPECT_EQ(Page()[2] & 0x40, 0);

    Load(MediumKind::CdR);
    // Thirteen digits and twelve characters are the full lengths of the two codes; each one sets
    // the valid bit at the head of its own field.
    ASSERT_TRUE(SetupWriteParameters(*m_device, false, true, false, MediumType::CDR, 0, KString("1234567890123"),
                                     KString("USRC17607839")));
    const auto page = Page();
    EXPECT_EQ(page[2] & 0x40, 0x40);
    EXPECT_EQ(page[3], 0x00) << "two-channel audio";
    EXPECT_EQ(page[16] & 0x80, 0x80) << "MCVal";
    EXPECT_EQ(page[32] & 0x80, 0x80) << "TCVal";
    EXPECT_THROW(SetupWriteParameters(*m_device, false, true, false, MediumType::CDR, 0, KString("123"), KString()),
                 KException);
}

TEST_F(WriteParametersTest, RestrictedOverwriteSendsNothing)
{
    Load(MediumKind::DvdMinusRwRestricted);
    // Read before the count is taken, so that the commands of this read stay out of the difference
    // below.
    Page();
    const uint32_t commands = Commands();
    EXPECT_TRUE(SetupWriteParameters(*m_device, false, true, false, MediumType::DVDRWRestrictedOverwrite, 8, KString(),
                                     KString()));
    EXPECT_EQ(Commands(), commands + 1) << "only the MODE SENSE";
}

TEST_F(WriteParametersTest, FormattingPerMedium)
{
    JumpingClock clock;
    // Declared after the clock and so destroyed before it; the scope never outlives the clock it
    // refers to.
    KClockScope scope(clock);
    MediumFormatter formatter(nullptr);

    Load(MediumKind::BdRe);
    EXPECT_EQ(formatter.FormatBDRE(*m_device, 0, MediumType::BDRE), 0);

    Load(MediumKind::DvdPlusRw);
    EXPECT_EQ(formatter.FormatDVDPlusRW(*m_device, 0, MediumType::DVDPlusRW), 0);

    Load(MediumKind::DvdMinusRwSequential);
    EXPECT_EQ(formatter.FormatDVDMinusRW(*m_device, 0, MediumType::DVDRW), 161) << "no mode known: nothing sent";
    // The refused call must leave the disc as it was, since the next line formats the same disc
    // under its exact type.
    EXPECT_EQ(m_device->GetMediumType(), MediumType::DVDRWSequential);
    EXPECT_EQ(formatter.FormatDVDMinusRW(*m_device, 0, MediumType::DVDRWSequential), 0);

    Load(MediumKind::BdR);
    const uint32_t commands = Commands();
    EXPECT_THROW(formatter.FormatBDR(*m_device, 0, MediumType::BDR, 3), KException);
    // An unchanged count shows that the exception came before any command went out.
    EXPECT_EQ(Commands(), commands);
}

TEST_F(WriteParametersTest, TheFormatWaitEndsAtItsLimitOrOnAbort)
{
    JumpingClock clock;
    KClockScope scope(clock);
    Load(MediumKind::BdRe);
    m_recorder->Faults().NeverReady();
    MediumFormatter formatter(nullptr);
    EXPECT_FALSE(formatter.WaitForFormatEnd(*m_device));
    // At least the limit, not exactly: the clock moves in steps of 1000 ms and may pass it.
    EXPECT_GE(clock.Now(), MediumFormatter::kFormatWaitLimitMs);

    std::atomic<bool> abort{true};
    MediumFormatter abortable(nullptr, &abort);
    // The first wait has already moved this clock, so the abort case measures from here. With the
    // flag set beforehand it has to end without a single poll.
    const std::int64_t start = clock.Now();
    EXPECT_FALSE(abortable.WaitForFormatEnd(*m_device));
    EXPECT_EQ(clock.Now(), start);
}
