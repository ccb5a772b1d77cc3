/*
 * Checks how DiscReader walks a range of sectors, using a 100-sector pattern image in a software
 * recorder. Each test builds a reader on the device, calls Read and compares the buffer with the
 * same image. Two paths for damaged sectors are covered: with correction the reader goes on and
 * zeroes what is lost, without it the whole block fails and the position stays put.
 * RecordingCallbacks keeps what the reader reports. Faults have to be planted in the recorder
 * before the read that should meet them.
 */
#include "engine/drive/disc/DiscReader.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "tests/drive/RecorderDeviceFixture.h"

#include <climits>
#include <cstring>
#include <vector>

using namespace DrvLib;
using Platform::MediumKind;
using Platform::MediumState;

namespace {

// Mind the order in the pairs: readErrors holds first address and count, while unreadable holds
// retries first and the address second.
struct RecordingCallbacks : IReadErrorsCallBacks {
    void OnReadError(int32_t firstLba, uint32_t count) override { readErrors.push_back({firstLba, int32_t(count)}); }
    void OnUnreadableSector(uint32_t retries, int32_t lba) override { unreadable.push_back({int32_t(retries), lba}); }
    std::vector<std::pair<int32_t, int32_t>> readErrors;
    std::vector<std::pair<int32_t, int32_t>> unreadable;
};

class DiscReaderTest : public RecorderDeviceTest {
protected:
    void SetUp() override
    {
        // Kept as a member because the tests compare against it after loading. With 100 sectors,
        // valid addresses run from 0 to 99.
        m_image = PatternImage(100);
        Load(MediumKind::DvdRom, MediumState::Closed, m_image);
    }
    std::string m_image;
    RecordingCallbacks m_callbacks;
};

} // namespace

TEST_F(DiscReaderTest, ReadsBlocksOfAtMost64KAndStopsAtTheEndOfTheRange)
{
    ReadErrorCorrectionParams params;
    DiscReader reader(m_device.get(), 60, 40, 2048, params, &m_callbacks);
    EXPECT_EQ(reader.SectorsPerRead(), 32u);
    // Room for 33 sectors, so the refusal below is due to the limit of 65536 / 2048 = 32 per read
    // and not to a short buffer.
    std::vector<uint8_t> buffer(33 * 2048);
    uint32_t read = 0;
    EXPECT_THROW(reader.Read(buffer.data(), uint32_t(buffer.size()), 33, read), KException);

    ASSERT_TRUE(reader.Read(buffer.data(), uint32_t(buffer.size()), 32, read));
    EXPECT_EQ(read, 32u);
    // The data starts at sector 60, which shows that the refused call did not move the reader.
    EXPECT_EQ(0, std::memcmp(buffer.data(), m_image.data() + 60 * 2048, 32 * 2048));
    ASSERT_TRUE(reader.Read(buffer.data(), uint32_t(buffer.size()), 32, read));
    // The range has 40 sectors and 32 are read, so 8 remain, from sector 92 on, although 32 were
    // asked for.
    EXPECT_EQ(read, 8u);
    EXPECT_EQ(0, std::memcmp(buffer.data(), m_image.data() + 92 * 2048, 8 * 2048));
    EXPECT_EQ(reader.CurrentLba(), 100);
}

TEST_F(DiscReaderTest, RefusesBadRangesAndDevices)
{
    ReadErrorCorrectionParams params;
    EXPECT_THROW(DiscReader(nullptr, 0, 1, 2048, params, nullptr), KException);
    EXPECT_THROW(DiscReader(m_device.get(), 0, 0, 2048, params, nullptr), KException);
    // 90 + 11 ends at 101, one past the disc, while 90 + 10 ends exactly at 100 and is accepted.
    EXPECT_THROW(DiscReader(m_device.get(), 90, 11, 2048, params, nullptr), KException);
    EXPECT_NO_THROW(DiscReader(m_device.get(), 90, 10, 2048, params, nullptr));
    // Addresses the disc does not have, among them the negative form of
    // an unsigned address past 2^31.
    for (int32_t lba : {100, int32_t(0xFFFFFFF0u), INT32_MIN}) {
        // Caught by hand instead of with EXPECT_THROW because the error code matters too.
        // 0xFFFFFFF0 becomes -16 as a signed address.
        try {
            DiscReader(m_device.get(), lba, 1, 2048, params, nullptr);
            ADD_FAILURE() << lba << " was accepted";
        } catch (const KException& e) {
            EXPECT_EQ(e.code, ErrSenseLogicalBlockAddressOutOfRange) << lba;
        }
    }
    // A buffer too small for the sectors asked for is refused, not overrun.
    DiscReader reader(m_device.get(), 0, 10, 2048, params, nullptr);
    std::vector<uint8_t> small(2048);
    uint32_t read = 0;
    EXPECT_THROW(reader.Read(small.data(), uint32_t(small.size()), 2, read), KException);
}

TEST_F(DiscReaderTest, WithCorrectionLostSectorsBecomeZerosAndAreReported)
{
    // Sectors 5 and 6 cannot be read.
    m_recorder->Faults().UnreadableSectors(5, 2);
    ReadErrorCorrectionParams params;
    params.errorCorrection = 1;
    params.hardwareRetryCount = 50;
    DiscReader reader(m_device.get(), 0, 10, 2048, params, &m_callbacks);

    uint8_t page[kErrorRecoveryPageBytes] = {};
    // Read back from the drive, since creating the reader is what sets the page. The 50 retries
    // asked for arrive as 20.
    ASSERT_TRUE(m_device->GetErrorRecoveryParams(page));
    EXPECT_EQ(page[3], 20) << "the drive's retry count is capped";

    // Filled with EEh so that zeros in the lost sectors must have been written by the reader.
    std::vector<uint8_t> buffer(10 * 2048, 0xEE);
    uint32_t read = 0;
    ASSERT_TRUE(reader.Read(buffer.data(), uint32_t(buffer.size()), 10, read));
    EXPECT_EQ(read, 10u);
    // One report per lost sector, each with 0 retries, for addresses 5 and 6.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 5}, {0, 6}};
    EXPECT_EQ(m_callbacks.unreadable, expected);
    EXPECT_TRUE(m_callbacks.readErrors.empty());
    EXPECT_EQ(0, std::memcmp(buffer.data(), m_image.data(), 5 * 2048));
    EXPECT_TRUE(std::all_of(buffer.begin() + 5 * 2048, buffer.begin() + 7 * 2048, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(0, std::memcmp(buffer.data() + 7 * 2048, m_image.data() + 7 * 2048, 3 * 2048));
}

TEST_F(DiscReaderTest, WithoutCorrectionAFailedBlockIsReportedAndRetriedNextTime)
{
    m_recorder->Faults().UnreadableSectors(3, 1);
    ReadErrorCorrectionParams params;
    DiscReader reader(m_device.get(), 0, 10, 2048, params, &m_callbacks);
    uint8_t page[kErrorRecoveryPageBytes] = {};
    ASSERT_TRUE(m_device->GetErrorRecoveryParams(page));
    EXPECT_EQ(page[3], 0);
    // The low bits 0101 are PER in bit 2 and DCR in bit 0, with DTE in bit 1 clear.
    EXPECT_EQ(page[2] & 0x0F, 0x05) << "PER and DCR set, DTE clear";

    std::vector<uint8_t> buffer(10 * 2048, 0xEE);
    // Starts at 7 to prove that a failed read sets the count to 0.
    uint32_t read = 7;
    EXPECT_FALSE(reader.Read(buffer.data(), uint32_t(buffer.size()), 10, read));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(reader.CurrentLba(), 0);
    // A single bad sector, 3, costs the whole block, so the report covers all 10 sectors from
    // address 0.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 10}};
    EXPECT_EQ(m_callbacks.readErrors, expected);
    // Even the sectors that are readable come back as zeros, so no EEh is left.
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(DiscReaderTest, RawSectorsCarryTheUserDataAfterTheHeader)
{
    Load(MediumKind::CdRom, MediumState::Closed, m_image);
    ReadErrorCorrectionParams params;
    DiscReader reader(m_device.get(), 0, 4, 2352, params, &m_callbacks);
    // 27 * 2352 = 63504 fits in 64K, while 28 sectors would take 65856 bytes.
    EXPECT_EQ(reader.SectorsPerRead(), 27u);
    std::vector<uint8_t> buffer(4 * 2352);
    uint32_t read = 0;
    ASSERT_TRUE(reader.Read(buffer.data(), uint32_t(buffer.size()), 4, read));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buffer[size_t(i) * 2352 + 15], 1) << "Mode 1 header";
        // The header is 12 sync bytes, 3 address bytes and the mode byte at 15, so user data
        // starts at 16.
        EXPECT_EQ(0, std::memcmp(buffer.data() + size_t(i) * 2352 + 16, m_image.data() + size_t(i) * 2048, 2048));
    }
}
