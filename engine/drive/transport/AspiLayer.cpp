/*
 * Opens the first ASPI library of a mode that exports both entry points and keeps it loaded until
 * Unload. Load tries one library name in every place before it moves on to the next name, so an
 * earlier name wins wherever it is found. Handle, entry points and name are set together and
 * cleared together; SupportInfo and Send call through the pointers unchecked and so need a
 * successful Load first.
 */
#include "engine/drive/transport/AspiLayer.h"

#include "engine/drive/device/Driver.h"

#include <dlfcn.h>
#include <unistd.h>

namespace DrvLib {

namespace {

constexpr AspiLayerRow kWnAspi = {"WNASPI32.DLL", "SendASPI32Command", "GetASPI32SupportInfo"};
constexpr AspiLayerRow kAsApi = {"ASAPI.DLL", "SendASAPI32Command", "GetASAPI32SupportInfo"};
constexpr AspiLayerRow kFrogAspi = {"FROGASPI.DLL", "SendASPI32Command", "GetASPI32SupportInfo"};

std::string ProgramFolder()
{
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. On
    // failure the result is empty, and Load skips empty folders.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    const std::string exe(path, size_t(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

} // namespace

std::vector<AspiLayerRow> AspiLayersOfMode(int mode)
{
    if (mode == kInterfaceFrogAspi)
        return {kFrogAspi};
    return {kWnAspi, kAsApi};
}

bool AspiLayer::TryOpen(const std::string& path, const AspiLayerRow& row)
{
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    auto command = reinterpret_cast<AspiCommandEntry>(::dlsym(library, row.commandEntry));
    auto support = reinterpret_cast<AspiSupportInfoEntry>(::dlsym(library, row.supportInfoEntry));
    if (!command || !support) {
        ::dlclose(library);
        return false;
    }
    // Members change only after both symbols are found, so a failed attempt leaves the layer
    // unloaded for the next one.
    m_library = library;
    m_command = command;
    m_supportInfo = support;
    m_name = row.fileName;
    return true;
}

bool AspiLayer::Load(int mode, const std::vector<std::string>& folders)
{
    Unload();
    std::vector<std::string> places = folders;
    places.push_back(ProgramFolder());
    for (const AspiLayerRow& row : AspiLayersOfMode(mode)) {
        const std::string file = AspiLayerFileName(row.fileName);
        for (const std::string& folder : places)
            if (!folder.empty() && TryOpen(folder + "/" + file, row))
                return true;
        // A bare name is looked up along the library path.
        if (TryOpen(file, row))
            return true;
    }
    return false;
}

void AspiLayer::Unload()
{
    if (m_library)
        ::dlclose(m_library);
    m_library = nullptr;
    m_command = nullptr;
    m_supportInfo = nullptr;
    m_name = nullptr;
}

} // namespace DrvLib
