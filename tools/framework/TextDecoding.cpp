/*
 * Turns bytes of a known or guessed charset into valid UTF-8. A byte-order mark is tried first,
 * then the caller's code page through iconv, and last the bytes are taken as UTF-8 with the
 * malformed parts replaced. A charset iconv cannot open makes the decoder fall through to the next
 * choice.
 */
#include "tools/framework/TextDecoding.h"

#include <iconv.h>

#include <cerrno>

#include "tools/framework/TextConvert.h"

namespace Quorvex {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string CharsetOfCodePage(int codePage)
{
    switch (codePage) {
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "ASCII";
    default: break;
    }
    // These code pages number the ISO-8859 parts in order: 28605 gives ISO-8859-15.
    if (codePage >= 28591 && codePage <= 28606)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

std::string CleanUtf8(std::string_view bytes)
{
    // The round trip through UTF-16 puts U+FFFD in place of malformed bytes and leaves valid text
    // unchanged.
    return Utf16ToUtf8(Utf8ToUtf16(bytes));
}

// False when iconv has no converter for the charset.
bool Convert(std::string_view bytes, const std::string& charset, std::string& out)
{
    const iconv_t converter = iconv_open("UTF-8", charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    out.clear();
    char buffer[4096];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        // E2BIG means that just the buffer is full; its content is already appended, so the loop
        // goes on with the remaining input.
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // An undecodable or cut-off sequence: one replacement, one byte on.
        out += kReplacement;
        ++in;
        --inLeft;
        // Puts the converter back in its initial shift state, so the bad sequence does not affect
        // what follows.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(converter);
    return true;
}

} // namespace

std::string DecodeToUtf8(std::string_view bytes, int codePage)
{
    std::string out;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return CleanUtf8(bytes.substr(3));
    if (bytes.substr(0, 2) == "\xFF\xFE" && Convert(bytes.substr(2), "UTF-16LE", out))
        return out;
    if (bytes.substr(0, 2) == "\xFE\xFF" && Convert(bytes.substr(2), "UTF-16BE", out))
        return out;
    if (codePage > 0 && Convert(bytes, CharsetOfCodePage(codePage), out))
        return codePage == 65001 ? CleanUtf8(out) : out;
    return CleanUtf8(bytes);
}

} // namespace Quorvex
