/*
 * Builds the dvdauthor description as one string and writes it to disk. Titles are trimmed and
 * filtered first, and paths are escaped as they go into attributes. The text is complete before
 * the file is touched, so a bad name or an empty list leaves an existing description as it was.
 */
#include "tools/multimedia/velmora/dvd/DvdAuthorXml.h"

#include <stdexcept>

#include "tools/framework/SettingsFile.h"
#include "tools/framework/XmlAttribute.h"

namespace Velmora {
namespace {

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

std::string EscapeXML(const std::string& text)
{
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be
    // taken for control characters.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            throw std::runtime_error("A name holds a control character, which XML cannot carry.");
    std::string escaped;
    escaped.reserve(text.size());
    Quorvex::AppendXmlAttribute(escaped, text);
    return escaped;
}

std::string DvdAuthorXmlText(const std::string& destFolder, const std::vector<std::string>& titles)
{
    std::vector<std::string> kept;
    for (const std::string& title : titles)
        if (std::string trimmed = Trimmed(title); !trimmed.empty())
            kept.push_back(std::move(trimmed));
    if (kept.empty())
        throw std::runtime_error("No video files.");

    std::string xml = "\xEF\xBB\xBF";
    const auto line = [&xml](int indent, const std::string& text) {
        xml.append(static_cast<std::size_t>(indent), ' ');
        xml += text;
        xml += "\r\n";
    };
    line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    line(0, "<dvdauthor dest=\"" + EscapeXML(destFolder) + "\">");
    line(2, "<titleset>");
    line(4, "<titles>");
    for (std::size_t i = 0; i < kept.size(); ++i) {
        line(6, "<pgc>");
        line(8, "<vob file=\"" + EscapeXML(kept[i]) + "\"/>");
        // Titles count from 1 and i from 0, so the next title is i + 2: with three titles, the
        // first jumps to 2, the second to 3 and the last has no jump. Counting over kept leaves no
        // gap for skipped blanks.
        if (i + 1 < kept.size())
            line(8, "<post>jump title " + std::to_string(i + 2) + ";</post>");
        line(6, "</pgc>");
    }
    line(4, "</titles>");
    line(2, "</titleset>");
    line(0, "</dvdauthor>");
    return xml;
}

void WriteDVDAuthorXML(const std::string& path, const std::string& destFolder, const std::vector<std::string>& titles)
{
    if (!Quorvex::WriteFileAtomically(path, DvdAuthorXmlText(destFolder, titles)))
        throw std::runtime_error("Cannot write " + path);
}

} // namespace Velmora
