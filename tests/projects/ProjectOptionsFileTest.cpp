#include "engine/projects/options/ProjectOptionsFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/projects/options/ProjectOptionRules.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

namespace {

using Projects::NotSetOptions;
using Projects::ProjectOptions;

ProjectOptions Sample()
{
    ProjectOptions options = NotSetOptions();
    const char16_t label[] = u"Tom's \"<b>\" & <Jerry> Ærø 日本 \U0001F4BF";
    std::memcpy(options.VolumeLabel, label, sizeof(label));
    const char16_t boot[] = u"/srv/boot & <images>/eltorito.img";
    std::memcpy(options.BootImage, boot, sizeof(boot));
    options.WriteMethod = 2;
    options.JolietFileSystem = 1;
    options.Bootable = 0;
    options.Finalize = 0;
    options.TestBurn = 1;
    options.PerformOPC = 0;
    options.VerifyAfterBurn = 1;
    options.CacheSize = 4 * 1024 * 1024;
    options.UnderrunProtection = 1;
    options.EjectAfterBurn = 0;
    options.AutoErase = 0;
    options.RockRidgeFileSystem = 1;
    options.NCopies = 2;
    options.PadDataTracks = 0;
    return options;
}

TEST(ProjectOptionsFileTest, SavedFileIsWellFormedAndLoadsBackTheSameFields)
{
    TempDir dir;
    const std::string path = dir.File("options.xml");
    const ProjectOptions saved = Sample();
    ASSERT_EQ(Projects::SaveOptionsFile(path.c_str(), saved), 0);

    ProjectOptions loaded = NotSetOptions();
    ASSERT_EQ(Projects::LoadOptionsFile(path.c_str(), loaded), 0);
    EXPECT_EQ(std::memcmp(&loaded, &saved, 799), 0) << "a field changed on its way through the file";

    REQUIRE_TOOLS("xmllint");
    const CommandResult lint = RunCommand("xmllint --noout '" + path + "' 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    const CommandResult label =
        RunCommand("xmllint --xpath 'string(/OrbiskProjectOptions/VolumeLabel)' '" + path + "' 2>&1");
    EXPECT_EQ(label.output, "Tom's \"<b>\" & <Jerry> Ærø 日本 \xF0\x9F\x92\xBF\n");
}

TEST(ProjectOptionsFileTest, FieldsNotSetAreWrittenAsTheirPlainValues)
{
    TempDir dir;
    const std::string path = dir.File("options.xml");
    ASSERT_EQ(Projects::SaveOptionsFile(path.c_str(), NotSetOptions()), 0);
    const std::string text = TempDir::Read(path);
    EXPECT_NE(text.find("<VolumeLabel>BS_NDEF</VolumeLabel>"), std::string::npos) << text;
    EXPECT_NE(text.find("<WriteMethod>Unknown</WriteMethod>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Finalize>1</Finalize>"), std::string::npos) << text;
    EXPECT_NE(text.find("<NCopies>-1</NCopies>"), std::string::npos) << text;
}

TEST(ProjectOptionsFileTest, ReadsMissingAndOddElementsAsZero)
{
    TempDir dir;
    const std::string path = dir.Write("options.xml", "<OrbiskProjectOptions>\n"
                                                      "  <WriteMethod>dao</WriteMethod>\n"
                                                      "  <CacheSize>  -12abc</CacheSize>\n"
                                                      "  <NCopies>x</NCopies>\n"
                                                      "  <Finalize>7</Finalize>\n"
                                                      "  <TestBurn>0</TestBurn>\n"
                                                      "  <BootImage>&#x65E5;</BootImage>\n"
                                                      "</OrbiskProjectOptions>\n");
    ProjectOptions options = NotSetOptions();
    ASSERT_EQ(Projects::LoadOptionsFile(path.c_str(), options), 0);
    EXPECT_EQ(options.VolumeLabel[0], 0);
    EXPECT_EQ(std::u16string(options.BootImage), u"日");
    EXPECT_EQ(+options.WriteMethod, 0) << "names are case-sensitive; anything unknown is TAO";
    EXPECT_EQ(+options.CacheSize, -12);
    EXPECT_EQ(+options.NCopies, 0);
    EXPECT_EQ(options.Finalize, 1);
    EXPECT_EQ(options.TestBurn, 0);
    EXPECT_EQ(options.EjectAfterBurn, 0);
}

TEST(ProjectOptionsFileTest, FailuresAreReportedAndLeaveTheRecordAlone)
{
    TempDir dir;
    struct Case {
        const char* name;
        const char* content; // null: no such file
    } cases[] = {
        {"missing.xml", nullptr},
        {"broken.xml", "<OrbiskProjectOptions><VolumeLabel>X</Volume"},
        {"other-root.xml", "<OrbiskProjectOption><VolumeLabel>X</VolumeLabel></OrbiskProjectOption>"},
        {"empty.xml", ""},
    };
    for (const Case& c : cases) {
        const std::string path = c.content ? dir.Write(c.name, c.content) : dir.File(c.name);
        const ProjectOptions before = Sample();
        ProjectOptions options = before;
        EXPECT_EQ(Projects::LoadOptionsFile(path.c_str(), options), ErrCannotOpenFile) << c.name;
        EXPECT_EQ(std::memcmp(&options, &before, sizeof(options)), 0) << c.name;
    }
    EXPECT_EQ(Projects::SaveOptionsFile(dir.File("no-such-folder/options.xml").c_str(), Sample()), ErrCreateFile);
}

} // namespace
