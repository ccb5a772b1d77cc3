// The multisession dialog and the session import panel clicked through
// offscreen.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "tests/toolviews/ViewTestKit.h"
#include "tools/data/sessions/qt/QtSessionDialogs.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/framework/qt/forms/QtWaitPanel.h"

using namespace Quorvex;

// Checks the session chooser and the import panel in two ways: windows built by hand over fake
// timers, and the runner's modal dialogs over Qt timers and a worker. The presenters write their
// answers into a MultisessionChoice or SessionImportFields owned by the test, which reads them
// after the window has closed. With the fake timers, the test shows the window first and then
// fires them itself.
TEST(SessionWindows, MultisessionWindowListsTheSessionsAndTakesADoubleClick)
{
    ViewApplication();
    FormFakes::Services fakes;
    MultisessionChoice choice;
    Tfrm_Multisession presenter(fakes.services, 1, 3, choice);
    QtMultisessionDialog dialog(nullptr, presenter);
    dialog.show();
    fakes.timers.Fire(100);
    ShowAndSnap(dialog, "multisession");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Multisession"));
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_Message")->text(), QStringLiteral("The inserted disc contains data."));
    EXPECT_EQ(Child<QPushButton>(dialog, "btn_OK")->text(), QStringLiteral("OK"));
    auto* sessions = Child<QListWidget>(dialog, "lb_Sessions");
    // Fatal on a wrong count, because items 0 and 1 are used below without a null check.
    ASSERT_EQ(sessions->count(), 3);
    EXPECT_EQ(sessions->item(0)->text(), QStringLiteral("Load data from session #1"));
    // Rows count from 0 and sessions from 1, so row 2 is session 3: the last session is chosen in
    // advance.
    EXPECT_EQ(sessions->currentRow(), 2);

    // The row is set first because emitting the signal alone does not move the current row. Row 1
    // must come back as session 2.
    sessions->setCurrentRow(1);
    emit sessions->itemDoubleClicked(sessions->item(1));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(choice.sessionToImport, 2);
    EXPECT_TRUE(choice.sessionYes);
}

TEST(SessionWindows, EscapeCancelsButTheCloseBoxAnswersNothing)
{
    ViewApplication();
    FormFakes::Services fakes;
    // Filled in beforehand so that an untouched answer can be seen: the close box leaves
    // sessionYes true, while Escape clears it and still keeps session 2.
    MultisessionChoice choice{2, true};
    {
        Tfrm_Multisession presenter(fakes.services, 1, 2, choice);
        QtMultisessionDialog dialog(nullptr, presenter);
        dialog.show();
        dialog.close();
        EXPECT_TRUE(choice.sessionYes);
    }
    Tfrm_Multisession presenter(fakes.services, 1, 2, choice);
    QtMultisessionDialog dialog(nullptr, presenter);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(choice.sessionYes);
    EXPECT_EQ(choice.sessionToImport, 2);
    EXPECT_FALSE(dialog.isVisible());
}

class ImportWindowTest : public ViewTest {};

TEST_F(ImportWindowTest, ImportPanelShowsTheSessionAndClosesWhenLoaded)
{
    Activate();
    CompilationState compilation;
    SessionImportFields fields;
    Tfrm_Import presenter(*m_main, compilation, fields);
    presenter.SessionNumber = 2;
    QtWaitPanel panel(nullptr, QStringLiteral("pnl_Scan"));
    presenter.Attach(panel);
    // Must be set before the panel is shown, as showing it is what starts the presenter. The
    // presenter is declared before the panel and so outlives this handler's reference to it.
    panel.SetShownHandler([&presenter] { presenter.Shown(); });
    ShowAndSnap(panel, "import");
    EXPECT_EQ(panel.Text(), QStringLiteral("Loading session #2..."));
    // The import waits for this timer, which is why the loading text could be checked while the
    // panel was still open.
    m_fakes.timers.Fire(10);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(fields.successImport);
    EXPECT_EQ(compilation.Root().ChildCount(), 2);
}

// What a main window does: the runner shows each dialog modally, with the
// Qt timers and a worker thread for the import.
TEST_F(ImportWindowTest, RunnerShowsBothDialogsOverQtTimersAndWorkers)
{
    Activate();
    // Qt's timers and workers replace the fixture's fakes here, while messages and system stay
    // fake. They are declared before the services and main form that are built on them.
    QtTimers timers;
    QtWorkers workers;
    FormFakes::Messages messages;
    FormFakes::System system;
    TextLookup texts;
    FormServices services{messages, timers, workers, system, texts, ""};
    TMainFormContract main(*m_sdk, services);
    QtSessionDialogRunner runner;

    SetDisc(Medium(u"DVD+R", 5, 1, 1, 2), {}, {});
    ASSERT_TRUE(m_sdk->GetMediumInformation(0));
    MultisessionChoice choice;
    // ChooseSession does not return until its modal dialog closes, so the clicks must come from a
    // timer that runs inside that loop. Ticks do nothing until a modal dialog lists two sessions;
    // then row 0, session 1, is taken.
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        auto* list = dialog ? dialog->findChild<QListWidget*>(QStringLiteral("lb_Sessions")) : nullptr;
        if (list && list->count() == 2) {
            list->setCurrentRow(0);
            dialog->findChild<QPushButton*>(QStringLiteral("btn_OK"))->click();
        }
    });
    clicker.start(20);
    ChooseSession(runner, main, choice);
    clicker.stop();
    EXPECT_TRUE(choice.sessionYes);
    EXPECT_EQ(choice.sessionToImport, 1);

    CompilationState compilation;
    SessionImportFields fields;
    EXPECT_TRUE(ImportLastSession(runner, main, compilation, fields));
    EXPECT_TRUE(fields.successImport);
    EXPECT_EQ(compilation.Root().ChildCount(), 2);
    // Three files under two root entries, so the import must have gone below the top level.
    EXPECT_EQ(compilation.Totals().files, 3);
}
