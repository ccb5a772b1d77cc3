// QuorvexSDKCore: the engine library bound by name at run time. Every
// export of the engine header gets one typed slot; a library that lacks any
// of them is refused as a whole.
#pragma once

#include <string>

#include "engine/support/public/kestrom.h"

namespace Quorvex {

// One typed entry point per export of the engine header, null until
// resolved.
struct EngineEntryPoints {
#define QUORVEX_SLOT(result, name, parameters) KestromFn_##name name = nullptr;
    KESTROM_FUNCTIONS(QUORVEX_SLOT)
#undef QUORVEX_SLOT
};

enum class LoadResult { Loaded = 0, LibraryNotLoaded = 1, ExportMissing = 2 };

// The loaded engine library and its entry points.
class EngineLibrary {
public:
    EngineLibrary() = default;
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;
    ~EngineLibrary();

    // A bare file name is looked for in the program's own folder first,
    // then along the loader's search path; a name with a '/' is taken as
    // it stands. Every export is looked up, whatever fails; a missing one
    // unloads the library again.
    LoadResult Load(const std::string& fileName);
    void Unload();
    bool IsLoaded() const { return m_module != nullptr; }

    const EngineEntryPoints& Fn() const { return m_fn; }

private:
    void* m_module = nullptr;
    EngineEntryPoints m_fn;
};

// The folder of the running program, with a trailing '/'; empty when unknown.
std::string ProgramFolder();

} // namespace Quorvex
