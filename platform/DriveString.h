// Drive strings ("E:"), drive roots ("E:\") and volume paths ("\\.\E:"),
// the names by which callers address drives whatever the backend.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Upper-case letter of "E:", "e:", "E:\" or "E:/"; none for anything else.
std::optional<char> LetterOfDriveRoot(std::string_view root);

// Letter of a volume path "\\.\E:" (also "//./E:"); none for anything else.
std::optional<char> LetterOfVolumePath(std::string_view path);

// "E:" for letter E.
std::string DriveStringOf(char letter);

} // namespace Platform
