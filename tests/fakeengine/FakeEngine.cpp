// A stand-in for libKestrom.so for the wrapper's tests: it exports every
// name of the engine header, logs the calls the tests look at with their
// arguments, answers configured codes, and fires events on threads of its
// own. The other names are FakeEngineStubs.cpp's.
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/support/public/kestrom.h"
#include "tests/fakeengine/FakeEngineControl.h"
#include "tests/fakeengine/FakeEngineState.h"

// C linkage keeps the names unmangled and default visibility keeps them exported, so dlsym finds
// them by their plain names.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

using FakeEngine::Narrow;

namespace {

// Guards the results, the log, the device names and the callbacks. It isn't recursive and Record
// takes it, so an export must not call Log while holding it.
std::mutex g_lock;
// Keyed by export name, or by "CreateProject:<type>" for a single project type. A missing key
// counts as 0.
std::map<std::string, std::int32_t> g_results;
std::string g_log;
std::vector<std::u16string> g_devices;
std::u16string g_burnDevice;
std::u16string g_readDevice;
// Holds one detached event at a time. Assigning to a thread that is still joinable terminates the
// process, so DeInitialize has to come between two FireDetached calls.
std::thread g_detached;

// Each callback is paired with the user pointer it was registered with. FAKE_REGISTER builds the
// second name by adding "User" to the first, so a new pair has to follow that pattern.
struct Callbacks {
    InfoTextEventCallback infoText = nullptr;
    ProcessEventCallback process = nullptr;
    BurnDoneEventCallback burnDone = nullptr;
    FinalizeEventCallback finalize = nullptr;
    RAWDataEventCallback rawData = nullptr;
    VideoScanDoneEventCallback videoScanDone = nullptr;
    AddFileEventCallback addFile = nullptr;
    JobDoneEventCallback jobDone = nullptr;
    void* infoTextUser = nullptr;
    void* processUser = nullptr;
    void* burnDoneUser = nullptr;
    void* finalizeUser = nullptr;
    void* rawDataUser = nullptr;
    void* videoScanDoneUser = nullptr;
    void* addFileUser = nullptr;
    void* jobDoneUser = nullptr;
} g_callbacks;

// Writes the arguments with commas between them, so Log("LockMedium", 1, 0) records
// "LockMedium(1,0)". The bare name is also the key for the configured result, which becomes the
// return value.
template <class... Args>
std::int32_t Log(const char* name, Args... args)
{
    std::ostringstream line;
    line << name << '(';
    // Empty before the first argument and a comma from then on. A call without arguments never
    // uses it, hence the attribute.
    [[maybe_unused]] const char* separator = "";
    ((line << separator << args, separator = ","), ...);
    line << ')';
    return FakeEngine::Record(line.str(), name);
}

// Does no length check: the buffer must have room for the text and one more character for the
// terminator.
void Put(const std::u16string& text, char16_t* buffer)
{
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
}

// Runs the callback on the calling thread; Fire and FireDetached supply the thread. An unknown
// event name and an event without a callback both give -1.
std::int32_t FireNow(const std::string& event, const char16_t* text, std::int32_t number)
{
    // The callbacks are copied under the lock and called after it is released. A callback may call
    // back into an export that logs, which would deadlock if the lock were still held.
    Callbacks c;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        c = g_callbacks;
    }
    if (event == "InfoText" && c.infoText)
        c.infoText(text, number, c.infoTextUser);
    else if (event == "Process" && c.process)
        c.process(static_cast<float>(number), 50.0f, 25.0f, 1024.0, 2048.0, c.processUser);
    else if (event == "BurnDone" && c.burnDone)
        c.burnDone(text, c.burnDoneUser);
    else if (event == "Finalize" && c.finalize)
        c.finalize(c.finalizeUser);
    else if (event == "JobDone" && c.jobDone)
        c.jobDone(c.jobDoneUser);
    else if (event == "AddFile" && c.addFile)
        c.addFile(text, u"J", u"I", u"U", 1.5, 10.0, c.addFileUser);
    else if (event == "VideoScanDone" && c.videoScanDone) {
        VideoFormat format{};
        // Only the low eight bits of the number survive: 1 stays 1, 256 becomes 0.
        format.Refused = static_cast<std::uint8_t>(number);
        format.Width = 720;
        c.videoScanDone(text, nullptr, 0, format, c.videoScanDoneUser);
    } else if (event == "RAWData" && c.rawData) {
        // The number goes in as the initial read count, and the callback may change it through the
        // pointer.
        std::int32_t read = number;
        char buffer[16] = {};
        const std::int32_t answer = c.rawData(7, buffer, sizeof buffer, &read, c.rawDataUser);
        // Packs both outcomes into one number: answer 2 with 16 bytes read gives 2016. They can be
        // told apart as long as the read count stays between 0 and 999.
        return answer * 1000 + read;
    } else
        return -1;
    return 0;
}

} // namespace

namespace FakeEngine {

// Appends the line whatever the result will be, so calls set to fail show up in the log too. The
// lookup uses the bare name, not the line with its arguments.
std::int32_t Record(const std::string& call, const char* name)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_log += call + "\n";
    const auto found = g_results.find(name);
    return found == g_results.end() ? 0 : found->second;
}

// Looks a result up without logging, for keys that are not calls of their own.
std::int32_t ResultOf(const std::string& name)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const auto found = g_results.find(name);
    return found == g_results.end() ? 0 : found->second;
}

} // namespace FakeEngine

// ---- Control

FAKE_EXPORT void FakeEngine_Reset()
{
    {
        // Callbacks go as well, so an event fired after a reset answers -1 until one is registered
        // again. A detached thread is not joined here.
        std::lock_guard<std::mutex> guard(g_lock);
        g_results.clear();
        g_log.clear();
        g_devices.clear();
        g_burnDevice.clear();
        g_readDevice.clear();
        g_callbacks = Callbacks();
    }
    // Outside the log's lock: disc calls take the disc lock and then log.
    FakeEngine::ResetDisc();
    FakeEngine::ResetSessionTree();
}

FAKE_EXPORT void FakeEngine_SetResult(const char* name, std::int32_t code)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Replaces an earlier code for the same name and stays in force until the reset.
    g_results[name] = code;
}

FAKE_EXPORT const char* FakeEngine_CallLog()
{
    // The pointer handed out refers to this copy, so calls logged later don't disturb it. It holds
    // until the next FakeEngine_CallLog, which overwrites the copy.
    static std::string copy;
    std::lock_guard<std::mutex> guard(g_lock);
    copy = g_log;
    return copy.c_str();
}

FAKE_EXPORT void FakeEngine_SetDevices(const char* names, const char* burnDeviceText)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_devices.clear();
    std::u16string current;
    // Characters are widened one by one, so names should be plain ASCII. "E: A B|~F: C D" gives
    // two entries, and the '~' stays in the stored name for GetDevices to interpret.
    for (const char* p = names; *p; ++p) {
        if (*p == '|') {
            g_devices.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char16_t>(*p));
        }
    }
    // The last name has no '|' after it and is added here. A trailing '|' therefore adds no empty
    // device, though two in a row do.
    if (!current.empty())
        g_devices.push_back(current);
    g_burnDevice.assign(burnDeviceText, burnDeviceText + std::char_traits<char>::length(burnDeviceText));
}

FAKE_EXPORT std::int32_t FakeEngine_Fire(const char* event, const char16_t* text, std::int32_t number)
{
    std::int32_t answer = -1;
    // Capturing by reference works only because the join below comes before the return: the locals
    // and the caller's pointers outlive the thread.
    std::thread engineThread([&] { answer = FireNow(event, text, number); });
    engineThread.join();
    return answer;
}

FAKE_EXPORT void FakeEngine_FireDetached(const char* event, const char16_t* text, std::int32_t number)
{
    // The thread may outlast the caller's strings, so it gets copies. A null text reaches the
    // callback as an empty string here, while FakeEngine_Fire passes the null on.
    const std::string name = event;
    const std::u16string copy = text ? text : u"";
    g_detached = std::thread([name, copy, number] { FireNow(name, copy.c_str(), number); });
}

// ---- Engine life, settings, texts

FAKE_EXPORT int32_t Initialize(int32_t interfaceMode, int32_t imageDevice)
{
    return Log("Initialize", interfaceMode, imageDevice);
}

FAKE_EXPORT int32_t DeInitialize(void)
{
    // Like the engine: the shutdown waits for its event thread.
    if (g_detached.joinable())
        g_detached.join();
    // Logged after the join, so whatever the detached callback logged stands before this line.
    return Log("DeInitialize");
}

FAKE_EXPORT int32_t SetTmpPath(const char16_t* path)
{
    return Log("SetTmpPath", Narrow(path));
}

FAKE_EXPORT int32_t SetLanguage(const char16_t* name, const char16_t* path)
{
    return Log("SetLanguage", Narrow(name), Narrow(path));
}

FAKE_EXPORT int32_t GetText(int32_t code, char16_t* buffer, int32_t* length)
{
    // A configured failure returns before the buffer or the length is touched.
    const std::int32_t result = Log("GetText", code);
    if (result != 0)
        return result;
    std::string text = "text of " + std::to_string(code);
    const std::u16string wide(text.begin(), text.end());
    // The length must exceed the text because of the terminator: "text of 7" has 9 characters, so
    // 10 is enough and 9 answers 26. The length written back leaves the terminator out.
    if (!buffer || static_cast<std::int32_t>(wide.size()) >= *length)
        return 26;
    Put(wide, buffer);
    *length = static_cast<int32_t>(wide.size());
    return 0;
}

FAKE_EXPORT int32_t EnableImageDevice(int32_t enable)
{
    return Log("EnableImageDevice", enable);
}

FAKE_EXPORT int32_t EnableMCNDisabling(int32_t enable)
{
    return Log("EnableMCNDisabling", enable);
}

FAKE_EXPORT int32_t GetASPI(int32_t* mode)
{
    *mode = 2;
    // The mode reads 2 even when a failure is configured, and whatever SetASPI was given.
    return Log("GetASPI");
}

FAKE_EXPORT int32_t SetASPI(int32_t mode)
{
    return Log("SetASPI", mode);
}

// ---- Event registration

#define FAKE_REGISTER(Name, Type, slot)                                                                                \
    FAKE_EXPORT int32_t Set##Name##EventCallback(Type callback, void* user)                                            \
    {                                                                                                                  \
        {                                                                                                              \
            std::lock_guard<std::mutex> guard(g_lock);                                                                 \
            g_callbacks.slot = callback;                                                                               \
            g_callbacks.slot##User = user;                                                                             \
        }                                                                                                              \
        return Log("Set" #Name "EventCallback");                                                                       \
    }
// Drops the callback after logging the registration. FireNow has no branch for these events, so
// firing one answers -1.
#define FAKE_REGISTER_ONLY(Name, Type)                                                                                 \
    FAKE_EXPORT int32_t Set##Name##EventCallback(Type, void*)                                                          \
    {                                                                                                                  \
        return Log("Set" #Name "EventCallback");                                                                       \
    }

// Written out by hand because this registration takes a level besides the callback. The level
// appears in the log but does not filter events.
FAKE_EXPORT int32_t SetInfoTextEventCallback(InfoTextEventCallback callback, int32_t level, void* user)
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_callbacks.infoText = callback;
        g_callbacks.infoTextUser = user;
    }
    return Log("SetInfoTextEventCallback", level);
}
// The lock taken in the macro ends with its inner block, before Log takes it again.
FAKE_REGISTER(Process, ProcessEventCallback, process)
FAKE_REGISTER(BurnDone, BurnDoneEventCallback, burnDone)
FAKE_REGISTER(Finalize, FinalizeEventCallback, finalize)
FAKE_REGISTER(RAWData, RAWDataEventCallback, rawData)
FAKE_REGISTER(VideoScanDone, VideoScanDoneEventCallback, videoScanDone)
FAKE_REGISTER(AddFile, AddFileEventCallback, addFile)
FAKE_REGISTER(JobDone, JobDoneEventCallback, jobDone)
FAKE_REGISTER_ONLY(BurnFile, BurnFileEventCallback)
FAKE_REGISTER_ONLY(EraseDone, EraseDoneEventCallback)
FAKE_REGISTER_ONLY(CreateDir, CreateDirEventCallback)
FAKE_REGISTER_ONLY(RemoveFile, RemoveFileEventCallback)
FAKE_REGISTER_ONLY(AudioDecodeDone, AudioDecodeDoneEventCallback)
FAKE_REGISTER_ONLY(VideoScanner, VideoScannerEventCallback)
FAKE_REGISTER_ONLY(StartVerify, StartVerifyEventCallback)
FAKE_REGISTER_ONLY(VerifyFile, VerifyFileEventCallback)
FAKE_REGISTER_ONLY(VerifyError, VerifyErrorEventCallback)
FAKE_REGISTER_ONLY(VerifyDone, VerifyDoneEventCallback)
FAKE_REGISTER_ONLY(VerifySector, VerifySectorEventCallback)

// Says whether a callback was set or taken away.
FAKE_EXPORT int32_t SetCompareFilesForArrangementEventCallback(CompareFilesForArrangementEventCallback callback, void*)
{
    // A pointer value would differ from run to run, so the log gets a fixed word instead.
    return Log("SetCompareFilesForArrangementEventCallback", callback ? "set" : "none");
}

// ---- Devices

FAKE_EXPORT int32_t GetDevices(char16_t* buffer, int32_t* count, int32_t writersOnly)
{
    // Logs the capacity the caller passed in, before the count is overwritten with the number of
    // devices.
    const std::int32_t result = Log("GetDevices", *count, writersOnly);
    if (result != 0)
        return result;
    std::lock_guard<std::mutex> guard(g_lock);
    std::int32_t names = 0;
    for (const std::u16string& device : g_devices) {
        // The mark is for the fake alone; it is cut off before the name reaches the caller.
        const bool readerOnly = !device.empty() && device[0] == u'~';
        if (readerOnly && writersOnly)
            continue;
        // Names beyond the capacity are counted but not written. With three matching devices and a
        // capacity of 1, one name is filled in and the count comes back as 3, so a capacity of 0
        // simply asks for the number.
        if (names < *count)
            Put(readerOnly ? device.substr(1) : device, buffer + names * KESTROM_DEVICE_NAME_CHARS);
        ++names;
    }
    *count = names;
    return 0;
}

FAKE_EXPORT int32_t GetBurnDevice(char16_t* buffer, int32_t* length)
{
    // Unlike in GetText, a configured code does not stop the text from being filled in; it is
    // returned at the end. A buffer that is too short answers 26 instead of that code.
    const std::int32_t result = Log("GetBurnDevice", *length);
    std::lock_guard<std::mutex> guard(g_lock);
    if (static_cast<std::int32_t>(g_burnDevice.size()) >= *length)
        return 26;
    Put(g_burnDevice, buffer);
    *length = static_cast<int32_t>(g_burnDevice.size());
    return result;
}

FAKE_EXPORT int32_t SetBurnDevice(const char16_t* name)
{
    return Log("SetBurnDevice", Narrow(name));
}

FAKE_EXPORT int32_t SetReadDevice(const char16_t* name)
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Kept for GetDeviceInformation, which splits it. A null name empties it.
        g_readDevice = name ? name : u"";
    }
    return Log("SetReadDevice", Narrow(name));
}

// The read device's name "E: VENDOR PRODUCT" split into its identifiers.
FAKE_EXPORT int32_t GetDeviceInformation(int32_t device, char16_t* vendor, char16_t* product, char16_t* revision)
{
    const std::int32_t result = Log("GetDeviceInformation", device);
    std::lock_guard<std::mutex> guard(g_lock);
    // Skips the three characters of "E: ". A name of three characters or fewer leaves the
    // identifiers empty.
    const std::u16string rest = g_readDevice.size() > 3 ? g_readDevice.substr(3) : u"";
    const std::size_t blank = rest.find(u' ');
    // For "VENDOR PRODUCT" the blank is at 6, giving "VENDOR" and "PRODUCT". Without a blank, find
    // returns the largest size_t, so the minimum is 8: the vendor takes up to eight characters and
    // the product stays empty.
    const std::u16string vendorText = rest.substr(0, std::min<std::size_t>(blank, 8));
    const std::u16string productText = blank == std::u16string::npos ? u"" : rest.substr(blank + 1, 16);
    Put(vendorText, vendor);
    Put(productText, product);
    Put(u"1.00", revision);
    return result;
}

FAKE_EXPORT int32_t RescanDevices(void)
{
    return Log("RescanDevices");
}

FAKE_EXPORT int32_t EjectDevice(int32_t device)
{
    return Log("EjectDevice", device);
}

FAKE_EXPORT int32_t LockMedium(int32_t device, int32_t lock)
{
    return Log("LockMedium", device, lock);
}

// Factor = KB/s / 100, so tests pick halves directly.
FAKE_EXPORT int32_t ConvertSpeedFromKBPerSec(int32_t kbPerSec, float* factor)
{
    *factor = static_cast<float>(kbPerSec) / 100.0f;
    return Log("ConvertSpeedFromKBPerSec", kbPerSec);
}

FAKE_EXPORT int32_t GetBurnSpeed(int32_t device, int32_t* kbPerSec)
{
    *kbPerSec = 5540;
    // A fixed speed that SetBurnSpeed does not change. It differs from the read speed of 2770, so
    // mixing up the two queries shows.
    return Log("GetBurnSpeed", device);
}

FAKE_EXPORT int32_t SetBurnSpeed(int32_t device, int32_t kbPerSec)
{
    return Log("SetBurnSpeed", device, kbPerSec);
}

FAKE_EXPORT int32_t GetReadSpeed(int32_t device, int32_t* kbPerSec)
{
    *kbPerSec = 2770;
    return Log("GetReadSpeed", device);
}

FAKE_EXPORT int32_t SetReadSpeed(int32_t device, int32_t kbPerSec)
{
    return Log("SetReadSpeed", device, kbPerSec);
}

// ---- Projects and jobs

FAKE_EXPORT int32_t CreateProject(int32_t projectType, int32_t session)
{
    // A code set for "CreateProject" wins; only when it is 0 does the key with the type, such as
    // "CreateProject:3", decide. The second lookup doesn't log, so the call leaves one line.
    const int32_t code = Log("CreateProject", projectType, session);
    return code != 0 ? code : FakeEngine::ResultOf("CreateProject:" + std::to_string(projectType));
}

FAKE_EXPORT int32_t DeleteProject(void)
{
    return Log("DeleteProject");
}

FAKE_EXPORT int32_t AudioFileStop(void)
{
    return Log("AudioFileStop");
}

FAKE_EXPORT int32_t GetVerify(uint8_t* verify)
{
    *verify = 1;
    // Reports 1 regardless of earlier SetVerify calls, which are only logged.
    return Log("GetVerify");
}

FAKE_EXPORT int32_t SetVerify(int32_t verify)
{
    return Log("SetVerify", verify);
}

FAKE_EXPORT int32_t SetFileAttr(const char16_t* path, int32_t attributes)
{
    return Log("SetFileAttr", Narrow(path), attributes);
}

FAKE_EXPORT uint8_t IsValidVideoTsFolder(const char16_t* folder)
{
    // The configured code is the answer itself here, not an error code, so the default says 0. The
    // cast keeps the low eight bits.
    return static_cast<uint8_t>(Log("IsValidVideoTsFolder", Narrow(folder)));
}
