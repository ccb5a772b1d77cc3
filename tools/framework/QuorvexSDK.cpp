// Binding, activation, engine-wide settings and the error model.
#include "tools/framework/QuorvexSDK.h"

#include <atomic>
#include <utility>

namespace Quorvex {

namespace {

// One active wrapper per process: the engine holds one engine object.
std::atomic<bool> g_engineLoaded{false};

// Widens each char to one UTF-16 unit without decoding, which is right for ASCII texts such as
// plain English messages but not for UTF-8 sequences.
SdkString Latin(const char* text)
{
    return SdkString(text, text + std::char_traits<char>::length(text));
}

} // namespace

TQuorvexSDK::TQuorvexSDK(std::shared_ptr<IEventDispatcher> dispatcher)
    : m_dispatcher(dispatcher ? std::move(dispatcher) : std::make_shared<OwnerThreadDispatcher>())
{
    // The listener captures this and checks m_active when it runs, because RegisterFileOrder has
    // no loaded engine to talk to before activation.
    m_events.OnCompareFilesForArrangement.SetListener([this] {
        if (m_active)
            RegisterFileOrder();
    });
}

TQuorvexSDK::~TQuorvexSDK()
{
    // Events in flight are dropped first, so the engine's shutdown never
    // waits for an owner thread that is no longer listening.
    m_dispatcher->Close();
    if (m_active)
        DoActivate(false);
}

// Asking for the state the wrapper is already in only clears LastError. On a failed activation the
// property stays false and LastError tells why; a second active wrapper in the process is reported
// by an exception instead.
void TQuorvexSDK::SetActive(bool value)
{
    m_lastError = 0;
    if (value != m_active && DoActivate(value))
        m_active = value;
}

bool TQuorvexSDK::DoActivate(bool activate)
{
    if (!activate) {
        // Playback is stopped while the library is still loaded, as the entry point is gone after
        // the unload below.
        if (m_audioPlaying) {
            m_library.Fn().AudioFileStop();
            m_audioPlaying = false;
        }
        UnloadEngineLibrary();
        // Handles of the engine that is gone.
        m_haveSession = false;
        m_sessionHandle = 0;
        m_ripTagsHandle = -1;
        // Released only after the engine has shut down, so another wrapper cannot activate while
        // this one's engine is still closing.
        g_engineLoaded = false;
        m_deviceCount = 0;
        m_burnSpeedCount = 0;
        m_readSpeedCount = 0;
        return true;
    }

    // Tested before the library is loaded, so a refused wrapper has changed nothing that would
    // need undoing.
    if (g_engineLoaded)
        throw EQuorvexSDK(kTextOnlyOneInstance);
    switch (m_library.Load(m_dllName)) {
    case LoadResult::LibraryNotLoaded: m_lastError = kErrSdkLibraryNotFound; return false;
    case LoadResult::ExportMissing: m_lastError = kErrSdkExportsMissing; return false;
    case LoadResult::Loaded: break;
    }
    const std::int32_t code = m_library.Fn().Initialize(m_initASPIType, m_enableImageDevice ? 1 : 0);
    if (code != 0) {
        m_lastError = code;
        // A failed Initialize is followed by a plain unload, without DeInitialize. m_active has
        // not been set yet, so the wrapper is left inactive and can be activated again.
        m_library.Unload();
        return false;
    }
    g_engineLoaded = true;
    // The steps below run with the wrapper counted as active, so option
    // pushes reach the engine; their failures leave only LastError.
    m_active = true;
    ApplyTempPath(m_tempPath);
    if (!m_languageFile.empty() && !m_language.empty())
        ApplyLanguage(m_languageFile, m_language);
    ApplyEnableImageDevice();
    ApplyMediaChangeNotification();
    RegisterCallbacks();
    RefreshBurnDevices();
    // Runs last because it pushes all options to the new project. It ends by storing the project's
    // own code, which is therefore what LastError shows after a successful activation.
    RecreateProject();
    return true;
}

void TQuorvexSDK::UnloadEngineLibrary()
{
    if (!m_library.IsLoaded())
        return;
    // The engine's shutdown waits for its event thread, which may be
    // waiting for this thread to run a handler.
    const EngineEntryPoints& fn = m_library.Fn();
    // The entry points are captured by reference, so the library has to stay loaded until the
    // pumping ends. m_active is cleared only afterwards, which means handlers run during the
    // shutdown still find the wrapper active.
    m_dispatcher->RunWhilePumping([&fn] { fn.DeInitialize(); });
    m_active = false;
    m_library.Unload();
}

void TQuorvexSDK::CheckActive()
{
    if (!m_active) {
        m_lastError = kErrSdkNotInitialized;
        throw EQuorvexSDK(kTextMustBeActive);
    }
}

// Stores the code and turns it into the bool most methods return. A success overwrites an earlier
// failure with 0, so LastError describes the last call only.
bool TQuorvexSDK::CheckResult(std::int32_t code)
{
    m_lastError = code;
    return code == 0;
}

SdkString TQuorvexSDK::LastErrorText()
{
    // The wrapper's own codes are answered first, as they describe cases in which no engine may be
    // loaded to ask. Other codes need an active engine and give an empty text without one.
    switch (m_lastError) {
    case kErrSdkNotInitialized: return Latin(kTextNotInitialized);
    case kErrSdkLibraryNotFound: return Latin(kTextLibraryNotFound);
    case kErrSdkExportsMissing: return Latin(kTextExportsMissing);
    case kErrSdkEncoderNotSupported: return Latin(kTextEncoderNotSupported);
    default: break;
    }
    if (!m_active)
        return {};
    char16_t buffer[1024];
    // Passes the buffer's capacity in and gets the text's length back. The result is built from
    // that length, so it is range-checked first; a length of 1024 is still accepted.
    std::int32_t length = 1024;
    if (m_library.Fn().GetText(m_lastError, buffer, &length) != 0 || length < 0 || length > 1024)
        return {};
    return SdkString(buffer, static_cast<std::size_t>(length));
}

SdkString TQuorvexSDK::TakeInfoText(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_infoTextLock);
    // Waits until a text is there or the time is up; the predicate covers texts that arrived
    // earlier as well as spurious wake-ups. On a timeout the result is empty.
    m_infoTextKept.wait_for(lock, wait, [this] { return !m_lastInfoText.empty(); });
    // Taking the text also empties the store, so each one is handed out once.
    return std::exchange(m_lastInfoText, SdkString());
}

void TQuorvexSDK::ClearInfoText()
{
    std::lock_guard lock(m_infoTextLock);
    m_lastInfoText.clear();
}

void TQuorvexSDK::KeepInfoText(const char16_t* text)
{
    // Null and empty texts are dropped, because an empty m_lastInfoText stands for "nothing kept"
    // in the wait above and would not end it.
    if (!text || !*text)
        return;
    {
        std::lock_guard lock(m_infoTextLock);
        m_lastInfoText = text;
    }
    m_infoTextKept.notify_all();
}

// ---- Engine-wide settings

TASPIType TQuorvexSDK::ASPIType()
{
    if (!m_library.IsLoaded())
        return m_initASPIType;
    // Starts from the stored type, so that is what is returned if the engine leaves the variable
    // untouched.
    std::int32_t mode = m_initASPIType;
    m_library.Fn().GetASPI(&mode);
    return static_cast<TASPIType>(mode);
}

void TQuorvexSDK::SetASPIType(TASPIType value)
{
    // Before loading, the value is only remembered and reaches the engine as an argument of
    // Initialize.
    if (m_library.IsLoaded())
        m_library.Fn().SetASPI(value);
    else
        m_initASPIType = value;
}

void TQuorvexSDK::SetEnableImageDevice(bool value)
{
    m_lastError = 0;
    if (value == m_enableImageDevice)
        return;
    m_enableImageDevice = value;
    if (m_active)
        ApplyEnableImageDevice();
}

void TQuorvexSDK::SetTempPath(const SdkString& value)
{
    m_lastError = 0;
    if (value == m_tempPath)
        return;
    // While active, the path is kept only if the engine accepts it. After a refusal m_tempPath
    // still holds the old path, so setting the same new one again is not skipped as unchanged.
    if (!m_active || ApplyTempPath(value))
        m_tempPath = value;
}

void TQuorvexSDK::SetMediaChangeNotification(bool value)
{
    m_lastError = 0;
    if (value == m_mediaChangeNotification)
        return;
    m_mediaChangeNotification = value;
    if (m_active)
        ApplyMediaChangeNotification();
}

void TQuorvexSDK::SetLanguage(const SdkString& value)
{
    m_lastError = 0;
    if (value == m_language)
        return;
    m_language = value;
    // With no language file there is nothing to select from yet, so the name is only stored;
    // SetLanguageFile or the next activation applies it.
    if (m_active && !m_languageFile.empty())
        ApplyLanguage(m_languageFile, m_language);
}

void TQuorvexSDK::SetLanguageFile(const SdkString& value)
{
    m_lastError = 0;
    if (value == m_languageFile)
        return;
    m_languageFile = value;
    if (m_active)
        ApplyLanguage(m_languageFile, m_language);
}

bool TQuorvexSDK::ApplyTempPath(const SdkString& path)
{
    return CheckResult(m_library.Fn().SetTmpPath(path.c_str()));
}

bool TQuorvexSDK::ApplyLanguage(const SdkString& file, const SdkString& name)
{
    // The engine takes the name first and the file second, the reverse of this method's
    // parameters.
    return CheckResult(m_library.Fn().SetLanguage(name.c_str(), file.c_str()));
}

void TQuorvexSDK::ApplyEnableImageDevice()
{
    m_library.Fn().EnableImageDevice(m_enableImageDevice ? 1 : 0);
}

void TQuorvexSDK::ApplyMediaChangeNotification()
{
    // The engine's switch disables notifications, so the value is inverted: true is sent as 0.
    m_library.Fn().EnableMCNDisabling(m_mediaChangeNotification ? 0 : 1);
}

// ---- Project

void TQuorvexSDK::SetProjectType(TProjectType value)
{
    if (value == m_projectType)
        return;
    m_projectType = value;
    m_lastError = 0;
    if (m_active)
        RecreateProject();
}

void TQuorvexSDK::SetSessionToContinue(std::int32_t value)
{
    // There is no test for an unchanged value: setting the same session again rebuilds the project
    // while the wrapper is active.
    m_sessionToImport = value;
    m_lastError = 0;
    if (m_active)
        RecreateProject();
}

void TQuorvexSDK::RecreateProject()
{
    const EngineEntryPoints& fn = m_library.Fn();
    if (m_projectType == ptNone) {
        m_lastError = 0;
        fn.DeleteProject();
    } else {
        m_lastError = fn.CreateProject(m_projectType, m_sessionToImport);
        if (m_lastError != 0) {
            // A project that could not be created is removed and the type falls back to ptNone.
            // Because of that, a later SetProjectType with the same type is seen as a change and
            // tries again.
            fn.DeleteProject();
            m_projectType = ptNone;
        }
    }
    // Each push below overwrites LastError with its own code, so the project's code is saved here
    // and put back at the end. The pushes follow the creation so that the options reach the new
    // project.
    const std::int32_t projectCode = m_lastError;
    PushBurningOptions();
    PushISOInfo();
    PushBootInfo();
    PushCompressEncryptInfo();
    if (m_projectType == ptVideoDVD)
        PushDVDVideoOptions();
    PushUDFOptions();
    m_lastError = projectCode;
}

} // namespace Quorvex
