// CUE sheet text as the tools read it before they hand a sheet on: the
// data files of its FILE lines, found beside it, or its first fault.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "tests/testkit/FuzzScratch.h"
#include "tools/framework/CueSheetFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string sheet = [] {
        const std::string folder = FuzzScratchFolder();
        // A data file the sheets may name.
        std::ofstream(folder + "/data.bin", std::ios::binary) << std::string(2352, '\0');
        return folder + "/sheet.cue";
    }();
    const Quorvex::CueDataFiles files =
        Quorvex::ReadCueDataFiles(std::string(reinterpret_cast<const char*>(data), size));
    for (const Quorvex::CueDataFiles::File& file : files.files)
        (void)Quorvex::CueDataFilePath(sheet, file.name);
    return 0;
}
