/*
 * Drives the launcher's main window and its process helpers through Qt widgets. A fixture struct
 * builds the presenter on fake services and a start callback that records paths, then puts the Qt
 * window on top, so a click ends in a list instead of a new process. Other tests check the icon of
 * each entry, start a stub script with an argument, and let a second instance object signal the
 * first. ViewApplication() comes first in each test, and results that arrive later are polled with
 * a ten-second limit.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>

#include "launcher/qt/QtLauncherWindow.h"
#include "launcher/qt/SingleInstance.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/WindowTextsCheck.h"
#include "tests/toolviews/ViewTestKit.h"
#include "tests/tools/forms/FormFakes.h"

namespace LauncherWindowTests {

using namespace Launcher;

namespace {

// Members are built in declaration order and destroyed in reverse: places and shell take their
// paths from dir, forms takes the timers of fakes, and window goes before the presenter it was
// given.
struct LauncherWindow {
    explicit LauncherWindow(const std::string& settings = {})
    {
        std::filesystem::create_directories(places.SettingsFolder());
        // The temporary stream closes at the end of its statement, so the settings are on disk
        // before the presenter is built; an empty string writes no file.
        if (!settings.empty())
            std::ofstream(places.SettingsFile()) << settings;
        // The callback holds `this`, so the struct must stay where it was built. Returning true
        // reports the start as successful.
        presenter = std::make_unique<Tfrm_Main>(fakes.services, forms, places,
                                                [this](const std::string& path, const std::vector<std::string>&) {
                                                    started.push_back(path);
                                                    return true;
                                                });
        window = std::make_unique<QtLauncherWindow>(*presenter, fakes.services, shell);
    }
    TempDir dir;
    Quorvex::ToolPlaces places{dir.File("programs"), dir.File("config")};
    FormFakes::Services fakes;
    FormFakes::Runner forms{fakes.timers};
    ShellExtension shell{dir.File("data"), dir.File("programs/Brasko")};
    std::vector<std::string> started;
    std::unique_ptr<Tfrm_Main> presenter;
    std::unique_ptr<QtLauncherWindow> window;
};

TEST(LauncherWindow, EveryTextFindsItsObjectAndTheViewsSwitch)
{
    ViewApplication();
    LauncherWindow launcher("[Korvane]\nAutoUpdate=0\n");
    QtLauncherWindow& window = *launcher.window;
    ExpectWindowTexts("Launcher", window, window.UnmatchedTexts());
    ShowAndSnap(window, "launcher-icons");
    EXPECT_TRUE(window.statusBar()->isVisible());
    EXPECT_TRUE(Child<QAction>(window, "Checkforupdates1")->isVisible());

    Child<QAction>(window, "Categories1")->trigger();
    // Categories count from 0 here while the buttons count from 1: SelectCategory(1) checks
    // btn_Cat2, and the Down key then moves on to btn_Cat3.
    launcher.presenter->SelectCategory(1);
    ShowAndSnap(window, "launcher-categories");
    EXPECT_FALSE(window.statusBar()->isVisible());
    EXPECT_TRUE(Child<QToolButton>(window, "btn_Cat2")->isChecked());
    QTest::keyClick(&window, Qt::Key_Down);
    EXPECT_TRUE(Child<QToolButton>(window, "btn_Cat3")->isChecked());
    EXPECT_EQ(Child<QToolButton>(window, "cat_Zephrane1")->text(), "Zephrane\nBurn ISO image to multiple recorders.");

    Child<QAction>(window, "Buttons1")->trigger();
    ShowAndSnap(window, "launcher-buttons");
    std::ofstream(launcher.places.programFolder + "/Nimbrel").flush();
    std::filesystem::create_directories(launcher.places.programFolder);
    std::ofstream(launcher.places.programFolder + "/Nimbrel") << "#!";
    QTest::mouseClick(Child<QPushButton>(window, "btn_Nimbrel1"), Qt::LeftButton);
    EXPECT_EQ(launcher.started, std::vector<std::string>{launcher.places.programFolder + "/Nimbrel"});
    window.close();
}

// The icons where an installation puts them, beside the program folder.
TEST(LauncherWindow, EachEntryShowsItsProgramsOwnIcon)
{
    ViewApplication();
    TempDir prefix;
    const std::string icons = prefix.File("share/icons/hicolor/scalable/apps");
    std::filesystem::create_directories(icons);
    for (const auto& file : std::filesystem::directory_iterator(KORVANE_SOURCE_DIR "/tools/desktop"))
        if (file.path().extension() == ".svg")
            std::filesystem::copy_file(file.path(), icons + "/" + file.path().filename().string());
    // Theme name and fallback paths belong to the whole application. They are saved here and put
    // back at the end, so that no change to them carries over into later tests.
    const QString theme = QIcon::themeName();
    const QStringList fallbacks = QIcon::fallbackSearchPaths();
    UseInstalledIcons(prefix.File("lib/korvane"));
    LauncherWindow launcher("[Korvane]\nAutoUpdate=0\n");
    for (const ToolEntry& entry : kToolEntries)
        for (const std::string& name : {IconsButton(entry), CategoryButton(entry)}) {
            const QIcon icon = Child<QToolButton>(*launcher.window, name.c_str())->icon();
            // A null pixmap would mean the icon has nothing to draw; the name check below then
            // ties the picture to its entry.
            EXPECT_FALSE(icon.pixmap(32, 32).isNull()) << name;
            // The console entry keeps the desktop's terminal picture.
            if (!entry.console) {
                EXPECT_EQ(icon.name().toStdString(), entry.icon) << name;
            }
        }
    ShowAndSnap(*launcher.window, "launcher-own-icons");
    QIcon::setThemeName(theme);
    QIcon::setFallbackSearchPaths(fallbacks);
}

// Stub programs write the words they were started with; the words reach
// them as they are, never through a shell.
TEST(LauncherWindow, ToolsStartWithTheirWord)
{
    ViewApplication();
    TempDir dir;
    const std::string stub = dir.File("stub");
    // The script writes its own path and each argument, every one followed by a bar, into a file
    // beside itself.
    std::ofstream(stub) << "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"$0.out\"\n";
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    ASSERT_TRUE(StartProgramDetached(stub, {"BOOT"}));
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(stub + ".out"), 10000);
    std::string written;
    // The shell creates the output file before printf fills it, so its existence is not enough;
    // this wait rereads it until the text ends in a bar.
    QTRY_VERIFY_WITH_TIMEOUT(
        (written = std::string(std::istreambuf_iterator<char>(std::ifstream(stub + ".out").rdbuf()), {}))
            .ends_with("|"),
        10000);
    EXPECT_EQ(written, stub + "|BOOT|");
    EXPECT_FALSE(StartProgramDetached(dir.File("missing"), {}));
}

TEST(LauncherWindow, ASecondStartBringsTheFirstForward)
{
    ViewApplication();
    // The process id keeps the name apart from those of other test processes running at the same
    // time.
    const QString name = QStringLiteral("Korvane-launcher-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    EXPECT_FALSE(first.AskRunningInstance());
    int forward = 0;
    ASSERT_TRUE(first.Listen([&] { ++forward; }));
    SingleInstance second(name);
    EXPECT_TRUE(second.AskRunningInstance());
    // QTRY_COMPARE processes events while it waits, which lets the callback run on this thread.
    QTRY_COMPARE_WITH_TIMEOUT(forward, 1, 10000);
}

} // namespace

} // namespace LauncherWindowTests
