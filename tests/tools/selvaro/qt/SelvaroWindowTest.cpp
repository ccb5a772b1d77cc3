#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "tests/testkit/TempDir.h"
#include "tests/testkit/WindowTextsCheck.h"
#include "tests/toolviews/ViewTestKit.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/multimedia/selvaro/qt/QtSelvaroWindow.h"

namespace SelvaroWindowTests {

using namespace Selvaro;

namespace {

TEST(SelvaroWindow, TextsFindTheirObjectsAndTheDialogsEditTheirValues)
{
    ViewApplication();
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    FormFakes::Services fakes;
    fakes.services.settingsPath = dir.File("config/Korvane/Korvane/korvane.ini");
    FormFakes::Runner forms{fakes.timers};
    Quorvex::TQuorvexSDK sdk;
    QtSelvaroDialogs dialogs;
    struct : Quorvex::IClipboard {
        void SetText(const std::string&) override {}
    } clipboard;
    Tfrm_Main presenter(sdk, fakes.services, forms, dialogs, clipboard, {}, dir.File("programs"));
    QtSelvaroWindow window(presenter);
    // The presenter needs the dialogs and the window needs the presenter, so the parent can be set
    // only once all three exist.
    dialogs.SetParent(&window);
    ExpectWindowTexts("Selvaro", window, window.UnmatchedTexts());
    ShowAndSnap(window, "selvaro-main");
    EXPECT_EQ(Child<QTreeWidget>(window, "lw_Files")->headerItem()->text(2), "Length");
    EXPECT_TRUE(Child<QLabel>(window, "lbl_Note")->isVisible());
    EXPECT_EQ(Child<QLabel>(window, "lbl_Free")->text(), "80 min available");
    EXPECT_FALSE(Child<QAction>(window, "Remove1")->isEnabled());

    // The options dialog: Default, a pause of 4, OK.
    QTimer::singleShot(0, [] {
        // Executed by the dialog's own event loop, when it is the active modal widget.
        auto* dialog = qobject_cast<QWidget*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->findChild<QCheckBox*>("chk_Normalize")->isVisible());
        // Default comes first, so that the 4 typed afterwards is the value left when OK is
        // clicked.
        dialog->findChild<QPushButton*>("btn_Default")->click();
        dialog->findChild<QLineEdit*>("txt_Pause")->setText("4");
        dialog->findChild<QPushButton*>("btn_OK")->click();
    });
    presenter.OptionsClicked();
    EXPECT_EQ(presenter.Options().pause, 4);

    // The CD-Text editor without a selected row: the disc page alone.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QWidget*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* pages = dialog->findChild<QTabWidget*>("pgc_CDText");
        EXPECT_FALSE(pages->isTabVisible(0));
        dialog->findChild<QLineEdit*>("txt_DiscTitle")->setText("Album");
        dialog->findChild<QPushButton*>("btn_OK")->click();
    });
    presenter.CdTextClicked();
    EXPECT_EQ(presenter.Disc().title, "Album");
    window.close();
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace

} // namespace SelvaroWindowTests
