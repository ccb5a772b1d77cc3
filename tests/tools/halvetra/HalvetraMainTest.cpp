// Halvetra's main presenter over the fake engine: the content box and the
// sessions overview, a session's tree and list with its navigation, the
// enable rules, extraction and verifying of the selection, and the window
// keys.
#include "tests/tools/halvetra/HalvetraFakes.h"

#include "tools/framework/SettingsFile.h"

namespace HalvetraTests {

using namespace Quorvex;
using namespace HalvetraFakes;
using Strings = std::vector<std::string>;

// Acts on the presenter as a user would, with clicks, selections and menu openings, and checks the
// resulting view, dialogs and engine calls. DataDisc or SetDisc describes the medium before Start
// loads it; results set after Start make later engine calls fail. Content item 0 is the overview
// of sessions, and item n opens session n. Indices given to SelectionChanged are rows of the
// current list, so they change meaning whenever another folder or session is listed. CallsNamed
// counts engine calls where the number of calls matters.
int CallsNamed(const std::vector<std::string>& calls, const std::string& name)
{
    int count = 0;
    // The bracket belongs to the match, so a longer name with the same beginning is not counted,
    // and searching at position 0 ignores the name inside another call's arguments.
    for (const std::string& call : calls)
        count += call.rfind(name + "(", 0) == 0 ? 1 : 0;
    return count;
}

TEST_F(HalvetraTest, ContentBoxListsTheDiscAndEachSessionWithItsSize)
{
    DataDisc({1000, 2048, 600000});
    Start();
    EXPECT_EQ(m_view.caption, "Halvetra - Korvane");
    // Sizes are blocks of 2048 bytes: 1000 blocks are 2,048,000 bytes or 1.95 MB, 2048 blocks are
    // 4,194,304 bytes or exactly 4 MB, and 600000 blocks are 1,228,800,000 bytes or 1.14 GB.
    EXPECT_EQ(m_view.contentItems,
              (Strings{"DVD+R", " Session 1 (1.95 MB)", " Session 2 (4 MB)", " Session 3 (1.14 GB)"}));
    EXPECT_EQ(m_view.content, 0);
    EXPECT_FALSE(m_view.treeVisible) << "the overview has no tree";
    ASSERT_EQ(m_view.Captions(), (Strings{"Session 1", "Session 2", "Session 3"}));
    // The size is kept twice: grouped digits for display here, and plain digits in ecSize, as the
    // next check shows.
    EXPECT_EQ(m_view.entries[0].columns[ecSizeText], "2,048,000");
    EXPECT_EQ(m_view.entries[2].columns[ecSize], "1228800000");
    EXPECT_EQ(m_view.entries[1].columns[ecType], "Disc session");
    EXPECT_EQ(m_view.entries[1].icon, EntryIcon::Session);

    // The overview never offers extracting or properties.
    m_halvetra->SelectionChanged(1, true);
    EXPECT_EQ(m_view.totals, "") << "a selection in the overview shows no totals";
    m_halvetra->PopupOpening();
    EXPECT_FALSE(m_view.Enabled(HalvetraActions::kPopupExtract));
    EXPECT_FALSE(m_view.Enabled(HalvetraActions::kPopupProperties));
    EXPECT_TRUE(m_view.Enabled(HalvetraActions::kPopupLoadSession));
    // Called directly although the menu items are disabled: the handlers must refuse by
    // themselves, without asking for a folder.
    m_halvetra->PropertiesClicked();
    m_halvetra->ExtractSelectedClicked();
    EXPECT_TRUE(m_dialogs.extracted.empty());
    EXPECT_TRUE(m_fakes.files.asked.empty());
}

TEST_F(HalvetraTest, DiscsWithNothingToBrowseShowOneItem)
{
    enum class Disc { None, Audio, Blank };
    const std::vector<std::pair<Disc, std::string>> cases = {
        {Disc::None, "No disc"}, {Disc::Audio, "Audio CD"}, {Disc::Blank, "DVD+R"}};
    for (const auto& [disc, item] : cases) {
        SCOPED_TRACE(item);
        if (disc == Disc::None) {
            // The failing query stands for an empty drive, and the end of the loop sets it back to
            // 0 so that the next disc can be read.
            SetResult("GetMediumInformation", 1);
        } else if (disc == Disc::Audio) {
            MediumInformation medium = Medium(u"CD-DA", 8, 2, 1, 1);
            medium.ExtendedMediumType = 2;
            SetDisc(medium, {SessionInformation{}}, {TrackInformation{}});
        } else {
            DataDisc({});
        }
        Start();
        EXPECT_EQ(m_view.contentItems, Strings{item});
        // Clicking the single item must not try to open a session, since none of these discs has
        // one to browse.
        m_halvetra->ContentClicked(0);
        EXPECT_TRUE(m_view.entries.empty());
        EXPECT_EQ(CallsNamed(Calls(), "OpenDiskSession"), 0);
        SetResult("GetMediumInformation", 0);
    }
}

TEST_F(HalvetraTest, DoubleClickOpensTheSessionAndListsItsRoot)
{
    DataDisc({300, 400});
    Start();
    // Row 1 is the second session, so activating it must lead to content item 2; item 0 is the
    // overview and shifts the numbers by one.
    m_halvetra->SelectionChanged(1, true);
    m_halvetra->ListActivated();

    EXPECT_EQ(m_halvetra->ContentIndex(), 2);
    EXPECT_EQ(m_view.content, 2);
    // The session number has to reach the engine too, as an argument between commas.
    EXPECT_NE(Last(Calls(), "OpenDiskSession").find(",2,"), std::string::npos) << Last(Calls(), "OpenDiskSession");
    EXPECT_TRUE(m_view.treeVisible);
    ASSERT_EQ(m_view.tree.size(), 1u);
    EXPECT_EQ(m_view.tree[0].caption, "FAKE_UDF") << "the UDF label comes first";
    EXPECT_EQ(m_view.Captions(), (Strings{"sub", "a.txt"})) << "folders first";
    EXPECT_EQ(m_view.entries[0].columns[ecSize], "50") << "a folder counts every file below it";
    EXPECT_EQ(m_view.entries[1].columns[ecPath], "\\a.txt");
    EXPECT_EQ(m_view.status, "\\");
    // The size includes files inside folders, 50 bytes in "sub" and 10 in "a.txt", but the counts
    // cover just the listed rows: one file and one folder.
    EXPECT_EQ(m_view.totals, "Total size: 60 bytes (Files: 1, Folders: 1) ");
    EXPECT_TRUE(m_view.Enabled(HalvetraActions::kExtractAll));
    EXPECT_FALSE(m_view.Enabled(HalvetraActions::kExtract)) << "nothing selected yet";

    m_halvetra->FileMenuOpening();
    EXPECT_FALSE(m_view.Enabled(HalvetraActions::kLoadSession)) << "only the overview loads sessions";
    m_halvetra->ContentClicked(0);
    m_halvetra->FileMenuOpening();
    EXPECT_TRUE(m_view.Enabled(HalvetraActions::kLoadSession));
    // Returning to the overview left no row selected, which is the case being tested.
    m_halvetra->LoadSessionClicked();
    EXPECT_EQ(m_halvetra->ContentIndex(), 1) << "without a selection the first session";
}

TEST_F(HalvetraTest, FoldersOpenAndBackspaceReturnsToTheFolderLeft)
{
    DataDisc({300});
    Start();
    m_halvetra->ContentClicked(1);
    m_halvetra->SelectionChanged(0, true); // "sub"
    m_halvetra->SelectionChanged(1, true); // "a.txt"
    // The folder counts with its whole content, so 50 and 10 give 60 bytes.
    EXPECT_EQ(m_view.totals, "Selected: 60 bytes (Files: 1, Folders: 1) ");
    EXPECT_TRUE(m_view.Enabled(HalvetraActions::kExtract));
    EXPECT_TRUE(m_view.Enabled(HalvetraActions::kVerify));
    // Leaves "sub" as the one selected row, so that activating the list opens the folder.
    m_halvetra->SelectionChanged(1, false);
    m_halvetra->ListActivated();
    EXPECT_EQ(m_view.treePath, Strings{"sub"});
    EXPECT_EQ(m_halvetra->CurrentPath(), "\\sub\\");
    EXPECT_EQ(m_view.Captions(), (Strings{"deeper", "b.bin"}));

    m_halvetra->ColumnClicked(1);
    // The second click on the same column reverses the order, which the arrow reports as true.
    m_halvetra->ColumnClicked(1);
    EXPECT_EQ(m_view.Captions(), (Strings{"..", "deeper", "b.bin"})) << "folders stay on top when descending";
    EXPECT_EQ(m_view.arrow, (std::pair<int, bool>{1, true}));
    m_halvetra->BackspacePressed();
    EXPECT_EQ(m_halvetra->CurrentPath(), "\\");
    EXPECT_TRUE(m_view.treePath.empty());
    // Checked first because a negative row would become a huge index when cast below.
    ASSERT_GE(m_view.current, 0);
    EXPECT_EQ(m_view.entries[static_cast<std::size_t>(m_view.current)].caption, "sub");
    EXPECT_TRUE(m_view.entries[static_cast<std::size_t>(m_view.current)].selected);
}

TEST_F(HalvetraTest, AFailingSessionQueryReloadsTheDiscOnceOnly)
{
    DataDisc({300, 400});
    Start();
    const int reads = CallsNamed(Calls(), "GetMediumInformation");
    // Set after Start, so the disc loads normally and the failure first appears when the overview
    // is listed again.
    SetResult("GetSessionInformation", 23);
    m_halvetra->ContentClicked(0);
    // The failed query triggers a reload, which meets the same failure. Without a limit of one
    // reload the two would keep calling each other.
    EXPECT_EQ(CallsNamed(Calls(), "GetMediumInformation") - reads, 1) << "one reload, then the overview stops";
    EXPECT_TRUE(m_view.entries.empty());
}

TEST_F(HalvetraTest, ASessionThatCannotBeOpenedSaysWhyAndListsNothing)
{
    DataDisc({300});
    Start();
    SetResult("OpenDiskSession", 5);
    m_halvetra->ContentClicked(1);
    EXPECT_TRUE(m_view.entries.empty());
    EXPECT_FALSE(m_view.status.empty()) << "the engine's reason";
    EXPECT_FALSE(m_view.Enabled(HalvetraActions::kExtractAll));
    ASSERT_EQ(m_view.tree.size(), 1u);
    // No volume label could be read, so the tree falls back to the name of the medium.
    EXPECT_EQ(m_view.tree[0].caption, "DVD+R");
}

TEST_F(HalvetraTest, ExtractionAsksForAFolderAndPassesTheSelection)
{
    DataDisc({300});
    Start();
    m_halvetra->ContentClicked(1);
    m_halvetra->SelectionChanged(1, true);

    // No folder has been chosen before, so a cancelled picker has nothing to fall back on and
    // extraction must not start.
    m_halvetra->ExtractSelectedClicked(); // the picker cancelled at the first run
    EXPECT_TRUE(m_dialogs.extracted.empty());

    const std::string target = m_dir.File("out");
    std::filesystem::create_directories(target);
    // The first answer picks the folder and the second cancels. By then a folder is remembered, so
    // both clicks lead to an extraction.
    m_fakes.files.answers = {target, ""};
    m_halvetra->ExtractSelectedClicked();
    m_halvetra->ExtractSelectedClicked(); // cancelled: the folder of the last run
    ASSERT_EQ(m_dialogs.extracted.size(), 2u);
    EXPECT_EQ(m_fakes.files.asked.back().second.folder, target) << "the picker starts in the last folder";
    EXPECT_EQ(m_dialogs.extractAll, (std::vector<bool>{false, false}));

    // Extract all lists the root first, wherever the list was.
    m_halvetra->SelectionChanged(1, false);
    m_halvetra->SelectionChanged(0, true);
    // Enters "sub" first, so that Extract all has to go back to the root: two entries are
    // expected, the second being \a.txt.
    m_halvetra->ListActivated();
    m_fakes.files.answers = {target};
    m_halvetra->ExtractAllClicked();
    ASSERT_EQ(m_dialogs.extracted.size(), 3u);
    EXPECT_TRUE(m_dialogs.extractAll.back());
    EXPECT_EQ(m_dialogs.extracted.back().size(), 2u);
    EXPECT_EQ(m_dialogs.extracted.back()[1].columns[ecPath], "\\a.txt");

    // Listing the root again dropped the selection, so there is nothing to verify until all rows
    // are selected.
    m_halvetra->VerifyClicked();
    EXPECT_TRUE(m_dialogs.verified.empty()) << "nothing selected";
    m_halvetra->SelectAllClicked();
    m_halvetra->VerifyClicked();
    EXPECT_EQ(m_dialogs.verified.size(), 1u);
}

TEST_F(HalvetraTest, PropertiesShowTheFirstSelectedEntry)
{
    DataDisc({300});
    Start();
    m_halvetra->ContentClicked(1);
    m_halvetra->SelectionChanged(0, true);
    bool folder = false;
    // Runs when the presenter opens the dialog. As folder starts out false, a dialog that never
    // opens fails the test as well.
    m_dialogs.properties = [&](Tfrm_EntryProperties& form) { folder = form.IsFolder(); };
    m_halvetra->PropertiesClicked();
    EXPECT_TRUE(folder);
}

TEST_F(HalvetraTest, WindowKeysLiveInTheRecoverySection)
{
    {
        // Saved before Start, because the presenter reads its window keys while starting.
        TSettingsFile settings(m_fakes.services.settingsPath);
        std::filesystem::create_directories(std::filesystem::path(m_fakes.services.settingsPath).parent_path());
        settings.WriteInteger("Recovery", "Height", 500);
        settings.WriteInteger("Recovery", "Column2", 77);
        ASSERT_TRUE(settings.Save());
    }
    DataDisc({300});
    Start();
    EXPECT_EQ(m_view.settings.height, 500);
    EXPECT_FALSE(m_view.settings.width.has_value()) << "a missing key keeps the designed size";
    // Column keys count from 1 and the vector from 0, so Column2 is found at index 1.
    EXPECT_EQ(m_view.settings.columns[1], 77);

    m_view.state.maximized = true;
    // Differs from the stored 500 on purpose: if closing saved the height of a maximised window,
    // 900 would be read below.
    m_view.state.height = 900;
    m_halvetra->Closing();
    TSettingsFile settings(m_fakes.services.settingsPath);
    // Reads the file again, so the checks see what Closing really saved.
    settings.Load();
    EXPECT_TRUE(settings.ReadBool("Recovery", "Maximized", false));
    EXPECT_EQ(settings.ReadInteger("Recovery", "Height", 0), 500) << "a maximised window keeps the stored size";
    EXPECT_EQ(settings.ReadInteger("Recovery", "Treeview", 0), 180);
}

} // namespace HalvetraTests
