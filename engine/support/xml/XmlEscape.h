#pragma once

#include <string>
#include <string_view>

// Character references of XML text and attribute values.

// Replaces & < > " ' by their predefined entities.
std::string XmlEscape(std::string_view text);

// Replaces the predefined entities and numeric character references
// (&#N; and &#xH;, written as UTF-8). Anything else that starts with '&'
// (an unknown name, a bare ampersand, a reference to an invalid code
// point) is kept as it stands.
std::string XmlUnescape(std::string_view text);
