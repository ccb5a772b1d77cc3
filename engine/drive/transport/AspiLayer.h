// Loading an ASPI layer by the name it has on the system it was made for
// ("WNASPI32.DLL"): here a shared object named after it ("libwnaspi32.so"),
// looked for in the given folders, the program's folder, then the
// library path.
#pragma once

#include <string>
#include <vector>

#include "engine/drive/transport/AspiRecords.h"

namespace DrvLib {

struct AspiLayerRow {
    const char* fileName;
    const char* commandEntry;
    const char* supportInfoEntry;
};

// The layers of an interface mode in the order they are tried.
std::vector<AspiLayerRow> AspiLayersOfMode(int mode);

class AspiLayer {
public:
    AspiLayer() = default;
    AspiLayer(const AspiLayer&) = delete;
    AspiLayer& operator=(const AspiLayer&) = delete;
    ~AspiLayer() { Unload(); }

    // The first layer of the mode that loads and offers both entry points.
    bool Load(int mode, const std::vector<std::string>& folders);
    void Unload();

    uint32_t SupportInfo() const { return m_supportInfo(); }
    uint32_t Send(void* request) const { return m_command(request); }
    AspiCommandEntry CommandEntry() const { return m_command; }
    const char* Name() const { return m_name; }

private:
    bool TryOpen(const std::string& path, const AspiLayerRow& row);

    void* m_library = nullptr;
    AspiCommandEntry m_command = nullptr;
    AspiSupportInfoEntry m_supportInfo = nullptr;
    const char* m_name = nullptr;
};

} // namespace DrvLib
