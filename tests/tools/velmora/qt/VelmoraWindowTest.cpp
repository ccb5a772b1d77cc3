/*
 * Opens the Qt main window over a presenter with fake services and checks its texts, its disc
 * sizes and the pages of its options dialog. Both tests point XDG_CONFIG_HOME into a temporary
 * folder before anything is built and unset it at the end, which keeps the user's own settings out
 * of the run. The options dialog is modal, so a timer queued beforehand inspects it and closes it
 * from inside its own event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include "tests/testkit/TempDir.h"
#include "tests/testkit/WindowTextsCheck.h"
#include "tests/toolviews/ViewTestKit.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/multimedia/velmora/dvd/qt/QtVideoDvdDialogs.h"
#include "tools/multimedia/velmora/qt/QtVelmoraWindow.h"

namespace VelmoraWindowTests {

using namespace Velmora;

namespace {

// Answers the question for the mode with conversion and converts nothing, so the window can be
// tested without video tools.
class ConvertingVideoDialogs : public IVideoDvdDialogs {
public:
    void ChooseMode(VideoDvdFields& fields, Quorvex::TQuorvexSDK&) override { fields.convertDvd = true; }
    void ConvertAndAuthor(VideoDvdFields&, const std::string&, Quorvex::ILogView&) override {}
};

// Gives an empty list when the dialog has no pc_Main. QTabWidget counts hidden tabs too, so a page
// is missing from the list only if it was really left out.
QStringList PageTitles(QWidget& dialog)
{
    QStringList titles;
    auto* pages = dialog.findChild<QTabWidget*>("pc_Main");
    for (int i = 0; pages && i < pages->count(); ++i)
        titles << pages->tabText(i);
    return titles;
}

TEST(VelmoraWindow, TextsFindTheirObjectsAndTheDiscBoxListsTheKindsSizes)
{
    ViewApplication();
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    struct Case {
        // Count and last entry together pin down both the length of the list and where it ends.
        const char* type;
        int discs;
        QString last;
    } cases[] = {{"MP3", 7, "Blu-ray XL 128GB"}, {"DVD", 2, "DVD DL 8.5GB"}};
    for (const Case& c : cases) {
        FormFakes::Services fakes;
        fakes.services.settingsPath = dir.File("config/Korvane/Korvane/korvane.ini");
        FormFakes::Runner forms{fakes.timers};
        QtMediaDialogs dialogs;
        std::unique_ptr<IVideoDvdDialogs> video = MakeQtVideoDvdDialogs(nullptr, fakes.services, nullptr);
        Quorvex::TQuorvexSDK sdk;
        Tfrm_Main presenter(sdk, fakes.services, forms, dialogs, *video, ParseVelmoraArguments({c.type}),
                            dir.File("programs"));
        QtVelmoraWindow window(presenter);
        // The window needs the presenter and the presenter needs the dialogs, so their parent can
        // be set only now.
        dialogs.SetParent(&window);
        ExpectWindowTexts(std::string("Velmora ") + c.type, window, window.UnmatchedTexts());
        ShowAndSnap(window, (std::string("velmora-main-") + c.type).c_str());
        auto* disc = Child<QComboBox>(window, "cb_Disc");
        ASSERT_EQ(disc->count(), c.discs) << c.type;
        EXPECT_EQ(disc->itemText(c.discs - 1), c.last) << c.type;
        // This says something only while the window is shown, as the children of a hidden window
        // are never visible.
        EXPECT_FALSE(Child<QComboBox>(window, "cb_FS")->isVisible());
        EXPECT_EQ(window.windowTitle().toStdString(), presenter.Caption());
        window.close();
    }
    unsetenv("XDG_CONFIG_HOME");
}

TEST(VelmoraWindow, OptionsShowTheVideoPageOnlyInConvertModeAndCancelKeepsAll)
{
    ViewApplication();
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    FormFakes::Services fakes;
    fakes.services.settingsPath = dir.File("config/Korvane/Korvane/korvane.ini");
    FormFakes::Runner forms{fakes.timers};
    QtMediaDialogs dialogs;
    ConvertingVideoDialogs video;
    Quorvex::TQuorvexSDK sdk;
    Tfrm_Main presenter(sdk, fakes.services, forms, dialogs, video, ParseVelmoraArguments({"DVD"}),
                        dir.File("programs"));
    QtVelmoraWindow window(presenter);
    dialogs.SetParent(&window);
    window.show();
    presenter.VideoFields().convertDvd = true;
    QStringList titles;
    // Has to be queued before OptionsClicked, which does not return until the dialog is closed.
    QTimer::singleShot(0, [&titles] {
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        titles = PageTitles(*dialog);
        ShowAndSnap(*dialog, "velmora-options");
        dialog->findChild<QComboBox*>("cb_NTSC")->setCurrentIndex(0);
        dialog->findChild<QPushButton*>("btn_Cancel")->click();
    });
    presenter.OptionsClicked();
    EXPECT_EQ(titles, (QStringList{"Burn", "DVD-Video", "Labels"}));
    EXPECT_TRUE(presenter.Options().pal); // the first TV system, PAL 16:9, kept

    // The same presenter opens the dialog again, so the pages have to be chosen anew at each
    // opening.
    presenter.VideoFields().convertDvd = false;
    QTimer::singleShot(0, [&titles] {
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        titles = PageTitles(*dialog);
        dialog->findChild<QPushButton*>("btn_Cancel")->click();
    });
    presenter.OptionsClicked();
    EXPECT_EQ(titles, (QStringList{"Burn", "Labels"}));
    window.close();
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace

} // namespace VelmoraWindowTests
