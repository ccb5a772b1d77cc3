// Fennicor's window offscreen over the fake engine, and the program run
// from its command line on an emulated drive.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/RandomBytes.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/WindowTextsCheck.h"
#include "tests/toolviews/ViewTestKit.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/disc/fennicor/qt/QtFennicorWindow.h"
#include "tools/framework/QuorvexSDK.h"

namespace FennicorWindowTests {

using namespace Quorvex;

namespace {

TEST(FennicorWindow, EveryTextFindsItsObjectAndTheOptionsDialogKeepsTheCacheInRange)
{
    ViewApplication();
    TempDir dir;
    // XDG_CONFIG_HOME points into the temporary folder before any service exists, so settings
    // written by the test never reach the user's real configuration. It is process-wide, hence the
    // unsetenv at the end.
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    FormFakes::Services fakes(dir.File("config/Korvane/Korvane/korvane.ini"));
    FormFakes::Runner forms{fakes.timers};
    TQuorvexSDK sdk;
    QtFennicorDialogs dialogs;
    // The order of construction matters: the presenter takes the dialogs, the window takes the
    // presenter, and only then is there a window to be the dialogs' parent.
    Fennicor::Tfrm_Main presenter(sdk, fakes.services, forms, dialogs, FennicorArguments{}, dir.File("programs"));
    QtFennicorWindow window(presenter);
    dialogs.SetParent(&window);
    ExpectWindowTexts("Fennicor", window, window.UnmatchedTexts());
    ShowAndSnap(window, "fennicor-main");
    EXPECT_FALSE(Child<QWidget>(window, "pnl_Process")->isVisible());
    // isVisibleTo judges the bar as if the window itself were shown, so a window that is not on
    // screen cannot make this check pass by itself.
    EXPECT_FALSE(Child<QWidget>(window, "prg_Buffer")->isVisibleTo(&window));

    // Retry off greys the retry counts; a cache typed beyond the up-down's
    // range is kept at its top.
    QTimer::singleShot(0, [] {
        // OptionsClicked blocks in the modal dialog's own event loop. The zero timer queued before
        // that call fires inside the loop, where the dialog is the active modal widget. Clicking
        // btn_OK at the end is what lets OptionsClicked return.
        auto* dialog = qobject_cast<QWidget*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QCheckBox*>("chk_Retry")->setChecked(false);
        EXPECT_FALSE(dialog->findChild<QComboBox*>("cb_Hardware")->isEnabled());
        EXPECT_FALSE(dialog->findChild<QWidget*>("lbl_Software")->isEnabled());
        dialog->findChild<QLineEdit*>("Edit1")->setText("1500");
        dialog->findChild<QPushButton*>("btn_OK")->click();
    });
    presenter.OptionsClicked();
    EXPECT_FALSE(presenter.Options().retry);
    // The typed 1500 must come back as kMaxCacheMB, not as 1500 and not as the value from before
    // the edit.
    EXPECT_EQ(presenter.Options().cacheMB, kMaxCacheMB);
    window.close();
    unsetenv("XDG_CONFIG_HOME");
}

// The drive letter, the image and "-X": the run starts at once, the window
// closes after it and the exit code tells how it went.
TEST(FennicorProgram, CommandLineBacksUpTheNamedDriveAndCloses)
{
    REQUIRE_TOOLS("cmp");
    TempDir dir;
    // 3 MiB of seeded random bytes, 3,145,728 in all, stand for the disc's contents, so a shifted
    // or missing block shows up in the byte comparison below.
    const std::string disc = dir.Write("f.disc", RandomBytes(3 * 1024 * 1024, 66));
    // Two drives are listed and only F: is backed by the file just written. A program that ignored
    // the letter and took the first drive would not produce a matching image.
    const std::string drives = dir.Write("drives.txt", "[E:]\nmedium = DVD+R\nstate = closed\nbacking = e.img\n"
                                                       "[F:]\nmedium = DVD+R\nstate = closed\nbacking = " +
                                                           disc + "\n");
    const std::string environment =
        "QT_QPA_PLATFORM=offscreen KORVANE_NO_SHUTDOWN=1 XDG_CONFIG_HOME=" + ShellQuote(dir.File("config")) +
        " KORVANE_DRIVES=" + ShellQuote(drives) + " ";
    std::filesystem::create_directories(dir.File("config/Korvane/Korvane"));
    {
        // The inner scope closes the stream, which flushes the settings to disk before the program
        // starts and reads them.
        std::ofstream settings(dir.File("config/Korvane/Korvane/korvane.ini"));
        settings << "[Korvane]\nFullCapacity=0\nSaveLog=0\n";
    }
    const std::string image = dir.File("copy.iso");
    const CommandResult run = RunCommand(environment + FENNICOR_PROGRAM " F " + ShellQuote(image) + " -X 2>&1");
    // On failure the message carries both the program's output, with stderr merged in by 2>&1, and
    // its log, since the run happens in another process.
    EXPECT_EQ(run.exitCode, 0) << run.output << TempDir::Read(dir.File("config/Korvane/Korvane/log.txt"));
    EXPECT_EQ(RunCommand("cmp " + ShellQuote(disc) + " " + ShellQuote(image)).exitCode, 0);
    EXPECT_NE(TempDir::Read(dir.File("config/Korvane/Korvane/log.txt")).find("F: "), std::string::npos);

    // The folder "missing" is not created, so the image has no place to go. The same environment
    // and drive are used, which leaves the target path as the one difference from the run above.
    const CommandResult failed =
        RunCommand(environment + FENNICOR_PROGRAM " F " + ShellQuote(dir.File("missing/copy.iso")) + " -X 2>&1");
    EXPECT_EQ(failed.exitCode, 1) << failed.output;
}

} // namespace

} // namespace FennicorWindowTests
