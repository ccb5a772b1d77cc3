// The burn dialog's window over a scripted engine: its pages, a burn
// started from its button, the end of the job and the window closed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "engine/api/dialogs/BurnPresenter.h"
#include "engine/api/records/ProjectOptionsRecord.h"
#include "tests/api/dialogs/DialogFakes.h"
#include "tests/dialogviews/DialogDriving.h"

// Runs the burn dialog modally over a fake engine. WhenOpen arms the driving code first;
// KestromDialogs_Run then enters the dialog, and the lambda works inside its event loop: it checks
// the pages, presses Start, plays the engine's progress and end events by hand and closes the
// window. Only after that does the call return, and the presenter's result and the options handed
// to the engine are checked.
extern "C" void KestromDialogs_Run(RavIZA::Dialogs::DialogPresenter& dialog);

TEST(BurnWindow, ShowsThePagesAndBurnsFromTheButton)
{
    DialogTests::FakeDialogEngine engine;
    engine.options = RavIZA::NotSetOptionsRecord();
    engine.options.TestBurn = 0;
    engine.options.EjectAfterBurn = 1;
    engine.options.JolietFileSystem = 1;
    // Seven units: the six letters and the terminating zero.
    std::copy_n(u"MYDISC", 7, engine.options.VolumeLabel);
    RavIZA::Dialogs::BurnPresenter presenter(engine, {.openSettings = true, .viewSettings = true});
    WhenOpen([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("CD/DVD Burner"));
        EXPECT_FALSE(dialog.windowIcon().isNull());
        QTabWidget* sheet = Control<QTabWidget>(dialog, 1008);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->count(), 5);
        QWidget* general = dialog.findChild<QWidget*>(QStringLiteral("page2"));
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(Control<QCheckBox>(*general, 1015)->text(), QStringLiteral("Joliet file system"));
        EXPECT_TRUE(Control<QCheckBox>(*general, 1015)->isChecked());
        EXPECT_FALSE(Control<QCheckBox>(*general, 1049)->isEnabled());
        QWidget* burning = dialog.findChild<QWidget*>(QStringLiteral("page3"));
        EXPECT_EQ(Control<QCheckBox>(*burning, 1017)->text(), QStringLiteral("Simulate burning"));
        EXPECT_EQ(Control<QPushButton>(dialog, 1006)->text(), QStringLiteral("Start"));
        Snap(dialog, "engine-burn-dialog");

        // The eject option was preset to 1, so the 0 expected after the run shows that this box's
        // state was passed on.
        Control<QCheckBox>(*general, 1014)->setChecked(false);
        QTest::mouseClick(Control<QPushButton>(dialog, 1006), Qt::LeftButton);
        // This button becoming enabled marks the running job; polling keeps the event loop turning
        // meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(Control<QPushButton>(dialog, 1005)->isEnabled(), 5000);
        EXPECT_FALSE(Control<QPushButton>(dialog, 1006)->isEnabled());
        // The third argument, 10 * 1024 * 1024 = 10485760 bytes, is what shows as 10.00 MB.
        engine.events->OnProgress(50, 80, 10 * 1024 * 1024, 20 * 1024 * 1024);
        QTRY_COMPARE_WITH_TIMEOUT(Status(dialog, 1022), QStringLiteral("10.00 MB"), 5000);
        Snap(dialog, "engine-burn-dialog-running");
        engine.events->OnBurnDone(u"");
        engine.events->OnJobDone();
        QTRY_VERIFY_WITH_TIMEOUT(Control<QPushButton>(dialog, 1006)->isEnabled(), 5000);
        EXPECT_EQ(Status(dialog), QStringLiteral("Process successfully completed."));
        // The lambda has to close the window itself, or WhenOpen reports it as still open.
        QTest::mouseClick(Control<QPushButton>(dialog, 2), Qt::LeftButton);
    });
    KestromDialogs_Run(presenter);
    EXPECT_EQ(presenter.Result(), 0);
    // Ends the test when no options arrived, since front() needs at least one element.
    ASSERT_FALSE(engine.optionsSet.empty());
    EXPECT_EQ(+engine.optionsSet.front().EjectAfterBurn, 0) << "the page's choice went to the project";
    EXPECT_EQ(std::u16string(engine.optionsSet.front().VolumeLabel), u"MYDISC");
}
