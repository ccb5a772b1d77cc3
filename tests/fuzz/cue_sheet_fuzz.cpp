// CUE sheet text through the reader, what it read back through the
// writer, and the sheet laid out by the CUE project for a blank CD-R.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/drive/image/CueDocument.h"
#include "engine/media/audioprojects/CUEProject.h"
#include "engine/support/errors/KException.h"
#include "tests/testkit/FakeDevice.h"
#include "tests/testkit/FuzzScratch.h"

namespace {

const std::string& Folder()
{
    static const std::string& folder = []() -> const std::string& {
        const std::string& path = FuzzScratchFolder();
        // A data file the sheets may name.
        std::ofstream(path + "/data.bin", std::ios::binary) << std::string(2352 * 20, '\0');
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string sheet = Folder() + "/sheet.cue";
    std::ofstream(sheet, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    try {
        auto document = DrvLib::ParseCueFile(KString(sheet.c_str()));
        DrvLib::WriteCueFile(KString((Folder() + "/out.cue").c_str()), *document, KString("fuzz"));
    } catch (const KException&) {
        // Malformed sheets are refused with a code.
    }
    Media::CUEProject project(nullptr);
    project.SetDefaultOptions();
    if (project.AddFile(KString(sheet.c_str()), KString(), KString(), 0) == 0) {
        FakeDevice recorder("E:");
        recorder.medium = DrvLib::MediumType::CDR;
        project.Prepare(&recorder);
    }
    return 0;
}
