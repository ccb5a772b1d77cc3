// The suite's settings file: where it lives, and that files written by
// crudini are read by ours and ours by crudini and Python's configparser.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tools/framework/SettingsFile.h"

using namespace Quorvex;

namespace {

// Sets an environment variable for one scope.
class EnvGuard {
public:
    // A null value unsets the variable. setenv copies the text, so value need only last through
    // the constructor.
    EnvGuard(const char* name, const char* value) : m_name(name)
    {
        // Copied before the change, because setenv or unsetenv may invalidate the pointer getenv
        // returned. An unset variable leaves m_old without a value, which keeps it apart from one
        // set to empty text.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Guards on the same name have to end in reverse order of creation, as nested scopes do, or an
    // older value would be put back too early.
    ~EnvGuard()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace

TEST(SettingsFileTest, FolderFollowsXdgConfigHome)
{
    {
        EnvGuard config("XDG_CONFIG_HOME", "/tmp/cfg");
        EXPECT_EQ(SettingsFolder(), "/tmp/cfg/Korvane/Korvane/");
    }
    EnvGuard home("HOME", "/home/user");
    // Unset, empty and relative values must all fall back to .config under HOME. The cast gives
    // the list one element type, without which a bare nullptr beside literals would not compile.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/path"}) {
        EnvGuard config("XDG_CONFIG_HOME", unusable);
        EXPECT_EQ(SettingsFolder(), "/home/user/.config/Korvane/Korvane/");
    }
}

TEST(SettingsFileTest, SavesIntoANewFolderAndReadsTypedValues)
{
    TempDir dir;
    // Points the default constructor of TSettingsFile into the temporary folder, so the user's own
    // settings stay untouched.
    EnvGuard config("XDG_CONFIG_HOME", dir.Path().c_str());
    TSettingsFile settings;
    EXPECT_EQ(settings.Path(), dir.File("Korvane/Korvane/korvane.ini"));
    EXPECT_TRUE(settings.Load()) << "a missing file reads as empty";
    // The default passed in is true, so true shows that the key is absent and not read as false.
    EXPECT_TRUE(settings.ReadBool("Korvane", SettingsKeys::kSleep, true));
    ASSERT_TRUE(settings.WriteBool("Korvane", SettingsKeys::kSleep, false));
    ASSERT_TRUE(settings.WriteInteger("DataCD", "Height", -12));
    ASSERT_TRUE(settings.WriteString("Korvane", "Theme", "Carbon"));
    ASSERT_TRUE(settings.Save());

    // A second object starts from the disk, so its values prove what Save wrote and not what the
    // first one held in memory. The lower-case names in the first read show that case does not
    // matter.
    TSettingsFile again;
    ASSERT_TRUE(again.Load());
    EXPECT_FALSE(again.ReadBool("korvane", "sleep", true));
    EXPECT_EQ(again.ReadInteger("DataCD", "Height", 0), -12);
    EXPECT_EQ(again.ReadString("Korvane", "Theme", ""), "Carbon");
    EXPECT_EQ(again.ReadInteger("Korvane", "Theme", 7), 7) << "not a number: the default";
    // Pins the exact layout: sections in the order they were first written, Theme placed under the
    // earlier Korvane section, a blank line between sections, and false stored as 0.
    EXPECT_EQ(TempDir::Read(again.Path()), "[Korvane]\nSleep=0\nTheme=Carbon\n\n[DataCD]\nHeight=-12\n");

    // Nothing is left beside the file.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.File("Korvane/Korvane")))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(SettingsFileTest, AFailedSaveLeavesNothingBehind)
{
    // The rename cannot replace a folder, even for root.
    TempDir dir;
    // The target name is taken by a folder that is not empty, so the final step of Save must fail.
    // The inner folder also shows afterwards that nothing was deleted to make room.
    std::filesystem::create_directories(dir.File("korvane.ini/keep"));
    TSettingsFile settings(dir.File("korvane.ini"));
    settings.WriteBool("Korvane", "Sleep", false);
    EXPECT_FALSE(settings.Save());
    EXPECT_TRUE(std::filesystem::exists(dir.File("korvane.ini/keep")));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    // The one entry is the korvane.ini folder itself.
    EXPECT_EQ(entries, 1u) << "no temporary file left beside it";
}

TEST(SettingsFileTest, OutsideProgramsReadOursAndWeReadTheirs)
{
    REQUIRE_TOOLS("crudini", "python3");
    TempDir dir;
    const std::string path = dir.File("korvane.ini");
    const std::string quoted = ShellQuote(path);
    ASSERT_EQ(RunCommand("crudini --set " + quoted + " Korvane AutoClose 1").exitCode, 0);
    // This section name holds blanks and a hyphen, and the next value holds commas; both must come
    // through whole.
    ASSERT_EQ(RunCommand("crudini --set " + quoted + " 'Korvane - Data' Width 640").exitCode, 0);
    ASSERT_EQ(RunCommand("crudini --set " + quoted + " Orlinda Columns '120,80,80'").exitCode, 0);

    TSettingsFile settings(path);
    ASSERT_TRUE(settings.Load());
    EXPECT_TRUE(settings.ReadBool("Korvane", "AutoClose", false));
    EXPECT_EQ(settings.ReadInteger("Korvane - Data", "Width", 0), 640);
    EXPECT_EQ(settings.ReadString("Orlinda", "Columns", ""), "120,80,80");

    // The three writes cover the three kinds of edit: a changed value, a new key in an existing
    // section and a new section.
    settings.WriteBool("Korvane", "AutoClose", false);
    settings.WriteString("Korvane", "Theme", "Carbon Grey");
    settings.WriteInteger("Image", "Height", 480);
    ASSERT_TRUE(settings.Save());

    EXPECT_EQ(RunCommand("crudini --get " + quoted + " Korvane AutoClose").output, "0\n");
    EXPECT_EQ(RunCommand("crudini --get " + quoted + " Korvane Theme").output, "Carbon Grey\n");
    EXPECT_EQ(RunCommand("crudini --get " + quoted + " Orlinda Columns").output, "120,80,80\n");
    // Setting optionxform to str keeps the case of the keys, which configparser would otherwise
    // lower, and the raw parser leaves percent signs alone. The path is passed as an argument
    // after the script, so it needs quoting for the shell only.
    const CommandResult python =
        RunCommand("python3 -c 'import configparser, sys\n"
                   "c = configparser.RawConfigParser(); c.optionxform = str; c.read(sys.argv[1], encoding=\"utf-8\")\n"
                   "print(c[\"Korvane\"][\"Theme\"], c[\"Image\"][\"Height\"], c[\"Korvane - Data\"][\"Width\"])' " +
                   quoted);
    EXPECT_EQ(python.exitCode, 0) << python.output;
    EXPECT_EQ(python.output, "Carbon Grey 480 640\n");
}

TEST(SettingsFileTest, IntegersAreDecimalOrHexadecimalAndAnythingElseIsTheDefault)
{
    TempDir dir;
    TSettingsFile settings(dir.File("korvane.ini"));
    struct Case {
        const char* text;
        int value;
    };
    // The default of 7 equals none of the valid values, so a 7 always means the text was rejected.
    // The whole text must be a number: "1.5" gives 7 and not 1, and a bare "0x" or "$" has no
    // digits. Blanks around a number are ignored, and "$10" is hexadecimal, thus 16.
    for (const Case& c : {Case{"2", 2}, Case{" -12 ", -12}, Case{"0x0", 0}, Case{"0x1F", 31}, Case{"$10", 16},
                          Case{"$00ABA601", 0x00ABA601}, Case{"yes", 7}, Case{"0x", 7}, Case{"$", 7}, Case{"1.5", 7},
                          Case{"0xZZ", 7}, Case{"", 7}}) {
        ASSERT_TRUE(settings.WriteString("Korvane", "Value", c.text));
        EXPECT_EQ(settings.ReadInteger("Korvane", "Value", 7), c.value) << c.text;
    }
    // The default is true, so false can only come from reading "0x0" as the number zero. "yes" is
    // no number and leaves the default standing.
    ASSERT_TRUE(settings.WriteString("Korvane", "Sleep", "0x0"));
    EXPECT_FALSE(settings.ReadBool("Korvane", "Sleep", true));
    ASSERT_TRUE(settings.WriteString("Korvane", "Sleep", "yes"));
    EXPECT_TRUE(settings.ReadBool("Korvane", "Sleep", true));
}
