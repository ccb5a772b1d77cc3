// The authoring description dvdauthor reads: one titleset whose titles play
// one after the other.
#pragma once

#include <string>
#include <vector>

namespace Velmora {

// The five XML entities, and tab, line feed and carriage return as
// character references, so an attribute keeps them. Throws
// std::runtime_error for any other control character: XML 1.0 has no way
// to write one.
std::string EscapeXML(const std::string& text);
// The description's bytes: UTF-8 with its byte-order mark, CR LF lines.
// Titles are trimmed; blank ones are skipped. Throws std::runtime_error
// "No video files." when no title is left.
std::string DvdAuthorXmlText(const std::string& destFolder, const std::vector<std::string>& titles);
// Writes the description to path through a new file in its folder renamed
// over it; nothing is written when it throws.
void WriteDVDAuthorXML(const std::string& path, const std::string& destFolder, const std::vector<std::string>& titles);

} // namespace Velmora
