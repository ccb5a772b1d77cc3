// The suite's settings file as every program loads it: the input is the
// file. Its keys are read as texts, numbers and switches, one is changed.
//
// Loading and writing back unchanged gives the file byte for byte; a
// number written is read back, and the other keys keep their values.
#include <fstream>
#include <string>

#include "tests/testkit/FuzzCheck.h"
#include "tests/testkit/FuzzScratch.h"
#include "tests/testkit/FuzzTimeBound.h"
#include "tools/framework/SettingsFile.h"

namespace {

void FuzzOne(const unsigned char* data, std::size_t size)
{
    static const std::string path = FuzzScratchFolder() + "/korvane.ini";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    namespace Keys = Quorvex::SettingsKeys;
    Quorvex::TSettingsFile settings(path);
    FuzzCheck(settings.Load(), "a readable file refused");
    FuzzCheck(settings.Document().Text() == bytes, "the file changes on loading and writing back");
    (void)settings.ReadString(Keys::kMainSection, Keys::kTheme, "");
    (void)settings.ReadBool(Keys::kMainSection, Keys::kSaveLog, false);
    const int color = settings.ReadInteger(Keys::kMainSection, Keys::kDiscColor, 0);
    if (settings.WriteInteger(Keys::kMainSection, Keys::kSleep, 7)) {
        FuzzCheck(settings.ReadInteger(Keys::kMainSection, Keys::kSleep, 0) == 7, "a number written is not read back");
        const Quorvex::IniDocument again = Quorvex::IniDocument::Parse(settings.Document().Text());
        FuzzCheck(again.Value(Keys::kMainSection, Keys::kSleep) == std::string("7"), "a number written is lost");
        FuzzCheck(settings.ReadInteger(Keys::kMainSection, Keys::kDiscColor, 0) == color, "another key changed");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    WithinTimeBound(size, [&] { FuzzOne(data, size); });
    return 0;
}
