/*
 * Derives a shared object's file name from a layer name by cutting at the last dot; a name without
 * one is kept whole.
 */
#include "platform/aspi/AspiRecords.h"

#include <cctype>

namespace Platform::Aspi {

std::string AspiLayerFileName(const char* name)
{
    std::string base(name);
    if (const size_t dot = base.rfind('.'); dot != std::string::npos)
        base.erase(dot);
    for (char& c : base)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "lib" + base + ".so";
}

} // namespace Platform::Aspi
