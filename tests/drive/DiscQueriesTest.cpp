// Disc and medium queries against discs a software recorder holds.
#include "engine/drive/disc/DiscLayout.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/WriteParameters.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/drive/RecorderDeviceFixture.h"

#include <vector>

using namespace DrvLib;
using Platform::MediumKind;
using Platform::MediumState;

namespace {

// Load puts in a medium, then WriteTrack burns onto it in the order a recorder needs: parameters,
// address query, write, flush, close. The ASSERT_ macros return without a value, so the helper has
// to stay void. One that fails inside it ends the helper, not the calling test.
class DiscQueriesTest : public RecorderDeviceTest {
protected:
    // One track of `sectors` blocks at the next writable address, closed;
    // the session is closed too when asked (left open for more).
    void WriteTrack(uint32_t sectors, uint8_t dataBlockType, bool closeSession, bool keepOpen = true)
    {
        // Comes before the write because the block type set here has to match the block size of
        // the data sent below.
        ASSERT_TRUE(SetupWriteParameters(*m_device, false, true, keepOpen, m_device->GetMediumType(), dataBlockType,
                                         KString(), KString()));
        // The invisible track, the last one the disc information counts.
        uint8_t disc[kDiscInformationBytes], track[kTrackInformationBytes];
        ASSERT_TRUE(m_device->ReadDiscInformation(disc));
        // The track number is split over two bytes, the high part in byte 11 and the low part in
        // byte 6, so 0 and 2 give track 2. The final 1 says that the address is a track number.
        ASSERT_TRUE(m_device->ReadTrackInformation(uint32_t(disc[11] << 8 | disc[6]), track, 1));
        const uint32_t nwa = LoadHost32(track + 12);
        // Type 0 is audio at 2352 bytes a sector. The other type these tests pass, 8, takes 2048
        // bytes of user data.
        const uint32_t blockBytes = dataBlockType == 0 ? 2352 : 2048;
        std::vector<uint8_t> data(size_t(sectors) * blockBytes, 0x11);
        ScsiBuffer buffer(data.data(), uint32_t(data.size()));
        // The whole track goes out in one command with a 16-bit count, so sectors may not exceed
        // 65535. The longest track written here is 9000.
        ASSERT_TRUE(m_device->Write10(nwa, uint16_t(sectors), buffer));
        // Cached data has to reach the disc before the track is closed, and the track is closed
        // before its session.
        ASSERT_TRUE(m_device->FlushCache(60000, false));
        ASSERT_TRUE(m_device->CloseTrackSession(false));
        if (closeSession) {
            ASSERT_TRUE(m_device->CloseTrackSession(true));
        }
    }
};

} // namespace

TEST_F(DiscQueriesTest, AnEmptyCdRHasNoTracksAndNoDiscId)
{
    Load(MediumKind::CdR);
    MediumInformation info;
    ASSERT_EQ(QueryMediumInformation(*m_device, info), 0);
    EXPECT_EQ(info.mediumType, MediumType::CDR);
    EXPECT_EQ(info.discStatus, 0);
    EXPECT_EQ(info.extendedType, ExtendedUnknown);
    EXPECT_EQ(info.firstTrack + info.lastTrack + info.firstSession + info.lastSession, 0u);
    EXPECT_GT(info.capacity, 0u);
    EXPECT_EQ(info.used, 0u);
    KString id;
    // A loaded disc without tracks gives the same error as an empty drive would suggest, since
    // there is no table of contents to compute an ID from.
    EXPECT_EQ(ComputeFreedbDiscId(*m_device, id), ErrNoMedium);
    EXPECT_TRUE(IsMediumBlank(*m_device));
    // Starts at -1 so that the 0 expected below can only come from the query.
    int32_t nwa = -1;
    EXPECT_EQ(GetNextWritableAddress(*m_device, nwa, nullptr), 0);
    EXPECT_EQ(nwa, 0);
}

TEST_F(DiscQueriesTest, AClosedTwoSessionCd)
{
    Load(MediumKind::CdR, MediumState::Blank, std::string(), 20000);
    WriteTrack(600, 8, true);
    // The first session was written with keepOpen at its default of true, which lets this one
    // follow. Passing false here finishes the disc, hence status 2 below instead of the 1 of an
    // appendable disc.
    WriteTrack(300, 8, true, false);
    MediumInformation info;
    ASSERT_EQ(QueryMediumInformation(*m_device, info), 0);
    EXPECT_EQ(info.discStatus, 2);
    EXPECT_EQ(info.firstSession, 1u);
    EXPECT_EQ(info.lastSession, 2u);
    EXPECT_EQ(info.lastTrack, 2u);
    EXPECT_EQ(info.extendedType, ExtendedMultisessionCD);
    EXPECT_EQ(GetSessionCount(*m_device), 2);
    EXPECT_EQ(GetTrackCount(*m_device), 2);
    EXPECT_FALSE(IsMediumBlank(*m_device));

    SessionInformation second;
    ASSERT_EQ(QuerySessionInformation(*m_device, 2, second), 0);
    // A packed record: its fields are copied out before comparing.
    EXPECT_EQ(uint32_t{second.firstTrack}, 2u);
    EXPECT_EQ(uint32_t{second.lastTrack}, 2u);
    EXPECT_EQ(uint32_t{second.size}, 300u);
    EXPECT_EQ(int{second.last}, 1);
    // Sessions count from 1, so 0 is refused, and so is 4 on a disc that has two.
    EXPECT_EQ(QuerySessionInformation(*m_device, 0, second), ErrBadParameter);
    EXPECT_EQ(QuerySessionInformation(*m_device, 4, second), ErrBadParameter);

    TrackInformation track;
    // The flag asks for the data form in addition to the basic fields. The form is 1 for this data
    // track and 0 for the audio track in AudioIndexesAndDiscId.
    ASSERT_EQ(QueryTrackInformation(*m_device, 1, track, kQueryDataForm), 0);
    EXPECT_EQ(track.dataForm, 1);
    EXPECT_EQ(track.size, 600u);
    EXPECT_EQ(QueryTrackInformation(*m_device, 4, track, 0), ErrBadParameter);

    DiscLayout layout;
    ASSERT_EQ(ReadDiscLayout(*m_device, layout), 0);
    ASSERT_EQ(layout.sessions.size(), 2u);
    ASSERT_EQ(layout.tracks.size(), 2u);
    // The vectors count from 0 while sessions and tracks count from 1, so element 1 is track 2, in
    // session 2.
    EXPECT_EQ(layout.tracks[1].session, 2);
    EXPECT_EQ(layout.tracks[1].length, 300);

    std::vector<int32_t> starts;
    ASSERT_EQ(ReadTrackStartAddresses(*m_device, starts), 0);
    EXPECT_EQ(starts.size(), 3u) << "two tracks and the lead-out";
}

TEST_F(DiscQueriesTest, AnAppendableDvdPlusR)
{
    Load(MediumKind::DvdPlusR, MediumState::Blank, std::string(), 50000);
    WriteTrack(1000, 8, true);
    MediumInformation info;
    ASSERT_EQ(QueryMediumInformation(*m_device, info), 0);
    EXPECT_EQ(info.discStatus, 1);
    EXPECT_EQ(info.extendedType, ExtendedDVD);
    EXPECT_EQ(info.lastSession, 1u);
    EXPECT_EQ(info.lastTrack, 1u);
    // Closing a session costs its lead-out and the next lead-in.
    EXPECT_EQ(info.capacity, 50000u);
    EXPECT_EQ(info.used, 1000u);
    // The plain difference would be 50000 - 1000 = 49000 blocks. The free count has to be lower
    // because of the areas around the closed session.
    EXPECT_LT(info.freeBlocks, info.capacity - info.used);
    int32_t nwa = 0;
    ASSERT_EQ(GetNextWritableAddress(*m_device, nwa, nullptr), 0);
    // Only a lower bound, as the next session starts somewhere beyond the 1000 written blocks.
    EXPECT_GE(nwa, 1000);
    EXPECT_FALSE(info.manufacturer.IsEmpty());
}

TEST_F(DiscQueriesTest, OverwritableMediaAndDvdRam)
{
    Load(MediumKind::DvdPlusRw, MediumState::Blank, std::string(), 30000);
    int32_t nwa = -1;
    EXPECT_EQ(GetNextWritableAddress(*m_device, nwa, nullptr), 0);
    EXPECT_EQ(nwa, 0);

    // A formatted DVD+RW holding an ISO volume: recorded size is the volume's.
    std::string image = PatternImage(200);
    // Sector 16, at byte 32768, holds the primary volume descriptor of ISO 9660: type 1, then the
    // identifier CD001.
    image[16 * 2048] = 1;
    image.replace(16 * 2048 + 1, 5, "CD001");
    // The volume size in blocks, little-endian in bytes 80 to 83: 200, 0, 0, 0 reads as 200. The
    // high bytes must be cleared, or the pattern underneath would become part of the number.
    image[16 * 2048 + 80] = char(200);
    image[16 * 2048 + 81] = image[16 * 2048 + 82] = image[16 * 2048 + 83] = 0;
    Load(MediumKind::DvdPlusRw, MediumState::Closed, image, 30000);
    uint32_t recorded = 0;
    EXPECT_EQ(GetRecordedSize(*m_device, recorded), 0);
    EXPECT_EQ(recorded, 200u);
    EXPECT_EQ(GetNextWritableAddress(*m_device, nwa, nullptr), 0);
    // On rewritable media the next address follows the volume, so it is 200 here, against 0 on the
    // blank disc above.
    EXPECT_EQ(nwa, 200);
    EXPECT_FALSE(IsMediumBlank(*m_device));

    Load(MediumKind::DvdRam, MediumState::Blank, std::string(), 30000);
    MediumInformation info;
    ASSERT_EQ(QueryMediumInformation(*m_device, info), 0);
    // A blank DVD-RAM reports 1, unlike the blank CD-R, which reports 0.
    EXPECT_EQ(info.discStatus, 1);
}

TEST_F(DiscQueriesTest, PseudoOverwriteBdR)
{
    Load(MediumKind::BdRPseudoOverwrite, MediumState::Blank, std::string(), 40000);
    // The track is closed but its session stays open, so usage has to be counted without a
    // finished session.
    WriteTrack(500, 8, false);
    MediumInformation info;
    ASSERT_EQ(QueryMediumInformation(*m_device, info), 0);
    EXPECT_EQ(info.mediumType, MediumType::BDR);
    EXPECT_EQ(info.extendedType, ExtendedBD);
    // At least the 500 written blocks; the exact figure is left open.
    EXPECT_GE(info.used, 500u);
}

TEST_F(DiscQueriesTest, AudioIndexesAndDiscId)
{
    Load(MediumKind::CdR, MediumState::Blank, std::string(), 20000);
    WriteTrack(9000, 0, false); // 2 minutes of audio
    // 600 sectors at 75 a second are 8 seconds. This track also closes the session and finishes
    // the disc.
    WriteTrack(600, 0, true, false);
    TrackInformation first, second;
    ASSERT_EQ(QueryTrackInformation(*m_device, 1, first, kQueryEverything), 0);
    ASSERT_EQ(QueryTrackInformation(*m_device, 2, second, kQueryEverything), 0);
    EXPECT_EQ(first.dataForm, 0);

    int count = 0;
    ASSERT_EQ(GetTrackIndexCount(*m_device, second, count), 0);
    // Index 0, where the pause begins, and index 1, where the track proper starts.
    EXPECT_EQ(count, 2);
    std::vector<int32_t> indexes;
    ASSERT_EQ(QueryTrackIndexes(*m_device, first, indexes), 0);
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[0], -150) << "a track at LBA 0 has its pregap before the disc";
    EXPECT_EQ(indexes[1], 0);
    // The pause before a track-at-once track is recorded: its index 0
    // begins where the track before ends.
    ASSERT_EQ(QueryTrackIndexes(*m_device, second, indexes), 0);
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[0], 9000);
    // The gap between the two indexes is 9152 - 9000 = 152 sectors.
    EXPECT_EQ(indexes[1], 9152);

    KString id;
    ASSERT_EQ(ComputeFreedbDiscId(*m_device, id), 0);
    // Digit sums 2 (00:02) + 7 (02:04), 130 s from the first start to the end, two tracks.
    ASSERT_EQ(second.start, 9152);
    // Digit sum 9 gives 09, 130 seconds give 0082 in hex, and two tracks give 02.
    EXPECT_EQ(id, KString("09008202"));

    // A copy that differs from the audio track in its form alone, so the form must be what makes
    // the search answer 1.
    TrackInformation data = first;
    data.dataForm = 1;
    EXPECT_EQ(QueryTrackIndexes(*m_device, data, indexes), 1) << "data tracks have no indexes to search";
}

namespace {

// A device that knows its indexes (as a disc image does) and two drives of
// a group that disagree.
class IndexedDevice : public TargetPhysicalDevice, public ITrackIndexSource {
public:
    using TargetPhysicalDevice::TargetPhysicalDevice;
    // Answers for track 1 only. Other tracks return 1 and leave positions as it was.
    int GetTrackIndexes(uint16_t track, std::vector<uint32_t>& positions) override
    {
        if (track != 1)
            return 1;
        positions = {0, 150, 300};
        return 0;
    }
    // The count is set to 3 even for a refused track, so callers have to go by the return value.
    int GetTrackIndexCount(uint16_t track, int& count) override
    {
        count = 3;
        return track == 1 ? 0 : 1;
    }
};

// Poses as a single device while handing out two members. It holds them by reference, so both
// drives must outlive the group.
class TwoDrives : public TargetPhysicalDevice, public IDeviceMembers {
public:
    // Vendor and product are padded with spaces to 8 and 16 characters, the fixed widths of SCSI
    // inquiry data.
    TwoDrives(MMDevice& a, MMDevice& b, Platform::IScsiTarget& target)
        : TargetPhysicalDevice(target, MakeDescriptor("G:", "GROUP   ", "DRIVES          ")), m_first(a), m_second(b)
    {
    }
    int GetMemberCount() override { return 2; }
    // Any index other than 0 yields the second drive; there is no range check, so callers stay
    // below GetMemberCount.
    MMDevice& GetMember(int i) override { return i == 0 ? m_first : m_second; }

private:
    MMDevice& m_first;
    MMDevice& m_second;
};

// Ignores the device and the number it is given and reports the same findings each time, so the
// result depends only on how the query turns them into flags.
int FakeDetector(MMDevice&, uint16_t, DetectedTrackFileSystems& found)
{
    found.kind = 3;
    found.joliet = true;
    found.rockRidge = true;
    return 0;
}

} // namespace

TEST_F(DiscQueriesTest, HooksForImagesGroupsAndFileSystems)
{
    Load(MediumKind::DvdPlusR, MediumState::Blank, std::string(), 50000);
    WriteTrack(64, 8, true);
    IndexedDevice indexed(*m_recorder, MakeDescriptor("I:", "KORVANE ", "IMAGE           "));
    TrackInformation track;
    track.trackNumber = 1;
    std::vector<int32_t> indexes;
    // The positions come straight from the device's own list, which is why a DVD and a track with
    // nothing but its number filled in are enough.
    ASSERT_EQ(QueryTrackIndexes(indexed, track, indexes), 0);
    EXPECT_EQ(indexes, (std::vector<int32_t>{0, 150, 300}));

    // Keeps hold of the recorder with the 64-sector disc, as the next Load sets up m_recorder
    // again with a blank one.
    auto other = m_recorder;
    Load(MediumKind::DvdPlusR, MediumState::Blank, std::string(), 50000);
    TargetPhysicalDevice first(*other, MakeDescriptor("E:", "KORVANE ", "SOFT RECORDER   "));
    TwoDrives group(first, *m_device, *m_recorder);
    int32_t nwa = 0;
    // One member would continue after its 64 written blocks and the other at 0. No single address
    // suits both, so the query fails rather than pick one.
    EXPECT_EQ(GetNextWritableAddress(group, nwa, nullptr), ErrDrivesDisagree);

    // The detector is set by a free function, not on a device, so it stays in force for later
    // queries until null is set again.
    SetSessionFileSystemDetector(&FakeDetector);
    TrackInformation info;
    ASSERT_EQ(QueryTrackInformation(first, 1, info, kQueryEverything), 0);
    SetSessionFileSystemDetector(nullptr);
    // The flags add up to 0x17. They combine the detected kind 3 with the Joliet and Rock Ridge
    // findings.
    EXPECT_EQ(info.fileSystems, 1 | 4 | 2 | 0x10);
}
