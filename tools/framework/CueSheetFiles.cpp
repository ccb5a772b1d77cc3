#include "tools/framework/CueSheetFiles.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/framework/SettingsFile.h"

namespace Quorvex {

namespace {

constexpr std::int64_t kFramesPerSecond = 75;
constexpr std::int64_t kFramesPerMinute = 60 * kFramesPerSecond;
constexpr const char* kLineEnd = "\r\n";

std::string TwoDigits(std::int64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
    return text;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The text between the line's first and last double quote.
std::string QuotedValue(const std::string& line)
{
    const auto first = line.find('"');
    const auto last = line.rfind('"');
    if (first == std::string::npos || last == first)
        return {};
    return line.substr(first + 1, last - first - 1);
}

} // namespace

std::string FormatMSF(std::int64_t sectors)
{
    if (sectors < 0)
        sectors = 0;
    return TwoDigits(sectors / kFramesPerMinute) + ":" + TwoDigits(sectors % kFramesPerMinute / kFramesPerSecond) +
           ":" + TwoDigits(sectors % kFramesPerSecond);
}

std::string ImageCuePath(const std::string& imagePath)
{
    const auto slash = imagePath.find_last_of('/');
    const auto dot = imagePath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return imagePath + ".cue";
    return imagePath.substr(0, dot) + ".cue";
}

bool WriteImageCue(const std::string& imagePath, std::vector<CueTrack> tracks, const std::string& discTitle,
                   const std::string& discPerformer)
{
    // The BIN holds the tracks in disc order: a sorted list must not move a
    // title or a start onto another track.
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const CueTrack& a, const CueTrack& b) { return a.number < b.number; });
    std::ostringstream out;
    if (!discTitle.empty())
        out << "TITLE " << Quoted(discTitle) << kLineEnd;
    if (!discPerformer.empty())
        out << "PERFORMER " << Quoted(discPerformer) << kLineEnd;
    out << "FILE " << Quoted(BaseName(imagePath)) << " BINARY" << kLineEnd;
    int number = 0;
    for (const CueTrack& track : tracks) {
        out << "  TRACK " << TwoDigits(++number) << " AUDIO" << kLineEnd;
        if (!track.title.empty())
            out << "    TITLE " << Quoted(track.title) << kLineEnd;
        if (!track.performer.empty())
            out << "    PERFORMER " << Quoted(track.performer) << kLineEnd;
        out << "    INDEX 01 " << FormatMSF(track.startSector) << kLineEnd;
    }
    return WriteFileAtomically(ImageCuePath(imagePath), out.str());
}

bool WriteTrackCue(const std::string& folder, const std::vector<CueTrack>& tracks, const std::string& discTitle,
                   const std::string& discPerformer, bool withTexts)
{
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::ostringstream out;
    if (withTexts) {
        if (!discTitle.empty())
            out << "TITLE " << Quoted(discTitle) << kLineEnd;
        if (!discPerformer.empty())
            out << "PERFORMER " << Quoted(discPerformer) << kLineEnd;
    }
    int number = 0;
    for (const CueTrack& track : tracks) {
        out << "FILE " << Quoted(base + "/" + track.file) << " WAVE" << kLineEnd;
        out << "  TRACK " << TwoDigits(++number) << " AUDIO" << kLineEnd;
        if (withTexts) {
            if (!track.title.empty())
                out << "   TITLE " << Quoted(track.title) << kLineEnd;
            if (!track.performer.empty())
                out << "   PERFORMER " << Quoted(track.performer) << kLineEnd;
        }
        out << "   INDEX 01 00:00:00" << kLineEnd;
    }
    return WriteFileAtomically(base + "/" + kTrackCueName, out.str());
}

std::string WithCdText(const std::string& engineCue, const std::string& discTitle, const std::string& discPerformer,
                       const std::vector<CueTrack>& tracks)
{
    std::vector<std::string> lines;
    std::istringstream in(engineCue);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    // Both disc lines stand before the FILE line, where a reader gives them
    // to the disc.
    std::size_t at = 0;
    if (!discTitle.empty())
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at++), "TITLE " + Quoted(discTitle));
    if (!discPerformer.empty())
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), "PERFORMER " + Quoted(discPerformer));
    for (const CueTrack& track : tracks) {
        const std::string pattern = "TRACK " + TwoDigits(track.number) + " AUDIO";
        const std::size_t count = lines.size();
        for (std::size_t i = 0; i < count && i < lines.size(); ++i) {
            if (Trimmed(lines[i]) != pattern)
                continue;
            lines[i] = "  " + pattern;
            if (!track.title.empty())
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i + 1), "   TITLE " + Quoted(track.title));
            if (!track.performer.empty())
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(std::min(i + 2, lines.size())),
                             "   PERFORMER " + Quoted(track.performer));
        }
    }
    std::string out;
    for (const std::string& line : lines)
        out += line + kLineEnd;
    return out;
}

bool InsertCdText(const std::string& cuePath, const std::string& discTitle, const std::string& discPerformer,
                  const std::vector<CueTrack>& tracks)
{
    std::ifstream in(cuePath, std::ios::binary);
    if (!in)
        return false;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return WriteFileAtomically(cuePath, WithCdText(text, discTitle, discPerformer, tracks));
}

CueTexts ReadCueTexts(const std::string& text)
{
    CueTexts texts;
    std::istringstream lines(text);
    bool seenFile = false;
    CueTexts::Track* current = nullptr;
    for (std::string raw; std::getline(lines, raw);) {
        const std::string line = Trimmed(raw);
        const std::string keyword = line.substr(0, line.find(' '));
        if (keyword == "FILE") {
            seenFile = true;
            texts.tracks.push_back({0, QuotedValue(line), {}, {}});
            current = &texts.tracks.back();
        } else if (keyword == "TRACK") {
            int number = 0;
            if (std::sscanf(line.c_str(), "TRACK %d", &number) != 1)
                continue;
            // A sheet with one FILE for many tracks starts a track here.
            if (current && current->number == 0)
                current->number = number;
            else {
                texts.tracks.push_back({number, current ? current->file : std::string(), {}, {}});
                current = &texts.tracks.back();
            }
        } else if (keyword == "TITLE" || keyword == "PERFORMER") {
            std::string& target = !seenFile || !current ? (keyword == "TITLE" ? texts.title : texts.performer)
                                                        : (keyword == "TITLE" ? current->title : current->performer);
            target = QuotedValue(line);
        }
    }
    return texts;
}

} // namespace Quorvex
