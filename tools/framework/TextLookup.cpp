/*
 * Finds a program's language file and looks up its texts there, with the caller's default when
 * anything is missing. GetTranslation comes first: it picks the file and reads it once as UTF-8 to
 * learn its code page. Translate then reads, decodes and parses the file again with that code
 * page. The free functions share one TextLookup object for the whole program.
 */
#include "tools/framework/TextLookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>

#include "tools/framework/IniDocument.h"
#include "tools/framework/QuorvexSDKCore.h"
#include "tools/framework/TextDecoding.h"

namespace Quorvex {

namespace {

// Language files are a few hundred kilobytes; anything far larger is not
// one and reads as empty rather than filling memory on every lookup.
constexpr std::streamoff kMaxLanguageFileBytes = 32 << 20;

// Gives nothing when the file cannot be opened, is over the limit or yields fewer bytes than its
// measured size.
std::optional<std::string> ReadSmallFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || size > kMaxLanguageFileBytes)
        return std::nullopt;
    file.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!file.read(bytes.data(), size))
        return std::nullopt;
    return bytes;
}

IniDocument ReadLanguageFile(const std::string& path, int codePage)
{
    const auto bytes = ReadSmallFile(path);
    // An unreadable file becomes an empty document, so lookups in it end in their defaults.
    return bytes ? IniDocument::Parse(DecodeToUtf8(*bytes, codePage)) : IniDocument();
}

bool EndsWithLng(const std::string& name)
{
    // The length test refuses a file named just ".lng".
    return name.size() > 4 && EqualNoCase(std::string_view(name).substr(name.size() - 4), ".lng");
}

} // namespace

int ParseIniInteger(std::string_view text, int fallback)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // std::from_chars accepts a minus sign but neither a plus sign nor leading blanks, hence the
    // trimming before it.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must reach the end of the text: " +12 " gives 12, while "12x" and an empty text
    // give the fallback.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return fallback;
    return value;
}

std::string FindLanguageFile(const std::string& folder)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string first;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // readdir gives names in no set order, so the smallest one so far is kept, and names that
        // cannot beat it skip the stat.
        if (!EndsWithLng(name) || (!first.empty() && name >= first))
            continue;
        struct stat info {};
        const std::string path = (folder.empty() || folder.back() == '/' ? folder : folder + "/") + name;
        // stat follows links: a link to a file counts, while a folder or a dangling link does not.
        if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
            first = name;
    }
    closedir(dir);
    if (first.empty())
        return {};
    return (folder.empty() || folder.back() == '/' ? folder : folder + "/") + first;
}

void TextLookup::GetTranslation(const std::string& folder)
{
    // Cleared first, so a search that finds nothing also drops the results of an earlier one.
    m_langFile.clear();
    m_codePage = 0;
    const std::string found = FindLanguageFile(folder.empty() ? ProgramFolder() : folder);
    if (found.empty())
        return;
    m_langFile = found;
    // The code page is still unknown here, so the file is read with 0, as UTF-8 unless it has a
    // byte-order mark.
    const auto codePage = ReadLanguageFile(m_langFile, 0).Value("Language", "Codepage");
    m_codePage = codePage ? ParseIniInteger(*codePage, 0) : 0;
}

std::string TextLookup::Translate(std::string_view section, std::string_view key, std::string_view defaultText) const
{
    if (m_langFile.empty())
        return std::string(defaultText);
    const auto value = ReadLanguageFile(m_langFile, m_codePage).Value(section, key);
    return value ? *value : std::string(defaultText);
}

TextLookup& ProgramTexts()
{
    static TextLookup texts;
    return texts;
}

std::string Translate(std::string_view section, std::string_view key, std::string_view defaultText)
{
    return ProgramTexts().Translate(section, key, defaultText);
}

} // namespace Quorvex
