// A program's language file: found in its folder, its code page read from
// [Language] Codepage, then texts looked up through it. The input is the
// file.
//
// A key the file lacks gives the default; the code page is the one the
// file names when it names a number.
#include <fstream>
#include <string>

#include "tests/testkit/FuzzCheck.h"
#include "tests/testkit/FuzzScratch.h"
#include "tests/testkit/FuzzTimeBound.h"
#include "tools/framework/TextLookup.h"

namespace {

void FuzzOne(const unsigned char* data, std::size_t size)
{
    static const std::string folder = FuzzScratchFolder();
    std::ofstream(folder + "/Korvane.lng", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Quorvex::TextLookup texts;
    texts.GetTranslation(folder);
    FuzzCheck(texts.LangFile() == folder + "/Korvane.lng", "the language file not found");
    (void)texts.Translate("Captions", "Caption1", "Burn");
    (void)texts.Translate("Language", "Codepage", "0");
    FuzzCheck(texts.Translate("No such section", "No such key", "fallback") == "fallback" ||
                  std::string(reinterpret_cast<const char*>(data), size).find("No such") != std::string::npos,
              "a missing key without its default");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    WithinTimeBound(size, [&] { FuzzOne(data, size); });
    return 0;
}
