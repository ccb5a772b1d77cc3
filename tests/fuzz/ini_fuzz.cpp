// The tools' INI reader and writer over language and settings files. Byte 0
// picks the code page the rest is decoded with (0: this system's UTF-8);
// the rest is the file.
//
// Lookups never fail; a text read and written unchanged comes back byte
// for byte; a value set is read back as set (trimmed), and the written
// text parses to the same values.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/framework/IniDocument.h"
#include "tools/framework/TextDecoding.h"

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

constexpr int kCodePages[] = {0, 1251, 1252, 932, 936, 65001, 1200, 1201};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int codePage = kCodePages[data[0] % (sizeof kCodePages / sizeof kCodePages[0])];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string text = Quorvex::DecodeToUtf8(bytes, codePage);
    Quorvex::IniDocument ini = Quorvex::IniDocument::Parse(text);

    (void)ini.Value("Language", "Codepage");
    (void)ini.Value("", "");
    Check(ini.Text() == text, "text changes on reading and writing");

    if (ini.SetValue("Korvane", "Sleep", " 1 ")) {
        Check(ini.Value("korvane", "SLEEP") == std::string("1"), "value set is not read back");
        const Quorvex::IniDocument again = Quorvex::IniDocument::Parse(ini.Text());
        Check(again.Value("Korvane", "Sleep") == std::string("1"), "written value lost");
        Check(again.Value("Language", "Codepage") == ini.Value("Language", "Codepage"), "other key changed");
    }
    return 0;
}
