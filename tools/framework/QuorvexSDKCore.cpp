/*
 * Binds the engine library at run time. Load finds the file, opens it and fills a slot for each
 * export, publishing handle and slots together only when the lookup is complete. Unload reverses
 * that, and both Load and the destructor go through it, so one object holds at most one library.
 */
#include "tools/framework/QuorvexSDKCore.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace Quorvex {

std::string ProgramFolder()
{
    // readlink writes no terminator, so the string is built from the returned length. For
    // /opt/app/tool the result is /opt/app/.
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string program(path, static_cast<std::size_t>(length));
    const auto slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

EngineLibrary::~EngineLibrary()
{
    Unload();
}

LoadResult EngineLibrary::Load(const std::string& fileName)
{
    Unload();
    void* module = nullptr;
    if (fileName.find('/') == std::string::npos) {
        const std::string folder = ProgramFolder();
        if (!folder.empty() && access((folder + fileName).c_str(), F_OK) == 0)
            module = dlopen((folder + fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!module)
        module = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return LoadResult::LibraryNotLoaded;

    // Slots are filled in a local copy, so a refused library leaves m_fn null.
    EngineEntryPoints fn;
    bool complete = true;
#define QUORVEX_RESOLVE(result, name, parameters)                                                                      \
    fn.name = reinterpret_cast<KestromFn_##name>(dlsym(module, #name));                                                \
    complete = complete && fn.name != nullptr;
    KESTROM_FUNCTIONS(QUORVEX_RESOLVE)
#undef QUORVEX_RESOLVE
    if (!complete) {
        dlclose(module);
        return LoadResult::ExportMissing;
    }
    m_module = module;
    m_fn = fn;
    return LoadResult::Loaded;
}

void EngineLibrary::Unload()
{
    if (!m_module)
        return;
    // Cleared before dlclose, so no slot outlives the code it points to.
    m_fn = EngineEntryPoints();
    dlclose(m_module);
    m_module = nullptr;
}

} // namespace Quorvex
