// The tools' CD-Text rewrite of the CUE sheet the engine wrote beside a BIN
// image. The input is fields cut at zero bytes: the sheet, the disc's title
// and performer, then a number, title and performer per track (numbers
// from the field's first byte).
//
// Every line of the result ends with CR LF, no line of the sheet is lost,
// and a disc title is read back from a sheet that had none when the disc's
// texts fit on a line each.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tests/testkit/FuzzCheck.h"
#include "tests/testkit/FuzzTimeBound.h"
#include "tools/framework/CueSheetFiles.h"

namespace {

std::vector<std::string> Fields(std::string_view input)
{
    std::vector<std::string> fields;
    for (;;) {
        const auto end = input.find('\0');
        fields.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos)
            return fields;
        input.remove_prefix(end + 1);
    }
}

std::size_t Count(const std::string& text, char c)
{
    std::size_t n = 0;
    for (const char x : text)
        n += x == c;
    return n;
}

void FuzzOne(const unsigned char* data, std::size_t size)
{
    std::vector<std::string> fields = Fields(std::string_view(reinterpret_cast<const char*>(data), size));
    fields.resize(std::max<std::size_t>(fields.size(), 3));
    std::vector<Quorvex::CueTrack> tracks;
    for (std::size_t i = 3; i + 2 < fields.size(); i += 3) {
        Quorvex::CueTrack track;
        track.number = fields[i].empty() ? 0 : static_cast<unsigned char>(fields[i][0]) % 100;
        track.title = fields[i + 1];
        track.performer = fields[i + 2];
        tracks.push_back(track);
    }
    const std::string& sheet = fields[0];
    const std::string& title = fields[1];
    const std::string& performer = fields[2];
    const std::string out = Quorvex::WithCdText(sheet, title, performer, tracks);
    FuzzCheck(out.empty() || out.ends_with("\r\n"), "a line without its end");
    FuzzCheck(Count(out, '\n') >= Count(sheet, '\n'), "a line of the sheet lost");
    if (tracks.empty() && !title.empty() && title.find_first_of("\"\r\n") == std::string::npos &&
        performer.find_first_of("\r\n") == std::string::npos && sheet.find("TITLE") == std::string::npos)
        FuzzCheck(Quorvex::ReadCueTexts(out).title == title, "the disc title not read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    WithinTimeBound(size, [&] { FuzzOne(data, size); });
    return 0;
}
