/*
 * Recognises drive spellings by exact length and fixed character positions, and yields the letter
 * in upper case so that letters can be compared directly. The letter check covers ASCII only and
 * does not depend on the locale.
 */
#include "platform/DriveString.h"

namespace Platform {

namespace {

std::optional<char> UpperLetter(char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return c;
    return std::nullopt;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

} // namespace

std::optional<char> LetterOfDriveRoot(std::string_view root)
{
    if (root.size() < 2 || root.size() > 3 || root[1] != ':')
        return std::nullopt;
    if (root.size() == 3 && !IsSeparator(root[2]))
        return std::nullopt;
    return UpperLetter(root[0]);
}

std::optional<char> LetterOfVolumePath(std::string_view path)
{
    // Exactly six characters: "//./e:" gives E, while a trailing separator makes seven and is
    // refused.
    if (path.size() != 6 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || path[2] != '.' || !IsSeparator(path[3]) ||
        path[5] != ':')
        return std::nullopt;
    return UpperLetter(path[4]);
}

std::string DriveStringOf(char letter)
{
    return std::string{letter, ':'};
}

} // namespace Platform
