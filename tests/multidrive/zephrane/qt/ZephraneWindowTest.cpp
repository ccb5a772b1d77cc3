// Zephrane's window offscreen over fake components: its texts, the rows
// of the scan, a burn run's panels and red failure, drops and the close
// guard.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

#include "tests/multidrive/zephrane/ZephraneFakes.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/WindowTextsCheck.h"
#include "tests/toolviews/ViewTestKit.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/multidrive/zephrane/qt/QtZephraneWindow.h"

namespace ZephraneWindowTests {

using namespace Zephrane;

// The window over eight fake components that list two recorders.
struct ShownWindow {
    // The application object has to exist before any widget is built, so ViewApplication comes
    // first. The rest runs in the order of real use: presenter, window, show, then the scan.
    ShownWindow() : fakes(kRowCount), services(dir.File("korvane.ini"))
    {
        ViewApplication();
        services.system.appData = dir.Path();
        std::vector<IRecorderComponent*> rows;
        for (auto& fake : fakes) {
            fake.passThroughDrives = {"D: VENDOR DVD WRITER 1.0 ", "E: VENDOR BD WRITER 2.0 "};
            rows.push_back(&fake);
        }
        presenter = std::make_unique<Zephrane::Tfrm_Main>(rows, services.services, runner, dir.Path());
        window = std::make_unique<QtZephraneWindow>(*presenter);
        window->show();
        // EXPECT is used because a constructor cannot contain googletest's ASSERT macros, which
        // return from the function.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        services.timers.Fire(10); // the scan
    }

    // The window is declared after the presenter it refers to and is therefore destroyed before
    // it.
    TempDir dir;
    std::vector<ZephraneFakes::FakeComponent> fakes;
    FormFakes::Services services;
    FormFakes::Runner runner{services.timers};
    std::unique_ptr<Zephrane::Tfrm_Main> presenter;
    std::unique_ptr<QtZephraneWindow> window;
};

// UnmatchedTexts feeds the check for texts that found no object in the window. The rest confirms
// that the scan's captions arrive unchanged, trailing space included, and that the rows start
// checked.
TEST(ZephraneWindowView, TextsFindTheirObjectsAndTheScanFillsTheList)
{
    ShownWindow shown;
    QtZephraneWindow& window = *shown.window;
    ExpectWindowTexts("Zephrane", window, window.UnmatchedTexts());
    auto* devices = Child<QTreeWidget>(window, "lw_Devices");
    ASSERT_EQ(devices->topLevelItemCount(), 2);
    EXPECT_EQ(devices->headerItem()->text(1), "Status");
    EXPECT_EQ(devices->topLevelItem(1)->text(0), "E: VENDOR BD WRITER 2.0 ");
    EXPECT_EQ(devices->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_TRUE(Child<QCheckBox>(window, "chk_Eject")->isChecked());
    ShowAndSnap(window, "zephrane-main");
}

// Drives a burn through the real widgets. The command panel gives way to the cancel panel while
// rows are busy, and comes back after the last row has reported and the timer has fired.
TEST(ZephraneWindowView, ABurnRunHidesTheCommandsUntilItsLastRowEndsAndAFailedRowIsRed)
{
    ShownWindow shown;
    QtZephraneWindow& window = *shown.window;
    Child<QLineEdit>(window, "txt_Image")->setText("/discs/image.iso");
    Child<QAction>(window, "Burn1")->trigger();
    EXPECT_FALSE(Child<QWidget>(window, "pnl_Top")->isVisible());
    EXPECT_TRUE(Child<QWidget>(window, "pnl_Cancel")->isVisible());
    EXPECT_FALSE(Child<QAction>(window, "EjectDisc1")->isEnabled());
    // close() asks the window first. With both rows burning the request is refused and the window
    // stays visible, while the same call at the end of the test hides it.
    window.close();
    EXPECT_TRUE(window.isVisible()); // the close guard holds while rows burn

    // Row 1 fails while row 0 still burns, so the snapshot below shows a red row in the middle of
    // a run.
    shown.fakes[1].onWrite(true);
    auto* devices = Child<QTreeWidget>(window, "lw_Devices");
    EXPECT_EQ(devices->topLevelItem(1)->text(1), "Burn process failed");
    EXPECT_EQ(devices->topLevelItem(1)->foreground(1).color(), QColor(Qt::red));
    ShowAndSnap(window, "zephrane-burning");
    shown.fakes[0].onWrite(false);
    shown.services.timers.Fire(100);
    EXPECT_TRUE(Child<QWidget>(window, "pnl_Top")->isVisible());
    EXPECT_FALSE(Child<QWidget>(window, "pnl_Cancel")->isVisible());
    EXPECT_TRUE(Child<QAction>(window, "EjectDisc1")->isEnabled());
    // The red colour belongs to the failed row alone and must not spread to the row that
    // succeeded.
    EXPECT_NE(devices->topLevelItem(0)->foreground(1).color(), QColor(Qt::red));
    window.close();
    EXPECT_FALSE(window.isVisible());
}

// Sends the drag events by hand, as there is no mouse offscreen. The enter event has to be
// accepted first, because Qt offers a drop only to a widget that accepted the drag.
TEST(ZephraneWindowView, ADroppedIsoFileBecomesTheImagePath)
{
    ShownWindow shown;
    QtZephraneWindow& window = *shown.window;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/discs/Holiday.ISO")});
    QDragEnterEvent enter(QPoint(20, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the event and its data can live on the
    // stack.
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // The file URL has been turned back into a plain path, with the case of the name kept.
    EXPECT_EQ(Child<QLineEdit>(window, "txt_Image")->text(), "/discs/Holiday.ISO");
    window.close();
}

} // namespace ZephraneWindowTests
