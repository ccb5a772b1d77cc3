// The CUE sheet beside an audio image, as the image browser names its
// tracks from it: byte 0 picks the track (1..99), the rest is the sheet,
// cut into lines as the loader reads them.
//
// Every track gets a name.
#include <string>
#include <string_view>
#include <vector>

#include "tests/testkit/FuzzCheck.h"
#include "tests/testkit/FuzzTimeBound.h"
#include "tools/image/orlinda/ImageLoad.h"

namespace {

void FuzzOne(const unsigned char* data, std::size_t size)
{
    if (size == 0)
        return;
    const int track = 1 + data[0] % 99;
    std::vector<std::string> lines;
    std::string_view sheet(reinterpret_cast<const char*>(data + 1), size - 1);
    while (!sheet.empty()) {
        const auto end = sheet.find('\n');
        std::string line(sheet.substr(0, end));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        sheet.remove_prefix(end == std::string_view::npos ? sheet.size() : end + 1);
    }
    FuzzCheck(!Quorvex::GetCDText(lines, track).empty(), "a track without a name");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    WithinTimeBound(size, [&] { FuzzOne(data, size); });
    return 0;
}
