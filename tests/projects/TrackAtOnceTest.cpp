// Sessions laid out by the ISO builder, burned track-at-once onto software
// recorders of every medium, then read back by programs nobody here wrote;
// faults scripted into the recorder must end in failure codes.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "engine/drive/jobs/IThreadedJobCallback.h"
#include "engine/drive/jobs/ThreadedJob.h"
#include "engine/drive/device/WriteParameters.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/projects/tao/TAOTask.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/time/KClock.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/RandomBytes.h"

namespace fs = std::filesystem;
using Platform::MediumKind;

namespace {

// A recorder clock far ahead at every look: the drive buffer is always
// found run dry.
class DryingRecorderClock : public Platform::IRecorderClock {
public:
    // Each look is a minute later than the one before: 60 s, then 120 s, then 180 s. The method is
    // const, so the counter is mutable, and being atomic it can be asked from several threads.
    std::chrono::nanoseconds Now() const override { return std::chrono::seconds(60) * ++m_calls; }

private:
    mutable std::atomic<std::int64_t> m_calls{0};
};

void WriteTrackFile(const fs::path& path, const std::string& bytes)
{
    // The stream can't create folders, so they are made first. It is a temporary, closed at the
    // end of its statement, and the bytes are on disk before the layout looks at the tree.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Gives each test the same source tree, a working folder for images and the callbacks that record
// what the host hears. `Burn` writes the tree to a recorder and `ExpectDiscReadsAsSource` checks
// the result; tests that need another task build it themselves.
class TrackAtOnce : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed seed, and one generator shared by the files below: their contents differ from
        // each other but are the same in each run. Changing the order of the calls changes the
        // bytes.
        std::mt19937 random(7);
        auto bytes = [&](std::size_t n) { return RandomBytes(n, random); };
        WriteTrackFile(Source() / "readme.txt", "read me\n");
        WriteTrackFile(Source() / "empty.bin", "");
        // One byte more than a 2048-byte sector, so the second sector is nearly all padding.
        WriteTrackFile(Source() / "odd.bin", bytes(2049));
        WriteTrackFile(Source() / "big" / "data.bin", bytes(300000));
        WriteTrackFile(Source() / "big" / "deeper" / "small.txt", "small");
        // Sizes run from 0 to 38883 bytes in steps of 997, so the ends of the files fall at many
        // places within a sector. The names contain spaces, which the listing checks have to cope
        // with.
        for (int i = 0; i < 40; ++i)
            WriteTrackFile(Source() / "many" / ("file " + std::to_string(i) + ".txt"), bytes(std::size_t(i) * 997));
    }

    fs::path Source() const { return m_source.Path(); }

    Projects::BurnParameters Parameters(bool finalize) const
    {
        Projects::BurnParameters parameters;
        parameters.Finalize = finalize;
        parameters.UnderrunProtection = 1;
        parameters.WriteSpeed = 0;
        // Here and in `LastAddress`, -1 sets no address of the test's own. The overflow test
        // replaces the latter with a real limit.
        parameters.StartAddress = -1;
        parameters.LastTask = 1;
        parameters.LastAddress = -1;
        return parameters;
    }

    // Burns the source folder as one session; the task's result.
    int Burn(RecorderUnderTest& drive, const Projects::BurnParameters& parameters,
             const std::function<void(Projects::WriteTaskBase&)>& whileRunning = nullptr)
    {
        // Lays out the tree as it is now. It is declared before the cacher and the task, which
        // work from its image, and so is destroyed after them.
        BurnSession session(Source().string(), &m_events);
        auto cacher =
            Projects::CreateDataProjectCacher(4 << 20, session.TotalBytes(), session.image.GetItems(), &m_events);
        // This step goes along with the task, to run once the data has been burned; it works on
        // the same image the cacher reads from.
        auto postBurn = std::make_unique<Projects::PostBurnTasks>();
        postBurn->Add(Projects::CreateRewrite32Task(session.image));
        auto task = Projects::CreateTAOTask(drive.device->GetMediumType(), std::move(cacher), parameters, &m_events,
                                            std::move(postBurn));
        EXPECT_TRUE(task);
        // The expectation above doesn't stop the function, so a null task has to be caught here.
        // The -1 can't be taken for success.
        if (!task)
            return -1;
        std::thread side;
        // The helper thread starts before `Run`, so `whileRunning` may reach the task before the
        // burn has begun.
        if (whileRunning)
            side = std::thread([&] { whileRunning(*task); });
        const int result = task->Run(drive.device.get());
        // The helper uses the local `task`, so it must end before this function returns.
        // Destroying a thread that is still joinable would also terminate the program.
        if (side.joinable())
            side.join();
        return result;
    }

    // isoinfo, xorriso and pycdlib all read the exported disc as the source.
    void ExpectDiscReadsAsSource(RecorderUnderTest& drive)
    {
        const std::string image = m_work.File("exported.iso");
        // An assertion here leaves only this helper, not the test that called it, though the test
        // is still marked as failed.
        ASSERT_TRUE(drive.Export(image));
        const std::string expected = SourceListing(Source());

        // isoinfo lists every path; the listing's third field is the path.
        std::string paths;
        std::istringstream lines(expected);
        // The search from position 2 passes the space after a one-character first field and finds
        // the one after the second. Everything behind that is the path, so "many/file 3.txt" keeps
        // its inner space, which splitting into words would break.
        for (std::string line; std::getline(lines, line);)
            paths += line.substr(line.find(' ', 2) + 1) + "\n";
        // Both lists go through `sort` under the C locale, so neither the order on the disc nor
        // the machine's language matters. `-R` reads the Rock Ridge names, which carry the long
        // names of the source.
        const CommandResult info = RunCommand("isoinfo -f -R -i " + ShellQuote(image) + " 2>&1 | LC_ALL=C sort");
        EXPECT_EQ(info.output, RunCommand("printf %s " + ShellQuote(paths) + " | LC_ALL=C sort").output);

        const std::string out = m_work.File("extracted");
        const CommandResult x =
            RunCommand("xorriso -osirrox on -indev " + ShellQuote(image) + " -extract / " + ShellQuote(out) + " 2>&1");
        // Stops here on failure, since without an extracted tree the comparison below would report
        // just the consequences.
        ASSERT_EQ(x.exitCode, 0) << x.output;
        // `diff -r` compares contents as well as names, and it also reports files found on one
        // side alone.
        const CommandResult d =
            RunCommand("diff -r " + ShellQuote(Source().string()) + " " + ShellQuote(out) + " 2>&1");
        EXPECT_EQ(d.exitCode, 0) << d.output;

        if (HavePycdlib()) {
            EXPECT_EQ(PycdlibListing(image), expected);
        }
    }

    TempDir m_source;
    TempDir m_work;
    FakeCallBacks m_events;
    HurryingClock m_clock;
    // Declared after the clock it refers to: members are destroyed in reverse order, so the scope
    // ends while the clock still exists.
    KClockScope m_clockScope{m_clock};
};

// One burn and the disc state expected from it. `finalized` isn't looked at when `closedSessions`
// is -1. `kindAfter` is there for media that the burn itself turns into another kind.
struct MediumCase {
    const char* name;
    MediumKind kind;
    bool finalize;
    MediumKind kindAfter;
    int closedSessions; // -1: an overwritable medium, nothing to close
    bool finalized;
};

// GoogleTest finds this by overload and prints the case's name; without it a failure would show
// the raw bytes of the struct.
void PrintTo(const MediumCase& c, std::ostream* os)
{
    *os << c.name;
}

class TrackAtOnceMedia : public TrackAtOnce, public ::testing::WithParamInterface<MediumCase> {};

} // namespace

TEST_P(TrackAtOnceMedia, BurnedSessionReadsAsTheSourceTree)
{
    REQUIRE_PROGRAM(HaveProgram("isoinfo"), "isoinfo");
    REQUIRE_PROGRAM(HaveProgram("xorriso"), "xorriso");
    REQUIRE_PROGRAM(HavePycdlib(), "python3-pycdlib");
    const MediumCase& c = GetParam();
    RecorderUnderTest drive(m_work, c.kind);
    ASSERT_TRUE(drive.device);
    // The checks below mean nothing on a failed burn, so the test stops here.
    ASSERT_EQ(Burn(drive, Parameters(c.finalize)), 0);

    const Platform::Disc disc = drive.State();
    EXPECT_EQ(disc.kind, c.kindAfter);
    // Write-once media and CD-RW are judged by their sessions and tracks. The overwritable ones,
    // marked -1, have to be formatted instead.
    if (c.closedSessions >= 0) {
        EXPECT_EQ(disc.closedSessions, c.closedSessions);
        EXPECT_EQ(disc.finalized, c.finalized);
        // The loop below would pass on a disc without tracks, so there must be at least one.
        ASSERT_FALSE(disc.tracks.empty());
        for (const auto& track : disc.tracks)
            EXPECT_TRUE(track.closed) << "track " << track.number;
    } else {
        EXPECT_TRUE(disc.formatted);
    }
    ExpectDiscReadsAsSource(drive);
    EXPECT_FALSE(m_events.burnFiles.empty());
}

// The sequential DVD-RW case starts as one kind and is expected back as restricted overwrite, with
// no session to count. The names become part of the test names, where GoogleTest accepts letters,
// digits and underscores and wants no duplicates.
INSTANTIATE_TEST_SUITE_P(
    EveryMedium, TrackAtOnceMedia,
    ::testing::Values(MediumCase{"CDR_appendable", MediumKind::CdR, false, MediumKind::CdR, 1, false},
                      MediumCase{"CDRW_finalized", MediumKind::CdRw, true, MediumKind::CdRw, 1, true},
                      MediumCase{"DVDR_appendable", MediumKind::DvdMinusR, false, MediumKind::DvdMinusR, 1, false},
                      MediumCase{"DVDRW_sequential_reformatted", MediumKind::DvdMinusRwSequential, false,
                                 MediumKind::DvdMinusRwRestricted, -1, false},
                      MediumCase{"DVDRW_restricted", MediumKind::DvdMinusRwRestricted, true,
                                 MediumKind::DvdMinusRwRestricted, -1, false},
                      MediumCase{"DVDplusR_appendable", MediumKind::DvdPlusR, false, MediumKind::DvdPlusR, 1, false},
                      MediumCase{"DVDplusR_finalized", MediumKind::DvdPlusR, true, MediumKind::DvdPlusR, 1, true},
                      MediumCase{"DVDplusRW", MediumKind::DvdPlusRw, false, MediumKind::DvdPlusRw, -1, false},
                      MediumCase{"DVDRAM", MediumKind::DvdRam, false, MediumKind::DvdRam, -1, false},
                      MediumCase{"BDR_appendable", MediumKind::BdR, false, MediumKind::BdR, 1, false},
                      MediumCase{"BDR_finalized", MediumKind::BdR, true, MediumKind::BdR, 1, true},
                      MediumCase{"BDRE", MediumKind::BdRe, false, MediumKind::BdRe, -1, false}),
    [](const ::testing::TestParamInfo<MediumCase>& info) { return std::string(info.param.name); });

namespace {

// `script` is run on the recorder's fault list before the burn starts. An exact code in `expected`
// is checked as such; where it is 0, the test asks just for a result other than success.
struct FaultCase {
    const char* name;
    MediumKind kind;
    std::function<void(Platform::FaultScript&)> script;
    int expected; // 0: any failure code
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class TrackAtOnceFaults : public TrackAtOnce, public ::testing::WithParamInterface<FaultCase> {};

// The SCSI operation codes by which a script picks the commands that are to fail.
constexpr std::uint8_t kWrite10 = 0x2A;
constexpr std::uint8_t kSynchronizeCache = 0x35;
constexpr std::uint8_t kCloseTrackSession = 0x5B;
constexpr std::uint8_t kTestUnitReady = 0x00;
// Sense key, additional code and qualifier, as a drive reports them: a write error on the medium
// here, a unit that isn't ready below.
constexpr Platform::SenseTriple kMediumError{0x03, 0x0C, 0x00};
constexpr Platform::SenseTriple kNotReady{0x02, 0x04, 0x00};

} // namespace

// A burn that did not put every byte on the disc, or did not close it as
// asked, never reports success.
TEST_P(TrackAtOnceFaults, EndInTheirResultCodes)
{
    const FaultCase& c = GetParam();
    RecorderUnderTest drive(m_work, c.kind);
    ASSERT_TRUE(drive.device);
    // The faults have to be in place before the task sends its first command.
    c.script(drive.recorder->Faults());
    const int result = Burn(drive, Parameters(false));
    if (c.expected)
        EXPECT_EQ(result, c.expected);
    else
        EXPECT_NE(result, 0);
}

INSTANTIATE_TEST_SUITE_P(
    RecorderScripts, TrackAtOnceFaults,
    ::testing::Values(
        FaultCase{"BusyBeyondPatience", MediumKind::CdR, [](Platform::FaultScript& f) { f.BusyFor(10000, kWrite10); },
                  ErrDeviceBusy},
        FaultCase{"WriteErrorAtAnAddress", MediumKind::DvdPlusR,
                  [](Platform::FaultScript& f) { f.WriteErrorAt(40, Platform::kForever); }, ErrWriteFailed},
        FaultCase{"BusyThenWriteErrors", MediumKind::CdR,
                  [](Platform::FaultScript& f) {
                      // Fifty of either fault is below the 99 that a burn is shown to survive
                      // further down. Here both hit the first packet and add up to 100 failed
                      // attempts, and the burn reports the write error that came last.
                      f.BusyFor(50, kWrite10);
                      f.FailAddress(kWrite10, 0, 1, kMediumError, 50);
                  },
                  ErrWriteFailed},
        FaultCase{"SynchronizeCacheFails", MediumKind::CdR,
                  [](Platform::FaultScript& f) { f.FailCommand(kSynchronizeCache, kMediumError, Platform::kForever); },
                  0},
        FaultCase{"SynchronizeCacheFailsOnDVD", MediumKind::DvdMinusR,
                  [](Platform::FaultScript& f) { f.FailCommand(kSynchronizeCache, kMediumError, Platform::kForever); },
                  0},
        FaultCase{"CloseSessionFails", MediumKind::CdR,
                  [](Platform::FaultScript& f) {
                      // The drive refuses the close as a command out of sequence. The data is
                      // already written by then, and the burn must still not end with 0.
                      f.FailCommand(kCloseTrackSession, {0x05, 0x2C, 0x00}, Platform::kForever);
                  },
                  0},
        FaultCase{"FinalizeFails", MediumKind::BdR,
                  [](Platform::FaultScript& f) {
                      f.FailCommand(kCloseTrackSession, {0x03, 0x0C, 0x00}, Platform::kForever);
                  },
                  0},
        FaultCase{"NeverReadyAfterClosing", MediumKind::DvdPlusR,
                  [](Platform::FaultScript& f) { f.FailCommand(kTestUnitReady, kNotReady, Platform::kForever); },
                  ErrTimeout}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A source file gone since the layout fails the burn, and the host hears
// which file it was.
TEST_F(TrackAtOnce, MissingSourceFailsTheBurnWithItsName)
{
    RecorderUnderTest drive(m_work, MediumKind::CdR);
    BurnSession session(Source().string(), &m_events);
    // The file goes after the layout was built, so the image still lists it; the loss is noticed
    // when the burn comes to read it.
    fs::remove(Source() / "big" / "data.bin");
    auto cacher = Projects::CreateDataProjectCacher(4 << 20, session.TotalBytes(), session.image.GetItems(), &m_events);
    // The list owns the task. The test runs it directly, without a job runner.
    TaskList tasks(false, false, &m_events);
    tasks.AddTask(Projects::CreateTAOTask(drive.device->GetMediumType(), std::move(cacher), Parameters(false),
                                          &m_events, nullptr));
    EXPECT_EQ(tasks.GetTask(0)->Run(drive.device.get()), ErrCannotOpenFile);
    ASSERT_FALSE(m_events.infoTexts.empty());
    EXPECT_NE(std::string(m_events.infoTexts.back().text.Utf8Str()).find("big/data.bin"), std::string::npos);
    EXPECT_EQ(drive.State().closedSessions, 0);
    // The track never got all its data: no closing of it to show.
    EXPECT_EQ(m_events.finalizeCount, 0);
}

// Busy answers and failed writes below the retry limits only slow the burn.
TEST_F(TrackAtOnce, RetriesBelowTheLimitsStillWriteEverything)
{
    REQUIRE_PROGRAM(HaveProgram("xorriso"), "xorriso");
    RecorderUnderTest drive(m_work, MediumKind::CdR);
    // 99 busy answers come first. Later the packet holding sector 40 fails 99 times, so each kind
    // of retry is taken close to its limit, at different packets.
    drive.recorder->Faults().BusyFor(99, kWrite10);
    drive.recorder->Faults().FailAddress(kWrite10, 40, 1, kMediumError, 99);
    ASSERT_EQ(Burn(drive, Parameters(true)), 0);
    const std::string image = m_work.File("exported.iso");
    ASSERT_TRUE(drive.Export(image));
    const std::string out = m_work.File("extracted");
    ASSERT_EQ(RunCommand("xorriso -osirrox on -indev " + ShellQuote(image) + " -extract / " + ShellQuote(out) +
                         " >/dev/null 2>&1")
                  .exitCode,
              0);
    // A result of 0 isn't enough: a packet skipped or written twice during the retries would show
    // as a difference here.
    EXPECT_EQ(RunCommand("diff -r " + ShellQuote(Source().string()) + " " + ShellQuote(out)).exitCode, 0);
}

// The drive's buffer runs dry with no protection: the track is lost and
// the burn fails.
TEST_F(TrackAtOnce, BufferUnderrunFailsTheBurn)
{
    RecorderUnderTest drive(m_work, MediumKind::CdR, 40000, false, std::make_shared<DryingRecorderClock>());
    Projects::BurnParameters parameters = Parameters(false);
    parameters.UnderrunProtection = 0;
    EXPECT_EQ(Burn(drive, parameters), ErrWriteFailed);
    // Shows that the failure came from the empty buffer and not from some other write error.
    EXPECT_GT(drive.recorder->Counters().underruns, 0u);
}

// The project's prepare step leaves the drive on data defaults, which clear
// BUFE on DVD and BD media: the task sends it again as the burn asks, and
// with it asked a drive whose buffer keeps running dry still burns.
TEST_F(TrackAtOnce, UnderrunProtectionIsSentAsAsked)
{
    // Four media with and without protection, eight burns. The trace names the one that failed.
    for (const MediumKind kind : {MediumKind::CdR, MediumKind::DvdMinusR, MediumKind::DvdPlusR, MediumKind::BdR}) {
        for (const bool protect : {true, false}) {
            SCOPED_TRACE(testing::Message() << Platform::MediumKindName(kind) << (protect ? " protected" : ""));
            // A folder of its own for each burn, so no disc image is shared between the passes.
            TempDir disc;
            RecorderUnderTest drive(disc, kind, 40000, true, std::make_shared<DryingRecorderClock>());
            // Has to come before the burn: it leaves the page on the defaults that the task is
            // expected to replace.
            ASSERT_TRUE(DrvLib::SetupWriteParameters(*drive.device, false, false, false, drive.device->GetMediumType(),
                                                     8, KString(), KString()));
            Projects::BurnParameters parameters = Parameters(true);
            parameters.UnderrunProtection = protect;
            // Not the last step: the page stays as the task wrote it.
            parameters.LastTask = 0;
            const int result = Burn(drive, parameters);
            // Without protection the result is left open, since this test is about the page;
            // `BufferUnderrunFailsTheBurn` covers that outcome on a CD-R.
            if (protect) {
                EXPECT_EQ(result, 0);
            }
            std::uint8_t page[DrvLib::kWriteParamsPageBytes] = {};
            ASSERT_TRUE(drive.device->GetWriteParams(page));
            // Bit 6 of byte 2 in the write parameters page is BUFE. It is checked both ways, so a
            // task that set it regardless of the request would fail too.
            EXPECT_EQ((page[2] & 0x40) != 0, protect) << "BUFE";
        }
    }
}

// A session that does not fit below the last writable address is refused
// at the packet that would pass it, and the burn says so.
TEST_F(TrackAtOnce, PacketPastTheLastAddressReportsOverflow)
{
    RecorderUnderTest drive(m_work, MediumKind::DvdMinusR);
    Projects::BurnParameters parameters = Parameters(false);
    // big/data.bin alone takes 147 sectors (300000 / 2048, rounded up), so the session can't end
    // before address 100.
    parameters.LastAddress = 100;
    EXPECT_EQ(Burn(drive, parameters), ErrVolumeOverflow);
    const Platform::Disc disc = drive.State();
    EXPECT_EQ(disc.closedSessions, 0) << "a cut-short session is not closed";
}

TEST_F(TrackAtOnce, AbortEndsTheBurnWithTheAbortCode)
{
    RecorderUnderTest drive(m_work, MediumKind::CdR);
    // With writes busy for ever the burn can't finish before the abort arrives from the other
    // thread. It must also end with the abort's code and not with the busy error that a long wait
    // leads to.
    drive.recorder->Faults().BusyFor(Platform::kForever, kWrite10);
    EXPECT_EQ(Burn(drive, Parameters(false), [](Projects::WriteTaskBase& task) { task.Abort(); }), ErrAbortedByUser);
}

// A drive that will not simulate clears Test Write: nothing is written and
// nothing closed.
TEST_F(TrackAtOnce, TestWriteOnADriveThatCannotSimulateWritesNothing)
{
    RecorderUnderTest drive(m_work, MediumKind::DvdPlusR);
    Projects::BurnParameters parameters = Parameters(false);
    parameters.TestWrite = 1;
    // The simulation counts as a success although the drive can't do it; the counters below show
    // that no write command was sent.
    EXPECT_EQ(Burn(drive, parameters), 0);
    EXPECT_EQ(drive.recorder->Counters().writeCommands, 0u);
    EXPECT_TRUE(drive.State().tracks.empty());
}

// A CD of several tracks: each track is closed when its sectors are
// written, the next starts at the drive's next writable address.
TEST_F(TrackAtOnce, SeveralTracksOnOneCD)
{
    RecorderUnderTest drive(m_work, MediumKind::CdR);
    FileSys::FileSysImage items;
    items.AddItem(Projects::CreatePregapItem(300, 2048));
    items.AddItem(Projects::CreatePregapItem(500, 2048));
    // One cacher supplies both tracks as a single stream of 800 sectors.
    auto cacher = Projects::CreateDataProjectCacher(4 << 20, 800 * 2048, items.GetItems(), &m_events);
    std::vector<Projects::TAOTrack> tracks(2);
    // The counts divide that stream, so they have to match the items above in size and order: the
    // first 300 sectors go to one track, the following 500 to the other.
    tracks[0].sectorCount = 300;
    tracks[1].sectorCount = 500;
    auto task = Projects::CreateMultiTAOTask(std::move(cacher), Parameters(true), &m_events, KString(), tracks);
    ASSERT_EQ(task->Run(drive.device.get()), 0);
    const Platform::Disc disc = drive.State();
    ASSERT_EQ(disc.tracks.size(), 2u);
    // Exact counts, so a sector that slipped over the border between the tracks would show in
    // both.
    EXPECT_EQ(disc.tracks[0].recorded, 300u);
    EXPECT_EQ(disc.tracks[1].recorded, 500u);
    EXPECT_TRUE(disc.tracks[0].closed && disc.tracks[1].closed);
    EXPECT_TRUE(disc.finalized);
}

namespace {

// Waits for the job runner to finish a job.
class JobEnd : public IThreadedJobCallback {
public:
    void JobStarted(ThreadedJob*) override {}
    void JobFinished(ThreadedJob*) override
    {
        // Called from the job's thread, so the flag is set under the same mutex that `Wait` holds
        // when it looks at it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
        m_wake.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is checked before waiting, so a job that finished earlier isn't missed,
        // and a wake-up without cause is ignored. After 60 seconds the result is false, so a stuck
        // job fails the test without hanging it here.
        return m_wake.wait_for(lock, std::chrono::seconds(60), [this] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
};

} // namespace

// The job runner runs the write task on its thread: the host hears the
// burned files, progress up to the whole and a successful end.
TEST_F(TrackAtOnce, JobRunnerReportsProgressAndSuccess)
{
    auto drive = std::make_unique<RecorderUnderTest>(m_work, MediumKind::DvdPlusR);
    BurnSession session(Source().string(), &m_events);
    auto tasks = std::make_unique<TaskList>(false, false, &m_events);
    // The medium type is read here, while the drive still has its device; the device is moved into
    // the job below.
    tasks->AddTask(Projects::CreateTAOTask(
        drive->device->GetMediumType(),
        Projects::CreateDataProjectCacher(1 << 20, session.TotalBytes(), session.image.GetItems(), &m_events),
        Parameters(false), &m_events, nullptr));
    // Declared before `job`, so it outlives the job even when an assertion leaves the test early.
    JobEnd end;
    auto job = ThreadedJob::Create(&end, std::move(drive->device), std::move(tasks), &m_events);
    ASSERT_EQ(job->Start(), 0);
    ASSERT_TRUE(end.Wait());
    // Must come before the checks: `JobFinished` is called from the job's thread, which may still
    // be running at that point. Once it is joined, nothing writes to `m_events` any more.
    job.reset(); // joins the job's thread
    ASSERT_EQ(m_events.burnDone.size(), 1u);
    // An empty text is how a successful end is reported; otherwise the text is printed with the
    // failure.
    EXPECT_TRUE(m_events.burnDone[0].IsEmpty()) << m_events.burnDone[0].Utf8Str();
    ASSERT_FALSE(m_events.progress.empty());
    EXPECT_FLOAT_EQ(m_events.progress.back().done, 1.0f);
    EXPECT_EQ(m_events.finalizeCount, 1);
    // The recorder side stayed with `drive` when its device was moved away, so the disc can still
    // be examined.
    EXPECT_EQ(drive->State().closedSessions, 1);
}
