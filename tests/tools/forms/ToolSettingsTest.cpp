// The launcher's keys are written in its own order, and a theme is stored
// under its style name without blanks.
#include <gtest/gtest.h>

#include "tests/testkit/TempDir.h"
#include "tools/framework/forms/ToolSettings.h"

using namespace Quorvex;

// Writes launcher settings and compares the whole file text, so a changed key order, default or
// theme spelling fails the test, then reads them back through a second settings object.
TEST(ToolSettingsTest, LauncherKeysKeepTheirOrderAndDefaults)
{
    TempDir dir;
    TSettingsFile settings(dir.File("korvane.ini"));
    const LauncherSettings defaults = ReadLauncherSettings(settings);
    EXPECT_TRUE(defaults.autoUpdate);
    EXPECT_EQ(defaults.view, 2);
    // Height has no default: it stays unset until a value is stored.
    EXPECT_FALSE(defaults.height);
    LauncherSettings values;
    values.height = 500;
    values.width = 700;
    values.theme = "My Theme";
    WriteLauncherSettings(settings, values);
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(TempDir::Read(settings.Path()),
              "[Korvane]\nAutoUpdate=1\nAutoClose=0\nConfirm=0\nSleep=1\nOptimal=0\nHeight=500\nWidth=700\n"
              "SaveLog=1\nIcons=0\nTheme=MyTheme\nUI19=2\nCategory=0\n");
    // Needs its own Load, so the values below come from the saved file and not from the first
    // object's memory.
    TSettingsFile again(settings.Path());
    again.Load();
    EXPECT_EQ(ReadCommonToolSettings(again).theme, "MyTheme");
    EXPECT_EQ(ReadLauncherSettings(again).height, 500);
}
