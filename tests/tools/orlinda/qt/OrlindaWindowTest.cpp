// Orlinda's window offscreen over the fake engine: its keys, texts and
// objects, the tree and list follow
// the image, and the extraction dialog shows its notes and cancels on Esc.
#include <QAction>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/testkit/WindowTextsCheck.h"
#include "tests/toolviews/ViewTestKit.h"
#include "tests/tools/orlinda/OrlindaFakes.h"
#include "tools/framework/qt/forms/QtImageDialogs.h"
#include "tools/framework/qt/forms/QtToolWindow.h"
#include "tools/image/orlinda/qt/QtOrlindaWindow.h"

using namespace Quorvex;

namespace {

// Builds the real window on the real presenter, while the engine and the services behind them are
// fakes. The tests act through Qt events or presenter calls and read the result from child widgets
// found by their object names, so those names are part of what is tested. The deferred start runs
// when a test fires the timers. The window refers to the presenter and the presenter to the fake
// engine, so they are built in that order and torn down in reverse.
class OrlindaWindowTest : public OrlindaFakes::OrlindaTest {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is created, so this comes ahead
        // of the window.
        ViewApplication();
        OrlindaTest::SetUp();
        m_presenter = std::make_unique<Orlinda::Tfrm_Main>(*m_sdk, m_fakes.services, m_runner, m_dialogs,
                                                           std::vector<std::string>{}, m_dir.Path().string());
        m_window = std::make_unique<QtOrlindaWindow>(*m_presenter);
    }
    void TearDown() override
    {
        m_window.reset();
        m_presenter.reset();
        OrlindaTest::TearDown();
    }

    std::unique_ptr<Orlinda::Tfrm_Main> m_presenter;
    std::unique_ptr<QtOrlindaWindow> m_window;
};

} // namespace

TEST_F(OrlindaWindowTest, WindowCarriesItsKeysTextsAndObjects)
{
    ExpectWindowTexts("Orlinda", *m_window, {m_presenter->Actions().Texts(m_fakes.services)});
}

TEST_F(OrlindaWindowTest, TreeAndListFollowTheImage)
{
    DataDisc();
    ShowAndSnap(*m_window, "orlinda-empty");
    m_fakes.timers.Fire(10);
    // One byte is enough: the volume and its entries come from the fake engine, and the file just
    // has to exist.
    std::ofstream(m_dir.File("disc.iso")) << "x";
    m_presenter->OpenImage(m_dir.File("disc.iso"));
    auto* tree = Child<QTreeWidget>(*m_window, "tv_Content");
    auto* list = Child<QTreeWidget>(*m_window, "lw_Files");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("FAKE_VOLUME"));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("sub"));
    EXPECT_EQ(Child<QLabel>(*m_window, "lbl_Selected")->text(),
              QStringLiteral("Total size: 60 bytes (Files: 1, Folders: 1) "));

    list->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(m_window->findChild<QAction*>(QStringLiteral("ExtractSelected1"))->isEnabled());
    // Return on the selected folder enters it; the tree moves along and the list is filled with
    // the folder's contents.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("sub"));
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("deeper"));
    // Clicks five pixels inside the second column's header. The sort that follows rebuilds the
    // list for a subfolder, with ".." at the top.
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                      QPoint(list->header()->sectionPosition(1) + 5, 5));
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral(".."));
    ShowAndSnap(*m_window, "orlinda-folder");
    // Backspace goes up one folder, here back to the root, whose path is a single backslash.
    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(Child<QLabel>(*m_window, "lbl_Status")->text(), QStringLiteral("\\"));
}

// Before an image is open nothing can be extracted, verified or closed; an
// image dropped anywhere on the window is opened.
TEST_F(OrlindaWindowTest, CommandsWaitForAnImageThatADropOpens)
{
    DataDisc();
    ShowAndSnap(*m_window, "orlinda-no-image");
    m_fakes.timers.Fire(10);
    // Both menu handlers run first, so the states checked are those a user would see on opening
    // either menu.
    m_presenter->FileMenuOpening();
    m_presenter->PopupOpening();
    for (const char* name : {"ExtractSelected1", "Extractall1", "Verify1", "ExtractSelected2", "Extractall2", "Verify2",
                             "Properties1", "Close1"}) {
        auto* action = m_window->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->isEnabled()) << name;
    }
    std::ofstream(m_dir.File("dropped.iso")) << "x";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(m_dir.File("dropped.iso")))});
    // The window itself and one child widget are tried, because a drop reaches the widget under
    // the pointer first.
    for (QWidget* target :
         std::initializer_list<QWidget*>{m_window.get(), Child<QTreeWidget>(*m_window, "tv_Content")}) {
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted()) << target->objectName().toStdString();
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted()) << target->objectName().toStdString();
        // The image may open after the drop handler has returned, so the event loop runs until the
        // tree fills or five seconds have passed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_presenter->Tree().empty(); }, 5000))
            << target->objectName().toStdString();
        // Empties the tree for the next round, whose wait would otherwise succeed at once on the
        // old image.
        m_presenter->CloseImage();
    }
}

TEST_F(OrlindaWindowTest, ExtractionDialogShowsNotesAndCancelsOnEscape)
{
    Activate();
    Tfrm_ExtractAudio form(*m_sdk, m_fakes.services);
    form.Path = m_dir.Path().string();
    form.Audio = true;
    SessionEntry track;
    // The slash cannot be part of a file name, so the name has to be changed, which gives the one
    // note expected below.
    track.caption = "AC/DC - Song.wav";
    track.track = 1;
    track.selected = true;
    form.Entries = {track};
    // Declared after the form it refers to, so it is destroyed before it.
    QtExtractDialog dialog(m_window.get(), form);
    ShowAndSnap(dialog, "orlinda-extract");
    m_fakes.timers.Fire(10);
    auto* notes = Child<QListWidget>(dialog, "lst_Notes");
    ASSERT_EQ(notes->count(), 1);
    EXPECT_TRUE(notes->isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(form.Stopped());
    // The button goes grey once a stop has been asked for, so a second request cannot be made with
    // it.
    EXPECT_FALSE(Child<QPushButton>(dialog, "btn_Cancel")->isEnabled());
}

// The "Icons" key chooses the set the window's commands are drawn from.
TEST_F(OrlindaWindowTest, TheIconsKeyChoosesTheCommandsIcons)
{
    // Supplies both icon names, so the result depends on the setting and not on the themes
    // installed on the machine.
    const TestIconTheme theme(m_dir.File("icons"), {"document-open", "document-open-symbolic"});
    const std::pair<const char*, const char*> cases[] = {
        {"0", "document-open"},
        {"2", "document-open-symbolic"},
    };
    for (const auto& [icons, name] : cases) {
        // Opening a file stream does not create folders, and without them the setting would be
        // lost without an error.
        std::filesystem::create_directories(m_dir.File("config/Korvane/Korvane"));
        std::ofstream(m_fakes.services.settingsPath) << "[Korvane]\nIcons=" << icons << "\n";
        // The window goes first, since assigning the new presenter destroys the old one that the
        // window still refers to.
        m_window.reset();
        // The setting was written after the last presenter was made, so a new one is built to pick
        // it up.
        m_presenter = std::make_unique<Orlinda::Tfrm_Main>(*m_sdk, m_fakes.services, m_runner, m_dialogs,
                                                           std::vector<std::string>{}, m_dir.Path().string());
        m_window = std::make_unique<QtOrlindaWindow>(*m_presenter);
        EXPECT_EQ(Child<QAction>(*m_window, "Open1")->icon().name().toStdString(), name) << "Icons=" << icons;
    }
}
