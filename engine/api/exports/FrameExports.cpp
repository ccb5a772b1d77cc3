// Engine object, temporary folder, language and texts.
#include <mutex>

#include "engine/api/TextOut.h"
#include "engine/api/exports/ExportFrame.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/public/kestrom.h"
#include "engine/support/files/EngineTempFolder.h"
#include "engine/support/files/HostPath.h"
#include "engine/support/host/EngineText.h"
#include "engine/support/logging/KLogger.h"

using namespace RavIZA;

namespace {

// Serialises Initialize and DeInitialize.
std::mutex g_lifecycle;
// Set by the first Initialize; the dialog exports answer 1 before it.
std::atomic<bool> g_dialogsAllowed{false};

void DestroyEngine(Orbisk* engine)
{
    SetEngine(nullptr);
    EngineCall::WaitForCallsToLeave();
    delete engine;
}

// Unloading the library destroys an engine the host left behind. Made when
// the first engine has started, so it goes before the storage layer and
// the log that engine uses.
struct EngineAtUnload {
    ~EngineAtUnload()
    {
        std::lock_guard<std::mutex> guard(g_lifecycle);
        if (Orbisk* engine = GetEngine()) {
            engine->ShutDown();
            DestroyEngine(engine);
        }
    }
};

} // namespace

namespace RavIZA {

bool DialogsAllowed()
{
    return g_dialogsAllowed.load();
}

} // namespace RavIZA

KESTROM_API int32_t Initialize(int32_t interfaceMode, int32_t imageDevice)
{
    try {
        std::lock_guard<std::mutex> guard(g_lifecycle);
        if (GetEngine())
            return ErrNotAllowed;
        g_dialogsAllowed = true;
        auto* engine = new Orbisk();
        SetEngine(engine);
        const int result = engine->StartUp(interfaceMode, Flag(imageDevice));
        static EngineAtUnload atUnload;
        return result;
    } catch (...) {
        return CodeOfCaughtException("exported call", ErrGeneral);
    }
}

KESTROM_API int32_t DeInitialize(void)
{
    try {
        std::lock_guard<std::mutex> guard(g_lifecycle);
        Orbisk* engine = GetEngine();
        // Not from a callback: the engine would be destroyed under the
        // call that is running it.
        if (!engine || EngineCall::InsideCall() || engine->OnEngineThread())
            return ErrNotAllowed;
        // What the host's last calls reported (a refused Prepare's reason)
        // reaches it before the engine goes.
        engine->Events().Flush();
        const int result = engine->ShutDown();
        DestroyEngine(engine);
        return result;
    } catch (...) {
        return CodeOfCaughtException("exported call", ErrGeneral);
    }
}

KESTROM_API int32_t ForceDeInitialize(int32_t flag)
{
    return Export([&](Orbisk& engine) {
        engine.SetForceShutdown(Flag(flag));
        return ErrNone;
    });
}

KESTROM_API int32_t SaveLogToFile(const char16_t* path)
{
    return Export([&](Orbisk& engine) {
        const int code = engine.Events().GetLogger()->SaveToFile(Wide(path));
        if (code != ErrNone)
            ReportFilledText(&engine.Events(), code, {Wide(path)});
        return code;
    });
}

KESTROM_API int32_t SetTmpPath(const char16_t* path)
{
    return Export([&](Orbisk&) {
        if (!path)
            return ErrBadParameter;
        // The file or folder must exist as given; a trailing separator
        // fails, as it always has.
        const KString folder(path);
        const bool trailingSeparator =
            folder.GetLength() > 1 && (folder.GetAtFromEnd(0) == u'/' || folder.GetAtFromEnd(0) == u'\\');
        if (trailingSeparator || !CheckPath(folder, true))
            return ErrInvalidPath;
        SetEngineTempFolder(folder);
        return ErrNone;
    });
}

KESTROM_API int32_t GetTmpPath(char16_t* buffer)
{
    return Export([&](Orbisk&) {
        if (!buffer)
            return ErrBadParameter;
        PutFixedText(GetEngineTempFolder(), buffer, KESTROM_TMP_PATH_CHARS);
        return ErrNone;
    });
}

KESTROM_API int32_t SetLanguage(const char16_t* name, const char16_t* path)
{
    return Export([&](Orbisk& engine) {
        if (!name || !path)
            return static_cast<int>(ErrBadParameter);
        return engine.Events().Texts().SetLanguage(Wide(name), Wide(path));
    });
}

KESTROM_API int32_t GetLanguage(char16_t* name, char16_t* path)
{
    return Export([&](Orbisk& engine) {
        if (!name || !path)
            return ErrBadParameter;
        PutFixedText(engine.Events().Texts().GetLanguageName(), name, KESTROM_LANGUAGE_NAME_CHARS);
        PutFixedText(engine.Events().Texts().GetLanguagePath(), path, KESTROM_LANGUAGE_PATH_CHARS);
        return ErrNone;
    });
}

KESTROM_API int32_t GetText(int32_t code, char16_t* buffer, int32_t* length)
{
    try {
        EngineCall call;
        if (!call) {
            if (buffer)
                buffer[0] = u'\0';
            if (length)
                *length = 0;
            return ErrNotAllowed;
        }
        if (!length)
            return ErrBadParameter;
        return call->Events().Texts().GetText(code, buffer, length);
    } catch (...) {
        return CodeOfCaughtException("exported call", ErrGeneral);
    }
}

KESTROM_API int32_t SetFXApp(int32_t)
{
    return ErrNotImplemented;
}
