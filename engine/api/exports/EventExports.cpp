// Registration and queries of the host's event callbacks. They take no
// engine lock: a registration is one guarded store in the dispatcher.
#include "engine/api/exports/ExportFrame.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/public/kestrom.h"

using namespace RavIZA;
using Event = EventDispatcher::Event;

namespace {

// Stores a host callback under one event slot. The typed function pointer is cast to the
// dispatcher's common AnyCallback type, so the compiler no longer checks that callback and event
// belong together. That match is kept by the macro below, which builds both from one name.
template <class Callback>
int32_t Register(Event event, Callback callback, void* userData)
{
    return Export([&](Orbisk& engine) {
        engine.Events().Register(event, reinterpret_cast<EventDispatcher::AnyCallback>(callback), userData);
        return ErrNone;
    });
}

// A query hands back a pointer, so it cannot go through Export, whose answer is an error code. It
// repeats the same frame by hand: hold the engine with EngineCall, then catch everything. The host
// cannot tell a missing engine from an exception, since both give null.
template <class Callback>
Callback Query(Event event, void** userData)
{
    try {
        EngineCall call;
        if (!call)
            return nullptr;
        // Callback has to be the type that Register cast from, because a function pointer may only
        // be called through its own type.
        return reinterpret_cast<Callback>(call->Events().Registered(event, userData));
    } catch (...) {
        // The returned code is dropped because the pointer result has no room for it.
        CodeOfCaughtException("asking for a callback", ErrGeneral);
        return nullptr;
    }
}

} // namespace

// One name makes the function, the callback type and the enumerator: JobDone gives
// SetJobDoneEventCallback, taking a JobDoneEventCallback, stored under Event::JobDone. A new event
// needs all three spelled alike.
#define KESTROM_REGISTRATION(name)                                                                                     \
    KESTROM_API int32_t Set##name##EventCallback(name##EventCallback callback, void* userData)                         \
    {                                                                                                                  \
        return Register(Event::name, callback, userData);                                                              \
    }
// The callback type is named explicitly because it appears only in Query's return type, where it
// cannot be deduced.
#define KESTROM_QUERY(name)                                                                                            \
    KESTROM_API name##EventCallback Get##name##EventCallback(void** userData)                                          \
    {                                                                                                                  \
        return Query<name##EventCallback>(Event::name, userData);                                                      \
    }

// InfoText is left out here because its setter takes a level and is written out below. AddFile,
// CreateDir, RemoveFile and the audio decoder and video scanner events can be set but have no
// query.
KESTROM_REGISTRATION(AddFile)
KESTROM_REGISTRATION(AudioDecodeDone)
KESTROM_REGISTRATION(AudioDecoder)
KESTROM_REGISTRATION(BurnDone)
KESTROM_REGISTRATION(BurnFile)
KESTROM_REGISTRATION(CompareFilesForArrangement)
KESTROM_REGISTRATION(CreateDir)
KESTROM_REGISTRATION(EraseDone)
KESTROM_REGISTRATION(Finalize)
KESTROM_REGISTRATION(JobDone)
KESTROM_REGISTRATION(Process)
KESTROM_REGISTRATION(RAWData)
KESTROM_REGISTRATION(RemoveFile)
KESTROM_REGISTRATION(StartVerify)
KESTROM_REGISTRATION(VerifyDone)
KESTROM_REGISTRATION(VerifyError)
KESTROM_REGISTRATION(VerifyFile)
KESTROM_REGISTRATION(VerifySector)
KESTROM_REGISTRATION(VideoScanDone)
KESTROM_REGISTRATION(VideoScanner)

KESTROM_QUERY(BurnDone)
KESTROM_QUERY(BurnFile)
KESTROM_QUERY(CompareFilesForArrangement)
KESTROM_QUERY(EraseDone)
KESTROM_QUERY(Finalize)
KESTROM_QUERY(InfoText)
KESTROM_QUERY(JobDone)
KESTROM_QUERY(Process)
KESTROM_QUERY(RAWData)
KESTROM_QUERY(StartVerify)
KESTROM_QUERY(VerifyDone)
KESTROM_QUERY(VerifyError)
KESTROM_QUERY(VerifyFile)
KESTROM_QUERY(VerifySector)

KESTROM_API int32_t SetInfoTextEventCallback(InfoTextEventCallback callback, int32_t level, void* userData)
{
    return Export([&](Orbisk& engine) {
        // Every info text arrives with its own level; this one only checks.
        if (level < 0 || level > 3)
            return ErrBadParameter;
        // Reached only with a level from 0 to 3. A level of 4 returns 2 and leaves the earlier
        // registration in place.
        engine.Events().Register(Event::InfoText, reinterpret_cast<EventDispatcher::AnyCallback>(callback), userData);
        return ErrNone;
    });
}

KESTROM_API int32_t SetGetTextEventCallback(GetTextEventCallback callback, void* userData)
{
    return Export([&](Orbisk& engine) {
        // This callback belongs to the text table, not to an event slot, so it keeps its own type
        // and needs no cast.
        engine.Events().Texts().SetHostCallback(callback, userData);
        return ErrNone;
    });
}

KESTROM_API int32_t ResetCallbacks(void)
{
    return Export([&](Orbisk& engine) {
        engine.Events().ResetCallbacks();
        return ErrNone;
    });
}
