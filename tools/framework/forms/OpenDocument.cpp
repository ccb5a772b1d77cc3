/*
 * Decides whether a path may go to the desktop's opener, first by its form, then by its extension,
 * then by the file's type and permissions. OpenDocument asks the desktop only after all three
 * checks pass.
 */
#include "tools/framework/forms/OpenDocument.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace Quorvex {

namespace {

// Extensions the desktop starts as programs rather than showing.
constexpr const char* kProgramExtensions[] = {".desktop", ".exe", ".com", ".bat", ".cmd",
                                              ".msi",     ".jar", ".sh",  ".run", ".appimage"};

std::string LowerExtension(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A point before the last slash belongs to a folder, so "/a.b/c" has no extension. The caller
    // has already made sure that there is a slash.
    if (dot == std::string::npos || dot < slash)
        return {};
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

bool OpensAsDocument(const std::string& path)
{
    // Anything else could read as an address or a command to the opener.
    if (path.empty() || path.front() != '/')
        return false;
    const std::string extension = LowerExtension(path);
    for (const char* program : kProgramExtensions)
        if (extension == program)
            return false;
    struct stat info {};
    // stat follows symbolic links, so a link is judged by its target. Folders and devices are
    // refused, as is a file with an execute bit for owner, group or others. When stat fails, the
    // extension alone has decided.
    if (stat(path.c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || (info.st_mode & 0111) != 0))
        return false;
    return true;
}

bool OpenDocument(ISystem& system, const std::string& path)
{
    return OpensAsDocument(path) && system.OpenWithDesktop(path);
}

} // namespace Quorvex
