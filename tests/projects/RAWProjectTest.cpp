// The RAW project: track layouts checked and completed, sectors from a
// data file or the host's callback burned onto the software recorder's
// CD-R (through a cue sheet, or raw when the host gives headers of its
// own) and DVD+R, and read back equal to what the host supplied.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "discformat/CdSectorCoder.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/dao/SAOJob.h"
#include "engine/projects/raw/RAWItems.h"
#include "engine/projects/raw/RAWProject.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"

using Projects::RAWProject;

namespace {

constexpr std::size_t kRawSector = 2352;
constexpr std::size_t kUserData = 2048;
// What remains of a raw sector after 12 sync and 4 header bytes: 2352 - 16.
constexpr std::size_t kXa = 2336;

// Start and length count sectors, offset counts bytes in the data file. As used below, format 0 is
// audio, 1 is Mode 1, and 2, 3 and 4 are Mode 2 formless, form 1 and form 2. The mask names the
// parts the host supplies: 0x01 sync and header, 0x02 sub-headers, 0x04 user data, 0x08 EDC/ECC.
// Parts also named in ignore are present in the host's data but not used.
RAWTrack Track(int number, int index, int format, int mask, int ignore, int start, int length, std::int64_t offset = 0)
{
    RAWTrack track{};
    track.Number = number;
    track.Index = index;
    track.Format = format;
    track.DataTypeMask = mask;
    track.IgnoreDataMask = ignore;
    track.StartAddress = start;
    track.Length = length;
    track.Offset = offset;
    return track;
}

// Puts a record into one line for comparing and for failure output; a two-second pause before
// track 1 reads "1/0 f1 m0 @-150+150". The ignore mask and offset are left out.
std::string Fields(const RAWTrack& t)
{
    return std::to_string(t.Number) + "/" + std::to_string(t.Index) + " f" + std::to_string(t.Format) + " m" +
           std::to_string(t.DataTypeMask) + " @" + std::to_string(t.StartAddress) + "+" + std::to_string(t.Length);
}

// Repeatable pseudo-random bytes: the same seed gives the same text, and different seeds keep the
// parts of a data file distinguishable. The state wraps at 32 bits, and its top byte is used
// because the low bits of such a generator repeat quickly.
std::string Pattern(std::size_t bytes, unsigned seed)
{
    std::string out(bytes, '\0');
    std::uint32_t state = seed * 2654435761u + 7;
    for (char& c : out) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return out;
}

// Every sector's bytes: a pattern that moves with its LBA.
void FillFromLba(std::int32_t lba, std::uint8_t* out, std::size_t bytes, std::size_t sectorSize)
{
    // The sector number advances inside the buffer, so the bytes do not depend on how a range is
    // split into requests. With lba 10 and 2352-byte sectors, byte 2353 is byte 1 of sector 11: 11
    // * 13 + 1 * 7 = 150.
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] =
            static_cast<std::uint8_t>((lba + static_cast<std::int32_t>(i / sectorSize)) * 13 + (i % sectorSize) * 7);
}

// Builds the whole range in one call, to be compared with what the project fetched in requests of
// its own choosing.
std::string ExpectedFromLba(std::int32_t lba, std::size_t sectors, std::size_t sectorSize)
{
    std::string out(sectors * sectorSize, '\0');
    FillFromLba(lba, reinterpret_cast<std::uint8_t*>(out.data()), out.size(), sectorSize);
    return out;
}

// GoogleTest builds a new fixture for every test, so layouts, data files and options do not carry
// over from one to the next.
class RAWProjectTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a project without its defaults.
    void SetUp() override { ASSERT_EQ(m_project.SetDefaultOptions(), ErrNone); }

    int Structure(const std::vector<RAWTrack>& tracks)
    {
        return m_project.SetRAWStructure(tracks.data(), static_cast<std::int32_t>(tracks.size()));
    }

    // Returns AddFile's code for the test to check. The offsets in the track records count from
    // the first of these bytes.
    int UseDataFile(const std::string& bytes)
    {
        const std::string path = m_dir.Write("data.raw", bytes);
        return m_project.AddFile(KString::FromUtf8(path.c_str()), KString(), KString(), 0);
    }

    // The other fields stay "not set", so only the write method is asked to change. A failed
    // ASSERT_EQ leaves this helper but not the test that called it.
    void UseWriteMethod(int method)
    {
        Projects::ProjectOptions options;
        options.WriteMethod = static_cast<std::uint8_t>(method);
        ASSERT_EQ(m_project.ApplyOptions(options), ErrNone);
    }

    // The CD from LBA 0 on as raw sectors (sync, header, EDC/ECC).
    std::string ReadBackCd(RecorderUnderTest& drive)
    {
        Platform::ExportRequest request;
        request.format = Platform::ExportFormat::Raw2352;
        request.path = m_dir.File("back.raw");
        std::string error;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed export is
        // recorded and the callers check the size of what comes back.
        EXPECT_TRUE(drive.recorder->Export(request, error)) << error;
        return TempDir::Read(m_dir.File("back.raw"));
    }

    // For the DVD test, which compares plain 2048-byte sectors without headers or EDC/ECC.
    std::string ReadBackUserData(RecorderUnderTest& drive)
    {
        drive.Export(m_dir.File("back.iso"));
        return TempDir::Read(m_dir.File("back.iso"));
    }

    TempDir m_dir;
    // Must be declared before m_project, which is handed its address: members are built in this
    // order and destroyed in reverse, so the callbacks outlive the project. The same holds for
    // m_clock and m_clockScope.
    FakeCallBacks m_events;
    RAWProject m_project{&m_events};
    HurryingClock m_clock;
    KClockScope m_clockScope{m_clock};
};

} // namespace

TEST(RAWProjectFactory, TypeTenIsTheRawProject)
{
    // Starts as a value other than ErrNone, so a factory that never writes the code is noticed.
    int error = -1;
    auto project = Projects::CreateProjectByType(Projects::kProjectRaw, nullptr, &error);
    ASSERT_EQ(error, ErrNone);
    EXPECT_EQ(project->GetProjectType(), Projects::kProjectRaw);
    EXPECT_EQ(project->GetSupportedOptions(), 0x42u);
}

TEST_F(RAWProjectTest, OneTrackBecomesLeadInPauseTrackAndLeadOut)
{
    // A single record becomes four. The pause takes the 150 sectors before LBA 0, two seconds at
    // 75 sectors per second, and the lead-out starts where the last record ends, 0 + 300 = 300.
    ASSERT_EQ(Structure({Track(1, 1, 1, 0x04, 0, 0, 300)}), ErrNone);
    const std::vector<std::string> expected = {"0/0 f1 m0 @0+0", "1/0 f1 m0 @-150+150", "1/1 f1 m4 @0+300",
                                               "170/0 f1 m0 @300+0"};
    std::vector<std::string> got;
    for (const RAWTrack& t : m_project.Tracks())
        got.push_back(Fields(t));
    EXPECT_EQ(got, expected);

    // A layout that starts with its lead-in and gives track 1 its pause
    // is kept as it is, but for the lead-out.
    ASSERT_EQ(Structure({Track(0, 0, 0, 0, 0, -150, 0), Track(1, 0, 0, 0, 0, -150, 150),
                         Track(1, 1, 0, 0x04, 0, 0, 300), Track(2, 1, 1, 0x04, 0, 300, 400)}),
              ErrNone);
    ASSERT_EQ(m_project.Tracks().size(), 5u);
    // Four records were given and one was added, at 300 + 400 = 700. It has the format 1 of the
    // last record, not the 0 of the first.
    EXPECT_EQ(Fields(m_project.Tracks()[4]), "170/0 f1 m0 @700+0");
}

TEST_F(RAWProjectTest, LayoutsOutOfTheRulesAreRefusedAndTheOldOneStays)
{
    ASSERT_EQ(Structure({Track(1, 1, 1, 0x04, 0, 0, 300)}), ErrNone);
    // Layouts that each break a rule. Four seconds are 4 * 75 = 300 sectors, so 299 is just too
    // short. A record has to start where the one before it ends: after 0 + 300, a start at 310
    // leaves a gap and one at 200 overlaps. In the last case 0x7FFFFF00 + 300 no longer fits into
    // 32 signed bits, so the end address cannot simply be added up and compared.
    const struct {
        const char* name;
        std::vector<RAWTrack> tracks;
    } cases[] = {
        {"no records", {}},
        {"index 1 shorter than 4 s", {Track(1, 1, 1, 0x04, 0, 0, 299)}},
        {"unknown format", {Track(1, 1, 5, 0x04, 0, 0, 300)}},
        {"EDC/ECC of audio", {Track(1, 1, 0, 0x0C, 0, 0, 300)}},
        {"sub-channel", {Track(1, 1, 1, 0x14, 0, 0, 300)}},
        {"ignoring what is not supplied", {Track(1, 1, 1, 0x04, 0x01, 0, 300)}},
        {"track 0 after the lead-in", {Track(0, 0, 1, 0, 0, 0, 0), Track(0, 1, 1, 0x04, 0, 0, 300)}},
        {"first record track 2", {Track(2, 1, 1, 0x04, 0, 0, 300)}},
        {"index skipped", {Track(1, 1, 1, 0x04, 0, 0, 300), Track(1, 3, 1, 0x04, 0, 300, 300)}},
        {"track skipped", {Track(1, 1, 1, 0x04, 0, 0, 300), Track(3, 1, 1, 0x04, 0, 300, 300)}},
        {"track number 100", {Track(1, 1, 1, 0x04, 0, 0, 300), Track(100, 1, 1, 0x04, 0, 300, 300)}},
        {"track after the lead-out",
         {Track(1, 1, 1, 0x04, 0, 0, 300), Track(170, 0, 1, 0, 0, 300, 0), Track(2, 1, 1, 0x04, 0, 300, 300)}},
        {"gap between records", {Track(1, 1, 1, 0x04, 0, 0, 300), Track(2, 1, 1, 0x04, 0, 310, 300)}},
        {"overlapping records", {Track(1, 1, 1, 0x04, 0, 0, 300), Track(2, 1, 1, 0x04, 0, 200, 300)}},
        {"negative length", {Track(1, 1, 1, 0x04, 0, 0, 300), Track(1, 2, 1, 0x04, 0, 300, -5)}},
        {"negative offset", {Track(1, 1, 1, 0x04, 0, 0, 300, -2048)}},
        {"address past any disc", {Track(1, 1, 1, 0x04, 0, 0x7FFFFF00, 300)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Structure(c.tracks), ErrBadParameter) << c.name;
    // A null pointer with a count of 1 has to be refused before a record is read.
    EXPECT_EQ(m_project.SetRAWStructure(nullptr, 1), ErrBadParameter);
    // Still lead-in, pause, track and lead-out of the first layout: a refused one must not replace
    // or shorten it.
    ASSERT_EQ(m_project.Tracks().size(), 4u);
    EXPECT_EQ(Fields(m_project.Tracks()[2]), "1/1 f1 m4 @0+300");
}

TEST_F(RAWProjectTest, NothingToBurnIsRefusedBeforeTheDrive)
{
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    // Prepare needs a layout and a source of sectors, and the checks add them one at a time.
    // m_events has no rawData handler here, so it does not count as a source.
    EXPECT_EQ(m_project.Prepare(drive.device.get()), ErrNotAllowed) << "no records";
    ASSERT_EQ(Structure({Track(1, 1, 1, 0x04, 0, 0, 300)}), ErrNone);
    EXPECT_EQ(m_project.Prepare(drive.device.get()), ErrNotAllowed) << "no data file and no callback";
    std::unique_ptr<TaskList> tasks;
    EXPECT_EQ(m_project.CreateBurnTasks(drive.device.get(), tasks), ErrNotAllowed) << "not prepared";
    EXPECT_FALSE(tasks);

    const std::string folder = m_dir.File("folder");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(m_project.AddFile(KString::FromUtf8(folder.c_str()), KString(), KString(), 0), ErrInvalidSourcePath);
    EXPECT_EQ(m_project.AddFile(KString(u"/no/such/raw.bin"), KString(), KString(), 0), ErrInvalidSourcePath);
    // Neither refused path has become the data file, so the answer is the same as before the
    // AddFile calls.
    EXPECT_EQ(m_project.Prepare(drive.device.get()), ErrNotAllowed);
}

// The parameter is the write method; every TEST_P of this fixture runs once for each value listed
// in the instantiation below.
class RAWCdBurn : public RAWProjectTest, public ::testing::WithParamInterface<int> {};

// An audio track, then a data track with a pause of its own, from the
// data file at the records' offsets, in either disc-at-once method.
TEST_P(RAWCdBurn, TracksFromTheDataFileBurnAsTheirSectors)
{
    UseWriteMethod(GetParam());
    const std::string audio = Pattern(300 * kRawSector, 1);
    const std::string data = Pattern(400 * kUserData, 2);
    const std::string head = Pattern(512, 3); // bytes the records skip
    ASSERT_EQ(UseDataFile(head + audio + data), ErrNone);
    // Audio is read from byte 512, data from 512 + 300 * 2352 = 706112. The pause between them has
    // mask 0: it takes nothing from the file, which is why the data follows the audio directly
    // there although it lies 150 sectors later on the disc.
    ASSERT_EQ(Structure({Track(1, 1, 0, 0x04, 0, 0, 300, 512), Track(2, 0, 1, 0, 0, 300, 150),
                         Track(2, 1, 1, 0x04, 0, 450, 400, std::int64_t(512 + audio.size()))}),
              ErrNone);
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    ASSERT_EQ(BurnProject(m_project, *drive.device), ErrNone);
    // The host supplies user data alone, so the cue sheet path is enough.
    EXPECT_FALSE(m_project.NeedsRawWriting());
    // The first 150 are the pause that SetRAWStructure put before track 1, which the layout above
    // does not mention.
    EXPECT_EQ(m_project.TotalSectors(), 150u + 300 + 150 + 400);

    const std::string back = ReadBackCd(drive);
    // The export starts at LBA 0, so the pause before it is missing: 300 + 150 + 400 = 850
    // sectors. The size is asserted first because compare() throws when its start lies past the
    // end of the string.
    ASSERT_GE(back.size(), 850 * kRawSector);
    EXPECT_TRUE(back.compare(0, audio.size(), audio) == 0) << "audio track";
    // Track 2 begins at sector 450, and 16 skips sync and header, so the first data byte is at 450
    // * 2352 + 16 = 1058416.
    for (std::size_t i = 0; i < 400; ++i)
        ASSERT_EQ(back.compare((450 + i) * kRawSector + 16, kUserData, data, i * kUserData, kUserData), 0)
            << "data sector " << i;
    EXPECT_EQ(back.compare(300 * kRawSector + 16, kUserData, std::string(kUserData, '\0')), 0) << "pause";
}

INSTANTIATE_TEST_SUITE_P(WriteMethods, RAWCdBurn,
                         ::testing::Values(Projects::WriteMethodDAO, Projects::WriteMethodDAO96));

TEST_F(RAWProjectTest, HostHeadersSwitchToRawWritingAndBurnAsGiven)
{
    // Whole Mode 1 sectors with their own sync and headers; the EDC/ECC
    // area is left zero and marked to be rebuilt.
    constexpr std::size_t kSectors = 300;
    std::string host(kSectors * kRawSector, '\0');
    std::string expected(kSectors * kRawSector, '\0');
    const std::string user = Pattern(kSectors * kUserData, 4);
    for (std::size_t i = 0; i < kSectors; ++i) {
        auto* sector = reinterpret_cast<std::uint8_t*>(expected.data() + i * kRawSector);
        // The user data has to be in place before the sector is built, since EDC and ECC are
        // calculated over it. The host's copy below stops after 16 + 2048 = 2064 bytes, leaving
        // its last 288 at zero.
        std::memcpy(sector + 16, user.data() + i * kUserData, kUserData);
        DiscFormat::BuildMode1Sector(sector, MSF::FromLba(static_cast<std::int32_t>(i)), true, true);
        std::memcpy(host.data() + i * kRawSector, sector, 16 + kUserData);
    }
    ASSERT_EQ(UseDataFile(host), ErrNone);
    // 0x0D supplies sync and header, user data and EDC/ECC; ignoring 0x08 drops the zeros in the
    // last part. The disc must therefore equal expected and not host.
    ASSERT_EQ(Structure({Track(1, 1, 1, 0x0D, 0x08, 0, kSectors)}), ErrNone);
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    ASSERT_EQ(BurnProject(m_project, *drive.device), ErrNone);
    EXPECT_TRUE(m_project.NeedsRawWriting());
    const std::string back = ReadBackCd(drive);
    ASSERT_GE(back.size(), expected.size());
    for (std::size_t i = 0; i < kSectors; ++i)
        ASSERT_EQ(back.compare(i * kRawSector, kRawSector, expected, i * kRawSector, kRawSector), 0) << "sector " << i;
}

// Mode 2 tracks through the cue sheet: the host's sub-headers stay, and
// missing ones are made for the track's form.
TEST_F(RAWProjectTest, ModeTwoTracksKeepTheirFormAndUserData)
{
    const struct {
        int format, mask;
        // supplied is the host's byte count per sector; userOffset and userBytes locate the user
        // data in the raw sector read back: byte 16 after sync and header, or 24 when an 8-byte
        // sub-header follows them.
        std::size_t supplied, userOffset, userBytes;
        std::uint8_t subMode;
    } cases[] = {
        {2, 0x04, kXa, 16, kXa, 0},                    // formless: 2336 bytes after the header
        {3, 0x06, 8 + kUserData, 24, kUserData, 0x08}, // form 1 with the host's sub-headers
        {4, 0x04, 2324, 24, 2324, 0x20},               // form 2, sub-headers made here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        std::string host = Pattern(300 * c.supplied, static_cast<unsigned>(c.format));
        if (c.mask & 0x02)
            for (std::size_t i = 0; i < 300; ++i) {
                // The four sub-header bytes are stored twice, so the sub-mode is at 2 and again at
                // 6.
                const char subHeader[8] = {0, 0, static_cast<char>(c.subMode), 0,
                                           0, 0, static_cast<char>(c.subMode), 0};
                std::memcpy(host.data() + i * c.supplied, subHeader, 8);
            }
        TempDir dir;
        // A project and folder for each case, so no layout or data file is left over from the
        // previous form.
        RAWProject project(&m_events);
        ASSERT_EQ(project.SetDefaultOptions(), ErrNone);
        const std::string path = dir.Write("data.raw", host);
        ASSERT_EQ(project.AddFile(KString::FromUtf8(path.c_str()), KString(), KString(), 0), ErrNone);
        const RAWTrack track = Track(1, 1, c.format, c.mask, 0, 0, 300);
        ASSERT_EQ(project.SetRAWStructure(&track, 1), ErrNone);
        RecorderUnderTest drive(dir, Platform::MediumKind::CdR);
        ASSERT_EQ(BurnProject(project, *drive.device), ErrNone);
        Platform::ExportRequest request;
        request.format = Platform::ExportFormat::Raw2352;
        request.path = dir.File("back.raw");
        std::string error;
        ASSERT_TRUE(drive.recorder->Export(request, error)) << error;
        const std::string back = TempDir::Read(request.path);
        ASSERT_GE(back.size(), 300 * kRawSector);
        // The host's own sub-header is not user data. For form 1, sector i of the file has its
        // user data from i * 2056 + 8, to be found at byte 24 on the disc.
        const std::size_t hostUser = c.mask & 0x02 ? 8 : 0;
        for (std::size_t i = 0; i < 300; ++i) {
            const std::string sector = back.substr(i * kRawSector, kRawSector);
            ASSERT_EQ(sector[15], 2) << "mode byte, sector " << i;
            // Byte 18 is the sub-mode, 16 + 2, and its bit 0x20 marks form 2. A formless sector
            // has user data there, so it is left out.
            if (c.userOffset == 24) {
                ASSERT_EQ(static_cast<std::uint8_t>(sector[18]) & 0x20, c.subMode & 0x20) << "form, sector " << i;
            }
            ASSERT_EQ(sector.compare(c.userOffset, c.userBytes, host, i * c.supplied + hostUser, c.userBytes), 0)
                << "user data, sector " << i;
        }
    }
}

TEST_F(RAWProjectTest, CallbackSuppliesTheSectorsFromTheirAddress)
{
    // A request may cover several sectors; it is filled from its own address, so a request made
    // with the wrong LBA would give wrong bytes on the disc.
    m_events.rawData = [](std::int32_t lba, void* buffer, std::int32_t bytes, std::int32_t& read) {
        FillFromLba(lba, static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(bytes), kRawSector);
        read = bytes;
        return 0;
    };
    ASSERT_EQ(Structure({Track(1, 1, 0, 0x04, 0, 0, 600)}), ErrNone);
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    ASSERT_EQ(BurnProject(m_project, *drive.device), ErrNone);
    const std::string back = ReadBackCd(drive);
    ASSERT_GE(back.size(), 600 * kRawSector);
    EXPECT_TRUE(back.compare(0, 600 * kRawSector, ExpectedFromLba(0, 600, kRawSector)) == 0);
}

TEST_F(RAWProjectTest, DvdTakesOneModeOneTrackOfUserData)
{
    // Raw sectors in the file; only their user data goes onto the disc.
    const std::string user = Pattern(500 * kUserData, 5);
    // The filler stands where sync, header and EDC/ECC would be, so a byte copied from outside the
    // user data spoils the comparison.
    std::string host(500 * kRawSector, '\x55');
    for (std::size_t i = 0; i < 500; ++i)
        std::memcpy(host.data() + i * kRawSector + 16, user.data() + i * kUserData, kUserData);
    ASSERT_EQ(UseDataFile(host), ErrNone);
    RecorderUnderTest drive(m_dir, Platform::MediumKind::DvdPlusR, 400000);

    // The layout itself is accepted, since audio is fine on a CD; Prepare refuses it once the
    // drive's medium is known. The two-track layout goes the same way.
    ASSERT_EQ(Structure({Track(1, 1, 0, 0x04, 0, 0, 500)}), ErrNone);
    EXPECT_EQ(m_project.Prepare(drive.device.get()), ErrNotAllowed) << "audio";
    ASSERT_EQ(Structure({Track(1, 1, 1, 0x04, 0, 0, 300), Track(2, 1, 1, 0x04, 0, 300, 300)}), ErrNone);
    EXPECT_EQ(m_project.Prepare(drive.device.get()), ErrNotAllowed) << "two tracks";

    // Sync, header and EDC/ECC are supplied but ignored, so the file is still read in steps of
    // 2352 bytes while 2048 of each go onto the disc.
    ASSERT_EQ(Structure({Track(1, 1, 1, 0x0D, 0x09, 0, 500)}), ErrNone);
    ASSERT_EQ(BurnProject(m_project, *drive.device), ErrNone);
    // User data alone is counted: 1024000 bytes, against 1176000 in the data file.
    EXPECT_EQ(m_project.GetImageSize(), 500u * kUserData);
    const std::string back = ReadBackUserData(drive);
    ASSERT_GE(back.size(), user.size());
    EXPECT_TRUE(back.compare(0, user.size(), user) == 0);
}

TEST_F(RAWProjectTest, FailingCallbackEndsTheBurnWithItsCode)
{
    // The buffer is filled and reported as complete even when the call fails, so it is the code
    // that ends the burn, not a short read. It has to reach the caller unchanged.
    m_events.rawData = [](std::int32_t lba, void* buffer, std::int32_t bytes, std::int32_t& read) {
        std::memset(buffer, 0, static_cast<std::size_t>(bytes));
        read = bytes;
        return lba >= 200 ? 4711 : 0;
    };
    ASSERT_EQ(Structure({Track(1, 1, 1, 0x04, 0, 0, 600)}), ErrNone);
    RecorderUnderTest drive(m_dir, Platform::MediumKind::CdR);
    EXPECT_EQ(BurnProject(m_project, *drive.device), 4711);
}

TEST(RAWCallbackReader, DeliversWholeSectorsAndFailsOnNone)
{
    struct Answer {
        std::int32_t code, bytes;
    };
    std::vector<Answer> answers;
    std::vector<std::int32_t> positions;
    FakeCallBacks host;
    // Notes the address asked for and plays back one prepared answer without writing to the
    // buffer. Each expected call needs an entry, since front() on an empty vector is undefined.
    host.rawData = [&](std::int32_t lba, void*, std::int32_t, std::int32_t& read) {
        positions.push_back(lba);
        const Answer a = answers.front();
        answers.erase(answers.begin());
        read = a.bytes;
        return a.code;
    };
    std::vector<std::uint8_t> buffer(8 * 2048);
    // 3000 bytes are one sector and a part: the part is asked again.
    answers = {{0, 3000}, {0, 1 << 30}, {0, 0}};
    Projects::CallbackReader reader(host, 100, 10, 2048);
    // 3000 / 2048 is one whole sector, so the next request is for 101. The claim of 1 << 30 bytes
    // is cut to the four sectors asked for, which moves on to 105.
    EXPECT_EQ(reader.Read(buffer.data(), 4 * 2048), 2048);
    EXPECT_EQ(reader.Read(buffer.data(), 4 * 2048), 4 * 2048) << "a claim past the buffer is the buffer";
    // Five of the ten sectors are still due, so an empty answer is a failure and not the end of
    // the data.
    EXPECT_EQ(reader.Read(buffer.data(), 8 * 2048), -1) << "nothing delivered while sectors are left";
    EXPECT_EQ(positions, (std::vector<std::int32_t>{100, 101, 105}));

    answers = {{0, 2048}, {77, 0}};
    Projects::CallbackReader failing(host, 0, 2, 2048);
    EXPECT_EQ(failing.Read(buffer.data(), 2048), 2048);
    // A non-zero code from the host is thrown as a KException carrying it, unlike the -1 for an
    // empty delivery. ADD_FAILURE is reached only if Read returns normally.
    try {
        failing.Read(buffer.data(), 2048);
        ADD_FAILURE() << "no exception";
    } catch (const KException& e) {
        EXPECT_EQ(e.code, 77);
    }
}
