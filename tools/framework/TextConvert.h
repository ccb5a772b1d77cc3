// UTF-8 (the console's and the host's text) and UTF-16 (the engine's).
#pragma once

#include <string>
#include <string_view>

namespace Quorvex {

// Malformed input becomes U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace Quorvex
