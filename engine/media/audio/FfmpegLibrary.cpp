/*
 * Opens FFmpeg's four shared libraries at run time and fills one process-wide table of function
 * pointers. LoadFfmpeg runs Resolve under a once flag, which also makes other threads wait for the
 * result. Callers then reach the functions through Ffmpeg, which checks nothing itself. A failed
 * attempt is remembered and not repeated.
 */
#include "engine/media/audio/FfmpegLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace Media {

namespace {

#define KORVANE_TEXT(x) #x
// The extra level lets the argument expand before # quotes it: a macro defined as 7 gives "7",
// while KORVANE_TEXT alone would give the macro's name.
#define KORVANE_VERSION_TEXT(x) KORVANE_TEXT(x)

// The libraries of the versions the engine was built against, by soname.
constexpr const char* kLibraries[] = {
    "libavutil.so." KORVANE_VERSION_TEXT(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." KORVANE_VERSION_TEXT(LIBSWRESAMPLE_VERSION_MAJOR),
    "libavcodec.so." KORVANE_VERSION_TEXT(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." KORVANE_VERSION_TEXT(LIBAVFORMAT_VERSION_MAJOR),
};

FfmpegFunctions g_functions;

bool Resolve()
{
    void* handles[std::size(kLibraries)] = {};
    for (std::size_t i = 0; i < std::size(kLibraries); ++i) {
        // Kept loaded for the life of the process: the functions stay valid.
        handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i])
            return false;
    }
    auto find = [&handles](const char* name) -> void* {
        for (void* handle : handles)
            if (void* symbol = dlsym(handle, name))
                return symbol;
        return nullptr;
    };
    // Filled aside and copied once complete, so a missing function leaves g_functions all null.
    FfmpegFunctions loaded;
#define KORVANE_FFMPEG_RESOLVE(name)                                                                                   \
    loaded.name = reinterpret_cast<decltype(&::name)>(find(#name));                                                    \
    if (!loaded.name)                                                                                                  \
        return false;
    KORVANE_FFMPEG_FUNCTIONS(KORVANE_FFMPEG_RESOLVE)
#undef KORVANE_FFMPEG_RESOLVE
    g_functions = loaded;
    return true;
}

} // namespace

bool LoadFfmpeg()
{
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] { loaded = Resolve(); });
    return loaded;
}

const FfmpegFunctions& Ffmpeg()
{
    return g_functions;
}

} // namespace Media
