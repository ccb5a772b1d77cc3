// The file managers' context-menu entry: what is installed and removed, and
// what the installed handler hands to the data disc tool.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "launcher/ShellExtension.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

namespace ShellExtensionTests {

using Launcher::ShellExtension;

namespace {

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Executable(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR);
}

// A stand-in for the tool that writes down its arguments and the path list
// it was handed, one word a line.
void WriteRecordingTool(const std::string& path, const std::string& record)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\nfor word in \"$@\"; do printf '%s\\n' \"$word\"; done > '" << record
                        << "'\ncat \"$2\" >> '" << record << "'\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

} // namespace

TEST(ShellExtension, InstallsBothMenusAndRemovesThemAgain)
{
    TempDir dir;
    // A blank and a dollar sign in the data folder must reach the menu's
    // command as they are.
    ShellExtension shell(dir.File("da ta$"), dir.File("programs/Brasko"));
    EXPECT_FALSE(shell.Registered());

    ASSERT_TRUE(shell.Register(true));
    EXPECT_TRUE(shell.Registered());
    for (const std::string& file : {shell.HandlerFile(), shell.ServiceMenuFile(), shell.ScriptFile()})
        EXPECT_TRUE(Executable(file)) << file;
    EXPECT_EQ(shell.ServiceMenuFile(), dir.File("da ta$/kio/servicemenus/korvane.desktop"));
    EXPECT_EQ(shell.ScriptFile(), dir.File("da ta$/nautilus/scripts/Burn with Korvane"));
    const std::string menu = Read(shell.ServiceMenuFile());
    EXPECT_NE(menu.find("\nMimeType=all/all;\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("\nExec=\"" + dir.File("da ta\\\\$") + "/Korvane/burn-with-korvane\" %F\n"), std::string::npos)
        << menu;

    ASSERT_TRUE(shell.Register(false));
    EXPECT_FALSE(shell.Registered());
    for (const std::string& file : {shell.HandlerFile(), shell.ServiceMenuFile(), shell.ScriptFile()})
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

TEST(ShellExtension, TheHandlerHandsEveryChosenPathToTheToolInOneList)
{
    TempDir dir;
    const std::string record = dir.File("record");
    const std::string tool = dir.File("it's a \"$x\" folder/Brasko");
    WriteRecordingTool(tool, record);
    ShellExtension shell(dir.File("data"), tool);
    ASSERT_TRUE(shell.Register(true));
    std::filesystem::create_directories(dir.File("shown"));

    // The GNOME family's file managers hand names relative to the shown
    // folder, KDE's whole paths.
    const CommandResult run =
        RunCommand("cd " + ShellQuote(dir.File("shown")) + " && XDG_CONFIG_HOME=" + ShellQuote(dir.File("config")) +
                   " " + ShellQuote(shell.ScriptFile()) + " 'a b.txt' '/abs/c$d' 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string list = dir.File("config/Korvane/Korvane/templist.tmp");
    EXPECT_EQ(Read(record), "DATA\n" + list + "\n\xEF\xBB\xBF" + dir.File("shown") + "/a b.txt\n/abs/c$d\n");
}

TEST(ShellExtension, AToolPathNoMenuCanHoldInstallsNothing)
{
    TempDir dir;
    ShellExtension shell(dir.File("data"), dir.File("line\nbreak/Brasko"));
    EXPECT_FALSE(shell.Register(true));
    EXPECT_FALSE(shell.Registered());
    EXPECT_FALSE(std::filesystem::exists(shell.HandlerFile()));
}

} // namespace ShellExtensionTests
