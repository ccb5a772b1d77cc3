// The compilation tools' windows clicked through offscreen: the editor
// panel, the adding, prepare and options dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/toolviews/ViewTestKit.h"
#include "tools/framework/compilation/DataToolTexts.h"
#include "tools/framework/compilation/qt/QtCompilationDialogs.h"
#include "tools/framework/compilation/qt/QtCompilationEditor.h"
#include "tools/framework/SettingsFile.h"

using namespace Quorvex;

namespace {

// Adds a temporary folder and an empty compilation to the shared view fixture, fresh for each
// test.
class CompilationWindowsTest : public ViewTest {
protected:
    TempDir m_dir;
    CompilationState m_compilation;
};

} // namespace

TEST_F(CompilationWindowsTest, AddingWindowScansAFolderAndCloses)
{
    // The blanks in the folder names are part of the test, as is the file one level down.
    const std::filesystem::path tree = m_dir.Path() / "Holiday photos";
    std::filesystem::create_directories(tree / "day one");
    for (const char* name : {"a.jpg", "b.jpg", "day one/c.jpg"})
        std::ofstream(tree / name) << name;
    // Only the top folder is handed over, so the count of three proves that the scan goes into
    // "day one".
    Tfrm_Adding adding(*m_main, m_compilation, {tree.string()});
    QtAddingDialog dialog(nullptr, adding);
    ShowAndSnap(dialog, "adding");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Adding"));
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_Errors")->text(), QStringLiteral("Warnings:"));
    // The 10 ms timer starts the work and the zero-interval timers carry it on, so they are fired
    // in this order.
    m_fakes.timers.Fire(10);
    m_fakes.timers.FireWhileRunning(0);
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_FilesCount")->text(), QStringLiteral("3"));
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_ErrorCount")->text(), QStringLiteral("0"));
    // With no warnings to show, the window closes by itself.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(m_compilation.Totals().files, 3);
}

TEST_F(CompilationWindowsTest, PrepareWindowShowsTheWalkAndCloses)
{
    Activate();
    m_compilation.Root().Append(NewFileElement("a.txt", "", false, 1, "/a.txt"));
    PrepareSettings settings;
    // Matches the single file appended above.
    settings.totalFiles = 1;
    Tfrm_Prepare prepare(*m_main, m_compilation.Root(), settings);
    prepare.AddData = true;
    QtPrepareDialog dialog(nullptr, prepare);
    ShowAndSnap(dialog, "prepare");
    EXPECT_EQ(Child<QPushButton>(dialog, "btn_Cancel")->text(), QStringLiteral("Cancel"));
    // One firing is enough for a single file: it sets the status and closes the window.
    m_fakes.timers.Fire(100);
    // Closing only hides the dialog, which lives on the stack, so its labels can still be read.
    EXPECT_EQ(Child<QLabel>(dialog, "lbl_Status")->text(), QStringLiteral("Preparing compilation..."));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CompilationWindowsTest, OptionsWindowFollowsItsRulesAndSavesOnOk)
{
    // Separate from the fixture's fakes, because these services save to a settings file in the
    // temporary folder that is read back at the end.
    FormFakes::Services fakes(m_dir.File("korvane.ini"));
    DataToolOptions options;
    int prepared = 0;
    // The callback only counts, to show that OK calls it exactly once.
    Tfrm_Options presenter(fakes.services, DataTool::Brasko, options, 2, "", [&] { ++prepared; });
    QtOptionsDialog dialog(nullptr, presenter, DataTool::Brasko);
    ShowAndSnap(dialog, "options");
    auto* pages = Child<QTabWidget>(dialog, "pc_Main");
    EXPECT_EQ(pages->count(), 5) << "no Boot page for a data compilation";
    pages->setCurrentWidget(Child<QWidget>(dialog, "tab_ISO"));
    ShowAndSnap(dialog, "options-iso");
    auto* length = Child<QComboBox>(dialog, "cb_Length");
    // The file length can be chosen only while chk_AutoISO is ticked, so the click has to come
    // before the choice.
    EXPECT_FALSE(length->isEnabled());
    Child<QCheckBox>(dialog, "chk_AutoISO")->click();
    EXPECT_TRUE(length->isEnabled());
    length->setCurrentIndex(0);

    pages->setCurrentWidget(Child<QWidget>(dialog, "tab_Labels"));
    auto* name = Child<QLineEdit>(dialog, "txt_DiscName");
    // With the old text selected, the inserted placeholder replaces it instead of being added to
    // it.
    name->selectAll();
    // The signal is sent directly, which avoids having to hit the link's position inside the
    // label.
    emit Child<QLabel>(dialog, "lbl_DiscNumber")->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(name->text(), QStringLiteral("%disc%"));
    ShowAndSnap(dialog, "options-labels");

    QTest::mouseClick(Child<QPushButton>(dialog, "btn_OK"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(options.fileLength, 0);
    EXPECT_EQ(options.discTitle, "%disc%");
    // A new object loads the file from disk, so the checks cover what was saved and not what the
    // presenter holds in memory.
    TSettingsFile settings(m_dir.File("korvane.ini"));
    settings.Load();
    EXPECT_EQ(settings.ReadString("Korvane", "BraskoLabel", ""), "%disc%");
    // The default of -1 tells a missing key from the saved index 0.
    EXPECT_EQ(settings.ReadInteger("Korvane", "FileLength", -1), 0);
}

TEST_F(CompilationWindowsTest, EditorPanelListsSortsAndRemoves)
{
    CompilationElement& root = m_compilation.Root();
    CompilationElement& docs = root.Append(NewFolderElement("Documents", "01/02/2025 09:30:00", false));
    docs.Append(NewFileElement("letter.odt", "01/02/2025 09:30:00", false, 24000, "/home/u/letter.odt"));
    root.Append(NewFileElement("photo.jpg", "03/04/2025 18:00:00", false, 3500000, "/home/u/photo.jpg"));
    root.Append(NewFileElement("notes.txt", "05/06/2025", false, 1200, "/home/u/notes.txt"));
    // The elements were appended straight to the tree, so the totals are counted afresh before the
    // panel shows them.
    m_compilation.Recount();
    FormFakes::Runner runner(m_fakes.timers);
    std::vector<std::string> added;
    CompilationEditor editor(*m_main, m_compilation, runner,
                             [&](const std::vector<std::string>& paths) { added = paths; });
    QtCompilationEditor panel(nullptr, editor);
    panel.SetTexts(ApplyTranslation(m_fakes.services));
    panel.resize(900, 420);
    editor.FillList("\\");
    editor.SetMedium(0, 0);
    ShowAndSnap(panel, "editor");

    auto* list = Child<QTreeWidget>(panel, "lw_Files");
    // Three rows are the folder and two files. The total below also says three, but counts files:
    // letter.odt inside Documents, photo.jpg and notes.txt.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Documents"));
    EXPECT_EQ(list->headerItem()->text(3), QStringLiteral("Modified"));
    EXPECT_NE(Child<QLabel>(panel, "lbl_Total")->text().indexOf(QStringLiteral("Files: 3")), -1);
    EXPECT_FALSE(Child<QPushButton>(panel, "btn_Remove")->isEnabled());

    // A header takes mouse events on its viewport. The point lies 5 pixels inside section 1, clear
    // of the edge that would start a resize.
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                      QPoint(list->header()->sectionPosition(1) + 5, list->header()->height() / 2));
    // notes.txt with 1200 bytes comes before photo.jpg with 3500000, and the folder stays above
    // both.
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("notes.txt"));
    list->topLevelItem(2)->setSelected(true);
    // 3500000 / 1048576 is 3.34, shown as 3.3 MB.
    EXPECT_EQ(Child<QLabel>(panel, "lbl_Current")->text(), QStringLiteral("Selected: 3.3 MB (Files: 1)"));
    EXPECT_TRUE(Child<QPushButton>(panel, "btn_Remove")->isEnabled());
    ShowAndSnap(panel, "editor-selected");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->topLevelItemCount(), 2);
    // The files left are notes.txt and the letter inside Documents.
    EXPECT_EQ(m_compilation.Totals().files, 2);

    // Leaves the folder as the only selected row, so that Return opens it.
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    QTest::keyClick(list, Qt::Key_Return);
    // Inside a folder the first row leads back up.
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral(".."));
    EXPECT_EQ(Child<QComboBox>(panel, "cb_Path")->currentText(), QStringLiteral("\\Documents"));
    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(list->topLevelItemCount(), 2);
}
