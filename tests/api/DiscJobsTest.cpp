// The jobs that erase a disc, copy it into an image, and extract or read
// back its files, run through the exports on a software recorder, with the
// results checked by programs nobody here wrote.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/projects/image/ImageCreateTask.h"
#include "engine/api/records/ProjectOptionsRecord.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/public/kestrom.h"
#include "tests/api/EmulatedDrives.h"
#include "tests/api/EngineJobKit.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/RandomBytes.h"
#include "tests/testkit/TempDir.h"

namespace fs = std::filesystem;
using Platform::MediumKind;

namespace {

// What the host hears of a job.
struct JobEvents {
    // Guards the vectors. The callbacks lock it to append and the tests lock it to read, so a test
    // must let go of it before it starts another job. The two counters outside it are atomics
    // because the waiting loops poll them without the lock.
    std::mutex mutex;
    std::vector<std::u16string> eraseDone;
    std::vector<std::u16string> burnDone;
    std::vector<int32_t> verifyDone;
    std::vector<std::u16string> verifyErrors;
    // Filled in the same callback as verifyErrors, so entry i here is the text for the name at
    // entry i there.
    std::vector<std::u16string> verifyErrorTexts;
    std::atomic<int> jobsDone{0};

    // A null text becomes an empty string, so the tests see null and empty alike, and both count
    // as success where they compare a result with u"".
    static std::u16string Text(const char16_t* text) { return text ? text : u""; }
    static void OnEraseDone(const char16_t* text, void* self)
    {
        auto* events = static_cast<JobEvents*>(self);
        std::lock_guard<std::mutex> lock(events->mutex);
        events->eraseDone.push_back(Text(text));
    }
    static void OnBurnDone(const char16_t* text, void* self)
    {
        auto* events = static_cast<JobEvents*>(self);
        std::lock_guard<std::mutex> lock(events->mutex);
        events->burnDone.push_back(Text(text));
    }
    static void OnVerifyDone(int32_t errors, void* self)
    {
        auto* events = static_cast<JobEvents*>(self);
        std::lock_guard<std::mutex> lock(events->mutex);
        events->verifyDone.push_back(errors);
    }
    static void OnVerifyError(const char16_t* name, const char16_t* text, void* self)
    {
        auto* events = static_cast<JobEvents*>(self);
        std::lock_guard<std::mutex> lock(events->mutex);
        events->verifyErrors.push_back(Text(name));
        events->verifyErrorTexts.push_back(Text(text));
    }
    // RunJob waits for this counter to rise and the tests then read the other events, so they rely
    // on a job's result events arriving before its done event.
    static void OnJobDone(void* self) { ++static_cast<JobEvents*>(self)->jobsDone; }
    static void OnProcess(float percent, float, float, double, double, void* self)
    {
        // Zero percent does not count: the flag says that the job got past its start. Nothing sets
        // it back, so within one test it speaks for the first job that progressed.
        if (percent > 0)
            static_cast<JobEvents*>(self)->progressed = true;
    }
    std::atomic<bool> progressed{false};
};

// Fixture for the jobs on the software recorder F:. A test loads a medium backed by a file in
// m_work, starts a job through RunJob, then checks the texts collected in m_events and compares
// the resulting files with m_source. The recorder is borrowed from the test environment and
// outlives the test, so TearDown has to hand it back in a neutral state.
class DiscJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_recorder = RecorderOf("F:");
        ASSERT_TRUE(m_recorder) << "drive F: is not a software recorder";
        ASSERT_EQ(Initialize(0, 0), ErrNone);
        // Callbacks are registered after Initialize and before any job. Each one gets the address
        // of m_events back as its last argument, which is how the static functions find this
        // test's record.
        ASSERT_EQ(SetEraseDoneEventCallback(&JobEvents::OnEraseDone, &m_events), ErrNone);
        ASSERT_EQ(SetBurnDoneEventCallback(&JobEvents::OnBurnDone, &m_events), ErrNone);
        ASSERT_EQ(SetVerifyDoneEventCallback(&JobEvents::OnVerifyDone, &m_events), ErrNone);
        ASSERT_EQ(SetVerifyErrorEventCallback(&JobEvents::OnVerifyError, &m_events), ErrNone);
        ASSERT_EQ(SetJobDoneEventCallback(&JobEvents::OnJobDone, &m_events), ErrNone);
        ASSERT_EQ(SetProcessEventCallback(&JobEvents::OnProcess, &m_events), ErrNone);
        // CreateImage and BurnISO name no drive in their arguments, so they work on the devices
        // set here. The calls that begin with DA are given theirs.
        ASSERT_EQ(SetReadDevice(u"F:"), ErrNone);
        ASSERT_EQ(SetBurnDevice(u"F:"), ErrNone);
        // The sizes avoid whole sectors: 5000 bytes take two sectors of 2048 and 904 bytes of a
        // third, and 70000 take 34 and 368 bytes. A copy that wrote full sectors would come out
        // too long and fail the comparison.
        WriteRandomFile(m_source.Path() / "top.bin", 5000, 1);
        WriteRandomFile(m_source.Path() / "Folder" / "inner.bin", 70000, 2);
        WriteRandomFile(m_source.Path() / "Folder" / "Deeper" / "small.txt", 100, 3);
        // The four letters matter to the test that patches this name inside an image: its
        // replacement has to have the same length.
        WriteRandomFile(m_source.Path() / "abcd", 10, 4);
    }
    void TearDown() override
    {
        // Faults belong to the recorder, not to the test, so sectors marked unreadable here would
        // still fail in the next test.
        m_recorder->Faults().Clear();
        // Comes before the medium change, so that the engine is shut down before its disc is
        // swapped, and before m_events is destroyed, whose address the callbacks hold.
        DeInitialize();
        std::string error;
        // The blank medium without a backing file takes the drive off the file in m_work, a member
        // that is destroyed right after TearDown.
        m_recorder->ChangeMedium(MediumKind::DvdPlusRw, "", Platform::MediumState::Blank, 0, error);
    }

    // Puts a medium into F: with `image` as its backing file. Burns write into that file, so a
    // test that needs the original afterwards passes a copy. A failed assertion in here leaves
    // just this helper, and the calling test goes on.
    void Load(MediumKind kind, const std::string& image, Platform::MediumState state = Platform::MediumState::Closed,
              uint32_t capacity = 4096)
    {
        std::string error;
        ASSERT_TRUE(m_recorder->ChangeMedium(kind, image, state, capacity, error)) << error;
        uint8_t ready = 0;
        // The call is made for its side effect and its answer is ignored: it uses up the change
        // report, which the job under test would otherwise meet first.
        DAIsDeviceReady(u"F:", &ready); // the drive reports the disc change once
    }

    // An ISO image of the source tree with Rock Ridge and Joliet names.
    std::string MakeIso(const std::string& name)
    {
        std::string image = m_work.File(name);
        const CommandResult made = RunCommand("genisoimage -quiet -R -J -o " + ShellQuote(image) + " " +
                                              ShellQuote(m_source.Path().string()) + " 2>&1");
        // An EXPECT, because a function that returns a value cannot use ASSERT. The path comes
        // back even when the program failed, so a caller that must stop has to check for it.
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return image;
    }

    // The same tree as an image by genisoimage and one by xorriso.
    std::vector<std::string> ImagesByOtherPrograms()
    {
        const std::string byXorriso = m_work.File("xorriso.iso");
        const CommandResult made = RunCommand("xorriso -outdev " + ShellQuote(byXorriso) + " -map " +
                                              ShellQuote(m_source.Path().string()) + " / 2>&1");
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return {MakeIso("genisoimage.iso"), byXorriso};
    }

    // Runs until the job started by `start` ends; its start code, or
    // kJobDidNotEnd, so that the caller's check stops the test before it
    // reads the events of a job still running.
    static constexpr int32_t kJobDidNotEnd = -1;
    // Starts a job and blocks until its done event. A start that is refused returns its code at
    // once, because no done event would follow. Failures inside the job do not show in the result:
    // it is ErrNone for each job that started and ended, and the outcome is in m_events.
    template <class Start>
    int32_t RunJob(Start start)
    {
        // Read before the start, since a short job may end before the wait begins. With a count of
        // 2 before the start, a job that is already over has made it 3, and the wait returns at
        // once.
        const int before = m_events.jobsDone.load();
        const int32_t result = start();
        if (result == ErrNone && !WaitFor([&] { return m_events.jobsDone.load() > before; })) {
            ADD_FAILURE() << "the job did not end";
            return kJobDidNotEnd;
        }
        return result;
    }

    // The burn of the source tree as an ISO project onto F:.
    // `packed` stores the files compressed and encrypted under "secret".
    void BurnSource(uint8_t autoErase, bool packed = false) { BurnFolder(m_source.Path(), -1, autoErase, packed); }

    // A folder's contents burned at the disc's root; `session` 0 continues
    // the disc's last session, -1 starts a new disc.
    void BurnFolder(const fs::path& source, int32_t session, uint8_t autoErase, bool packed, bool rockRidge = false)
    {
        ASSERT_EQ(CreateProject(2, session), ErrNone);
        ProjectOptions options;
        // The new project's own options are read first and changed in place, so those not named
        // below keep the values the engine gave them.
        ASSERT_EQ(GetOptions(&options), ErrNone);
        options.AutoErase = autoErase;
        if (rockRidge)
            options.RockRidgeFileSystem = 1;
        // A continued disc is left open, while a new one keeps the project's own setting for
        // closing.
        if (session == 0)
            options.Finalize = 0;
        options.VerifyAfterBurn = 0;
        options.EjectAfterBurn = 0;
        ASSERT_EQ(SetOptions(options), ErrNone);
        if (packed) {
            CompressEncryptInfo packing{};
            packing.Compression = 1;
            packing.CompressionLevel = 6;
            packing.Encryption = 1;
            packing.Password = "secret";
            ASSERT_EQ(SetCompressEncrypt(packing), ErrNone);
        }
        // Kept in a named variable because the record holds a bare pointer into it, which must
        // stay valid until AddDir returns.
        const std::u16string folder = source.u16string();
        AddDirRecord add{};
        add.SourceDirPath = folder.c_str();
        add.DestinationPath = u"\\";
        add.FileSpecification = u"*";
        add.FileAttributes = 0x7F;
        add.Recursive = 1;
        ASSERT_EQ(AddDir(add), ErrNone);
        ASSERT_EQ(DAPrepare(u"F:"), ErrNone);
        ASSERT_EQ(RunJob([] { return DABurn(u"F:"); }), ErrNone);
        std::lock_guard<std::mutex> lock(m_events.mutex);
        ASSERT_FALSE(m_events.burnDone.empty());
        // The start code says only that the burn began. An empty text in the last burn event is
        // what tells that it succeeded.
        EXPECT_EQ(m_events.burnDone.back(), u"");
    }

    // The handle of the disc's last session, 0 when it holds no file system.
    static int32_t LastSession(int32_t flags = 0)
    {
        // Starts at 0 because a disc without a file system still answers ErrNone. The handle is
        // then the only sign, and the erase test reads it that way.
        int32_t handle = 0;
        EXPECT_EQ(DAOpenDiskSession(u"F:", -1, &handle, flags), ErrNone);
        return handle;
    }

    // Borrowed from RecorderOf and not deleted here.
    Platform::SoftwareRecorder* m_recorder = nullptr;
    // The engine holds this object's address from SetUp until DeInitialize in TearDown, so it must
    // stay a member and not move.
    JobEvents m_events;
    // The tree that is burned and compared. Images, logs and extracted copies go to m_work, so
    // that no result turns up in the tree it is compared with.
    TempDir m_source;
    TempDir m_work;
};

// A request that retries bad reads and blanks what stays unreadable; tests that want another
// behaviour change the returned record. Format 1 gives a plain sector image, format 2 a BIN image
// with a CUE sheet.
ImageCreateParameters ImageRequest(const std::string& image, uint16_t format)
{
    ImageCreateParameters request{};
    const std::u16string path = fs::path(image).u16string();
    // Copies the terminator too: a path of 20 characters takes 21 * 2 = 42 bytes. The length is
    // not checked, so the path with its terminator has to fit the record's field.
    std::memcpy(request.ImagePath, path.c_str(), (path.size() + 1) * sizeof(char16_t));
    request.ImageFormat = format;
    request.SectorsPerRead = 27;
    request.ReadErrorCorrection.ErrorCorrection = 1;
    request.ReadErrorCorrection.BlankBadSectors = 1;
    return request;
}

} // namespace

// Five media, each erased quick and full, make ten rounds. Each round proves three states in
// order: a file system before the erase, none after it, and one again after a burn.
TEST_F(DiscJobs, EveryRewritableMediumErasesQuickAndFullAndTakesABurnAfter)
{
    REQUIRE_TOOLS("genisoimage");
    const std::string iso = MakeIso("data.iso");
    const MediumKind kinds[] = {MediumKind::CdRw, MediumKind::DvdMinusRwSequential, MediumKind::DvdPlusRw,
                                MediumKind::DvdRam, MediumKind::BdRe};
    for (MediumKind kind : kinds) {
        for (int32_t fast : {1, 0}) {
            SCOPED_TRACE(std::string(Platform::MediumKindName(kind)) + (fast ? " quick" : " full"));
            const std::string backing = m_work.File("disc-" + std::to_string(int(kind)) + "-" + std::to_string(fast));
            // The round's erase and burn change the backing file, so each works on its own copy
            // and data.iso stays whole for the next.
            fs::copy_file(iso, backing, fs::copy_options::overwrite_existing);
            Load(kind, backing);
            // Without this check the 0 expected after the erase would prove nothing, since a disc
            // that never held a readable file system gives the same handle.
            ASSERT_NE(LastSession(), 0);
            ASSERT_EQ(RunJob([&] { return DAErase(u"F:", fast, 0); }), ErrNone);
            {
                // The block ends the lock before the burn. BurnSource locks the same mutex, which
                // is not recursive, and the callbacks need it while the job runs.
                std::lock_guard<std::mutex> lock(m_events.mutex);
                ASSERT_FALSE(m_events.eraseDone.empty());
                EXPECT_EQ(m_events.eraseDone.back(), u"");
            }
            EXPECT_EQ(LastSession(), 0) << "the erased disc still holds a file system";
            // Automatic erasing is off, so the burn can succeed only on what DAErase left behind.
            BurnSource(0);
            EXPECT_NE(LastSession(), 0);
        }
    }
}

// An erase cut short leaves a disc neither erased nor as it was: the host
// hears of the abort, not of success.
TEST_F(DiscJobs, AnAbortedEraseReportsTheAbort)
{
    Load(MediumKind::DvdRam, m_work.File("ram.disc"), Platform::MediumState::Blank);
    // RunJob would return after the end of the job, and the abort has to come in the middle, so
    // the count is taken and awaited by hand.
    const int before = m_events.jobsDone.load();
    ASSERT_EQ(DAErase(u"F:", 0, 0), ErrNone);
    // Waits for progress so that the abort meets an erase under way. The second condition keeps
    // the wait from running to its limit when the job ends before any progress was seen.
    ASSERT_TRUE(WaitFor([&] { return m_events.progressed.load() || m_events.jobsDone.load() > before; }));
    ASSERT_EQ(Abort(), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return m_events.jobsDone.load() > before; }));
    char16_t aborted[512] = {};
    // Goes in as the room in the buffer, counted in characters.
    int32_t length = 512;
    ASSERT_EQ(GetText(ErrAbortedByUser, aborted, &length), ErrNone);
    std::lock_guard<std::mutex> lock(m_events.mutex);
    // The whole list is compared, not its last entry: one event with the engine's own abort text.
    // A success reported before or after it would fail the test too.
    EXPECT_EQ(m_events.eraseDone, std::vector<std::u16string>{aborted});
}

TEST_F(DiscJobs, AutoEraseEmptiesARewritableDiscBeforeTheBurn)
{
    REQUIRE_TOOLS("genisoimage");
    fs::remove(m_source.Path() / "abcd");
    const std::string backing = MakeIso("old.iso");
    // Written after the old image was made, so this name can come only from the new burn.
    WriteRandomFile(m_source.Path() / "new.txt", 300, 9);
    Load(MediumKind::CdRw, backing);
    BurnSource(1);
    {
        std::lock_guard<std::mutex> lock(m_events.mutex);
        // Exactly one erase ran, and it ended with an empty text, that is, without an error.
        EXPECT_EQ(m_events.eraseDone, std::vector<std::u16string>{u""});
    }
    // The burn starts a fresh disc: its first session is the new one.
    int32_t session = 0;
    // Asks for session 1 by number. Had the burn been appended to the old disc, session 1 would
    // still be the old tree, which has no new.txt.
    ASSERT_EQ(DAOpenDiskSession(u"F:", 1, &session, 0), ErrNone);
    ASSERT_NE(session, 0);
    FileEntryRecord entry{};
    int32_t root = 0;
    ASSERT_EQ(OpenDirectory(session, u"", &root), ErrNone);
    int32_t count = 0;
    ASSERT_EQ(GetNumberOfFiles(root, &count), ErrNone);
    bool found = false;
    // The name is looked at only when the read succeeded, so an entry left from the round before
    // is not taken for this one.
    for (int32_t i = 0; i < count; ++i)
        found |= ReadDirectory(root, i, &entry) == ErrNone && std::u16string(entry.FileName) == u"new.txt";
    EXPECT_TRUE(found);
}

// Session 1 made by genisoimage, session 2 by the engine continuing it: a
// host reading either session through the exports gets the tree xorriso
// extracts from that session's start.
TEST_F(DiscJobs, EachSessionOfAMultisessionDiscReadsAsXorrisoReadsIt)
{
#ifndef KESTROM_C_READ_HOST
    GTEST_SKIP() << "the reading host is not built";
#else
    REQUIRE_TOOLS("genisoimage", "xorriso", "diff");
    const std::string backing = MakeIso("multi.disc");
    // Appendable is what lets the engine add a session behind the one from genisoimage; Load's
    // default is a closed disc.
    Load(MediumKind::DvdPlusR, backing, Platform::MediumState::Appendable, 60000);
    TempDir more;
    WriteRandomFile(more.Path() / "Second" / "added.bin", 9000, 10);
    WriteRandomFile(more.Path() / "late.txt", 33, 11);
    // Rock Ridge is switched on because the first session has it as well, so both sessions carry
    // the same kind of names when the two extractions are compared.
    BurnFolder(more.Path(), 0, 0, false, true);

    // The reading host is a process of its own and does not see this test's recorder. The file
    // describes a drive E: to it, with the same backing file as the disc burned here.
    const std::string drives = m_work.Write("drives.txt", "[E:]\nmedium = DVD+R\nbacking = " + backing + "\n");
    for (int32_t number : {1, 2}) {
        SCOPED_TRACE("session " + std::to_string(number));
        SessionInformation info{};
        ASSERT_EQ(DAGetSessionInformation(u"F:", number, &info), ErrNone);
        // The sector where the engine says the session begins. It is given to xorriso, so a wrong
        // start from the engine makes that extraction fail or differ.
        const int32_t start = info.StartLBA;
        const std::string byXorriso = m_work.File("xorriso-" + std::to_string(number));
        // Loading by superblock sector makes xorriso show the disc as that session left it, not as
        // the newest one does.
        const CommandResult extract =
            RunCommand("xorriso -indev " + ShellQuote(backing) + " -load sbsector " + std::to_string(start) +
                       " -osirrox on -extract / " + ShellQuote(byXorriso) + " 2>&1");
        ASSERT_EQ(extract.exitCode, 0) << extract.output;
        const std::string byHost = m_work.File("host-" + std::to_string(number));
        const CommandResult read = RunCommand("KORVANE_DRIVES=" + ShellQuote(drives) + " " +
                                              ShellQuote(KESTROM_C_READ_HOST) + " " + ShellQuote(KESTROM_LIBRARY) +
                                              " E: " + std::to_string(number) + " 16 " + ShellQuote(byHost) + " 2>&1");
        ASSERT_EQ(read.exitCode, 0) << read.output;
        // A recursive diff ends with a nonzero code for missing, additional and differing files
        // alike, so exit code 0 means that both trees are equal.
        const CommandResult diff = RunCommand("diff -r " + ShellQuote(byXorriso) + " " + ShellQuote(byHost) + " 2>&1");
        EXPECT_EQ(diff.exitCode, 0) << diff.output << read.output;
    }
    // The second session holds both sessions' files; the first only its own.
    EXPECT_TRUE(fs::exists(m_work.Path() / "host-2" / "top.bin"));
    EXPECT_TRUE(fs::exists(m_work.Path() / "host-2" / "Second" / "added.bin"));
    EXPECT_FALSE(fs::exists(m_work.Path() / "host-1" / "late.txt"));
#endif
}

TEST_F(DiscJobs, IsoImageOfADvdEqualsTheBurnedImageAndVerifies)
{
    REQUIRE_TOOLS("genisoimage", "xorriso", "cmp");
    const std::vector<std::string> images = ImagesByOtherPrograms();
    ASSERT_FALSE(HasFailure()) << "the other programs' images";
    for (const std::string& source : images) {
        // The recorder gets a copy, so the file used for the comparison below is one the drive has
        // never had open.
        const std::string backing = source + ".disc";
        fs::copy_file(source, backing, fs::copy_options::overwrite_existing);
        Load(MediumKind::DvdPlusR, backing);
        // The name is the same in both rounds, so the second job meets the first round's image and
        // has to replace it completely for cmp to agree.
        const std::string image = m_work.File("copy.iso");
        ASSERT_EQ(RunJob([&] { return CreateImage(ImageRequest(image, 1), 3); }), ErrNone);
        const CommandResult same = RunCommand("cmp " + ShellQuote(source) + " " + ShellQuote(image) + " 2>&1");
        EXPECT_EQ(same.exitCode, 0) << same.output;
        std::lock_guard<std::mutex> lock(m_events.mutex);
        EXPECT_EQ(m_events.burnDone.back(), u"");
        EXPECT_EQ(m_events.verifyDone.back(), 0);
    }
}

TEST_F(DiscJobs, BinImageOfACdGivesTheIsoBackThroughItsCueSheet)
{
    REQUIRE_TOOLS("genisoimage", "bchunk", "cmp");
    const std::string iso = MakeIso("cd.iso");
    const std::string backing = iso + ".disc";
    fs::copy_file(iso, backing);
    Load(MediumKind::CdR, backing);
    // A folder with a dot and an image without extension: the CUE sheet
    // goes beside the image.
    fs::create_directories(m_work.Path() / "out.d");
    const std::string image = (m_work.Path() / "out.d" / "disc").string();
    // Names the drive in the call, unlike CreateImage, which uses the read device.
    ASSERT_EQ(RunJob([&] { return DACreateImage(u"F:", ImageRequest(image, 2), 1); }), ErrNone);
    ASSERT_TRUE(fs::exists(image + ".cue"));
    const std::string cue = TempDir::Read(image + ".cue");
    // The sheet names the image without its folder, so the pair stays usable when both files are
    // moved together.
    EXPECT_NE(cue.find("FILE \"disc\" BINARY"), std::string::npos) << cue;
    // A raw CD sector has 2352 bytes, of which 2048 are user data in this mode. bchunk relies on
    // this entry to cut the user data out again.
    EXPECT_NE(cue.find("MODE1/2352"), std::string::npos) << cue;
    // Run from inside m_work because bchunk writes its result to the current folder. It adds the
    // track number to the base name, so track 1 becomes back01.iso.
    const CommandResult split = RunCommand("cd " + ShellQuote(m_work.Path().string()) + " && bchunk " +
                                           ShellQuote(image) + " " + ShellQuote(image + ".cue") + " back 2>&1");
    ASSERT_EQ(split.exitCode, 0) << split.output;
    const CommandResult same = RunCommand("cmp " + ShellQuote(iso) + " " + ShellQuote(m_work.File("back01.iso")));
    EXPECT_EQ(same.exitCode, 0) << same.output;
}

TEST_F(DiscJobs, UnreadableSectorsAreLoggedAndBlankInTheImage)
{
    // 300 sectors of random bytes with no file system: imaging works by sectors and needs none.
    // Random content also makes the zeros expected below stand out from real data.
    const std::string backing = m_work.Write("disc.img", RandomBytes(300 * 2048, 7));
    Load(MediumKind::DvdPlusR, backing);
    // Sectors 100, 101 and 102 fail. The log must list these three numbers, one to a line.
    m_recorder->Faults().UnreadableSectors(100, 3);
    const std::string image = m_work.File("damaged.iso");
    const std::string log = m_work.File("bad.log");
    ImageCreateParameters request = ImageRequest(image, 1);
    const std::u16string logPath = fs::path(log).u16string();
    std::memcpy(request.BadSectorLogPath, logPath.c_str(), (logPath.size() + 1) * sizeof(char16_t));
    ASSERT_EQ(RunJob([&] { return CreateImage(request, 1); }), ErrNone);
    EXPECT_EQ(TempDir::Read(log), "100\r\n101\r\n102\r\n");
    const std::string copy = TempDir::Read(image);
    const std::string original = TempDir::Read(backing);
    // The sizes must match first: a bad sector that was left out instead of blanked would shift
    // all the data behind it.
    ASSERT_EQ(copy.size(), original.size());
    // Sector 100 starts at byte 204800, and three sectors are 6144 bytes. The two checks after
    // this one cover everything before byte 204800 and from byte 210944 on.
    EXPECT_EQ(copy.substr(100 * 2048, 3 * 2048), std::string(3 * 2048, '\0'));
    EXPECT_EQ(copy.substr(0, 100 * 2048), original.substr(0, 100 * 2048));
    EXPECT_EQ(copy.substr(103 * 2048), original.substr(103 * 2048));
}

// Without blank sectors asked for, an unreadable sector ends the job (with
// or without retries) and leaves no image.
TEST_F(DiscJobs, UnreadableSectorsStopTheImageUnlessBlankSectorsWereAskedFor)
{
    const std::string backing = m_work.Write("disc.img", RandomBytes(300 * 2048, 8));
    Load(MediumKind::DvdPlusR, backing);
    m_recorder->Faults().UnreadableSectors(100, 3);
    for (uint8_t correction : {1, 0}) {
        SCOPED_TRACE(correction ? "retries" : "no retries");
        const std::string image = m_work.File("stopped.iso");
        ImageCreateParameters request = ImageRequest(image, 1);
        request.ReadErrorCorrection.ErrorCorrection = correction;
        request.ReadErrorCorrection.BlankBadSectors = 0;
        // The start still succeeds, because the bad sectors are met only while the job reads. The
        // failure comes through the burn event.
        ASSERT_EQ(RunJob([&] { return CreateImage(request, 1); }), ErrNone);
        std::u16string error;
        {
            std::lock_guard<std::mutex> lock(m_events.mutex);
            ASSERT_FALSE(m_events.burnDone.empty());
            // Copied out under the lock, so that the checks below run without holding it.
            error = m_events.burnDone.back();
        }
        EXPECT_NE(error, u"");
        EXPECT_FALSE(fs::exists(image));
    }
}

TEST_F(DiscJobs, CopyDiskPutsTheReadDevicesDiscOntoTheBurnDeviceAndVerifies)
{
    REQUIRE_TOOLS("genisoimage", "cmp");
    const std::string iso = MakeIso("source.iso");
    const std::string backing = iso + ".disc";
    fs::copy_file(iso, backing);
    Load(MediumKind::DvdPlusR, backing);
    Platform::SoftwareRecorder* target = RecorderOf("E:");
    ASSERT_TRUE(target);
    std::string error;
    ASSERT_TRUE(target->ChangeMedium(MediumKind::DvdPlusR, "", Platform::MediumState::Blank, 4096, error)) << error;
    uint8_t ready = 0;
    // Load does this for F: alone. The second drive has its own disc change to report, and it is
    // used up here.
    DAIsDeviceReady(u"E:", &ready);
    ASSERT_EQ(SetBurnDevice(u"E:"), ErrNone);

    DiscCopyParameters copy{};
    copy.VerifyAfterBurn = 1;
    copy.VerifySectorBuffer = 27;
    // Called directly and not through RunJob, as the refusal is the return value and no job is
    // started.
    EXPECT_EQ(DACopyDisk(u"Q:", copy), ErrNotAllowed) << "no such source drive";
    ASSERT_EQ(RunJob([&] { return DACopyDisk(u"F:", copy); }), ErrNone);
    {
        std::lock_guard<std::mutex> lock(m_events.mutex);
        ASSERT_FALSE(m_events.burnDone.empty());
        EXPECT_EQ(m_events.burnDone.back(), u"");
        ASSERT_FALSE(m_events.verifyDone.empty());
        EXPECT_EQ(m_events.verifyDone.back(), 0);
    }
    const std::string exported = m_work.File("copy.iso");
    Platform::ExportRequest request;
    request.path = exported;
    ASSERT_TRUE(target->Export(request, error)) << error;
    // Compared without a length limit, so the exported disc must also end exactly where the source
    // image ends.
    const CommandResult same = RunCommand("cmp " + ShellQuote(iso) + " " + ShellQuote(exported) + " 2>&1");
    EXPECT_EQ(same.exitCode, 0) << same.output;
    // TearDown resets only F:, so this test has to put a blank disc back into E: for the tests
    // that follow.
    ASSERT_TRUE(target->ChangeMedium(MediumKind::DvdPlusR, "", Platform::MediumState::Blank, 4096, error)) << error;
}

// A dot counts as the start of an extension only inside the file name and not as its first
// character. In /a/b.d/disc the last dot belongs to the folder, and in /a/.hidden it begins the
// name, so in both cases .cue is added and nothing is replaced.
TEST(CueSheetPath, TakesTheExtensionOfTheFileNameOnly)
{
    EXPECT_EQ(Projects::CueSheetPathFor(u"/a/b/disc.bin"), KString(u"/a/b/disc.cue"));
    EXPECT_EQ(Projects::CueSheetPathFor(u"/a/b.d/disc"), KString(u"/a/b.d/disc.cue"));
    EXPECT_EQ(Projects::CueSheetPathFor(u"/a/.hidden"), KString(u"/a/.hidden.cue"));
}

TEST_F(DiscJobs, ImportedFilesEqualTheSourceAndVerifyClean)
{
    REQUIRE_TOOLS("genisoimage", "diff");
    // Two files that go through the reading thread, one longer than its
    // ring: the ring is taken again for the second.
    WriteRandomFile(m_source.Path() / "Folder" / "big.bin", 3 * 1048576 + 9, 5);
    // The file ends one byte short of a full sector, while big.bin ends 9 bytes into its last one.
    // Both lengths must come out exactly, or the diff fails.
    WriteRandomFile(m_source.Path() / "large.bin", 9 * 1048576 + 2047, 6);
    const std::string backing = MakeIso("import.iso");
    Load(MediumKind::DvdPlusR, backing);
    const int32_t session = LastSession(16);
    ASSERT_NE(session, 0);
    const std::string out = m_work.File("out");
    fs::create_directories(out);
    // The job gets a pointer into this string, so it is kept in a variable that lives past
    // RunJob's wait.
    const std::u16string destination = fs::path(out).u16string();
    ASSERT_EQ(RunJob([&] { return DAImportFile(u"F:", session, u"\\", destination.c_str()); }), ErrNone);
    {
        std::lock_guard<std::mutex> lock(m_events.mutex);
        EXPECT_EQ(m_events.burnDone.back(), u"");
    }
    const CommandResult diff =
        RunCommand("diff -r " + ShellQuote(m_source.Path().string()) + " " + ShellQuote(out) + " 2>&1");
    EXPECT_EQ(diff.exitCode, 0) << diff.output;

    ASSERT_EQ(RunJob([&] { return VerifyFile(session, u"\\Folder"); }), ErrNone);
    std::lock_guard<std::mutex> lock(m_events.mutex);
    EXPECT_EQ(m_events.verifyDone.back(), 0);
    EXPECT_TRUE(m_events.verifyErrors.empty());
}

TEST_F(DiscJobs, ImportKeepsFilesOverUnreadableSectorsWithZerosAndNamesTheBytes)
{
    REQUIRE_TOOLS("genisoimage", "xorriso", "diff");
    // One file read at once, one read through the producer thread.
    WriteRandomFile(m_source.Path() / "Folder" / "big.bin", 3 * 1048576 + 9, 5);
    const std::string backing = MakeIso("damaged.iso");
    const CommandResult report =
        RunCommand("xorriso -indev " + ShellQuote(backing) + " -find / -type f -exec report_lba -- 2>&1");
    // Finds the file's path in the report, goes back to the label that begins its line, and reads
    // the number after the first comma. Stol skips the blank before the number and stops at the
    // one behind it. A name that is not found gives 0, which the assertions below turn into a
    // stop.
    auto firstBlock = [&](const std::string& name) {
        const std::size_t at = report.output.find("'/Folder/" + name + "'");
        const std::size_t line = report.output.rfind("File data lba:", at);
        EXPECT_NE(at, std::string::npos) << report.output;
        // "File data lba: <extent> , <first block> , <blocks> , <bytes> , '<path>'"
        return at == std::string::npos ? 0L : std::stol(report.output.substr(report.output.find(',', line) + 1));
    };
    const long inner = firstBlock("inner.bin"), big = firstBlock("big.bin");
    ASSERT_GT(inner, 0);
    ASSERT_GT(big, 0);
    Load(MediumKind::DvdPlusR, backing);
    // The fourth sector of inner.bin: bytes 3 * 2048 = 6144 to 8191 of the file.
    m_recorder->Faults().UnreadableSectors(static_cast<uint32_t>(inner + 3), 1);
    // Two sectors of big.bin from its sector 700: the first lost byte is 700 * 2048 = 1433600, the
    // last is 1433600 + 4096 - 1 = 1437695.
    m_recorder->Faults().UnreadableSectors(static_cast<uint32_t>(big + 700), 2);
    const int32_t session = LastSession(16);
    ASSERT_NE(session, 0);
    const std::string out = m_work.File("out");
    fs::create_directories(out);
    const std::u16string destination = fs::path(out).u16string();
    ASSERT_EQ(RunJob([&] { return DAImportFile(u"F:", session, u"\\", destination.c_str()); }), ErrNone);
    {
        std::lock_guard<std::mutex> lock(m_events.mutex);
        ASSERT_FALSE(m_events.burnDone.empty());
        EXPECT_NE(m_events.burnDone.back(), u"") << "an extraction with unreadable bytes is no success";
        // Named as the verification names them, from the session's root,
        // with the bytes that are zeros in the copy.
        EXPECT_EQ(m_events.verifyErrors,
                  (std::vector<std::u16string>{u"\\\\Folder\\big.bin", u"\\\\Folder\\inner.bin"}));
        EXPECT_EQ(m_events.verifyErrorTexts,
                  (std::vector<std::u16string>{u"bytes 1433600-1437695", u"bytes 6144-8191"}));
    }
    // The copies are the sources with those bytes zeroed; the rest came out whole.
    const auto zeroed = [](const fs::path& file, std::size_t from, std::size_t count) {
        // Read completely before the stream below empties the file. The replacement is as long as
        // what it replaces, so the size stays the same.
        std::string bytes = TempDir::Read(file.string());
        bytes.replace(from, count, std::string(count, '\0'));
        // The unnamed stream is closed at the end of this statement, so the bytes are on file
        // before diff reads them.
        std::ofstream(file, std::ios::binary) << bytes;
    };
    // Changes the source tree itself, which is possible only here: the image was made from it
    // earlier and no longer depends on it.
    zeroed(m_source.Path() / "Folder" / "inner.bin", 6144, 2048);
    zeroed(m_source.Path() / "Folder" / "big.bin", 1433600, 4096);
    const CommandResult diff =
        RunCommand("diff -r " + ShellQuote(m_source.Path().string()) + " " + ShellQuote(out) + " 2>&1");
    EXPECT_EQ(diff.exitCode, 0) << diff.output;
}

// Links already in the destination are never written through: a nested
// entry in the way keeps its name and the new one takes a numbered name;
// a top-level file the host chose to replace replaces the link itself.
TEST_F(DiscJobs, ImportNeverWritesThroughALinkInTheDestination)
{
    REQUIRE_TOOLS("genisoimage", "diff");
    Load(MediumKind::DvdPlusR, MakeIso("links.iso"));
    const int32_t session = LastSession(16);
    ASSERT_NE(session, 0);
    const fs::path outside = m_work.Path() / "outside";
    fs::create_directories(outside / "folder");
    std::ofstream(outside / "file", std::ios::binary) << "keep";
    const fs::path out = m_work.Path() / "out";
    fs::create_directories(out / "Folder");
    // The three links cover a nested file, a nested folder and a top-level file, each under the
    // name of an entry that the import will want to write.
    fs::create_symlink(outside / "file", out / "Folder" / "inner.bin");
    fs::create_symlink(outside / "folder", out / "Folder" / "Deeper");
    fs::create_symlink(outside / "file", out / "top.bin");
    const std::u16string destination = out.u16string();
    // The destination already has a real Folder, so the entry's contents go into it and meet the
    // two links there.
    ASSERT_EQ(RunJob([&] { return DAImportFile(u"F:", session, u"\\Folder", destination.c_str()); }), ErrNone);
    ASSERT_EQ(RunJob([&] { return DAImportFile(u"F:", session, u"\\top.bin", destination.c_str()); }), ErrNone);
    {
        std::lock_guard<std::mutex> lock(m_events.mutex);
        EXPECT_EQ(m_events.burnDone.back(), u"");
    }
    EXPECT_TRUE(TempDir::Read((outside / "file").string()) == "keep") << "the link's target was written";
    // A file in here would mean that Deeper had been extracted through the folder link.
    EXPECT_TRUE(fs::is_empty(outside / "folder"));
    EXPECT_TRUE(fs::is_symlink(out / "Folder" / "inner.bin"));
    EXPECT_TRUE(fs::is_symlink(out / "Folder" / "Deeper"));
    EXPECT_FALSE(fs::is_symlink(out / "top.bin"));
    const fs::path& source = m_source.Path();
    // The number goes before the extension, as in inner(1).bin, and at the end of a name without
    // one, as in Deeper(1). The replaced top.bin keeps its name.
    for (const auto& [expected, actual] :
         std::vector<std::pair<fs::path, fs::path>>{{source / "Folder" / "inner.bin", out / "Folder" / "inner(1).bin"},
                                                    {source / "Folder" / "Deeper", out / "Folder" / "Deeper(1)"},
                                                    {source / "top.bin", out / "top.bin"}}) {
        const CommandResult diff =
            RunCommand("diff -r " + ShellQuote(expected.string()) + " " + ShellQuote(actual.string()) + " 2>&1");
        EXPECT_EQ(diff.exitCode, 0) << actual << ": " << diff.output;
    }
}

TEST_F(DiscJobs, NamesThatClimbOutOfTheDestinationAreWrittenInsideIt)
{
    REQUIRE_TOOLS("genisoimage");
    std::string image = TempDir::Read(MakeIso("crafted.iso"));
    // The Rock Ridge name of "abcd" becomes "../x".
    const std::string name("NM\x09\x01\x00"
                           "abcd",
                           9);
    // The record is 9 bytes: a head of 5, with the length 9 in its third byte, and the 4 letters.
    // The length is passed to the string because the head contains a zero byte. The literal is
    // split because a, b, c and d are hex digits and would be read as part of the \x00 escape.
    const auto at = image.find(name);
    ASSERT_NE(at, std::string::npos);
    // Skips the head of 5 bytes and replaces 4 letters with 4, so the record's length and every
    // offset in the image stay valid.
    image.replace(at + 5, 4, "../x");
    Load(MediumKind::DvdPlusR, m_work.Write("crafted.disc", image));
    const int32_t session = LastSession(16);
    ASSERT_NE(session, 0);
    const std::string out = m_work.File("inside");
    fs::create_directories(out);
    const std::u16string destination = fs::path(out).u16string();
    ASSERT_EQ(RunJob([&] { return DAImportFile(u"F:", session, u"\\", destination.c_str()); }), ErrNone);
    // This is where "../x" leads when it is taken from the destination folder "inside".
    EXPECT_FALSE(fs::exists(m_work.Path() / "x"));
    // The entry is kept, under a name that stays in the destination.
    bool keptInside = false;
    // No other entry at the top of the tree has an x in its name, so finding one means that the
    // patched entry is there, whatever the rest of its new name is.
    for (const auto& entry : fs::directory_iterator(out))
        keptInside = keptInside || entry.path().filename().string().find('x') != std::string::npos;
    EXPECT_TRUE(keptInside);
    std::lock_guard<std::mutex> lock(m_events.mutex);
    EXPECT_EQ(m_events.burnDone.back(), u"");
}

TEST_F(DiscJobs, CompressedAndEncryptedFilesComeBackAsTheirSources)
{
    REQUIRE_TOOLS("diff");
    // Room for the second session behind the first one's border.
    Load(MediumKind::DvdPlusR, m_work.File("packed.disc"), Platform::MediumState::Blank, 40000);
    BurnSource(0, true);
    const int32_t session = LastSession();
    ASSERT_NE(session, 0);

    const std::string out = m_work.File("plain");
    fs::create_directories(out);
    const std::u16string destination = fs::path(out).u16string();
    // The burn packed the files under this password, so plain files equal to the sources show that
    // both decryption and decompression worked.
    ASSERT_EQ(RunJob([&] { return DAImportFileEx(u"F:", session, u"\\", destination.c_str(), u"secret"); }), ErrNone);
    const CommandResult diff =
        RunCommand("diff -r " + ShellQuote(m_source.Path().string()) + " " + ShellQuote(out) + " 2>&1");
    EXPECT_EQ(diff.exitCode, 0) << diff.output;
    ASSERT_EQ(RunJob([&] { return VerifyFile(session, u"\\"); }), ErrNone);
    {
        std::lock_guard<std::mutex> lock(m_events.mutex);
        EXPECT_EQ(m_events.burnDone.back(), u"");
        EXPECT_EQ(m_events.verifyDone.back(), 0);
        EXPECT_TRUE(m_events.verifyErrors.empty());
    }

    // A wrong password or none decodes nothing that checks: the import fails.
    for (const char16_t* password : {u"wrong", u""}) {
        const std::string failed = m_work.File("failed");
        fs::create_directories(failed);
        const std::u16string target = fs::path(failed).u16string();
        // A bad password is not refused at the start. The job runs and reports the failure in its
        // burn event.
        ASSERT_EQ(RunJob([&] { return DAImportFileEx(u"F:", session, u"\\top.bin", target.c_str(), password); }),
                  ErrNone);
        std::lock_guard<std::mutex> lock(m_events.mutex);
        EXPECT_NE(m_events.burnDone.back(), u"");
    }
}

TEST_F(DiscJobs, AStoredFileWhoseTrailerOrIndexIsDamagedIsRefusedByItsCode)
{
    // Room for the second session behind the first one's border.
    const std::string disc = m_work.File("damaged.disc");
    Load(MediumKind::DvdPlusR, disc, Platform::MediumState::Blank, 40000);
    BurnSource(0, true);
    // The backing file holds the disc as burned, so the trailer can be searched for and changed in
    // it directly.
    const std::string burned = TempDir::Read(disc);
    // top.bin's trailer stays plain: its 5000 source bytes, then the index
    // size and the signature.
    const std::string trailerStart("\x88\x13\0\0\0\0\0\0", 8);
    std::size_t trailer = std::string::npos;
    // The signature stands 12 bytes into the trailer, after 8 bytes of source size and 4 of index
    // size. Each hit is checked against top.bin's size, 5000 = 0x1388, stored as 88 13 and six
    // zeros, because the other packed files have the same signature. Hits below byte 12 are
    // skipped, as the subtraction would wrap around.
    for (std::size_t at = burned.find("QrxC"); at != std::string::npos; at = burned.find("QrxC", at + 1))
        if (at >= 12 && burned.compare(at - 12, 8, trailerStart) == 0)
            trailer = at - 12;
    ASSERT_NE(trailer, std::string::npos);

    const struct {
        const char* damage;
        std::uint32_t indexSize;
        const char16_t* text;
    } cases[] = {
        {"an index larger than the file", 0x7FFFFFF0u, u"Error while seek inside MemFile. Maybe no data."},
        {"a trailer without index", 16, u"No Indexies table found."},
        {"an index of the wrong size", 48, u"No Indexies table found."},
    };
    for (const auto& c : cases) {
        // Starts from the burned disc again, so each round has just its own damage.
        std::string damaged = burned;
        // Writes the index size into bytes 8 to 11 of the trailer, lowest byte first: 48 becomes
        // 30 00 00 00 in hex.
        for (int i = 0; i < 4; ++i)
            damaged[trailer + 8 + i] = static_cast<char>(c.indexSize >> (8 * i));
        m_work.Write("damaged.disc", damaged);
        // Loaded again after the backing file was rewritten, so that the drive and the engine see
        // a changed disc and not the one from the round before.
        Load(MediumKind::DvdPlusR, disc);
        const int32_t session = LastSession();
        ASSERT_NE(session, 0) << c.damage;
        const std::string out = m_work.File("out");
        // Emptied for each round, so that a top.bin found below could only be from this import.
        fs::remove_all(out);
        fs::create_directories(out);
        const std::u16string destination = fs::path(out).u16string();
        ASSERT_EQ(RunJob([&] { return DAImportFileEx(u"F:", session, u"\\top.bin", destination.c_str(), u"secret"); }),
                  ErrNone)
            << c.damage;
        {
            std::lock_guard<std::mutex> lock(m_events.mutex);
            EXPECT_EQ(m_events.burnDone.back(), c.text) << c.damage;
        }
        EXPECT_FALSE(fs::exists(fs::path(out) / "top.bin")) << c.damage << ": no output before the index was read";
        // The next round swaps the disc under the engine, so the session opened on this one is
        // closed first.
        EXPECT_EQ(CloseDiskSession(session), ErrNone);
    }
}

namespace {

// Options for BurnISO: all not set but for no ejecting and no verifying.
ProjectOptions ImageBurnOptions()
{
    ProjectOptions options = RavIZA::NotSetOptionsRecord();
    options.EjectAfterBurn = 0;
    options.VerifyAfterBurn = 0;
    return options;
}

} // namespace

TEST_F(DiscJobs, BurnIsoWritesImagesOfOtherProgramsSectorForSector)
{
    REQUIRE_TOOLS("genisoimage", "xorriso", "cmp");
    const std::vector<std::string> images = ImagesByOtherPrograms();
    ASSERT_FALSE(HasFailure()) << "the other programs' images";
    // Numbers the backing files: two media and two images make four rounds, blank1 to blank4, each
    // on a disc nothing was burned to before.
    int disc = 0;
    for (const MediumKind kind : {MediumKind::DvdPlusR, MediumKind::BdR}) {
        for (const std::string& source : images) {
            SCOPED_TRACE(source + (kind == MediumKind::BdR ? " on BD-R" : " on DVD+R"));
            const std::string backing = m_work.File("blank" + std::to_string(++disc) + ".disc");
            Load(kind, backing, Platform::MediumState::Blank, 20000);
            const std::u16string path = fs::path(source).u16string();
            ASSERT_EQ(RunJob([&] { return BurnISO(path.c_str(), ImageBurnOptions()); }), ErrNone);
            {
                std::lock_guard<std::mutex> lock(m_events.mutex);
                ASSERT_FALSE(m_events.burnDone.empty());
                EXPECT_EQ(m_events.burnDone.back(), u"");
            }
            // The disc's user data up to the image's end is the image.
            const std::string burned = m_work.File("burned.iso");
            Platform::ExportRequest request;
            request.path = burned;
            std::string error;
            ASSERT_TRUE(m_recorder->Export(request, error)) << error;
            // The exported disc may be longer than the image, so the comparison is limited to the
            // image's length, and the size check after it rules out a disc that is shorter.
            const auto size = std::to_string(fs::file_size(source));
            const CommandResult same =
                RunCommand("cmp -n " + size + " " + ShellQuote(source) + " " + ShellQuote(burned) + " 2>&1");
            EXPECT_EQ(same.exitCode, 0) << same.output;
            EXPECT_GE(fs::file_size(burned), fs::file_size(source));
        }
    }
}

TEST_F(DiscJobs, BurnIsoRefusesSourcesThatAreNoReadableFile)
{
    Load(MediumKind::DvdPlusR, m_work.File("blank.disc"), Platform::MediumState::Blank, 20000);
    const std::string fifo = m_work.File("image.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Three ways not to be a readable file: missing, a folder and a named pipe. The pipe is the
    // hard case, since opening one for reading normally blocks until a writer comes, and the call
    // would hang instead of refusing.
    const std::vector<std::string> refused = {m_work.File("missing.iso"), m_source.Path().string(), fifo};
    for (const std::string& image : refused) {
        const std::u16string path = fs::path(image).u16string();
        // Checked on the return value itself: these sources have to be refused before a job
        // exists.
        EXPECT_EQ(BurnISO(path.c_str(), ImageBurnOptions()), ErrInvalidSourcePath) << image;
    }
    // A null path is a wrong argument and not a bad source, so it has a code of its own.
    EXPECT_EQ(BurnISO(nullptr, ImageBurnOptions()), ErrBadParameter);
    // Nothing started.
    EXPECT_EQ(m_events.jobsDone.load(), 0);
}
