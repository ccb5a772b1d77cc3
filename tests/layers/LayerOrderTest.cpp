// The layers stand in one order and each includes only headers of its own
// layer or of layers below it. Read from the include lines of the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Lowest first. A path belongs to the longest prefix that names it.
constexpr std::array<std::string_view, 9> kLayers = {
    "discformat/",      "platform/",     "engine/support/", "engine/drive/", "engine/filesys/",
    "engine/projects/", "engine/media/", "engine/api/",     "tests/",
};

std::optional<std::size_t> LayerOf(std::string_view path)
{
    std::optional<std::size_t> found;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < kLayers.size(); ++i)
        if (path.starts_with(kLayers[i]) && kLayers[i].size() > longest) {
            found = i;
            longest = kLayers[i].size();
        }
    return found;
}

// True when a source of the first path may not include the second.
bool IncludesUpward(std::string_view source, std::string_view included)
{
    const auto from = LayerOf(source);
    const auto to = LayerOf(included);
    return from && to && *to > *from;
}

// Calls `onInclude(source, line number, included path)` for every quoted
// include of the sources below the tools; returns the number of sources.
template <class OnInclude>
std::size_t ForEachEngineInclude(OnInclude&& onInclude)
{
    const std::filesystem::path root = KORVANE_SOURCE_DIR;
    const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::size_t sources = 0;
    for (std::string_view top : {"discformat", "platform", "engine"}) {
        EXPECT_TRUE(std::filesystem::is_directory(root / top)) << (root / top);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp" && extension != ".c"))
                continue;
            ++sources;
            const std::string source = std::filesystem::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch match;
                if (std::regex_search(line, match, includeLine))
                    onInclude(source, number, match[1].str());
            }
        }
    }
    return sources;
}

TEST(LayerOrder, RanksPathsByLayer)
{
    struct Case {
        const char* source;
        const char* included;
        bool upward;
    } cases[] = {
        {"engine/support/TaskList.cpp", "engine/projects/IProject.h", true},
        {"engine/filesys/FileSysImage2.cpp", "engine/projects/items/BurnItemFactory.h", true},
        {"platform/recorder/CdSector.cpp", "engine/drive/CdSectorCoder.h", true},
        {"discformat/DiscAddress.cpp", "platform/StorageLayer.h", true},
        {"engine/api/Exports.cpp", "tests/testkit/TempDir.h", true},
        {"engine/drive/jobs/TaskList.h", "engine/drive/jobs/ITask.h", false},
        {"engine/drive/group/MultiWriter.cpp", "engine/support/threads/KThread.h", false},
        {"platform/recorder/CdSector.cpp", "discformat/CdSectorCoder.h", false},
        {"engine/projects/items/FileSysItem2.h", "engine/filesys/IBurnItem.h", false},
        {"engine/drive/device/DeviceManager.cpp", "kestrom.h", false}, // not a layer's path
        // The library's public header (records and exported functions) is
        // declared in the lowest engine layer and implemented in engine/api.
        {"engine/filesys/FileTimeEx.h", "engine/support/public/kestrom.h", false},
        {"engine/support/public/kestrom.h", "engine/api/Orbisk.h", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IncludesUpward(c.source, c.included), c.upward) << c.source << " -> " << c.included;
}

TEST(LayerOrder, NoSourceIncludesAHeaderOfALayerAboveIt)
{
    std::vector<std::string> upward;
    const std::size_t sources =
        ForEachEngineInclude([&](const std::string& source, int number, const std::string& included) {
            if (IncludesUpward(source, included))
                upward.push_back(source + ":" + std::to_string(number) + " includes " + included);
        });
    EXPECT_GT(sources, 100u);
    for (const std::string& finding : upward)
        ADD_FAILURE() << finding;
}

// The hosts' records stop at the interface layer: it turns them into the
// engine's own types, so no layer below it includes the public header.
// The files named here still hold records that are not turned yet; the
// list only shrinks.
TEST(LayerOrder, OnlyTheInterfaceLayerIncludesThePublicHeader)
{
    const std::string publicHeader = "engine/support/public/kestrom.h";
    const std::vector<std::string> notTurnedYet = {
        "engine/filesys/FileEntry.h",
        "engine/filesys/FileTimeEx.h",
        "engine/filesys/PackedDate.h",
        "engine/filesys/read/VolumeRecords.h",
        "engine/media/audio/BassEncoder.h",
        "engine/media/tasks/DiscTrackTasks.h",
        "engine/media/video/VCDAnalyserThread.h",
        "engine/projects/ISupportAudioProperties.h",
        "engine/projects/copy/DiscCopyProject.h",
        "engine/projects/image/ImageCreateTask.h",
        "engine/projects/raw/RAWItems.h",
        "engine/projects/raw/RAWProject.h",
    };
    std::vector<std::string> findings;
    std::vector<std::string> listedButClean = notTurnedYet;
    ForEachEngineInclude([&](const std::string& source, int number, const std::string& included) {
        if (included != publicHeader || source.starts_with("engine/api/") || source == publicHeader)
            return;
        if (std::find(notTurnedYet.begin(), notTurnedYet.end(), source) != notTurnedYet.end())
            std::erase(listedButClean, source);
        else
            findings.push_back(source + ":" + std::to_string(number) + " includes " + publicHeader);
    });
    for (const std::string& finding : findings)
        ADD_FAILURE() << finding;
    for (const std::string& clean : listedButClean)
        ADD_FAILURE() << clean << " no longer includes the public header: take it off the list";
}

// The multi-drive burner's component drives recorders itself: it includes
// the storage layer and the disc formats, never the engine or the tool
// framework. Its window (zephrane/) is a tool program like the others.
TEST(LayerOrder, TheMultiDriveBurnerIncludesOnlyThePlatformAndTheDiscFormats)
{
    const std::filesystem::path root = KORVANE_SOURCE_DIR;
    const std::filesystem::path folder = root / "tools/multidrive";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::size_t includes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().generic_string().find("/zephrane/") != std::string::npos)
            continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, includeLine))
                continue;
            ++includes;
            const std::string included = match[1].str();
            const bool allowed = included.starts_with("discformat/") || included.starts_with("platform/") ||
                                 included.starts_with("tools/multidrive/");
            EXPECT_TRUE(allowed) << entry.path().filename().string() << ":" << number << " includes " << included;
        }
    }
    EXPECT_GT(includes, 10u);
}

// "tools/data/brasko/X.cpp" -> "tools/data/": the group a tool's source
// sits in; the framework is a group of its own.
std::string ToolGroupOf(const std::string& path)
{
    const std::size_t first = path.find('/');
    const std::size_t second = first == std::string::npos ? first : path.find('/', first + 1);
    return second == std::string::npos ? path : path.substr(0, second + 1);
}

// The framework sits below every group and includes no tool's folder; a
// tool includes the framework and its own group (data, image, ...), never
// another group's.
bool ToolIncludeAllowed(const std::string& source, const std::string& included)
{
    return included.starts_with("tools/framework/") || ToolGroupOf(source) == ToolGroupOf(included);
}

TEST(LayerOrder, ToolsIncludeTheFrameworkAndTheirOwnGroupOnly)
{
    struct Case {
        const char* source;
        const char* included;
        bool allowed;
    } cases[] = {
        {"tools/multimedia/velmora/VelmoraMain.cpp", "tools/framework/compilation/DataToolMain.h", true},
        {"tools/data/brasko/BraskoMain.h", "tools/data/sessions/SessionDialogs.h", true},
        {"tools/multimedia/velmora/VelmoraMain.cpp", "tools/data/tollinda/SpanDivision.h", false},
        {"tools/framework/forms/ToolRun.cpp", "tools/data/brasko/BraskoMain.h", false},
        {"tools/framework/compilation/qt/QtDataToolWindow.cpp", "tools/framework/qt/forms/QtToolWindow.h", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolIncludeAllowed(c.source, c.included), c.allowed) << c.source << " -> " << c.included;
}

// The tool programs see the engine only through its public header and
// share only the tool framework. The one explicit exception: the system
// services reach the storage layer's volumes (lock, dismount, eject by the
// drive letters the engine shows), which the engine's header does not offer.
TEST(LayerOrder, ToolsIncludeOnlyThePublicHeaderAndTheFramework)
{
    const std::filesystem::path root = KORVANE_SOURCE_DIR;
    const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    const std::vector<std::pair<std::string, std::string>> allowed = {
        {"tools/framework/forms/SystemServices.cpp", "platform/StorageLayer.h"},
    };
    std::vector<std::string> findings;
    std::size_t sources = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "tools")) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        const std::string source = std::filesystem::relative(entry.path(), root).generic_string();
        // The multi-drive burner's component has a rule of its own, above.
        if (source.starts_with("tools/multidrive/") && !source.starts_with("tools/multidrive/zephrane/"))
            continue;
        ++sources;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, includeLine))
                continue;
            const std::string included = match[1].str();
            if (included.starts_with("tools/")) {
                if (!ToolIncludeAllowed(source, included))
                    findings.push_back(source + ":" + std::to_string(number) + " includes " + included);
                continue;
            }
            if (included == "engine/support/public/kestrom.h")
                continue;
            if (std::find(allowed.begin(), allowed.end(), std::make_pair(source, included)) != allowed.end())
                continue;
            findings.push_back(source + ":" + std::to_string(number) + " includes " + included);
        }
    }
    EXPECT_GT(sources, 50u);
    for (const std::string& finding : findings)
        ADD_FAILURE() << finding;
}

} // namespace
