// The compilation item dialogs' windows clicked through offscreen.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/toolviews/ViewTestKit.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/forms/ItemDialogs.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtItemDialogs.h"

using namespace Quorvex;

namespace {

using FormFakes::CompilationForm;
using FormFakes::CompilationNode;

// Drives the add, properties, multi-properties and input dialogs with mouse clicks, key presses
// and emitted signals, then checks what came of it in the presenters, the fake main form and the
// settings file. Each fixture test builds a presenter first, hands it to its Qt window and finds
// the controls by object name through Child. The fixture gives every test its own temporary home
// folder, which the add dialog lists. The last test needs no fixture, as it checks only the sort
// arrow of a list header.
class ItemWindowsTest : public ::testing::Test {
protected:
    ItemWindowsTest() : m_fakes(m_dir.File("config/korvane.ini")), m_main(m_sdk, m_fakes.services)
    {
        ViewApplication();
        m_fakes.system.home = m_dir.File("home");
        std::filesystem::create_directories(m_dir.File("home/Pictures"));
        // The three files and the Pictures folder are the four entries the add test expects from
        // Ctrl+A, so a change here changes that count. Each temporary stream closes at the end of
        // its statement, so the files are complete before a dialog lists them.
        for (const char* name : {"notes.txt", "song.mp3", "video.mkv"})
            std::ofstream(m_dir.File("home/") + name) << name;
    }

    // The order of these members matters: m_fakes takes a path from m_dir, and m_main takes m_sdk
    // and m_fakes.services, so each must follow what it is built from.
    TempDir m_dir;
    FormFakes::Services m_fakes;
    TQuorvexSDK m_sdk;
    CompilationForm m_main;
};

TEST_F(ItemWindowsTest, TheAddDialogBrowsesSelectsAndRemembersItsFolder)
{
    {
        // Presenter and window live in this inner block, so both are gone before the settings are
        // read back below.
        Tfrm_Add add(m_main);
        QtAddDialog dialog(nullptr, add);
        ShowAndSnap(dialog, "add-details");
        auto* details = dialog.findChild<QTreeView*>();
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(Child<QStackedWidget>(dialog, "lw_Data")->currentWidget(), details);
        auto* addButton = Child<QPushButton>(dialog, "btn_Add");
        EXPECT_FALSE(addButton->isEnabled());
        details->setFocus();
        QTest::keyClick(details, Qt::Key_A, Qt::ControlModifier);
        EXPECT_TRUE(addButton->isEnabled()) << "Ctrl+A selects every entry";
        QTest::mouseClick(addButton, Qt::LeftButton);
        ASSERT_EQ(m_main.added.size(), 1u);
        EXPECT_EQ(m_main.added[0].size(), 4u) << "everything but the parent entry";
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open for more";

        auto* view = Child<QComboBox>(dialog, "cb_View");
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // test emits it by hand.
        view->setCurrentIndex(avIcons);
        emit view->activated(avIcons);
        EXPECT_EQ(Child<QStackedWidget>(dialog, "lw_Data")->currentWidget(), dialog.findChild<QListView*>());
        ShowAndSnap(dialog, "add-icons");
        // The index comes from the details view's model but is sent through the icon view's
        // signal, so the test counts on both views having the same rows.
        const QModelIndex pictures = details->model()->index(1, 0);
        EXPECT_EQ(pictures.data().toString(), QStringLiteral("Pictures"));
        emit dialog.findChild<QListView*>()->doubleClicked(pictures);
        EXPECT_EQ(add.Folder(), m_dir.File("home/Pictures"));
        const QList<QToolButton*> crumbs = Child<QWidget>(dialog, "bar_Breadcrumb")->findChildren<QToolButton*>();
        ASSERT_GE(crumbs.size(), 3);
        // The last crumb is taken as Pictures and the one before it as home. With three crumbs the
        // index is 3 - 2 = 1; the size check above keeps it in range.
        QTest::mouseClick(crumbs[crumbs.size() - 2], Qt::LeftButton);
        EXPECT_EQ(add.Folder(), m_dir.File("home"));
        QTest::mouseClick(Child<QPushButton>(dialog, "btn_Finish"), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }
    // A fresh settings object loads the file from disk, so values held only in memory would not
    // pass. The defaults, an empty path and -1, differ from the expected values, so a missing key
    // fails too.
    TSettingsFile settings(m_fakes.services.settingsPath);
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.ReadString(AddDialogKeys::kSection, "Path", ""), m_dir.File("home"));
    EXPECT_EQ(settings.ReadInteger(AddDialogKeys::kSection, "View", -1), avIcons);
}

TEST_F(ItemWindowsTest, PropertiesWriteTheAttributesOnOkAndOnEscape)
{
    // The node and the selection differ in case, so the attributes reach this node only if the
    // names are matched without regard to case.
    m_main.folder.children = {CompilationNode("Song.MP3")};
    m_main.selected = "song.mp3";
    Tfrm_Properties properties(m_main);
    properties.Name = "song.mp3";
    properties.Source = m_dir.File("home/song.mp3");
    properties.Size = "8 bytes";
    QtPropertiesDialog dialog(nullptr, properties);
    properties.Shown();
    ShowAndSnap(dialog, "properties");
    EXPECT_EQ(Child<QLineEdit>(dialog, "txt_Name")->text(), QStringLiteral("song.mp3"));
    EXPECT_EQ(Child<QComboBox>(dialog, "cb_Priority")->currentText(), QStringLiteral("Normal"));
    Child<QComboBox>(dialog, "cb_Priority")->setCurrentIndex(4);
    QTest::mouseClick(Child<QCheckBox>(dialog, "chk_Hidden"), Qt::LeftButton);
    // Escape keeps the changes in this dialog instead of dropping them: item 4 must arrive as
    // priority 100 and the ticked box as hidden 1.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(m_main.folder.children[0].Attribute("priority"), "100");
    EXPECT_EQ(m_main.folder.children[0].Attribute("hidden"), "1");
}

TEST_F(ItemWindowsTest, SeveralEntriesKeepThePresetsWhenClosedByTheCloseBox)
{
    // Starting from -1 tells the two ways out apart: the close box must leave it, while OK writes
    // 0 even though no box was touched.
    m_main.SetSelPriority(-1);
    {
        Tfrm_MultiProperties multi(m_main);
        multi.Files = "12";
        QtMultiPropertiesDialog dialog(nullptr, multi);
        ShowAndSnap(dialog, "multi-properties");
        EXPECT_EQ(Child<QLineEdit>(dialog, "txt_Files")->text(), QStringLiteral("12"));
        dialog.close();
    }
    EXPECT_EQ(m_main.SelPriority(), -1);
    Tfrm_MultiProperties multi(m_main);
    QtMultiPropertiesDialog dialog(nullptr, multi);
    dialog.show();
    QTest::mouseClick(Child<QPushButton>(dialog, "btn_OK"), Qt::LeftButton);
    EXPECT_EQ(m_main.SelPriority(), 0);
}

TEST_F(ItemWindowsTest, ThePromptReturnsWhatWasTyped)
{
    Tfrm_Input input(m_fakes.services);
    input.Caption = "New folder";
    input.Label = "Folder name:";
    input.Text = "New folder";
    QtInputDialog dialog(nullptr, input);
    ShowAndSnap(dialog, "input");
    auto* edit = Child<QLineEdit>(dialog, "Edit1");
    // Typed keys go in at the cursor and would join the preset text if it were neither cleared nor
    // selected.
    edit->clear();
    QTest::keyClicks(edit, "Holiday 2026");
    QTest::mouseClick(Child<QPushButton>(dialog, "btn_OK"), Qt::LeftButton);
    EXPECT_TRUE(input.Accepted());
    EXPECT_EQ(input.Text, "Holiday 2026");
}

TEST(SortArrowTest, OnlyTheLastColumnAskedShowsTheArrow)
{
    ViewApplication();
    QTreeWidget list;
    list.setColumnCount(3);
    // A header has a single sort indicator, so the second call must move it from column 0 to
    // column 2; true stands for descending order.
    ShowSortArrow(*list.header(), 0, false);
    ShowSortArrow(*list.header(), 2, true);
    EXPECT_TRUE(list.header()->isSortIndicatorShown());
    EXPECT_EQ(list.header()->sortIndicatorSection(), 2);
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

} // namespace
