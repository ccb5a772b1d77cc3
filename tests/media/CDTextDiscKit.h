// Pieces the CD-Text tests share: packs as bytes, a finished audio CD in a
// software recorder whose lead-in carries given packs, and what cd-info
// reads from a pack file beside a CUE sheet.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/media/cdtext/CDTextEntry.h"
#include "platform/recorder/DiscStateFile.h"
#include "platform/recorder/SoftwareRecorder.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/ScriptedCommandChannel.h"
#include "tests/testkit/TempDir.h"

inline std::vector<std::uint8_t> PackBytes(const std::vector<Media::CDTextPack>& packs)
{
    std::vector<std::uint8_t> bytes(packs.size() * Media::kPackBytes);
    if (!packs.empty())
        std::memcpy(bytes.data(), packs.data(), bytes.size());
    return bytes;
}

inline Media::CDTextEntryList Entries(std::initializer_list<std::array<const char*, 6>> texts)
{
    Media::CDTextEntryList list;
    for (const auto& entry : texts) {
        Media::CDTextEntry e;
        for (int t = 0; t < Media::kCDTextTagCount; ++t)
            e.texts[t] = KString(entry[t]);
        list.push_back(e);
    }
    return list;
}

// A finalised CD-R of audio tracks whose lead-in holds the packs (none: no
// CD-Text), in a software recorder.
class CDTextDisc {
public:
    static constexpr std::uint32_t kTrackBlocks = 300;

    CDTextDisc(const TempDir& dir, const std::vector<std::uint8_t>& packs, int tracks = 2)
        : CDTextDisc(dir, packs, std::vector<std::uint32_t>(static_cast<std::size_t>(tracks), kTrackBlocks))
    {
    }

    // Audio tracks of the given lengths one after the other from firstStart.
    CDTextDisc(const TempDir& dir, const std::vector<std::uint8_t>& packs, const std::vector<std::uint32_t>& lengths,
               std::uint32_t firstStart = 0)
    {
        m_backing = dir.File("audio.img");
        std::uint32_t end = firstStart;
        for (const std::uint32_t length : lengths)
            end += length;
        std::ofstream(m_backing, std::ios::binary).close();
        std::filesystem::resize_file(m_backing, std::uintmax_t(end) * 2352); // sparse: long discs cost nothing
        Platform::Disc disc(Platform::MediumKind::CdR, 360000);
        std::uint32_t start = firstStart;
        for (std::size_t n = 1; n <= lengths.size(); ++n) {
            Platform::TrackRecord t;
            t.number = static_cast<std::uint16_t>(n);
            t.session = 1;
            t.start = start;
            t.size = t.recorded = lengths[n - 1];
            t.closed = true;
            t.control = 0; // audio
            disc.tracks.push_back(t);
            start += lengths[n - 1];
        }
        disc.closedSessions = 1;
        disc.finalized = true;
        disc.cdText = packs;
        std::string error;
        EXPECT_TRUE(Platform::DiscStateFile::Save(Platform::DiscStateFile::PathFor(m_backing), disc, 2352, error))
            << error;
    }

    const std::string& BackingFile() const { return m_backing; }

    // The drive holding the disc, as the engine talks to it.
    std::unique_ptr<DrvLib::MMDevice> Open()
    {
        Platform::RecorderConfig config;
        config.loadedMedium = Platform::MediumKind::CdR;
        config.backingFile = m_backing;
        std::string error;
        m_recorder = Platform::SoftwareRecorder::Create(config, error);
        EXPECT_TRUE(m_recorder) << error;
        if (!m_recorder)
            return nullptr;
        return std::make_unique<TargetPhysicalDevice>(*m_recorder,
                                                      MakeDescriptor("E:", "KORVANE ", "SOFT RECORDER   ", "1.00"));
    }

private:
    std::string m_backing;
    std::shared_ptr<Platform::SoftwareRecorder> m_recorder;
};

// Texts of the first language cd-info shows: entry (0 disc) -> field -> text.
using CdInfoTexts = std::map<int, std::map<std::string, std::string>>;

// cd-info over a CUE sheet of `tracks` short audio tracks whose CD-Text is
// the pack file.
inline CdInfoTexts CdInfoCdText(const TempDir& dir, const std::string& packFile, int tracks)
{
    const std::string bin = dir.Write("cdtext-check.bin", std::string(std::size_t(tracks) * 75 * 2352, '\0'));
    std::ostringstream cue;
    cue << "CDTEXTFILE \"" << packFile << "\"\nFILE \"" << bin << "\" BINARY\n";
    for (int n = 1; n <= tracks; ++n) {
        char line[80];
        std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n    INDEX 01 00:%02d:00\n", n, n - 1);
        cue << line;
    }
    // cd-info looks for the BIN file under the CUE sheet's own name.
    const std::string cuePath = dir.Write("cdtext-check.cue", cue.str());
    const CommandResult run =
        RunCommand("cd-info --no-device-info --no-disc-mode --cue-file " + ShellQuote(cuePath) + " 2>&1");
    CdInfoTexts texts;
    std::istringstream lines(run.output);
    std::string line;
    int entry = -1;
    bool firstLanguage = true;
    while (std::getline(lines, line)) {
        if (line.rfind("Language ", 0) == 0 && line.find("Language 0") != 0)
            firstLanguage = false;
        if (!firstLanguage)
            continue;
        if (line == "CD-TEXT for Disc:")
            entry = 0;
        else if (line.rfind("CD-TEXT for Track", 0) == 0)
            entry = std::stoi(line.substr(17));
        else if (entry >= 0 && !line.empty() && line[0] == '\t') {
            const auto colon = line.find(": ");
            if (colon != std::string::npos)
                texts[entry][line.substr(1, colon - 1)] = line.substr(colon + 2);
        } else
            entry = -1;
    }
    return texts;
}

// The six texts of our entries under cd-info's field names, empty ones left
// out as cd-info leaves them out.
inline CdInfoTexts AsCdInfoTexts(const Media::CDTextEntryList& entries)
{
    static const std::pair<Media::CDTextTag, const char*> kNames[] = {
        {Media::kTagTitle, "TITLE"},       {Media::kTagPerformer, "PERFORMER"}, {Media::kTagSongwriter, "SONGWRITER"},
        {Media::kTagComposer, "COMPOSER"}, {Media::kTagArranger, "ARRANGER"},   {Media::kTagMessage, "MESSAGE"},
    };
    CdInfoTexts texts;
    for (std::size_t n = 0; n < entries.size(); ++n)
        for (const auto& [tag, name] : kNames)
            if (!entries[n].texts[tag].IsEmpty())
                texts[static_cast<int>(n)][name] = entries[n].texts[tag].Utf8Str();
    return texts;
}

// The six texts of an entry under cd-info's names (it adds ISRC, GENRE and
// others).
inline const std::set<std::string> kEntryFields = {"TITLE",    "PERFORMER", "SONGWRITER",
                                                   "COMPOSER", "ARRANGER",  "MESSAGE"};

inline CdInfoTexts KeepFields(CdInfoTexts texts, const std::set<std::string>& fields)
{
    for (auto& [entry, values] : texts)
        std::erase_if(values, [&](const auto& v) { return !fields.contains(v.first); });
    std::erase_if(texts, [](const auto& e) { return e.second.empty(); });
    return texts;
}
