// Text written inside a double-quoted XML attribute value.
#pragma once

#include <string>
#include <string_view>

namespace Quorvex {

// Appends value with the five predefined entities, and tab, line feed and
// carriage return as character references: a reader turns raw ones into
// blanks. Other control characters pass as they are.
void AppendXmlAttribute(std::string& out, std::string_view value);

} // namespace Quorvex
