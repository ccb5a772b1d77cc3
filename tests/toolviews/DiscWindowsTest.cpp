// The start-up, disc and information windows clicked through offscreen.
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>

#include "tests/toolviews/ViewTestKit.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/DiscInfoForms.h"
#include "tools/framework/forms/StartupForms.h"
#include "tools/framework/qt/forms/QtDiscDialogs.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/framework/qt/forms/QtInfoDialogs.h"
#include "tools/framework/qt/forms/QtLogView.h"
#include "tools/framework/qt/forms/QtWaitPanel.h"

using namespace Quorvex;

namespace {

// Adds nothing to the shared view fixture but a suite name of its own.
class DiscWindowsTest : public ViewTest {};

// The whole start-up on Qt's own timers and worker threads: the runner's
// modal loop ends when the worker has filled the drive list.
TEST_F(DiscWindowsTest, TheStartUpRunsOnQtTimersAndWorkersAndEndsByItself)
{
    SetDevices("E: ALPHA WRITER|F: BETA COMBO", "E:");
    QtFormServiceSet qt;
    // Messages, timers, workers and system calls are Qt's own here; only the texts come from the
    // fakes.
    FormServices services{qt.messages, qt.timers, qt.workers, qt.system, m_fakes.texts, {}};
    TMainFormContract main(*m_sdk, services);
    QtFormRunner runner;
    bool stuck = false;
    // Keeps a start-up that never ends from hanging the test run: after 20 seconds it closes the
    // modal window, which lets the loop return, and the flag then fails the test.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        stuck = true;
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    watchdog.start(20000);
    // Blocks in the modal loop until the worker is done, so the watchdog has to be running before
    // it.
    EXPECT_TRUE(main.RunStartup(runner));
    EXPECT_FALSE(stuck);
    EXPECT_EQ(main.DriveItems(), (std::vector<std::string>{"E: ALPHA WRITER", "F: BETA COMBO"}));
    EXPECT_FALSE(main.NoDisc());
    EXPECT_EQ(main.IsItDVD(), dfDVD);
}

TEST_F(DiscWindowsTest, TheWaitPanelShowsItsTextAndIgnoresEscape)
{
    Tfrm_Init init(*m_main);
    QtWaitPanel panel(nullptr, QStringLiteral("pnl_Scan"));
    init.Attach(panel);
    ShowAndSnap(panel, "init-wait-panel");
    EXPECT_EQ(panel.Text(), QStringLiteral("Scanning drives, please wait..."));
    EXPECT_EQ(panel.size(), QSize(350, 64));
    // Escape closes an ordinary dialog. This panel has to stay for as long as the work behind it
    // goes on.
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(DiscWindowsTest, TheFailureDialogShowsTheAdviceInItsColours)
{
    m_fakes.system.mayUseDrives = false;
    Tfrm_InitFix fix(*m_main);
    // The code appears twice, in the window title and in the first line of the log.
    fix.SetCaption("452");
    QtInitFixDialog dialog(nullptr, fix);
    ShowAndSnap(dialog, "init-fix");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Error 452"));
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_Message")->text(), QStringLiteral("Initialization failed"));
    auto* log = Child<QtLogView>(dialog, "mem_MainLog");
    const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Initialization failed 452"));
    // A text cursor reports the format of the character before it, so it is moved one to the right
    // to read the first letter's colour.
    QTextCursor first(log->document()->findBlockByNumber(0));
    first.movePosition(QTextCursor::Right);
    EXPECT_EQ(first.charFormat().foreground().color(), QColor(255, 0, 0));
    QTest::mouseClick(Child<QPushButton>(dialog, "btn_Close"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DiscWindowsTest, TheInsertFormOffersCancelOnlyOnceTheTrayIsOpen)
{
    // Drive index 1 is the second entry, which is why the title names F:.
    ListDrives("E: ALPHA WRITER|F: BETA WRITER", 1);
    Tfrm_Insert insert(*m_main);
    insert.SetMessage("Please insert a blank disc");
    // Texts separate lines with a carriage return, and the label has to receive a line feed in its
    // place.
    insert.SetMedia("CD-R, CD-RW\rDVD+R, DVD-R");
    QtInsertDialog dialog(nullptr, insert);
    auto* cancel = Child<QPushButton>(dialog, "btn_Cancel");
    ShowAndSnap(dialog, "insert-disc");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Waiting for disc [F:]"));
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_Media")->text(), QStringLiteral("CD-R, CD-RW\nDVD+R, DVD-R"));
    // A long line makes the form wider instead of being cut.
    auto* media = Child<QLabel>(dialog, "lbl_Media");
    dialog.SetMedia("Please insert an empty disc to continue.\r\rDisc required for the compilation: empty "
                    "DVD\u00b1R/DVD\u00b1RW/DVD\u00b1R DL/BD-R/BD-RE");
    // A changed text is laid out only when the event loop runs; activating the layout makes the
    // new width readable at once.
    dialog.layout()->activate();
    EXPECT_GE(media->width(), media->sizeHint().width());
    EXPECT_FALSE(cancel->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible()) << "no way out before the tray is open";
    // This step opens the tray and enables Cancel, which also makes a way out of the form.
    m_fakes.timers.Fire(10);
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_NE(Last(Calls(), "EjectDevice"), "");
    // Set to true first, so that the check below proves the click on Cancel cleared it.
    m_main->SetModalOK(true);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(m_main->ModalOK());
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DiscWindowsTest, TheErasePanelCounts)
{
    ListDrives("E: ALPHA WRITER");
    Tfrm_Erase erase(*m_main);
    erase.SetQuickErase(false);
    QtWaitPanel panel(nullptr, QStringLiteral("pnl_Main"));
    erase.Attach(panel);
    // Showing the panel is what starts the erase form, so the handler has to be in place before
    // ShowAndSnap.
    panel.SetShownHandler([&] { erase.Shown(); });
    ShowAndSnap(panel, "erase");
    EXPECT_EQ(panel.Text(), QStringLiteral("Formatting disc, please wait... 00:00"));
    m_fakes.timers.Fire(10);
    // 61 ticks carry the clock over the full minute, to 01:01.
    for (int i = 0; i < 61; ++i)
        m_fakes.timers.Fire(1000);
    EXPECT_EQ(panel.Text(), QStringLiteral("Formatting disc, please wait... 01:01"));
    // Closing the form also closes the panel attached to it.
    erase.Close();
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(DiscWindowsTest, DiscInformationShowsTheExpandedTreeAndTheFacts)
{
    ListDrives("E: ALPHA WRITER");
    MediumInformation cd = Medium(u"CD-R", 2, 1, 1, 2);
    // The medium's sizes are in bytes, while sessions and tracks below count sectors of 2048
    // bytes: 51200 sectors are 100 MB and 25600 are 50 MB, together the 150 MB in use.
    cd.MediumSize = 700.0 * 1048576;
    cd.FreeSize = 550.0 * 1048576;
    cd.UsedSize = 150.0 * 1048576;
    SessionInformation first{}, second{};
    first.Size = 51200;
    // Each session holds exactly one track, so the tree gets two branches with one leaf each.
    first.FirstTrack = first.LastTrack = 1;
    second.Size = 25600;
    second.FirstTrack = second.LastTrack = 2;
    TrackInformation data{};
    data.Size = 51200;
    data.Format = 1;
    data.FileSystems = 1 | 2;
    // Copies the format of the first track; only the size and the file systems differ.
    TrackInformation boot = data;
    boot.Size = 25600;
    boot.FileSystems = 1 | 4 | 8;
    SetDisc(cd, {first, second}, {data, boot});
    // The medium is read and the no-disc flag cleared before the form is built, so that it finds a
    // disc to describe.
    m_sdk->GetMediumInformation(0);
    m_main->SetNoDisc(false);

    Tfrm_Lorvico info(*m_main);
    QtDiscInfoDialog dialog(nullptr, info);
    ShowAndSnap(dialog, "disc-information");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Disc Information"));
    auto* tree = Child<QTreeWidget>(dialog, "tv_Disc");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("CD-R"));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_TRUE(root->child(1)->isExpanded());
    // 25600 sectors of 2048 bytes make the 50 MB, and the three flags 1, 4 and 8 give the three
    // names.
    EXPECT_EQ(root->child(1)->child(0)->text(0), QStringLiteral("Track 02: 50 MB, UDF/ISO9660/Bootable"));
    auto* rows = Child<QTreeWidget>(dialog, "lw_Info");
    ASSERT_EQ(rows->topLevelItemCount(), 6);
    EXPECT_EQ(rows->topLevelItem(1)->text(1), QStringLiteral("Incomplete disc"));
    // The free size of 550.0 * 1048576 bytes, back in megabytes.
    EXPECT_EQ(rows->topLevelItem(4)->text(1), QStringLiteral("550 MB"));
    QTest::mouseClick(Child<QPushButton>(dialog, "btn_Ok"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DiscWindowsTest, TheAboutBoxClosesOnAClickAndOpensTheLink)
{
    Tfrm_About about(m_fakes.services);
    QtAboutDialog dialog(nullptr, about);
    ShowAndSnap(dialog, "about");
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_Version")->text(), QStringLiteral("Version: 19.4"));
    QTest::mouseClick(Child<QLabel>(dialog, "lbl_Link"), Qt::LeftButton);
    // The fake system only records what it is asked to open, so no browser starts. A click on the
    // link leaves the box open, while one on another label closes it.
    EXPECT_EQ(m_fakes.system.opened.size(), 1u);
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(Child<QLabel>(dialog, "lbl_Name"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DiscWindowsTest, MessageBoxesCarryTheSuitesCaptionAndQtLineBreaks)
{
    QtMessageBoxes boxes;
    QString title, text;
    // Queued before Show, which blocks until a button is pressed. The title and text are copied
    // out because the box cannot be read after Show returns.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda, not the test around it.
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(boxes.Show("Erase the disc?\r\rAll data will be lost.", MessageKind::Question, MessageButtons::YesNo),
              MessageAnswer::No);
    EXPECT_EQ(title, QStringLiteral("Korvane"));
    // Each carriage return turns into one line feed, so the empty line between the sentences is
    // kept.
    EXPECT_EQ(text, QStringLiteral("Erase the disc?\n\nAll data will be lost."));
}

} // namespace

namespace {

// Under a dark palette a default-coloured log line and the wait panel's
// text take the palette's text colour, so neither is dark on dark or light
// on light.
TEST(DarkPaletteTest, DefaultLogLinesAndPanelsFollowThePalette)
{
    // Four different greys, so that a colour found later tells which palette role it was taken
    // from.
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    QtLogView log(nullptr);
    // Set before the lines are appended, so that they are written under the dark palette.
    log.setPalette(dark);
    log.AppendLine("plain", LogColor::Default);
    log.AppendLine("error", LogColor::Red);
    // The fragment is the first run of equally formatted text in the line, and its format carries
    // the colour that the line was given.
    const QTextBlock first = log.document()->begin();
    EXPECT_EQ(first.begin().fragment().charFormat().foreground().color(), QColor(230, 230, 230));
    EXPECT_EQ(first.next().begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));

    // The application's palette is shared by all windows in the process, so it is kept here and
    // put back for the tests that follow.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(dark);
    QtWaitPanel panel(nullptr, QStringLiteral("pnl_Wait"));
    auto* area = panel.findChild<QWidget*>(QStringLiteral("pnl_Wait"));
    ASSERT_NE(area, nullptr);
    // The panel's area takes the Base and Text colours, 30 and 230, and not the Window and
    // WindowText ones, 45 and 220.
    EXPECT_EQ(area->palette().color(QPalette::Window), QColor(30, 30, 30));
    EXPECT_EQ(area->palette().color(QPalette::WindowText), QColor(230, 230, 230));
    QApplication::setPalette(before);
}

} // namespace
