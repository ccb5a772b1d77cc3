// A media compilation saved and loaded again: outside parsers accept the
// file, and the second save is the first byte for byte.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tools/framework/compilation/CompilationState.h"

namespace VelmoraCompilationFileTests {

using namespace Quorvex;

namespace {

// Fills a compilation tree with awkward names, saves it, has xmllint parse the file, then loads it
// into a second state and saves that too. Comparing the two files through this reader shows
// anything that is lost or altered on the way.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(MediaCompilationFile, SavedAndLoadedAgainItParsesAndStaysTheSame)
{
    REQUIRE_TOOLS("xmllint");
    TempDir dir;
    CompilationState first;
    // The ampersand and the quotes, like the angle brackets below, must be escaped in XML.
    CompilationElement& music = first.Root().Append(NewFolderElement("Rock & \"Roll\"", "01/02/2026 10:00:00", true));
    music.Append(NewFileElement("<intro>.mp3", "01/02/2026 10:00:00", false, 4096, "/music/<intro>.mp3"));
    // A raw tab in an XML attribute is read back as a space, so it has to be written as a
    // character reference. The size, 5000000000, doesn't fit in 32 bits.
    music.Append(NewFileElement("caf\xC3\xA9\tlive.flac", "", false, 5000000000LL, "/music/caf\xC3\xA9\tlive.flac"))
        .SetAttribute("priority", "75");
    first.Root().Append(NewFolderElement("VIDEO_TS", "", false));
    first.DiscName() = "Mix 'n' Match";
    std::string error;
    const std::string saved = dir.File("first.vxcl");
    ASSERT_TRUE(first.Save(saved, error)) << error;
    const CommandResult lint = RunCommand("xmllint --noout " + ShellQuote(saved) + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_TRUE(lint.output.empty()) << lint.output;

    CompilationState second;
    ASSERT_TRUE(second.Load(saved, error)) << error;
    EXPECT_EQ(second.Totals().files, 2);
    EXPECT_EQ(second.Totals().folders, 2);
    EXPECT_EQ(second.Root().Attribute("name"), "Mix 'n' Match");
    const std::string again = dir.File("second.vxcl");
    // The loaded name is taken from the root's attribute and set as the disc name before saving,
    // as it was for the first file.
    second.DiscName() = second.Root().Attribute("name");
    ASSERT_TRUE(second.Save(again, error)) << error;
    EXPECT_EQ(FileBytes(again), FileBytes(saved));
}

} // namespace VelmoraCompilationFileTests
