// The main-form contract's shared routines: log colours, the log file,
// the disc type and the system actions, which reach only the fake system.
#include <fstream>
#include <sstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/framework/SettingsFile.h"

using namespace Quorvex;
using FormFakes::LogLine;

namespace {

// Runs the main form's shared routines against fakes and reads back what the fakes recorded. The
// first two tests hand fake logs straight to AppendToLog, which picks the colour of a line from
// the log's style. The others go through m_main, the form that the FormTest base connects to the
// services in m_fakes. Paths and selections must therefore be set on the fakes or the form before
// the routine under test is called.
TEST(LogColourTest, AStyleReplacesTheBaseColoursOnly)
{
    constexpr std::uint32_t kStyleText = 0xDDDDDD;
    struct Case {
        std::uint32_t given;
        std::uint32_t plain;
        std::uint32_t styled;
    };
    const Case cases[] = {
        {LogColor::Default, LogColor::Default, kStyleText},    {LogColor::Blue, LogColor::Blue, Rgb(98, 162, 228)},
        {LogColor::Green, LogColor::Green, Rgb(55, 221, 130)}, {LogColor::Red, LogColor::Red, Rgb(228, 97, 97)},
        {LogColor::Navy, LogColor::Navy, LogColor::Navy},
    };
    for (const Case& c : cases) {
        FormFakes::Log plain, styled;
        styled.styled = true;
        styled.styleText = kStyleText;
        AppendToLog(plain, "line", c.given);
        AppendToLog(styled, "line", c.given);
        EXPECT_EQ(plain.lines.at(0).color, c.plain) << std::hex << c.given;
        EXPECT_EQ(styled.lines.at(0).color, c.styled) << std::hex << c.given;
    }
}

// The log here throws from AppendLine, and AppendToLog has to absorb that, so a log that has gone
// away cannot stop the work that reports to it.
TEST(LogColourTest, AFailingLogDoesNotRaise)
{
    struct Broken : FormFakes::Log {
        void AppendLine(const std::string&, std::uint32_t) override { throw std::runtime_error("gone"); }
    } broken;
    EXPECT_NO_THROW(AppendToLog(broken, "line", LogColor::Red));
}

class MainFormTest : public FormTest {};

TEST_F(MainFormTest, TheLogFileFollowsTheSaveLogOption)
{
    TempDir dir;
    m_fakes.system.appData = dir.File("config");
    m_fakes.services.settingsPath = dir.File("config/Korvane/Korvane/korvane.ini");
    m_main->AddToLog("[12:00:00] Burning", LogColor::Default);
    // An empty line still takes a line of its own, which gives the double line break in the
    // expected text.
    m_main->AddToLog("", LogColor::Blue);
    m_main->AddToLog("Total time: 00:01", LogColor::Blue);
    m_main->SaveLogFile();
    const std::string path = dir.File("config/Korvane/Korvane/log.txt");
    EXPECT_EQ(m_main->LogFilePath(), path);
    std::ifstream first(path);
    std::stringstream text;
    text << first.rdbuf();
    EXPECT_EQ(text.str(), "[12:00:00] Burning\n\nTotal time: 00:01\n");

    // The first save's file has to go, or the check at the end would find it even if the second
    // save wrote nothing.
    std::filesystem::remove(path);
    TSettingsFile settings(m_fakes.services.settingsPath);
    // The first save ran without this key in the file, so a missing SaveLog counts as on.
    settings.WriteBool("Korvane", "SaveLog", false);
    ASSERT_TRUE(settings.Save());
    m_main->SaveLogFile();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(MainFormTest, SystemActionsGoThroughTheSystemService)
{
    m_main->DismountVolume('E', true);
    m_main->DismountVolume('F', false);
    EXPECT_EQ(m_fakes.system.dismounts, (std::vector<std::pair<char, bool>>{{'E', true}, {'F', false}}));
    // The request still reaches the system service, counted below, although the call returns
    // false.
    EXPECT_FALSE(m_main->ShutDownWindows());
    EXPECT_EQ(m_fakes.system.powerOffs, 1);
}

TEST_F(MainFormTest, TheSelectedDriveLetterComesFromItsItem)
{
    ListDrives("E: ALPHA WRITER|G: GAMMA ROM", 1);
    EXPECT_EQ(m_main->SelectedDriveLetter(), 'G');
    // Index 5 lies past the two listed drives, so the letter must be 0 and not the G chosen
    // before.
    m_main->SetSelectedDrive(5);
    EXPECT_EQ(m_main->SelectedDriveLetter(), 0);
}

} // namespace
