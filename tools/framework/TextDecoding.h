// Text files written on other systems, turned into UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace Quorvex {

// A byte-order mark decides first (UTF-8, UTF-16 LE or BE). Without one, a
// Windows code page above 0 (1251, 1252, 932, 65001, ...) is decoded with
// iconv; 0 or below, or a code page iconv does not know, means UTF-8, this
// system's own text. Bytes that do not decode become U+FFFD.
std::string DecodeToUtf8(std::string_view bytes, int codePage);

} // namespace Quorvex
