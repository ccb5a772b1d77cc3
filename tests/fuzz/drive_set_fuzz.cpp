// The drive-set file parser on arbitrary text. Only parsed: the recorders
// it declares are not started, so no backing file it names is touched.
#include "platform/emulated/DriveSetFile.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Platform::ParseDriveSet(text, "drives.txt", "/nonexistent/set");
    return 0;
}
