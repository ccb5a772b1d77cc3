// Disc copies between software recorders: a mixed CD copied session-at-once
// and raw onto a blank CD-R, a two-session DVD+R and a BD-R copied track by
// track; the copy reads the same sectors (and cd-info the same TOC), the
// media pairs a copy refuses, and a source read error that stops the copy
// with the drive's sense instead of writing zeros. The mixed CD also goes
// into a BIN image that bchunk splits back into its data and audio.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>

#include "engine/drive/disc/CueSheet.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/projects/readers/IReader.h"
#include "engine/projects/image/ImageCreateTask.h"
#include "engine/projects/copy/DiscCopyProject.h"
#include "engine/projects/dao/SAOJob.h"
#include "engine/projects/tao/TAOTask.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"

using namespace Projects;
using DrvLib::MediumType;

namespace {

constexpr std::uint32_t kRaw = 2352;

// The same count and seed give the same bytes every time, so a test can produce the expected
// contents again and need not keep them. The arithmetic wraps at 32 bits by intent of the unsigned
// type, and each byte is the top one of the state.
std::string Bytes(std::size_t count, unsigned seed)
{
    std::string bytes(count, '\0');
    std::uint32_t state = seed * 2654435761u + 7;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The two tracks of the mixed CD below.
std::string MixedCdData()
{
    return Bytes(300 * 2048, 1);
}
// 400 sectors of 2352 bytes, from another seed than the data track so that mixing up the two
// tracks shows.
std::string MixedCdAudio()
{
    return Bytes(400 * kRaw, 2);
}

// Everything not set here stays zero, including the read error correction. The verify block has to
// be a value that Prepare accepts: 16 is, while the last test has 0 and 28 refused.
DiscCopyParameters Parameters(int writeMethod, int readMode)
{
    DiscCopyParameters p{};
    p.WriteMethod = static_cast<std::uint8_t>(writeMethod);
    p.ReadMode = static_cast<std::uint8_t>(readMode);
    p.VerifySectorBuffer = 16;
    return p;
}

// Sectors of any size from memory (file items always read 2048-byte ones).
class MemoryItem : public IBurnItem {
public:
    // Owns its bytes, unlike the readers it creates, which refer to them. The item therefore has
    // to outlive its readers.
    MemoryItem(std::string bytes, std::uint32_t sectorSize) : m_bytes(std::move(bytes)), m_sectorSize(sectorSize) {}

    std::unique_ptr<IReader> CreateReader(std::int32_t) override
    {
        class Reader : public IReader {
        public:
            Reader(const std::string& bytes, std::uint32_t size) : m_bytes(bytes), m_size(size) {}
            // Hands out the remaining bytes up to the length asked for, then 0. Each reader keeps
            // its own position, so a new one starts from the first byte again.
            std::int32_t Read(void* buffer, std::uint32_t length) override
            {
                const std::size_t n = std::min<std::size_t>(length, m_bytes.size() - m_at);
                std::memcpy(buffer, m_bytes.data() + m_at, n);
                m_at += n;
                return static_cast<std::int32_t>(n);
            }
            std::uint32_t GetSectorSize() override { return m_size; }

        private:
            const std::string& m_bytes;
            std::uint32_t m_size;
            std::size_t m_at = 0;
        };
        return std::make_unique<Reader>(m_bytes, m_sectorSize);
    }
    // Whole sectors only; a remainder smaller than a sector would not be counted.
    std::int32_t GetSectorCount() override { return static_cast<std::int32_t>(m_bytes.size() / m_sectorSize); }
    KString GetName() override { return KString(u"memory"); }

private:
    std::string m_bytes;
    std::uint32_t m_sectorSize;
};

// A test burns a source disc with one of the Burn helpers, copies it with Copy and compares what
// Exported returns for both recorders. Project and task list stay in the fixture so that a test
// can still use them after the copy.
class DiscCopyTest : public ::testing::Test {
protected:
    // A file of the project tree over `bytes` written into the work folder.
    FileSys::File* SourceFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_work.Write(name, bytes);
        FileSys::FileTimes times;
        times.SetNow();
        // The fixture owns the File and the caller gets a plain pointer. It stays valid when the
        // vector grows, because only the unique_ptr moves.
        m_files.push_back(FileSys::NewFile(KString::FromUtf8(path.c_str()), times, 0, bytes.size()));
        return m_files.back().get();
    }

    // Runs the tasks in list order and stops at the first result other than zero, so later tasks
    // do not run after a failure. An empty list counts as success.
    int Run(TaskList& tasks, DrvLib::MMDevice& device)
    {
        for (std::size_t i = 0; i < tasks.GetTaskCount(); ++i)
            if (const int result = tasks.GetTask(i)->Run(&device))
                return result;
        return ErrNone;
    }

    // A finished CD of one session: a 300-sector Mode 1 track, then a
    // 400-sector audio track after a 150-sector pause.
    void BurnMixedCd(RecorderUnderTest& drive)
    {
        FileSys::BurnItemList items;
        // The order and sizes of the items have to match the sheet below: 150 + 300 sectors of
        // 2048 bytes, then 150 + 400 of 2352.
        items.Add(CreatePregapItem(150, 2048));
        items.Add(CreateWholeFileItem(SourceFile("data.bin", MixedCdData()), &m_events));
        items.Add(CreatePregapItem(150, kRaw));
        items.Add(std::make_unique<MemoryItem>(MixedCdAudio(), kRaw));
        DrvLib::CueSheet sheet;
        // Positions count from the start of the pregap: 150 + 300 = 450 for the pause, 600 for the
        // audio and 1000 for the lead-out. Block addresses are 150 less, so the audio track is
        // later listed at 450.
        sheet.AddEntry(DrvLib::PositionEntry(4, 0, 0, 0x01, 0));
        sheet.AddEntry(DrvLib::PositionEntry(4, 1, 0, 0x10, 0));
        sheet.AddEntry(DrvLib::PositionEntry(4, 1, 1, 0x10, 150));
        sheet.AddEntry(DrvLib::PositionEntry(0, 2, 0, 0x00, 450));
        sheet.AddEntry(DrvLib::PositionEntry(0, 2, 1, 0x00, 600));
        sheet.AddEntry(DrvLib::PositionEntry(0, 0xAA, 1, 0x01, 1000));
        // Filled by position, so the values depend on the order in which the fields of
        // BurnParameters are declared.
        BurnParameters parameters{0, 1, 1, 0, 0xFFFF, 0, 1, -1};
        // 450 * 2048 + 550 * 2352 = 2215200 bytes, both pregaps included.
        const std::uint64_t bytes = 450 * 2048 + 550 * std::uint64_t(kRaw);
        TaskList tasks(false, false);
        tasks.AddTask(
            CreateSAOJob(sheet, CreateDataProjectCacher(4 << 20, bytes, items, &m_events), parameters, &m_events));
        ASSERT_EQ(Run(tasks, *drive.device), ErrNone);
    }

    // Sessions of 2048-byte data, one track each, the last one closing the
    // disc when `finalize`.
    void BurnDataSessions(RecorderUnderTest& drive, const std::vector<std::uint32_t>& sessions, bool finalize)
    {
        // One task per session. The item list is declared before its task in the loop body and so
        // outlives it. The seed 10 + s gives every session different contents.
        for (std::size_t s = 0; s < sessions.size(); ++s) {
            FileSys::BurnItemList items;
            items.Add(CreateWholeFileItem(
                SourceFile("session" + std::to_string(s) + ".bin", Bytes(sessions[s] * 2048, unsigned(10 + s))),
                &m_events));
            // Only the last session may close the disc, since nothing could be added after that.
            // With finalize false the disc stays open.
            const bool last = s + 1 == sessions.size();
            BurnParameters parameters{0, std::uint8_t(last && finalize ? 1 : 0), 1, 0, 0xFFFF, -1, 1, -1};
            // The task is chosen by the medium in the drive, and a null result fails the test
            // before it is used.
            auto task = CreateTAOTask(drive.device->GetMediumType(),
                                      CreateDataProjectCacher(4 << 20, sessions[s] * 2048ull, items, &m_events),
                                      parameters, &m_events, nullptr);
            ASSERT_TRUE(task);
            ASSERT_EQ(task->Run(drive.device.get()), ErrNone) << "session " << s + 1;
        }
    }

    // Prepares and runs the copy of the source drive's disc onto the target;
    // the first failing code.
    int Copy(RecorderUnderTest& source, RecorderUnderTest& target, const DiscCopyParameters& parameters)
    {
        // Moves the device out of the source drive, so that drive has none afterwards and needs a
        // new one before another copy. Its recorder stays and can still be exported.
        m_project = std::make_unique<DiscCopyProject>(std::move(source.device), parameters, &m_events);
        // The order is fixed: default options, then Prepare against the target, then the task
        // list. Each step returns its own code at once, so a test sees which error stopped the
        // copy.
        if (const int defaults = m_project->SetDefaultOptions())
            return defaults;
        if (const int prepared = m_project->Prepare(target.device.get()))
            return prepared;
        std::unique_ptr<TaskList> tasks;
        if (const int built = m_project->CreateBurnTasks(target.device.get(), tasks))
            return built;
        // Kept beyond this call because the verifier is fetched from the list after the copy.
        m_tasks = std::move(tasks);
        return Run(*m_tasks, *target.device);
    }

    static std::string Exported(RecorderUnderTest& drive, const TempDir& dir, Platform::ExportFormat format)
    {
        Platform::ExportRequest request;
        request.format = format;
        // For BIN and CUE the request names the sheet, but the bytes returned are those of the
        // disc.bin beside it. The file names are fixed, so two recorders need separate folders.
        request.path = dir.File(format == Platform::ExportFormat::BinCue ? "disc.cue" : "disc.iso");
        std::string error;
        EXPECT_TRUE(drive.recorder->Export(request, error)) << error;
        return TempDir::Read(dir.File(format == Platform::ExportFormat::BinCue ? "disc.bin" : "disc.iso"));
    }

    TempDir m_work;
    FakeCallBacks m_events;
    std::vector<std::unique_ptr<FileSys::File>> m_files;
    std::unique_ptr<DiscCopyProject> m_project;
    // Declared after the project, so the tasks are destroyed before it.
    std::unique_ptr<TaskList> m_tasks;
};

// The first sector (of `size` bytes) where the two images differ; -1 none.
long FirstDifference(const std::string& a, const std::string& b, std::size_t size)
{
    // Compares block by block; compare stops at the end of a string, so a short last block is
    // fine. With 2352-byte blocks, a difference at byte 5000 is reported as 2.
    for (std::size_t at = 0; at < std::min(a.size(), b.size()); at += size)
        if (a.compare(at, size, b, at, size) != 0)
            return static_cast<long>(at / size);
    // When one image is just the start of the other, the result is the sector at which the shorter
    // one ends: 4 for images of 4 and 6 sectors. Two empty images count as equal.
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()) / size);
}

std::string TrackList(const std::string& cue)
{
    const CommandResult info =
        RunCommand("cd-info --no-device-info --no-disc-mode --cue-file " + ShellQuote(cue) + " 2>&1");
    EXPECT_EQ(info.exitCode, 0) << info.output;
    std::smatch found;
    // Skips the heading and the line of column names, then captures the whole run of numbered
    // lines. Group 1 is that run; group 2 would hold only its last line.
    EXPECT_TRUE(std::regex_search(info.output, found,
                                  std::regex("CD-ROM Track List[^\\n]*\\n[^\\n]*\\n(( +[0-9]+:[^\\n]*\\n)+)")))
        << info.output;
    // After a failed search there are no groups, so the caller gets an empty string besides the
    // failure recorded above.
    return found.size() > 1 ? found[1].str() : std::string();
}

struct CdCopyCase {
    const char* name;
    int writeMethod;
    int readMode;
};

// The parameter comes in through a separate interface, so the plain fixture stays usable for
// TEST_F tests that have none.
class CdCopy : public DiscCopyTest, public ::testing::WithParamInterface<CdCopyCase> {};

} // namespace

TEST_P(CdCopy, MixedCdCopyReadsTheSameSectorsAndTableOfContents)
{
    REQUIRE_TOOLS("cd-info");
    HurryingClock clock;
    KClockScope scope(clock);
    TempDir sourceDir, targetDir;
    RecorderUnderTest source(sourceDir, Platform::MediumKind::CdR);
    RecorderUnderTest target(targetDir, Platform::MediumKind::CdR);
    BurnMixedCd(source);
    // Exported before the copy as the reference. The tool's track list for the same folder is read
    // from the disc.cue written here.
    const std::string original = Exported(source, sourceDir, Platform::ExportFormat::BinCue);
    ASSERT_EQ(Copy(source, target, Parameters(GetParam().writeMethod, GetParam().readMode)), ErrNone);
    const std::string copy = Exported(target, targetDir, Platform::ExportFormat::BinCue);
    // The sector size sets only the unit in which a difference is reported; all bytes and both
    // lengths are compared.
    EXPECT_EQ(FirstDifference(copy, original, kRaw), -1);
    const std::string tracks = TrackList(targetDir.File("disc.cue"));
    EXPECT_EQ(tracks, TrackList(sourceDir.File("disc.cue")));
    // Equal lists could still be wrong in the same way, so both tracks are also checked by value.
    // Track 2 starts at 300 + 150 = 450.
    EXPECT_TRUE(std::regex_search(tracks, std::regex(" 1: [0-9:]+ +000000 data"))) << tracks;
    EXPECT_TRUE(std::regex_search(tracks, std::regex(" 2: [0-9:]+ +000450 audio"))) << tracks;
}

TEST_F(DiscCopyTest, MixedCdBinImageSplitsBackIntoItsDataAndAudio)
{
    REQUIRE_TOOLS("bchunk", "cd-info");
    HurryingClock clock;
    KClockScope scope(clock);
    TempDir discDir;
    RecorderUnderTest drive(discDir, Platform::MediumKind::CdR);
    BurnMixedCd(drive);
    ImageCreateParameters request{};
    const std::u16string path = std::filesystem::path(m_work.File("mixed.bin")).u16string();
    // The extra element copies the terminating zero. The path has to fit the fixed array in the
    // request.
    std::memcpy(request.ImagePath, path.c_str(), (path.size() + 1) * sizeof(char16_t));
    request.ImageFormat = 2;
    // 27 divides neither the 300 data sectors nor the 400 audio sectors, so the tracks do not end
    // on a full read.
    request.SectorsPerRead = 27;
    ASSERT_EQ(CreateImageCreateTask(request, &m_events, kImageJobCreate)->Run(drive.device.get()), ErrNone);

    const std::string cue = m_work.File("mixed.cue");
    const std::string tracks = TrackList(cue);
    EXPECT_TRUE(std::regex_search(tracks, std::regex(" 1: [0-9:]+ +000000 data"))) << tracks;
    EXPECT_TRUE(std::regex_search(tracks, std::regex(" 2: [0-9:]+ +000450 audio"))) << tracks;
    // Times in the sheet count from the start of the BIN file: the 300 data sectors take 300 / 75
    // = 4 seconds, and the pause follows.
    EXPECT_NE(TempDir::Read(cue).find("INDEX 00 00:04:00"), std::string::npos) << "track 2's pause";
    const CommandResult split = RunCommand("cd " + ShellQuote(m_work.Path().string()) + " && bchunk " +
                                           ShellQuote(m_work.File("mixed.bin")) + " " + ShellQuote(cue) + " back 2>&1");
    ASSERT_EQ(split.exitCode, 0) << split.output;
    // Each track from its index 1 to the next track's pause.
    EXPECT_TRUE(TempDir::Read(m_work.File("back01.iso")) == MixedCdData()) << "the data track differs";
    // Without the -w option bchunk writes raw samples and no WAV header, so the file is compared
    // from its first byte. The exact size shows that the pause was left out.
    const std::string audio = TempDir::Read(m_work.File("back02.cdr"));
    EXPECT_EQ(audio.size(), MixedCdAudio().size()) << split.output;
    EXPECT_EQ(FirstDifference(audio, MixedCdAudio(), kRaw), -1) << "the audio track differs";
}

// Reading raw sectors is tried with both write methods, reading user data only with
// session-at-once.
INSTANTIATE_TEST_SUITE_P(WriteMethods, CdCopy,
                         ::testing::Values(CdCopyCase{"SessionAtOnceUserData", WriteMethodDAO, 0},
                                           CdCopyCase{"SessionAtOnceRaw", WriteMethodDAO, 1},
                                           CdCopyCase{"RawDiscAtOnce", WriteMethodDAO96, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiscCopyTest, MultisessionDvdAndBdCopiesReadTheSameSectors)
{
    HurryingClock clock;
    KClockScope scope(clock);
    struct Case {
        Platform::MediumKind kind;
        std::vector<std::uint32_t> sessions;
    };
    // The DVD+R has two sessions of different length, so a copy that merged or swapped them would
    // fail; the BD-R has one.
    for (const Case& c : {Case{Platform::MediumKind::DvdPlusR, {700, 500}}, Case{Platform::MediumKind::BdR, {900}}}) {
        TempDir sourceDir, targetDir;
        RecorderUnderTest source(sourceDir, c.kind);
        RecorderUnderTest target(targetDir, c.kind);
        BurnDataSessions(source, c.sessions, true);
        const std::string original = Exported(source, sourceDir, Platform::ExportFormat::UserData);
        ASSERT_EQ(Copy(source, target, Parameters(WriteMethodTAO, 0)), ErrNone);
        // The exported bytes alone do not show where a session ends, so the number of sessions is
        // checked separately.
        EXPECT_EQ(DrvLib::GetSessionCount(*target.device), c.sessions.size());
        const std::string copy = Exported(target, targetDir, Platform::ExportFormat::UserData);
        EXPECT_EQ(FirstDifference(copy, original, 2048), -1);
        // The sector verifier of the job agrees.
        ASSERT_TRUE(m_tasks->GetVerifier());
        EXPECT_TRUE(m_tasks->GetVerifier()->Verify(target.device.get()));
    }
}

TEST_F(DiscCopyTest, ASourceReadErrorStopsTheCopyWithTheDrivesSense)
{
    HurryingClock clock;
    KClockScope scope(clock);
    TempDir sourceDir;
    RecorderUnderTest source(sourceDir, Platform::MediumKind::DvdPlusR);
    // 600 sectors with the fault in the middle, so the first half can be read before the copy
    // fails.
    BurnDataSessions(source, {600}, true);
    // L-EC uncorrectable (03/11/05) for every read of sectors 300 to 303.
    source.recorder->Faults().FailAddress(0x28, 300, 4, {0x03, 0x11, 0x05});
    // Without and with software retries: a bad sector is never written as
    // zeros unless the host asked for blank sectors.
    for (const int retries : {0, 2}) {
        // A new folder and blank disc for each round, because the failed copy may already have
        // written to this write-once target.
        TempDir targetDir;
        RecorderUnderTest target(targetDir, Platform::MediumKind::DvdPlusR);
        DiscCopyParameters parameters = Parameters(WriteMethodTAO, 0);
        parameters.ReadErrorCorrection.ErrorCorrection = retries != 0;
        parameters.ReadErrorCorrection.SoftwareRetryCount = static_cast<std::uint8_t>(retries);
        // Copy moved the previous device away. The new one sits on the same recorder, so the disc
        // and the faults set above still apply.
        source.device = std::make_unique<TargetPhysicalDevice>(
            *source.recorder, MakeDescriptor("D:", "KORVANE ", "SOFT RECORDER   ", "1.00"));
        EXPECT_EQ(Copy(source, target, parameters), ErrSenseLEcUncorrectableError) << retries << " retries";
        const std::string copy = Exported(target, targetDir, Platform::ExportFormat::UserData);
        // An upper limit and not an exact size: how much was written before the read failed is
        // left open, but it may not pass sector 299.
        EXPECT_LE(copy.size(), 300u * 2048) << "nothing from the bad sectors on was written";
    }
}

TEST_F(DiscCopyTest, RefusedPairsAndSettings)
{
    HurryingClock clock;
    KClockScope scope(clock);
    // Two sessions of DVD-R go onto DVD-R only; a single session anywhere.
    EXPECT_FALSE(IsCopyTargetCompatible(MediumType::DVDR, MediumType::DVDPlusR, false));
    // The same pair as above with only the last argument changed, so the single session alone
    // makes the difference.
    EXPECT_TRUE(IsCopyTargetCompatible(MediumType::DVDR, MediumType::DVDPlusR, true));
    EXPECT_TRUE(IsCopyTargetCompatible(MediumType::DVDR, MediumType::BDR, true));
    // 16 is DVD+RW DL and 17 DVD-R DL: a single-session DVD+R DL copies onto
    // DVD-R DL, not onto DVD+RW DL; a DVD+RW DL source has no target.
    EXPECT_TRUE(IsCopyTargetCompatible(MediumType::DVDPlusRDL, MediumType::DVDRDL, true));
    EXPECT_FALSE(IsCopyTargetCompatible(MediumType::DVDPlusRDL, MediumType::DVDPlusRWDL, true));
    // Allowed even with several sessions, unlike the single-layer pair at the top, so the two
    // pairs follow different rules.
    EXPECT_TRUE(IsCopyTargetCompatible(MediumType::DVDRDL, MediumType::DVDPlusRDL, false));
    EXPECT_FALSE(IsCopyTargetCompatible(MediumType::DVDPlusRWDL, MediumType::DVDPlusRDL, true));
    EXPECT_FALSE(IsCopyTargetCompatible(MediumType::BDR, MediumType::DVDPlusR, false));

    TempDir sourceDir, targetDir, usedDir;
    RecorderUnderTest source(sourceDir, Platform::MediumKind::DvdPlusR);
    BurnDataSessions(source, {200}, true);
    RecorderUnderTest target(targetDir, Platform::MediumKind::DvdPlusR);
    for (const int block : {0, 28}) {
        // Its settings are the ordinary ones, so the error expected from SetDefaultOptions comes
        // from the missing source.
        DiscCopyProject project(nullptr, Parameters(WriteMethodTAO, 0), &m_events);
        DiscCopyParameters p = Parameters(WriteMethodTAO, 0);
        p.VerifySectorBuffer = block;
        DiscCopyProject bad(nullptr, p, &m_events);
        EXPECT_EQ(bad.Prepare(target.device.get()), ErrGeneral) << "verify block " << block;
        EXPECT_EQ(project.SetDefaultOptions(), ErrGeneral) << "no source";
    }
    // A DVD+R already written to is no target.
    RecorderUnderTest used(usedDir, Platform::MediumKind::DvdPlusR);
    // Burnt without finalizing, so the disc is still open; having data on it is already enough for
    // Prepare to refuse it.
    BurnDataSessions(used, {100}, false);
    DiscCopyProject copy(std::move(source.device), Parameters(WriteMethodTAO, 0), &m_events);
    EXPECT_EQ(copy.Prepare(used.device.get()), ErrMediumNotWritable);
    // A DVD source onto a CD-R: no CD builder takes it.
    TempDir cdDir;
    RecorderUnderTest cd(cdDir, Platform::MediumKind::CdR);
    std::unique_ptr<TaskList> tasks;
    // The task list depends on the target passed in here, so the project can be asked again after
    // the refusal above. On failure the pointer stays null.
    EXPECT_EQ(copy.CreateBurnTasks(cd.device.get(), tasks), ErrNotAllowed);
    EXPECT_FALSE(tasks);
    // Too small a target.
    TempDir smallDir;
    // The capacity of 100 is below the 200 sectors burnt onto the source disc.
    RecorderUnderTest small(smallDir, Platform::MediumKind::DvdPlusR, 100);
    EXPECT_EQ(copy.CreateBurnTasks(small.device.get(), tasks), ErrTooMuchData);
}
