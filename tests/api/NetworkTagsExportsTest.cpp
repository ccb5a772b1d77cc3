// The CDDB exports: the disc id of an audio CD in a drive, and the entries
// the host reads by handle through the tag getters.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/CddbOperations.h"
#include "engine/api/exports/ExportFrame.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/public/kestrom.h"
#include "tests/api/EmulatedDrives.h"
#include "tests/media/CDTextDiscKit.h"

namespace {

// Exercises the disc-database calls in two halves. In the first, a sample entry is put into the
// engine's registry, and the handle it returns is used to read tags as text or numbers, to close
// the entry, and to read while other threads change the registry. In the second, an emulated audio
// CD is placed in a drive and its computed id is compared with a known one. Both need a running
// engine, which the fixture starts and stops around each test.
Media::DatabaseEntry SampleEntry()
{
    Media::DatabaseEntry entry;
    entry.category = "rock";
    entry.discId = "2903a504";
    entry.artist = "Night Cats";
    entry.title = "Späte Lieder";
    entry.submittedVia = "ExampleTagger 2.1";
    entry.genre = "Indie";
    entry.extendedInfo = "Live";
    entry.discLength = 929;
    entry.revision = 4;
    entry.year = 2011;
    // Track 1 gets no artist, so reading it shows the fallback to the disc's; track 2 has its own.
    entry.tracks.resize(2);
    entry.tracks[0].frameOffset = 150;
    entry.tracks[0].title = "Opening";
    entry.tracks[1].frameOffset = 16939;
    entry.tracks[1].artist = "Guest";
    entry.tracks[1].title = "Duet";
    entry.tracks[1].extendedInfo = "with strings";
    return entry;
}

// What the engine object's registry hands out (the lookup dialog adds
// entries there).
int32_t AddEntry(const Media::DatabaseEntry& entry)
{
    RavIZA::EngineCall call;
    // The registry is given a copy of its own, so the caller's entry can be a temporary.
    return call->NetworkTags().Add(std::make_unique<Media::DatabaseEntry>(entry));
}

// Reads a text the way a host does: ask for the length with a null buffer, then fetch into a
// buffer of that size. The code is that of both calls, or -1 when they disagree.
std::u16string DiscText(int32_t handle, int32_t tag, int32_t* code = nullptr)
{
    int32_t length = 0;
    const int32_t first = GetNetworkDiskTagString(handle, tag, nullptr, &length);
    // At least one unit is allocated, since the text is read up to its terminator. The '?' filling
    // would show in the result if the second call wrote nothing.
    std::u16string text(static_cast<std::size_t>(std::max(length, 1)), u'?');
    const int32_t second = GetNetworkDiskTagString(handle, tag, text.data(), &length);
    if (code)
        *code = first == second ? first : -1;
    return std::u16string(text.c_str());
}

// Fetches in one call with a fixed buffer, so it suits texts of up to 63 characters plus the
// terminator.
std::u16string TrackText(int32_t handle, int32_t track, int32_t tag)
{
    char16_t buffer[64] = {};
    int32_t length = 64;
    EXPECT_EQ(GetNetworkTrackTagString(handle, track, tag, buffer, &length), ErrNone) << track << "/" << tag;
    return buffer;
}

class NetworkTagsExports : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Initialize(0, 0), ErrNone); }
    void TearDown() override { DeInitialize(); }
};

} // namespace

TEST_F(NetworkTagsExports, DiscAndTrackTagsByIdAndTheirNumbers)
{
    const int32_t handle = AddEntry(SampleEntry());
    const struct {
        int tag;
        const char16_t* disc;
    } discTags[] = {
        {0, u"rock"},
        {1, u"2903a504"},
        {2, u"Night Cats"},
        {3, u"Späte Lieder"},
        {4, u"ExampleTagger 2.1"},
        {5, u"Indie"},
        {6, u"Live"},
        {7, u"929"},
        {8, u"0"},
        {9, u"4"},
        {10, u"2011"},
    };
    for (const auto& t : discTags)
        EXPECT_EQ(DiscText(handle, t.tag), t.disc) << t.tag;
    int32_t code = 0;
    // Tag 11 is one past the last known tag. Both calls refuse it, and the second still writes an
    // empty text over the filling.
    EXPECT_EQ(DiscText(handle, 11, &code), u"");
    EXPECT_EQ(code, ErrNotAllowed);

    EXPECT_EQ(TrackText(handle, 1, 2), u"Night Cats") << "a track without its own artist has the disc's";
    EXPECT_EQ(TrackText(handle, 2, 2), u"Guest");
    EXPECT_EQ(TrackText(handle, 2, 3), u"Duet");
    EXPECT_EQ(TrackText(handle, 2, 6), u"with strings");
    EXPECT_EQ(TrackText(handle, 2, 8), u"16939");
    // A tag that belongs to the disc, such as the category, is also answered when asked of a
    // track.
    EXPECT_EQ(TrackText(handle, 1, 0), u"rock");

    int32_t value = 7;
    // The title is not a number: the call is refused and the 7 is overwritten with 0.
    EXPECT_EQ(GetNetworkDiskTagInt(handle, 3, &value), ErrNotAllowed);
    EXPECT_EQ(value, 0);
    // Here 0 is a real answer, so only the return code tells it from a refusal.
    EXPECT_EQ(GetNetworkDiskTagInt(handle, 8, &value), ErrNone);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(GetNetworkDiskTagInt(handle, 10, &value), ErrNone);
    EXPECT_EQ(value, 2011);
    EXPECT_EQ(GetNetworkTrackTagInt(handle, 2, 8, &value), ErrNone);
    EXPECT_EQ(value, 16939);
    // Tracks count from 1, so this entry has 1 and 2. Track 0 is refused and does not stand for
    // the disc.
    for (const int track : {0, 3, -1}) {
        EXPECT_EQ(GetNetworkTrackTagInt(handle, track, 8, &value), ErrNotAllowed) << track;
        int32_t length = 0;
        EXPECT_EQ(GetNetworkTrackTagString(handle, track, 3, nullptr, &length), ErrNotAllowed) << track;
    }
    EXPECT_EQ(GetNetworkDiskTagInt(handle, 7, nullptr), ErrBadParameter);
    EXPECT_EQ(GetNetworkDiskTagString(handle, 7, nullptr, nullptr), ErrBadParameter);
}

TEST_F(NetworkTagsExports, ClosedAndUnknownHandlesGive490AndAreNeverReused)
{
    const int32_t first = AddEntry(SampleEntry());
    EXPECT_EQ(CloseNetworkTagsHandle(first), ErrNone);
    int32_t value = 5;
    int32_t length = 0;
    // A closed handle, one not given out yet and a negative one are all treated alike, and closing
    // a second time is an error too.
    for (const int32_t handle : {first, first + 100, -1}) {
        EXPECT_EQ(GetNetworkDiskTagInt(handle, 7, &value), ErrInvalidHandle);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(GetNetworkTrackTagInt(handle, 1, 7, &value), ErrInvalidHandle);
        EXPECT_EQ(GetNetworkDiskTagString(handle, 0, nullptr, &length), ErrInvalidHandle);
        EXPECT_EQ(length, 1);
        EXPECT_EQ(GetNetworkTrackTagString(handle, 1, 0, nullptr, &length), ErrInvalidHandle);
        EXPECT_EQ(CloseNetworkTagsHandle(handle), ErrInvalidHandle);
    }
    // The new entry gets a higher number although the first was closed, so a stale handle cannot
    // reach someone else's entry.
    EXPECT_GT(AddEntry(SampleEntry()), first);
}

TEST_F(NetworkTagsExports, GettersReadWhileOtherThreadsAddAndClose)
{
    const int32_t kept = AddEntry(SampleEntry());
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&] {
            // Writers close only what they added themselves, so the kept handle stays valid while
            // the registry changes around it.
            while (!stop)
                CloseNetworkTagsHandle(AddEntry(SampleEntry()));
        });
    for (int i = 0; i < 2000; ++i) {
        int32_t value = 0;
        ASSERT_EQ(GetNetworkDiskTagInt(kept, 10, &value), ErrNone);
        ASSERT_EQ(value, 2011);
        ASSERT_EQ(TrackText(kept, 2, 3), u"Duet");
    }
    // The threads use locals by reference and call into the engine, so they are joined before the
    // test returns and the fixture shuts the engine down.
    stop = true;
    for (auto& t : writers)
        t.join();
}

TEST_F(NetworkTagsExports, NoEngineNoAnswer)
{
    // Without an engine the answer is ErrNotAllowed, not ErrInvalidHandle: the handle is not
    // looked up at all.
    DeInitialize();
    int32_t value = 0;
    EXPECT_EQ(GetNetworkDiskTagInt(0, 7, &value), ErrNotAllowed);
    EXPECT_EQ(CloseNetworkTagsHandle(0), ErrNotAllowed);
    char16_t id[9];
    EXPECT_EQ(GetMediumFreedbId(-2, id), ErrNotAllowed);
    // Started again so that the fixture's shutdown finds an engine.
    ASSERT_EQ(Initialize(0, 0), ErrNone);
}

TEST_F(NetworkTagsExports, TheFreedbIdOfAnAudioCdInADrive)
{
    Platform::SoftwareRecorder* recorder = RecorderOf("F:");
    ASSERT_TRUE(recorder);
    TempDir dir;
    CDTextDisc disc(dir, {}, {16789, 16544, 17668, 18999});
    std::string error;
    ASSERT_TRUE(recorder->ChangeMedium(Platform::MediumKind::CdR, disc.BackingFile(), Platform::MediumState::Closed,
                                       360000, error))
        << error;
    uint8_t ready = 0;
    DAIsDeviceReady(u"F:", &ready); // the drive reports the disc change once
    ASSERT_EQ(SetReadDevice(u"F:"), ErrNone);
    ASSERT_EQ(SetBurnDevice(u"F:"), ErrNone);

    // libdiscid's FreeDB id for this table of contents.
    char16_t id[9] = u"unwritte";
    EXPECT_EQ(GetMediumFreedbId(-2, id), ErrNone);
    // The id packs three parts. The tracks start at seconds 2, 225, 446 and 682, whose digits add
    // up to 2 + 9 + 14 + 16 = 41, or 29 in hex. The disc runs from second 2 to 935, so 933
    // seconds, or 03a5. The last byte is the 4 tracks.
    EXPECT_EQ(std::u16string(id), u"2903a504");
    // Overwrites the terminator as well, so the next comparison holds only if the call writes all
    // nine units.
    std::fill(std::begin(id), std::end(id), u'x');
    EXPECT_EQ(DAGetMediumFreedbId(u"F:", id), ErrNone);
    EXPECT_EQ(std::u16string(id), u"2903a504");
    EXPECT_EQ(GetMediumFreedbId(0, id), ErrNone);
    EXPECT_EQ(GetMediumFreedbId(1, id), ErrBadRequest) << "one burn device is selected";
    EXPECT_EQ(GetMediumFreedbId(-2, nullptr), ErrBadParameter);
    EXPECT_EQ(DAGetMediumFreedbId(u"Q:", id), ErrNotAllowed);

    // What the title lookup sends for the same disc.
    RavIZA::EngineCall call;
    const auto param = RavIZA::CreateCDTOCMatchParam(*call.engine(), -2);
    ASSERT_TRUE(param);
    // Offsets include the 150 frames before the first track: 150 + 16789 = 16939, and so on, up to
    // 51151 + 18999 = 70150 for the lead-out.
    EXPECT_EQ(param->frameOffsets, (std::vector<std::int32_t>{150, 16939, 33483, 51151}));
    EXPECT_EQ(param->leadOutOffset, 70150);
    EXPECT_EQ(param->discSeconds, 70150 / 75);

    // The CD's data lies in this test's temporary directory, so the drive gets another medium
    // before that directory goes out of scope.
    ASSERT_TRUE(recorder->ChangeMedium(Platform::MediumKind::DvdPlusRw, "", Platform::MediumState::Blank, 0, error));
}
