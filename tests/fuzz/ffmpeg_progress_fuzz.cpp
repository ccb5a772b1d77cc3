// ffmpeg's progress lines as the video-DVD conversion reads them, and the
// escape of the authoring description over the same bytes as a path.
//
// Sizes and durations never go negative; an escaped text holds no markup
// character and every '&' in it starts one of the five entities.
#include <cstdio>
#include <cstdlib>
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
    for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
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

    const std::string escaped = Velmora::EscapeXML(bytes);
    Check(escaped.find_first_of("<>\"'") == std::string::npos, "markup left in an escaped text");
    for (std::size_t at = escaped.find('&'); at != std::string::npos; at = escaped.find('&', at + 1))
        Check(EntityAt(escaped, at), "a bare ampersand");
    return 0;
}
