// The dialogs' engine over the exported operations, and the events a
// dialog takes over: the host's registrations are kept in one process-wide
// set of slots while a dialog is open; each event goes to the host's own
// callback first and then to the dialog.
#include "engine/api/dialogs/ExportDialogEngine.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

#include "engine/api/CddbOperations.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/support/errors/EngineErrors.h"

namespace RavIZA::Dialogs {

namespace {

using Event = EventDispatcher::Event;

// Building a string from a null pointer is undefined, so null becomes the empty text, which the
// dialogs' done handlers can read as "no error".
std::u16string Plain(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

// Names of the slots of GetDevices and GetBurnDevices.
template <class Lister>
std::vector<std::u16string> NameSlots(Lister lister)
{
    // The first call passes no buffer and only asks for the count; the second fills a buffer of
    // that many fixed-size slots. A failure of either call, or a count of zero or less, gives an
    // empty list.
    int32_t count = 0;
    if (lister(nullptr, &count) != ErrNone || count <= 0)
        return {};
    std::vector<char16_t> slots(static_cast<std::size_t>(count) * KESTROM_DEVICE_NAME_CHARS);
    if (lister(slots.data(), &count) != ErrNone)
        return {};
    std::vector<std::u16string> names;
    // Slot i starts at i * KESTROM_DEVICE_NAME_CHARS, and each name is read up to its terminating
    // zero.
    for (int32_t i = 0; i < count; ++i)
        names.emplace_back(slots.data() + static_cast<std::size_t>(i) * KESTROM_DEVICE_NAME_CHARS);
    return names;
}

// The host's registrations while a dialog holds the events; the lock is
// held while a dialog handler runs, so unhooking waits for one in flight.
struct EventHook {
    // Guards the three members below, which the dialog's thread changes while event threads read
    // them.
    std::mutex lock;
    IDialogEvents* dialog = nullptr;
    // Indexed by the event's number; both arrays start out null, which stands for "the host
    // registered nothing".
    std::array<EventDispatcher::AnyCallback, static_cast<std::size_t>(Event::Count)> callbacks{};
    std::array<void*, static_cast<std::size_t>(Event::Count)> userData{};

    // Copies the callback and its user data together under the lock, then releases it, so the
    // host's code runs without the lock held. The callback is stored type-erased: Callback must be
    // the type belonging to the event, as the cast checks nothing.
    template <class Callback>
    Callback Host(Event event, void*& data)
    {
        std::lock_guard<std::mutex> guard(lock);
        data = userData[static_cast<std::size_t>(event)];
        return reinterpret_cast<Callback>(callbacks[static_cast<std::size_t>(event)]);
    }
    // Passes the event on only while a dialog is hooked. The handler runs under a mutex that is
    // not recursive, so a dialog handler that called HookEvents from here would block itself;
    // handlers should only post work and return.
    template <class Handler>
    void ToDialog(Handler&& handler)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (dialog)
            handler(*dialog);
    }
};

// The taken-over callbacks are plain functions with no object of their own, so they find the
// shared slots here. A function-local static is built once, on first use, even when several
// threads arrive together.
EventHook& Hook()
{
    static EventHook hook;
    return hook;
}

// The pattern of the callbacks below: fetch the host's registration, call it with the host's own
// user data, then tell the dialog. The unnamed last parameter is the null that HookEvents
// registered. The cache level goes to the host alone, as the dialog interface has no place for it.
void OnProcess(float percent, float buffer, float cache, double written, double total, void*)
{
    void* data = nullptr;
    if (auto host = Hook().Host<ProcessEventCallback>(Event::Process, data))
        host(percent, buffer, cache, written, total, data);
    Hook().ToDialog([&](IDialogEvents& d) { d.OnProgress(percent, buffer, written, total); });
}

// The host gets the original pointer, which may be null, while the dialog gets a string of its
// own.
void OnEraseDone(const char16_t* errorText, void*)
{
    void* data = nullptr;
    if (auto host = Hook().Host<EraseDoneEventCallback>(Event::EraseDone, data))
        host(errorText, data);
    Hook().ToDialog([&](IDialogEvents& d) { d.OnEraseDone(Plain(errorText)); });
}

void OnFinalize(void*)
{
    void* data = nullptr;
    if (auto host = Hook().Host<FinalizeEventCallback>(Event::Finalize, data))
        host(data);
    Hook().ToDialog([&](IDialogEvents& d) { d.OnFinalize(); });
}

void OnBurnDone(const char16_t* errorText, void*)
{
    void* data = nullptr;
    if (auto host = Hook().Host<BurnDoneEventCallback>(Event::BurnDone, data))
        host(errorText, data);
    Hook().ToDialog([&](IDialogEvents& d) { d.OnBurnDone(Plain(errorText)); });
}

void OnJobDone(void*)
{
    void* data = nullptr;
    if (auto host = Hook().Host<JobDoneEventCallback>(Event::JobDone, data))
        host(data);
    Hook().ToDialog([&](IDialogEvents& d) { d.OnJobDone(); });
}

// The file name and the error code stop at the host; the dialog is told just the error text.
void OnAudioDecodeDone(const char16_t* fileName, const char16_t* errorText, int32_t errorCode, void*)
{
    void* data = nullptr;
    if (auto host = Hook().Host<AudioDecodeDoneEventCallback>(Event::AudioDecodeDone, data))
        host(fileName, errorText, errorCode, data);
    Hook().ToDialog([&](IDialogEvents& d) { d.OnAudioDecodeDone(Plain(errorText)); });
}

void OnInfoText(const char16_t* text, int32_t level, void*)
{
    void* data = nullptr;
    if (auto host = Hook().Host<InfoTextEventCallback>(Event::InfoText, data))
        host(text, level, data);
    Hook().ToDialog([&](IDialogEvents& d) { d.OnInfoText(Plain(text)); });
}

void OnStartVerify(void*)
{
    void* data = nullptr;
    if (auto host = Hook().Host<StartVerifyEventCallback>(Event::StartVerify, data))
        host(data);
    Hook().ToDialog([&](IDialogEvents& d) { d.OnStartVerify(); });
}

void OnVerifyFile(const char16_t* fileName, void*)
{
    void* data = nullptr;
    if (auto host = Hook().Host<VerifyFileEventCallback>(Event::VerifyFile, data))
        host(fileName, data);
    Hook().ToDialog([&](IDialogEvents& d) { d.OnVerifyFile(Plain(fileName)); });
}

// The dialog interface has no handler for this event, so it is only forwarded to the host.
void OnVerifyError(const char16_t* fileName, const char16_t* errorText, void*)
{
    void* data = nullptr;
    if (auto host = Hook().Host<VerifyErrorEventCallback>(Event::VerifyError, data))
        host(fileName, errorText, data);
}

struct Takeover {
    Event event;
    EventDispatcher::AnyCallback callback;
};

// HookEvents walks this table three times: to save the host's registrations, to replace them and
// to restore them. An event left out stays with the host and never reaches the dialog. The casts
// hide a wrong signature from the compiler, so each function must match its event's callback type
// exactly.
const std::array<Takeover, 10> kTakenEvents = {{
    {Event::Process, reinterpret_cast<EventDispatcher::AnyCallback>(&OnProcess)},
    {Event::EraseDone, reinterpret_cast<EventDispatcher::AnyCallback>(&OnEraseDone)},
    {Event::Finalize, reinterpret_cast<EventDispatcher::AnyCallback>(&OnFinalize)},
    {Event::BurnDone, reinterpret_cast<EventDispatcher::AnyCallback>(&OnBurnDone)},
    {Event::JobDone, reinterpret_cast<EventDispatcher::AnyCallback>(&OnJobDone)},
    {Event::AudioDecodeDone, reinterpret_cast<EventDispatcher::AnyCallback>(&OnAudioDecodeDone)},
    {Event::InfoText, reinterpret_cast<EventDispatcher::AnyCallback>(&OnInfoText)},
    {Event::StartVerify, reinterpret_cast<EventDispatcher::AnyCallback>(&OnStartVerify)},
    {Event::VerifyFile, reinterpret_cast<EventDispatcher::AnyCallback>(&OnVerifyFile)},
    {Event::VerifyError, reinterpret_cast<EventDispatcher::AnyCallback>(&OnVerifyError)},
}};

// Whether the drive reports a disc in its media event status; nothing when
// it does not answer the media class.
std::optional<bool> MediumPresent(DrvLib::MMDevice& drive)
{
    // Classes are requested as bits, and bit 4 (0x10) is the media class; the reply names the
    // class by its number, hence the comparison with 4 below.
    constexpr uint8_t kMediaClass = 0x10;
    constexpr uint8_t kNoEventAvailable = 0x80;
    constexpr uint8_t kMediaPresent = 0x02;
    // Room for the four-byte reply header and one four-byte event descriptor.
    DrvLib::ScsiBuffer status(8);
    if (!drive.GetEventStatusNotification(kMediaClass, status))
        return std::nullopt;
    const uint8_t* reply = status.Data();
    // The low three bits of byte 2 hold the class and the top bit says that no event data follows.
    // 0x04 is accepted, 0x84 is not, and any other class tells nothing about the disc.
    if ((reply[2] & kNoEventAvailable) || (reply[2] & 0x07) != 4)
        return std::nullopt;
    // Byte 5 is the media status: 0x02 gives true, while 0x01, an open tray without a disc, gives
    // false.
    return (reply[5] & kMediaPresent) != 0;
}

} // namespace

// Gives the events back if a dialog did not; after a proper unhook this does nothing.
ExportDialogEngine::~ExportDialogEngine()
{
    HookEvents(nullptr);
}

std::u16string ExportDialogEngine::Text(int code)
{
    return m_engine.Events().Texts().Text(code).WideStr();
}

std::vector<std::u16string> ExportDialogEngine::WriterDevices()
{
    return NameSlots([](char16_t* buffer, int32_t* count) { return GetDevices(buffer, count, 1); });
}

std::vector<std::u16string> ExportDialogEngine::BurnDevices()
{
    return NameSlots([](char16_t* buffer, int32_t* count) { return GetBurnDevices(buffer, count); });
}

int ExportDialogEngine::SetBurnDevice(const std::u16string& name)
{
    // The leading :: is needed here and in the other members that share a name with an exported
    // function. Without it the call would find this member again, turn the pointer back into a
    // string and recurse without end.
    return ::SetBurnDevice(name.c_str());
}

int ExportDialogEngine::AddBurnDevice(const std::u16string& name)
{
    return ::AddBurnDevice(name.c_str());
}

int ExportDialogEngine::RemoveBurnDevice(const std::u16string& name)
{
    return ::RemoveBurnDevice(name.c_str());
}

std::optional<bool> ExportDialogEngine::MediumReady(const std::u16string& device)
{
    // The drive's media event status tells without a failing command (and a
    // line in the log) for every look at an empty drive.
    std::optional<bool> present;
    // The lambda reports success even if the drive gave no usable answer, since that outcome
    // travels in "present". If the device cannot be had and the lambda never runs, "present" stays
    // empty, which callers read as "cannot be told".
    m_engine.WithNamedDevice(KString(device.c_str()), false, [&](DrvLib::MMDevice& drive) {
        present = MediumPresent(drive);
        return static_cast<int>(ErrNone);
    });
    return present;
}

int ExportDialogEngine::RescanDevices()
{
    return ::RescanDevices();
}

int ExportDialogEngine::PossibleBurnSpeeds(std::vector<SpeedEntry>& speeds)
{
    constexpr int32_t kMostSpeeds = 20;
    // Entries are preset to -1 so that a slot the call leaves alone does not look like a real
    // speed.
    speeds.assign(kMostSpeeds, SpeedEntry{-1.0f, -1, {}});
    // Goes in as the capacity and is read afterwards as the number of entries filled.
    int32_t count = kMostSpeeds;
    const int code = GetPossibleBurnSpeeds(-1, speeds.data(), &count);
    // The clamp keeps the vector within what was allocated: a count of 25 gives 20 entries and -1
    // gives none. A failed call leaves the list empty.
    speeds.resize(code == ErrNone ? static_cast<std::size_t>(std::clamp(count, 0, kMostSpeeds)) : 0);
    return code;
}

int ExportDialogEngine::GetBurnSpeed(int32_t& kbPerSec)
{
    return ::GetBurnSpeed(-1, &kbPerSec);
}

int ExportDialogEngine::SetBurnSpeed(int32_t kbPerSec)
{
    return ::SetBurnSpeed(-1, kbPerSec);
}

int ExportDialogEngine::ProjectType(int32_t& type)
{
    return GetProjectType(&type);
}

int ExportDialogEngine::GetOptions(ProjectOptions& options)
{
    return ::GetOptions(&options);
}

int ExportDialogEngine::SetOptions(const ProjectOptions& options)
{
    return ::SetOptions(options);
}

int ExportDialogEngine::GetCompressEncrypt(CompressEncryptInfo& info)
{
    return ::GetCompressEncrypt(&info);
}

int ExportDialogEngine::SetCompressEncrypt(const CompressEncryptInfo& info)
{
    return ::SetCompressEncrypt(info);
}

int ExportDialogEngine::GetUDFOptions(UDFOptionsEx& options)
{
    return GetUDFOptionsEx(&options);
}

int ExportDialogEngine::SetUDFOptions(UDFOptionsEx& options)
{
    return SetUDFOptionsEx(&options);
}

int ExportDialogEngine::SetImageFilePath(const std::u16string& path)
{
    return ::SetImageFilePath(path.c_str());
}

int ExportDialogEngine::Erase(bool fast, bool eject)
{
    return ::Erase(fast ? 1 : 0, eject ? 1 : 0);
}

int ExportDialogEngine::Prepare()
{
    return ::Prepare();
}

int ExportDialogEngine::Burn()
{
    return ::Burn();
}

int ExportDialogEngine::BurnImage(const std::u16string& imagePath, const ProjectOptions& options)
{
    return BurnISO(imagePath.c_str(), options);
}

int ExportDialogEngine::Abort()
{
    return ::Abort();
}

int ExportDialogEngine::SaveLog(const std::u16string& path)
{
    return SaveLogToFile(path.c_str());
}

std::unique_ptr<Media::ITagProvider> ExportDialogEngine::CreateTagProvider(int& code, std::u16string& errorText)
{
    auto provider = Media::CreateFreeDBTagProvider();
    if (provider) {
        code = ErrNone;
        return provider;
    }
    // Stands when no provider error was recorded; in that case errorText keeps what the caller put
    // in it. With a recorded error the kind decides, so kind 2 becomes ErrTagsConnection.
    code = ErrTagsInternal;
    if (const auto error = Media::GetLastDatabaseError()) {
        code = TagErrorCode(error->GetKind());
        KString text;
        error->GetText(text);
        errorText = text.WideStr();
    }
    return nullptr;
}

std::unique_ptr<Media::IMatchParam> ExportDialogEngine::CreateMatchParam(int device)
{
    return CreateCDTOCMatchParam(m_engine, device);
}

int32_t ExportDialogEngine::KeepNetworkTags(std::unique_ptr<Media::DatabaseEntry> entry)
{
    // Ownership of the entry passes to the engine's store, and the number returned is the handle
    // for finding it again.
    return m_engine.NetworkTags().Add(std::move(entry));
}

void ExportDialogEngine::Log(const std::u16string& text)
{
    m_engine.Events().LogDebugMessage(KString(u"Internet tagging: ") + KString(text.c_str()), 0);
}

void ExportDialogEngine::HookEvents(IDialogEvents* dialog)
{
    EventHook& hook = Hook();
    EventDispatcher& events = m_engine.Events();
    // Hooking while already hooked is ignored, even for another dialog: the saved slots would
    // otherwise be overwritten with the functions above, which would then call themselves as the
    // host.
    if (dialog && !m_hooked) {
        {
            // The slots and the dialog are filled before any callback is replaced, because an
            // event may arrive right after the first Register and must find the host's callback in
            // place.
            std::lock_guard<std::mutex> guard(hook.lock);
            for (const Takeover& taken : kTakenEvents) {
                const auto slot = static_cast<std::size_t>(taken.event);
                hook.callbacks[slot] = events.Registered(taken.event, &hook.userData[slot]);
            }
            hook.dialog = dialog;
        }
        for (const Takeover& taken : kTakenEvents)
            events.Register(taken.event, taken.callback, nullptr);
        m_hooked = true;
    } else if (!dialog && m_hooked) {
        // Waits for a dialog handler in progress. Once the lock is released no further event
        // reaches the dialog, so it may be destroyed.
        std::lock_guard<std::mutex> guard(hook.lock);
        for (const Takeover& taken : kTakenEvents) {
            const auto slot = static_cast<std::size_t>(taken.event);
            // The saved slots are not cleared, so an event that has already entered one of the
            // functions above still finds the host's callback.
            events.Register(taken.event, hook.callbacks[slot], hook.userData[slot]);
        }
        hook.dialog = nullptr;
        m_hooked = false;
    }
}

} // namespace RavIZA::Dialogs
