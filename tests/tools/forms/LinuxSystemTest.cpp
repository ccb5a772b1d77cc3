// The system's services on the emulated drives: volumes found by the
// engine's drive letters, the drive check of the start-up failure dialog.
// Powering off is never tried here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/testkit/TempDir.h"
#include "tools/framework/forms/SystemServices.h"

using namespace Quorvex;

namespace {

// KORVANE_DRIVES for the length of a test.
class DriveSet {
public:
    // The drive set is read from the environment, so create this object before the LinuxSystem
    // that should see it. The destructor removes the variable even when an assertion leaves the
    // test early.
    explicit DriveSet(const std::string& file) { setenv("KORVANE_DRIVES", file.c_str(), 1); }
    ~DriveSet() { unsetenv("KORVANE_DRIVES"); }
};

TEST(LinuxSystemTest, EjectReachesTheEmulatedDriveOfThatLetterOnly)
{
    TempDir dir;
    // A blank image of 300 sectors of 2048 bytes, 614400 bytes in all. The drive file names it
    // without a folder, and it lies beside that file.
    std::ofstream(dir.File("disc.img")) << std::string(2048 * 300, '\0');
    std::ofstream(dir.File("drives.txt")) << "[E:]\nproduct = CD WRITER\nwrites = CD-R\nmedium = CD-R\n"
                                             "state = closed\nbacking = disc.img\n";
    DriveSet drives(dir.File("drives.txt"));
    LinuxSystem system;
    EXPECT_TRUE(system.HasCDROMDrive());
    EXPECT_FALSE(system.DismountVolume('Q', true)) << "no drive has that letter";
    EXPECT_TRUE(system.DismountVolume('E', false));
    EXPECT_TRUE(system.DismountVolume('E', true));
    // The emulated drive keeps its state in a file next to the image, which lets the test see the
    // eject itself and not just the returned true.
    std::ifstream state(dir.File("disc.img.state"));
    std::stringstream text;
    text << state.rdbuf();
    EXPECT_NE(text.str().find("ejected 1"), std::string::npos) << text.str();
}

TEST(LinuxSystemTest, NoDriveInTheSetIsNoOpticalDrive)
{
    TempDir dir;
    // Writing nothing still creates the file, so this is a set that exists but holds no drive, not
    // a missing one.
    std::ofstream(dir.File("drives.txt")) << "";
    DriveSet drives(dir.File("drives.txt"));
    EXPECT_FALSE(LinuxSystem().HasCDROMDrive());
}

TEST(LinuxSystemTest, TheSettingsFolderFollowsXdgConfigHome)
{
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the setenv calls below may invalidate the pointer from getenv. The
    // pointer itself is later only tested for null, to tell an unset variable from an empty one.
    const std::string previous = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/tmp/korvane-config/", 1);
    // The trailing slash is dropped, so callers can append a slash and a name.
    EXPECT_EQ(LinuxSystem().AppDataFolder(), "/tmp/korvane-config");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative path is ignored, and the folder falls back to .config in the home folder.
    EXPECT_EQ(LinuxSystem().AppDataFolder(), LinuxSystem().HomeFolder() + "/.config");
    // Puts the environment back for the tests that follow in this process; a variable that was
    // unset is removed, not left empty.
    saved ? setenv("XDG_CONFIG_HOME", previous.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

} // namespace
