// The authoring description dvdauthor reads: one titleset whose titles play
// one after the other.
#pragma once

#include <string>
#include <vector>

namespace Velmora {

// The five XML entities; the ampersand first, so later entities stay whole.
std::string EscapeXML(const std::string& text);
// The description's bytes: UTF-8 with its byte-order mark, CR LF lines.
// Titles are trimmed; blank ones are skipped. Throws std::runtime_error
// "No video files." when no title is left.
std::string DvdAuthorXmlText(const std::string& destFolder, const std::vector<std::string>& titles);
// Writes the description to path; nothing is written when it throws.
void WriteDVDAuthorXML(const std::string& path, const std::string& destFolder, const std::vector<std::string>& titles);

} // namespace Velmora
