/*
 * Splits host paths as plain text, without looking at the disk. The extension functions share
 * ExtensionStart, so they agree on where an extension begins.
 */
#include "tools/framework/forms/PathParts.h"

#include <algorithm>
#include <cctype>

namespace Quorvex {

namespace {

std::string CasedExtension(const std::string& path, int (*toCase)(int))
{
    const std::size_t dot = ExtensionStart(path);
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    // The characters pass as unsigned char because the case functions are undefined for negative
    // values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [toCase](unsigned char c) { return static_cast<char>(toCase(c)); });
    return extension;
}

} // namespace

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // A slash at position 0 is itself the folder: "/a" gives "/", while "/a/b" gives "/a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::size_t ExtensionStart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A point that opens the name counts, so ".profile" is all extension; in "/x.d/file" the point
    // lies before the name and is ignored.
    return dot == std::string::npos || dot < nameStart ? std::string::npos : dot;
}

std::string LowerExtension(const std::string& path)
{
    return CasedExtension(path, [](int c) { return std::tolower(c); });
}

std::string UpperExtension(const std::string& path)
{
    return CasedExtension(path, [](int c) { return std::toupper(c); });
}

std::string WithExtension(const std::string& path, const char* extension)
{
    const std::size_t dot = ExtensionStart(path);
    // Only the last extension goes: "x.tar.gz" with ".bin" becomes "x.tar.bin".
    return (dot == std::string::npos ? path : path.substr(0, dot)) + extension;
}

} // namespace Quorvex
