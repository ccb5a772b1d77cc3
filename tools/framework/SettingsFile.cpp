/*
 * Keeps the tools' settings as an INI document in memory, backed by a file in the user's
 * configuration folder. Load replaces the document with the file's content, the Read and Write
 * methods work on the document alone, and Save puts its text on disk. Changes therefore reach the
 * file only through Save, and a Load before that drops them. Numbers and booleans are stored as
 * text and converted when read.
 */
#include "tools/framework/SettingsFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/framework/TextLookup.h"

namespace Quorvex {

namespace {

bool MakeFolders(const std::string& folder)
{
    // Creates each prefix in turn, since mkdir makes one level only: /a/b gives /a, then /a/b. The
    // search starts at 1 to skip a leading slash, and the last round, with slash at npos, takes
    // the whole path.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

bool WriteAll(int fd, std::string_view content)
{
    // write may take only part of the data, so the rest is offered again until nothing is left.
    while (!content.empty()) {
        const ssize_t written = write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::string GetAppDataFolder()
{
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored, as the result would depend on the working directory.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        base = config;
    else
        base = HomeFolder() + "/.config";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base;
}

std::string SettingsFolder()
{
    return GetAppDataFolder() + "/Korvane/Korvane/";
}

bool MakeFolder(const std::string& folder)
{
    return MakeFolders(folder);
}

bool WriteFileAtomically(const std::string& path, std::string_view content)
{
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    // The temporary file sits beside the target because rename cannot cross file systems.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // A file that exists keeps its permissions; a new one is the user's own.
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0)
        fchmod(fd, existing.st_mode & 07777);
    // Flushed before the rename, so the new name does not appear ahead of its data.
    const bool written = WriteAll(fd, content) && fsync(fd) == 0;
    // close comes first so the descriptor is released even after a failed write. The rename comes
    // last, so an earlier failure leaves the old file as it was.
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

TSettingsFile::TSettingsFile(std::string path) : m_path(path.empty() ? SettingsFolder() + "korvane.ini" : path) {}

bool TSettingsFile::Load()
{
    m_document = IniDocument();
    std::ifstream file(m_path, std::ios::binary);
    // A file that does not exist counts as success with an empty document; one that exists but
    // cannot be opened is a failure.
    if (!file)
        return access(m_path.c_str(), F_OK) != 0;
    std::ostringstream content;
    content << file.rdbuf();
    m_document = IniDocument::Parse(content.str());
    return true;
}

bool TSettingsFile::Save() const
{
    return WriteFileAtomically(m_path, m_document.Text());
}

std::string TSettingsFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    const auto value = m_document.Value(section, key);
    return value ? *value : std::string(fallback);
}

// Takes decimal text, or hexadecimal after $ or 0x: $FF gives 255 and $FFFFFFFF gives -1. A bare
// prefix, trailing characters or more than 32 bits give the fallback.
int TSettingsFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const
{
    const auto value = m_document.Value(section, key);
    if (!value)
        return fallback;
    std::string_view text = *value;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    std::size_t digits = 0;
    if (text.starts_with('$'))
        digits = 1;
    else if (text.starts_with("0x") || text.starts_with("0X"))
        digits = 2;
    if (digits == 0)
        return ParseIniInteger(text, fallback);
    text.remove_prefix(digits);
    unsigned int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, 16);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return fallback;
    // Eight digits may set the sign bit, as a colour does.
    return static_cast<int>(number);
}

bool TSettingsFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const
{
    // Non-zero numbers count as true; text that is no number yields the fallback.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool TSettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    return m_document.SetValue(section, key, value);
}

bool TSettingsFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    return m_document.SetValue(section, key, std::to_string(value));
}

bool TSettingsFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    return WriteInteger(section, key, value ? 1 : 0);
}

} // namespace Quorvex
