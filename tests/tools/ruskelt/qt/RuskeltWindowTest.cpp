/*
 * Builds the Qt main window over a real presenter with fake services and timers, then checks the
 * window's texts, its first state, and how the options dialog's boxes follow the chosen format.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "tests/testkit/TempDir.h"
#include "tests/testkit/WindowTextsCheck.h"
#include "tests/toolviews/ViewTestKit.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/multimedia/ruskelt/qt/QtRuskeltWindow.h"

namespace RuskeltWindowTests {

using namespace Ruskelt;

namespace {

TEST(RuskeltWindow, EveryTextFindsItsObjectAndTheOptionsDialogFollowsTheFormat)
{
    ViewApplication();
    TempDir dir;
    // Set before the presenter and window are built, so a configuration path they derive from it
    // lies in the temporary folder.
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    FormFakes::Services fakes;
    FormFakes::Runner forms{fakes.timers};
    Quorvex::TQuorvexSDK sdk;
    Tfrm_Main presenter(sdk, fakes.services, forms, dir.File("programs"));
    QtRuskeltWindow window(presenter);
    ExpectWindowTexts("Ruskelt", window, window.UnmatchedTexts());
    ShowAndSnap(window, "ruskelt-main");
    EXPECT_EQ(Child<QTreeWidget>(window, "lw_Files")->headerItem()->text(1), "Size");
    EXPECT_FALSE(Child<QAction>(window, "Extract1")->isEnabled());

    // The options dialog: FLAC enables the quality box only; Cancel keeps all.
    QTimer::singleShot(0, [] {
        // Runs inside the modal dialog: the zero timer is queued before OptionsClicked and fires
        // once the dialog's event loop turns.
        auto* dialog = qobject_cast<QWidget*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* format = dialog->findChild<QComboBox*>("cb_Format");
        format->setCurrentIndex(3);
        EXPECT_TRUE(dialog->findChild<QComboBox*>("cb_Quality")->isEnabled());
        EXPECT_FALSE(dialog->findChild<QComboBox*>("cb_Bitrate")->isEnabled());
        format->setCurrentIndex(4);
        EXPECT_FALSE(dialog->findChild<QComboBox*>("cb_Bitrate")->isEnabled());
        // Ends the dialog's loop, which lets OptionsClicked return.
        dialog->findChild<QPushButton*>("btn_Cancel")->click();
    });
    presenter.OptionsClicked();
    // The box stood at index 4 when Cancel was clicked, so 0 shows that the choice was dropped.
    EXPECT_EQ(presenter.Options().format, 0);
    window.close();
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace

} // namespace RuskeltWindowTests
