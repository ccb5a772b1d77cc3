/*
 * Turns a layer name into a shared object file name, opens it and looks up its two entry points. A
 * caller gets either a fully usable object or null, and the library stays open until the last
 * shared owner lets go.
 */
#include "tools/multidrive/AspiLibrary.h"

#include <dlfcn.h>
#include <strings.h>

namespace Multidrive {

namespace {

bool EndsWithDll(std::string_view name)
{
    // Any letter case matches, but a bare ".dll" with nothing before it does not.
    return name.size() > 4 && ::strncasecmp(name.data() + name.size() - 4, ".dll", 4) == 0;
}

} // namespace

std::shared_ptr<AspiLibrary> AspiLibrary::Load(std::string_view nameOrPath)
{
    std::string file(nameOrPath.empty() ? std::string_view(kDefaultAspiLibrary) : nameOrPath);
    if (EndsWithDll(file)) {
        // The folder part stays; only the file name takes this system's form.
        const size_t slash = file.find_last_of("/\\");
        // "/opt/WNASPI32.DLL" gives the folder "/opt/"; a name without a slash gives an empty
        // folder, which leaves the search to dlopen.
        const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash) + "/";
        file =
            folder + Platform::Aspi::AspiLayerFileName(file.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    }
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    auto send = reinterpret_cast<Platform::Aspi::AspiCommandEntry>(::dlsym(library, "SendASPI32Command"));
    auto support = reinterpret_cast<Platform::Aspi::AspiSupportInfoEntry>(::dlsym(library, "GetASPI32SupportInfo"));
    if (!send || !support) {
        ::dlclose(library);
        return nullptr;
    }
    // The constructor is private, so make_shared cannot be used here.
    std::shared_ptr<AspiLibrary> loaded(new AspiLibrary);
    loaded->m_library = library;
    loaded->m_send = send;
    loaded->m_supportInfo = support;
    return loaded;
}

AspiLibrary::~AspiLibrary()
{
    if (m_library)
        ::dlclose(m_library);
}

} // namespace Multidrive
