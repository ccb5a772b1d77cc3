/*
 * Completes a saved file's name with the ending of the filter's first pattern; the path comes back
 * unchanged when it is empty, when the filter yields no plain ending or when the name already has
 * one.
 */
#include "tools/framework/forms/FileDialogs.h"

namespace Quorvex {

std::string DefaultExtension(const FileFilter& filter)
{
    if (filter.patterns.empty())
        return {};
    const std::string& pattern = filter.patterns.front();
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0 || pattern.find_first_of("*?[", 2) != std::string::npos)
        return {};
    return pattern.substr(1);
}

std::string WithDefaultExtension(const std::string& path, const FileFilter& filter)
{
    const std::string extension = DefaultExtension(filter);
    if (path.empty() || extension.empty())
        return path;
    const auto slash = path.rfind('/');
    // Only the part after the last '/' is searched, so the dot in "/a.b/list" does not pass for an
    // extension.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A leading dot names a hidden file, not an extension.
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        return path;
    return path + extension;
}

} // namespace Quorvex
