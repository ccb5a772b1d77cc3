#include "tools/multimedia/velmora/dvd/DvdAuthorXml.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace Velmora {
namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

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
    std::string escaped = text;
    ReplaceAll(escaped, "&", "&amp;");
    ReplaceAll(escaped, "<", "&lt;");
    ReplaceAll(escaped, ">", "&gt;");
    ReplaceAll(escaped, "\"", "&quot;");
    ReplaceAll(escaped, "'", "&apos;");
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
    const std::string xml = DvdAuthorXmlText(destFolder, titles);
    // Written beside and renamed, so a failed write never leaves a short
    // description under the real name.
    const std::string partial = path + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << xml;
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw std::runtime_error("Cannot write " + path);
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::filesystem::remove(partial, error);
        throw std::runtime_error("Cannot write " + path);
    }
}

} // namespace Velmora
