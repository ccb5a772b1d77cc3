/*
 * Checks that project options survive being written to an XML file and read back, and pins down
 * how unusual input is treated. A filled record goes through SaveOptionsFile and LoadOptionsFile
 * and is compared as a whole, then xmllint parses the same file independently. Hand-written files
 * show how absent or malformed values are read, and unreadable ones show that a failed load
 * returns an error and leaves the caller's record as it was.
 */
#include "engine/projects/options/ProjectOptionsFile.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/projects/options/ProjectOptionRules.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

namespace {

using Projects::ProjectOptions;

// The texts hold XML's special characters, accented and CJK letters, and U+1F4BF, which needs a
// surrogate pair in UTF-16, so a slip in escaping or conversion shows up. Finalize is false
// because an unset one is written as 1.
ProjectOptions Sample()
{
    ProjectOptions options;
    options.VolumeLabel = KString(u"Tom's \"<b>\" & <Jerry> Ærø 日本 \U0001F4BF");
    options.BootImage = KString(u"/srv/boot & <images>/eltorito.img");
    options.WriteMethod = 2;
    options.JolietFileSystem = true;
    options.Bootable = false;
    options.Finalize = false;
    options.TestBurn = true;
    options.PerformOPC = false;
    options.VerifyAfterBurn = true;
    options.CacheSize = 4 * 1024 * 1024;
    options.UnderrunProtection = true;
    options.EjectAfterBurn = false;
    options.AutoErase = false;
    options.RockRidgeFileSystem = true;
    options.NCopies = 2;
    options.PadDataTracks = false;
    return options;
}

TEST(ProjectOptionsFileTest, SavedFileIsWellFormedAndLoadsBackTheSameFields)
{
    TempDir dir;
    const std::string path = dir.File("options.xml");
    const ProjectOptions saved = Sample();
    ASSERT_EQ(Projects::SaveOptionsFile(path.c_str(), saved), 0);

    ProjectOptions loaded;
    ASSERT_EQ(Projects::LoadOptionsFile(path.c_str(), loaded), 0);
    EXPECT_EQ(loaded, saved) << "a field changed on its way through the file";

    // A reader and a writer that share a mistake would still agree with each other, so a separate
    // parser has to accept the markup too.
    REQUIRE_TOOLS("xmllint");
    const CommandResult lint = RunCommand("xmllint --noout '" + path + "' 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    const CommandResult label =
        RunCommand("xmllint --xpath 'string(/OrbiskProjectOptions/VolumeLabel)' '" + path + "' 2>&1");
    // xmllint ends its answer with the newline; the escaped bytes are U+1F4BF in UTF-8.
    EXPECT_EQ(label.output, "Tom's \"<b>\" & <Jerry> Ærø 日本 \xF0\x9F\x92\xBF\n");
}

TEST(ProjectOptionsFileTest, FieldsNotSetAreWrittenAsTheirPlainValues)
{
    TempDir dir;
    const std::string path = dir.File("options.xml");
    ASSERT_EQ(Projects::SaveOptionsFile(path.c_str(), ProjectOptions{}), 0);
    const std::string text = TempDir::Read(path);
    EXPECT_NE(text.find("<VolumeLabel>BS_NDEF</VolumeLabel>"), std::string::npos) << text;
    EXPECT_NE(text.find("<WriteMethod>Unknown</WriteMethod>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Finalize>1</Finalize>"), std::string::npos) << text;
    EXPECT_NE(text.find("<NCopies>-1</NCopies>"), std::string::npos) << text;
}

TEST(ProjectOptionsFileTest, ReadsMissingAndOddElementsAsZero)
{
    TempDir dir;
    // CacheSize shows the number rule: leading blanks are skipped, then sign and digits are taken
    // up to the first other character, giving -12. Without a digit, as in NCopies, the result is
    // 0. A flag is true for 7 as well as for 1.
    const std::string path = dir.Write("options.xml", "<OrbiskProjectOptions>\n"
                                                      "  <WriteMethod>dao</WriteMethod>\n"
                                                      "  <CacheSize>  -12abc</CacheSize>\n"
                                                      "  <NCopies>x</NCopies>\n"
                                                      "  <Finalize>7</Finalize>\n"
                                                      "  <TestBurn>0</TestBurn>\n"
                                                      "  <BootImage>&#x65E5;</BootImage>\n"
                                                      "</OrbiskProjectOptions>\n");
    ProjectOptions options;
    ASSERT_EQ(Projects::LoadOptionsFile(path.c_str(), options), 0);
    EXPECT_EQ(options.VolumeLabel, KString());
    EXPECT_EQ(options.BootImage, KString(u"日"));
    EXPECT_EQ(options.WriteMethod, 0) << "names are case-sensitive; anything unknown is TAO";
    EXPECT_EQ(options.CacheSize, -12);
    EXPECT_EQ(options.NCopies, 0);
    EXPECT_EQ(options.Finalize, true);
    EXPECT_EQ(options.TestBurn, false);
    // The element is absent, yet the field must hold false: an empty optional would not compare
    // equal to it.
    EXPECT_EQ(options.EjectAfterBurn, false);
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
        // Starting from filled fields makes a half-applied load visible, such as the label X from
        // broken.xml arriving before the parse error.
        const ProjectOptions before = Sample();
        ProjectOptions options = before;
        EXPECT_EQ(Projects::LoadOptionsFile(path.c_str(), options), ErrCannotOpenFile) << c.name;
        EXPECT_EQ(options, before) << c.name;
    }
    // Saving does not create a missing folder; it fails with its own code.
    EXPECT_EQ(Projects::SaveOptionsFile(dir.File("no-such-folder/options.xml").c_str(), Sample()), ErrCreateFile);
}

} // namespace
