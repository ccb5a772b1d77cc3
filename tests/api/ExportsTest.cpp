// The exported functions as a host calls them (linked in, not loaded).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/api/TextOut.h"
#include "engine/support/public/kestrom.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/host/EngineInstance.h"
#include "tests/api/EngineJobKit.h"
#include "tests/testkit/TempDir.h"

namespace {

constexpr const char16_t* kBusyText = u"Not allowed while burning.";

// Two software recorders for every test of this file; the storage layer
// reads the setting once per process.
class EmulatedDrives : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir.emplace();
        const std::string file = m_dir->Write("drives.txt", "[E:]\nproduct = E RECORDER\nwrites = CD-R DVD+R\n"
                                                            "medium = DVD+R\n[F:]\nproduct = F RECORDER\n"
                                                            "read-speed = 5540\n"
                                                            "writes = CD-R CD-RW DVD-R DVD-RW DVD-RW-RO DVD+R "
                                                            "DVD+R-DL DVD+RW DVD-RAM BD-R BD-RE\n"
                                                            "medium = DVD+RW\n");
        setenv("KORVANE_DRIVES", file.c_str(), 1);
    }
    // Here and not in a destructor: the test program never deletes its
    // environments.
    void TearDown() override { m_dir.reset(); }

private:
    std::optional<TempDir> m_dir;
};
const auto* const g_drives = ::testing::AddGlobalTestEnvironment(new EmulatedDrives);

class ExportsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Initialize(0, 0), ErrNone); }
    void TearDown() override { DeInitialize(); }
};

std::u16string Slot(const std::vector<char16_t>& slots, int index)
{
    return std::u16string(slots.data() + index * KESTROM_DEVICE_NAME_CHARS);
}

// What a host gets from each kind of export before any engine exists.
void CallEveryKindWithoutEngine()
{
    int32_t count = 5;
    uint8_t ready = 0;
    char16_t buffer[KESTROM_TMP_PATH_CHARS] = u"x";
    EXPECT_EQ(DeInitialize(), ErrNotAllowed);
    EXPECT_EQ(GetTmpPath(buffer), ErrNotAllowed);
    EXPECT_EQ(SetLanguage(u"a", u"b"), ErrNotAllowed);
    EXPECT_EQ(GetDevices(nullptr, &count, 0), ErrNotAllowed);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(IsDeviceReady(0, &ready), ErrNotAllowed);
    EXPECT_EQ(SetBurnDoneEventCallback(nullptr, nullptr), ErrNotAllowed);
    EXPECT_EQ(Burn(), ErrNotAllowed);
    EXPECT_EQ(BurnDialog(0, 0, 0, u"", u""), ErrNotAllowed);
    EXPECT_EQ(GetMpegCount(), ErrNotAllowed);
    EXPECT_EQ(SetFXApp(0), ErrNotImplemented);
    EXPECT_EQ(GetBurnDoneEventCallback(nullptr), nullptr);

    int32_t length = 40;
    EXPECT_EQ(GetText(ErrBusy, buffer, &length), ErrNotAllowed);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(length, 0);
}

// Exports called with the arguments they check missing (a null drive name
// of a DA twin, a null path or out-pointer, handle 0).
struct MissingArgumentCall {
    const char* name;
    std::function<int32_t()> call;
};

std::vector<MissingArgumentCall> MissingArgumentCalls()
{
    static const ProjectOptions options{};
    static const DiscCopyParameters copy{};
    static const ImageCreateParameters image{};
    static const AudioGrabParameters grab{};
    static char16_t text[64];
    static int32_t number;
    static FileEntryRecord entry;
    static uint8_t bytes[2048];
    return {
        {"DABurnISOImage", [] { return DABurnISOImage(nullptr, u"/tmp/disc.iso", options); }},
        {"DACopyDisk", [] { return DACopyDisk(nullptr, copy); }},
        {"DACreateImage", [] { return DACreateImage(nullptr, image, 1); }},
        {"DAErase", [] { return DAErase(nullptr, 1, 0); }},
        {"DAGrabAudioTrack", [] { return DAGrabAudioTrack(nullptr, grab, 1, u"/tmp/track.mp3"); }},
        {"DASaveTrackToFile", [] { return DASaveTrackToFile(nullptr, 1, u"/tmp/track.wav", 0); }},
        {"DAPlayAudioTrack", [] { return DAPlayAudioTrack(nullptr, 1); }},
        {"DAImportFile", [] { return DAImportFile(nullptr, 1, u"\\a.txt", u"/tmp"); }},
        {"DAImportFileEx", [] { return DAImportFileEx(nullptr, 1, u"\\a.txt", u"/tmp", u"secret"); }},
        {"DAVerifyFile", [] { return DAVerifyFile(nullptr, 1, u"\\a.txt"); }},
        {"DAGetMediumFreedbId", [] { return DAGetMediumFreedbId(nullptr, text); }},
        {"DAReadCDText", [] { return DAReadCDText(nullptr, &number); }},
        {"ImportFile", [] { return ImportFile(1, nullptr, u"/tmp"); }},
        {"ImportFileEx", [] { return ImportFileEx(1, u"\\a.txt", nullptr, u""); }},
        {"OpenDiskSession", [] { return OpenDiskSession(-2, 1, nullptr, 0); }},
        {"DAOpenDiskSession", [] { return DAOpenDiskSession(nullptr, 1, &number, 0); }},
        {"CloseDiskSession", [] { return CloseDiskSession(0); }},
        {"OpenDirectory", [] { return OpenDirectory(1, u"\\", nullptr); }},
        {"ReadDirectory", [] { return ReadDirectory(0, 0, &entry); }},
        {"GetFileEntry", [] { return GetFileEntry(nullptr, &entry); }},
        {"DAReadFileContents",
         [] { return DAReadFileContents(nullptr, 1, u"\\a.txt", 0, 0, bytes, sizeof bytes, &number); }},
        {"GetFileAllocationTable", [] { return GetFileAllocationTable(1, u"\\a.txt", nullptr, nullptr); }},
        {"DAGetMaxReadSpeed", [] { return DAGetMaxReadSpeed(nullptr, &number); }},
    };
}

} // namespace

// A missing argument is looked at only once an engine exists: without one
// every export answers 1 first.
TEST_F(ExportsTest, MissingArgumentsGiveTwoAndNoEngineGivesOneFirst)
{
    for (const MissingArgumentCall& c : MissingArgumentCalls())
        EXPECT_EQ(c.call(), ErrBadParameter) << c.name;
    ASSERT_EQ(DeInitialize(), ErrNone);
    for (const MissingArgumentCall& c : MissingArgumentCalls())
        EXPECT_EQ(c.call(), ErrNotAllowed) << c.name;
    int32_t handle = -1;
    EXPECT_EQ(TagsFromNetworkDialog(0, &handle), ErrNotAllowed);
    EXPECT_EQ(handle, -1);
}

// The fastest read and write speeds are each the drive's own: F: reads at
// most at 4x DVD and writes at 16x.
TEST_F(ExportsTest, FastestReadAndWriteSpeedsAreEachTheirOwn)
{
    int32_t read = 0, write = 0;
    ASSERT_EQ(DAGetMaxReadSpeed(u"F:", &read), ErrNone);
    ASSERT_EQ(DAGetMaxBurnSpeed(u"F:", &write), ErrNone);
    EXPECT_EQ(read, 5540);
    EXPECT_GT(write, read);
    ASSERT_EQ(SetReadDevice(u"F:"), ErrNone);
    EXPECT_EQ(GetMaxReadSpeed(-2, &read), ErrNone);
    EXPECT_EQ(read, 5540);
}

// The dialog exports stay "not allowed" only until the process's first
// Initialize, so the calls run in a fresh copy of this program: tests
// before this one in the same process may have started an engine.
TEST(ExportsWithoutEngineTest, EveryCallAnswersNotAllowed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CallEveryKindWithoutEngine();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ExportsTest, InitializeAndDeInitializeOnlyOnce)
{
    EXPECT_EQ(Initialize(0, 0), ErrNotAllowed);
    EXPECT_EQ(DeInitialize(), ErrNone);
    EXPECT_EQ(DeInitialize(), ErrNotAllowed);
    EXPECT_EQ(Initialize(0, 0), ErrNone);
}

TEST_F(ExportsTest, GetTextByTheTextConvention)
{
    char16_t buffer[32];
    int32_t length = 0;
    EXPECT_EQ(GetText(ErrBusy, buffer, &length), ErrBufferTooSmall);
    EXPECT_EQ(length, 26);
    length = 27;
    EXPECT_EQ(GetText(ErrBusy, buffer, &length), ErrNone);
    EXPECT_EQ(std::u16string(buffer), kBusyText);
    EXPECT_EQ(GetText(ErrBusy, buffer, nullptr), ErrBadParameter);
}

// The text helpers of all four conventions, with the text of code 27
// (26 characters).
TEST(TextOutTest, FourConventions)
{
    using RavIZA::TextOut;
    const struct {
        TextOut convention;
        bool buffer;
        int32_t capacity;
        int result;
        int32_t lengthAfter;
        bool copied;
    } cases[] = {
        {TextOut::CapacityInLengthOut, true, 26, ErrBufferTooSmall, 26, false},
        {TextOut::CapacityInLengthOut, true, 27, ErrNone, 26, true},
        {TextOut::CapacityInLengthOut, false, 27, ErrBadParameter, 26, false},
        {TextOut::CapacityInSizeOut, true, 26, ErrBufferTooSmall, 27, false},
        {TextOut::CapacityInSizeOut, true, 27, ErrNone, 26, true},
        {TextOut::CapacityInSizeOut, false, 27, ErrBadParameter, 27, false},
        {TextOut::TextLookup, false, 100, ErrBufferTooSmall, 26, false},
        {TextOut::TextLookup, true, 27, ErrNone, 26, true},
        {TextOut::QueryFirst, false, 0, ErrNone, 27, false},
        {TextOut::QueryFirst, true, 26, ErrNotAllowed, 26, false},
        {TextOut::QueryFirst, true, 27, ErrNone, 27, true},
    };
    for (const auto& c : cases) {
        char16_t buffer[40];
        std::fill(std::begin(buffer), std::end(buffer), u'x');
        int32_t length = c.capacity;
        EXPECT_EQ(RavIZA::PutText(c.convention, kBusyText, c.buffer ? buffer : nullptr, &length), c.result)
            << static_cast<int>(c.convention) << " capacity " << c.capacity;
        EXPECT_EQ(length, c.lengthAfter) << static_cast<int>(c.convention) << " capacity " << c.capacity;
        EXPECT_EQ(std::u16string(buffer, 26) == kBusyText && buffer[26] == 0, c.copied);
    }
}

TEST_F(ExportsTest, InfoTextLevelIsCheckedAndTheOldRegistrationKept)
{
    auto callback = [](const char16_t*, int32_t, void*) {};
    int user = 0;
    EXPECT_EQ(SetInfoTextEventCallback(callback, 3, &user), ErrNone);
    EXPECT_EQ(SetInfoTextEventCallback(nullptr, 4, nullptr), ErrBadParameter);
    void* seen = nullptr;
    EXPECT_EQ(GetInfoTextEventCallback(&seen), +callback);
    EXPECT_EQ(seen, &user);
    EXPECT_EQ(ResetCallbacks(), ErrNone);
    EXPECT_EQ(GetInfoTextEventCallback(nullptr), nullptr);
}

TEST_F(ExportsTest, FixedBuffersAreNeverOverrun)
{
    TempDir dir;
    std::filesystem::path deep = dir.Path();
    while (deep.string().size() < 300)
        deep /= "folder-with-a-long-name";
    std::filesystem::create_directories(deep);
    const std::u16string wide = deep.u16string();
    EXPECT_EQ(SetTmpPath(wide.c_str()), ErrNone);
    EXPECT_EQ(SetTmpPath((wide + u"/").c_str()), ErrInvalidPath);
    EXPECT_EQ(SetTmpPath(u"/no/such/folder"), ErrInvalidPath);

    std::vector<char16_t> path(KESTROM_TMP_PATH_CHARS + 8, u'x');
    EXPECT_EQ(GetTmpPath(path.data()), ErrNone);
    EXPECT_EQ(std::u16string(path.data()), wide.substr(0, KESTROM_TMP_PATH_CHARS - 1));
    EXPECT_EQ(path[KESTROM_TMP_PATH_CHARS], u'x');

    const std::u16string longName(60, u'N');
    EXPECT_EQ(SetLanguage(longName.c_str(), u"missing.lng"), ErrInvalidPath);
    std::vector<char16_t> name(KESTROM_LANGUAGE_NAME_CHARS + 4, u'x');
    std::vector<char16_t> file(KESTROM_LANGUAGE_PATH_CHARS + 4, u'x');
    EXPECT_EQ(GetLanguage(name.data(), file.data()), ErrNone);
    EXPECT_EQ(std::u16string(name.data()), longName.substr(0, KESTROM_LANGUAGE_NAME_CHARS - 1));
    EXPECT_EQ(name[KESTROM_LANGUAGE_NAME_CHARS], u'x');
    EXPECT_EQ(file[0], u'\0');
    EXPECT_EQ(file[KESTROM_LANGUAGE_PATH_CHARS - 1], u'\0');
    EXPECT_EQ(file[KESTROM_LANGUAGE_PATH_CHARS], u'x');
}

TEST_F(ExportsTest, DeviceListFillsOnlyTheSlotsGiven)
{
    int32_t count = 0;
    EXPECT_EQ(GetDevices(nullptr, &count, 0), ErrNone);
    ASSERT_EQ(count, 2);

    std::vector<char16_t> slots(2 * KESTROM_DEVICE_NAME_CHARS, u'x');
    count = 1;
    EXPECT_EQ(GetDevices(slots.data(), &count, 0), ErrBufferTooSmall);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Slot(slots, 0).substr(0, 2), u"E:");
    EXPECT_EQ(slots[KESTROM_DEVICE_NAME_CHARS], u'x');

    count = 2;
    EXPECT_EQ(GetDevices(slots.data(), &count, 0), ErrNone);
    EXPECT_EQ(Slot(slots, 1).substr(0, 2), u"F:");
    EXPECT_EQ(GetDevices(slots.data(), nullptr, 0), ErrBadParameter);
}

TEST_F(ExportsTest, SelectionAndReadinessThroughTheCallFrame)
{
    char16_t name[64];
    int32_t length = 2;
    EXPECT_EQ(GetBurnDevice(name, &length), ErrBufferTooSmall);
    const int32_t needed = length;
    length = needed + 1;
    EXPECT_EQ(GetBurnDevice(name, &length), ErrNone);
    EXPECT_EQ(std::u16string(name).substr(0, 2), u"E:");

    EXPECT_EQ(AddBurnDevice(u"F:"), ErrNone);
    int32_t active = 0;
    EXPECT_EQ(GetActiveDevicesCount(&active), ErrNone);
    EXPECT_EQ(active, 2);
    EXPECT_EQ(SetBurnDevice(u"Q:"), ErrInvalidDevice);

    uint8_t ready = 0;
    EXPECT_EQ(IsDeviceReady(1, &ready), ErrNone);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(IsDeviceReady(2, &ready), ErrBadRequest);
    EXPECT_EQ(ready, 255);
    EXPECT_EQ(IsDeviceReady(-3, &ready), ErrBadRequest);
    EXPECT_EQ(DAIsDeviceReady(u"F:  [anything]", &ready), ErrNone);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(DAIsDeviceReady(u"Q:", &ready), ErrNotAllowed);
    EXPECT_EQ(ready, 255);
    EXPECT_EQ(DAIsDeviceReady(nullptr, &ready), ErrBadParameter);

    char16_t failed[8] = u"x";
    EXPECT_EQ(GetErrorDeviceName(failed, 0), ErrNotAllowed);
    EXPECT_EQ(GetErrorDeviceName(failed, 8), ErrNone);
    EXPECT_EQ(failed[0], u'\0');
}

namespace {

struct CallingHost {
    std::atomic<int> texts{0};
    std::atomic<int> refusedWhileBusy{0};
};

// A host that calls exports from inside the callbacks the event thread runs.
void InfoTextCallingExports(const char16_t*, int32_t, void* user)
{
    auto* host = static_cast<CallingHost*>(user);
    int32_t count = 0;
    if (GetActiveDevicesCount(&count) == ErrNone && RescanDevices() == ErrBusy)
        ++host->refusedWhileBusy;
    char16_t text[32];
    int32_t length = 32;
    GetText(ErrNoMedium, text, &length);
    ++host->texts;
}

void ProcessCallingExports(float, float, float, double, double, void*)
{
    uint8_t ready = 0;
    IsDeviceReady(0, &ready);
}

} // namespace

// The job thread queues events and progress while it holds the engine
// mutex; the host's callbacks call exports that take it. DeInitialize then
// stops the running job before the engine goes.
TEST_F(ExportsTest, CallbacksCallingExportsDuringAJobAndShutdownInTheMiddle)
{
    CallingHost host;
    ASSERT_EQ(SetInfoTextEventCallback(InfoTextCallingExports, 1, &host), ErrNone);
    ASSERT_EQ(SetProcessEventCallback(ProcessCallingExports, nullptr), ErrNone);
    RavIZA::Orbisk& engine = *GetEngine();
    float done = 0;
    auto task = std::make_unique<BlockingTask>([&engine, &done] {
        engine.Call([&] {
            engine.Events().OnInfoText(u"working", 1);
            done = done >= 1 ? 0 : done + 0.01f;
            engine.Events().SetProgress(done, 0.5f, 0.5f, 1, 2);
            return 0;
        });
    });
    ASSERT_EQ(engine.StartJob(MakeEngineJob(engine, std::move(task))), ErrNone);
    ASSERT_TRUE(WaitFor([&] { return host.texts.load() > 50; }));
    EXPECT_GT(host.refusedWhileBusy.load(), 0);

    // The step only ends when aborted: returning at all shows the abort.
    EXPECT_EQ(DeInitialize(), ErrNone);
    EXPECT_EQ(GetEngine(), nullptr);
}

namespace {

std::atomic<int> g_deInitializeFromCallback{-1};

void JobDoneCallingDeInitialize(void*)
{
    g_deInitializeFromCallback = DeInitialize();
}

} // namespace

// Shutting the engine down from its own event thread would wait for itself.
TEST_F(ExportsTest, DeInitializeFromAnEventCallbackIsRefused)
{
    ASSERT_EQ(SetJobDoneEventCallback(JobDoneCallingDeInitialize, nullptr), ErrNone);
    GetEngine()->Events().OnJobDone();
    ASSERT_TRUE(WaitFor([] { return g_deInitializeFromCallback.load() != -1; }));
    EXPECT_EQ(g_deInitializeFromCallback.load(), ErrNotAllowed);
    EXPECT_NE(GetEngine(), nullptr);
}

// Every drive operation resolves its drive the same way: a bad index gives
// 3 (out-values preset first), an unknown name 1, a missing argument 2;
// the tray and session commands take a missing name as one naming no drive.
TEST_F(ExportsTest, DriveOperationsRefuseWhatTheyCannotResolve)
{
    MediumInformation medium{};
    TrackInformation track{};
    int32_t speed = 7;
    EXPECT_EQ(GetMediumInformation(5, &medium), ErrBadRequest);
    EXPECT_EQ(DAGetMediumInformation(u"Q:", &medium), ErrNotAllowed);
    EXPECT_EQ(DAGetMediumInformation(nullptr, &medium), ErrBadParameter);
    EXPECT_EQ(GetMediumInformation(0, nullptr), ErrBadParameter);
    EXPECT_EQ(GetTrackInformation(-3, 1, &track), ErrBadRequest);
    EXPECT_EQ(GetMaxBurnSpeed(4, &speed), ErrBadRequest);
    EXPECT_EQ(speed, -1);
    EXPECT_EQ(SetRegionalCode(0, 7), ErrBadParameter);
    EXPECT_EQ(DALockMedium(nullptr, 1), ErrBadParameter);
    EXPECT_EQ(DAEjectDevice(nullptr), ErrNotAllowed);
    EXPECT_EQ(DACloseDevice(nullptr), ErrNotAllowed);
    EXPECT_EQ(DACloseSession(nullptr), ErrNotAllowed);
    EXPECT_EQ(LockMedium(0, 1), ErrNone);
    EXPECT_EQ(LockMedium(0, 0), ErrNone);
}

// A released handle stays dead; the next one is a new number.
TEST_F(ExportsTest, CapabilityHandlesAreNeverReused)
{
    int32_t first = -1, second = -1;
    ASSERT_EQ(GetDeviceCapabilitiesHandle(0, &first), ErrNone);
    uint8_t present = 9;
    EXPECT_EQ(AnalyseDeviceCapability(first, 0x00080000, 0, &present), ErrNone); // writes CD-R
    EXPECT_EQ(present, 1);
    EXPECT_EQ(AnalyseDeviceCapability(first, 0x00800000, 0, &present), ErrNone); // writes DVD-RAM
    EXPECT_EQ(present, 0);
    EXPECT_EQ(AnalyseDeviceCapability(first, 0, 0x10000, &present), ErrCapabilityName);
    EXPECT_EQ(ReleaseDeviceCapabilities(first), ErrNone);
    ASSERT_EQ(DAGetDeviceCapabilitiesHandle(u"E:", &second), ErrNone);
    EXPECT_NE(second, first);
    EXPECT_EQ(AnalyseDeviceCapability(first, 1, 0xFFFF, &present), ErrInvalidHandle);
    EXPECT_EQ(ReleaseDeviceCapabilities(-1), ErrInvalidHandle);
    EXPECT_EQ(ReleaseDeviceCapabilities(second), ErrNone);
}

// The fastest speed, once chosen, reads as 0 without asking the drive; a
// speed given in KB/s reads back as what the drive then reports.
TEST_F(ExportsTest, ChosenSpeedsReadBack)
{
    int32_t fastest = 0, current = -5;
    ASSERT_EQ(GetMaxBurnSpeed(0, &fastest), ErrNone);
    ASSERT_GT(fastest, 0);
    EXPECT_EQ(SetBurnSpeed(-1, 0), ErrNone);
    EXPECT_EQ(GetBurnSpeed(-1, &current), ErrNone);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(DASetBurnSpeed(u"E:", fastest), ErrNone);
    EXPECT_EQ(GetBurnSpeed(0, &current), ErrNone);
    EXPECT_EQ(current, fastest);

    float factor = 0;
    EXPECT_EQ(ConvertSpeedFromKBPerSec(2770, &factor), ErrNone); // DVD+R in the burn device
    EXPECT_FLOAT_EQ(factor, 2.0f);
    EXPECT_EQ(DAConvertSpeedFromKBPerSec(u"Q:", 2770, &factor), ErrNotAllowed);
}

// The tray opens and closes through either family; an open tray holds no
// medium for the queries that need one.
TEST_F(ExportsTest, TrayOpensAndClosesAgain)
{
    ASSERT_EQ(AddBurnDevice(u"F:"), ErrNone);
    ASSERT_EQ(EjectDevice(1), ErrNone);
    uint8_t ready = 9;
    EXPECT_EQ(DAIsDeviceReady(u"F:", &ready), ErrNone);
    EXPECT_EQ(ready, 0);
    MediumInformation medium{};
    EXPECT_EQ(DAGetMediumInformation(u"F:", &medium), ErrNoMedium);
    EXPECT_EQ(DACloseDevice(u"F:"), ErrNone);
    // The first command after loading reports the medium change.
    for (int attempt = 0; attempt < 3 && ready != 1; ++attempt)
        EXPECT_EQ(IsDeviceReady(1, &ready), ErrNone);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(GetMediumInformation(1, &medium), ErrNone);
    EXPECT_EQ(std::u16string(medium.MediumName), u"DVD+RW");
    const int type = medium.MediumType; // a copy: EXPECT_EQ binds references, the record is packed
    EXPECT_EQ(type, 10);
}
