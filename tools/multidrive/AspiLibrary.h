// An ASPI layer loaded by name: the file the caller names, or the system's
// usual layer when no name is given. Names of the system the layer was made
// for ("WNASPI32.DLL") stand for the shared object of the same name here.
#pragma once

#include "platform/aspi/AspiRecords.h"

#include <memory>
#include <string>
#include <string_view>

namespace Multidrive {

inline constexpr const char* kDefaultAspiLibrary = "WNASPI32.DLL";

class AspiLibrary {
public:
    // Null when the library or either entry point is missing.
    static std::shared_ptr<AspiLibrary> Load(std::string_view nameOrPath);
    ~AspiLibrary();
    AspiLibrary(const AspiLibrary&) = delete;
    AspiLibrary& operator=(const AspiLibrary&) = delete;

    uint32_t SupportInfo() const { return m_supportInfo(); }
    uint32_t Send(void* request) const { return m_send(request); }

private:
    AspiLibrary() = default;

    void* m_library = nullptr;
    Platform::Aspi::AspiCommandEntry m_send = nullptr;
    Platform::Aspi::AspiSupportInfoEntry m_supportInfo = nullptr;
};

} // namespace Multidrive
