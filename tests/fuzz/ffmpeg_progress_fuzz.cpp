// ffmpeg's progress lines as the video-DVD conversion reads them, and the
// escape of the authoring description over the same bytes as a path.
//
// Sizes and durations never go negative; an escaped text holds no markup
// character and no line break, and every '&' in it starts an entity or a
// character reference; only a text with a control character XML cannot
// carry is refused.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tools/multimedia/velmora/dvd/DvdAuthorXml.h"
#include "tools/multimedia/velmora/dvd/FfmpegConverter.h"

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

bool EntityAt(const std::string& text, std::size_t at)
{
    for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#9;", "&#10;", "&#13;"})
        if (text.compare(at, std::char_traits<char>::length(entity), entity) == 0)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Velmora::FfmpegProgressReader reader(1'000'000);
    std::size_t start = 0;
    while (start <= bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        reader.Line(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
        Check(reader.Progress().currentSize >= 0 && reader.Progress().currentDuration >= 0, "negative progress");
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    const bool carried = std::none_of(bytes.begin(), bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
    });
    std::string escaped;
    try {
        escaped = Velmora::EscapeXML(bytes);
    } catch (const std::runtime_error&) {
        Check(!carried, "a text XML can carry refused");
        return 0;
    }
    Check(carried, "a control character XML cannot carry let through");
    Check(escaped.find_first_of("<>\"'\t\n\r") == std::string::npos, "markup or a line break left in an escaped text");
    for (std::size_t at = escaped.find('&'); at != std::string::npos; at = escaped.find('&', at + 1))
        Check(EntityAt(escaped, at), "a bare ampersand");
    return 0;
}
