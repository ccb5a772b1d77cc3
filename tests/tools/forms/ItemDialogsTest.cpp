// The add dialog's browser and remembered settings, the properties
// dialogs' attributes and the prompt.
#include <filesystem>
#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/forms/ItemDialogs.h"

using namespace Quorvex;

namespace {

using FormFakes::CompilationForm;
using FormFakes::CompilationNode;

// Stands in for the add dialog's window by keeping what the presenter pushes into it. The tests
// play the user by calling the presenter's handlers with row numbers and then read the fields
// here. Width and height go both ways: the presenter may set them, and a test changes them to
// imitate a resize.
class AddView : public IAddView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetButtonTexts(const std::string&, const std::string&) override {}
    void SetViewItems(const std::vector<std::string>& items) override { viewItems = items; }
    void SetViewStyle(int value) override { style = value; }
    void SetSize(int w, int h) override
    {
        width = w;
        height = h;
    }
    int Width() const override { return width; }
    int Height() const override { return height; }
    void ShowFolder(const std::vector<Breadcrumb>& value, const std::vector<BrowserEntry>& list) override
    {
        crumbs = value;
        entries = list;
    }
    void SetAddEnabled(bool value) override { addEnabled = value; }
    void Close() override {}
    std::string caption;
    std::vector<std::string> viewItems;
    // The style starts at a value that differs from the expected ones, so a passing check means
    // the presenter really set it.
    int style = -1, width = 792, height = 573;
    std::vector<Breadcrumb> crumbs;
    std::vector<BrowserEntry> entries;
    // Starts enabled, so that finding it disabled after Attach proves the presenter turned it off.
    bool addEnabled = true;
};

class ItemDialogsTest : public ::testing::Test {
protected:
    // The settings file lies in the temporary folder, so what one test remembers doesn't reach
    // another.
    ItemDialogsTest() : m_fakes(m_dir.File("config/korvane.ini")), m_main(m_sdk, m_fakes.services)
    {
        m_fakes.system.home = m_dir.File("home");
        // This also creates home itself. The names mix upper and lower case and include a dot
        // file, so that the sort order and the handling of hidden files show in the listing.
        std::filesystem::create_directories(m_dir.File("home/Music"));
        std::filesystem::create_directories(m_dir.File("home/docs"));
        std::ofstream(m_dir.File("home/b.txt")) << "b";
        std::ofstream(m_dir.File("home/A.txt")) << "aa";
        std::ofstream(m_dir.File("home/.hidden")) << "h";
    }

    // Gives the row in the folder shown at the moment, or -1 when the name isn't listed. Look it
    // up again after each change of folder, because the rows are replaced.
    int IndexOf(const std::string& name) const
    {
        for (std::size_t i = 0; i < m_view.entries.size(); ++i)
            if (m_view.entries[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    // Must stay the first member: the constructor's initialisers build the settings path from it,
    // and members are initialised in the order of declaration. It is also destroyed last, after
    // the objects that use its files. For the same reason m_fakes and m_sdk come before m_main.
    TempDir m_dir;
    FormFakes::Services m_fakes;
    TQuorvexSDK m_sdk;
    CompilationForm m_main;
    AddView m_view;
};

TEST_F(ItemDialogsTest, TheBrowserListsParentFoldersThenFilesWithHiddenOnes)
{
    Tfrm_Add add(m_main);
    add.Attach(m_view);
    EXPECT_EQ(m_view.caption, "Add files and folders");
    EXPECT_EQ(m_view.viewItems, (std::vector<std::string>{"Icons", "List", "Details"}));
    EXPECT_EQ(m_view.style, avDetails);
    EXPECT_EQ(add.Folder(), m_dir.File("home"));
    std::vector<std::string> names;
    for (const BrowserEntry& entry : m_view.entries)
        names.push_back(entry.name);
    // Folders and files are sorted apart, and case is ignored in both groups: docs comes before
    // Music and A.txt before b.txt, whereas a plain byte order would put Music first.
    EXPECT_EQ(names, (std::vector<std::string>{"..", "docs", "Music", ".hidden", "A.txt", "b.txt"}));
    EXPECT_EQ(m_view.entries[IndexOf("A.txt")].size, 2u);
    EXPECT_EQ(m_view.crumbs.front().path, "/");
    EXPECT_EQ(m_view.crumbs.back().text, "home");
    EXPECT_FALSE(m_view.addEnabled);

    add.EntryActivated(IndexOf("Music"));
    EXPECT_EQ(add.Folder(), m_dir.File("home/Music"));
    EXPECT_EQ(m_view.entries.size(), 1u) << "an empty folder lists only its parent";
    // Row 0 is the parent entry, so activating it goes back up from Music to home.
    add.EntryActivated(0);
    EXPECT_EQ(add.Folder(), m_dir.File("home"));
    // The first breadcrumb is the root, as checked above, so this jumps there from any depth.
    add.BreadcrumbClicked(0);
    EXPECT_EQ(add.Folder(), "/");
    EXPECT_NE(m_view.entries.front().name, "..") << "the root has no parent";
}

TEST_F(ItemDialogsTest, AddingSkipsTheParentEntryAndKeepsTheDialogOpen)
{
    Tfrm_Add add(m_main);
    add.Attach(m_view);
    add.AddClicked();
    EXPECT_TRUE(m_main.added.empty()) << "nothing selected, nothing added";
    // The rows are passed as 5, 0, 4. The result must drop row 0, the parent, and come back in
    // list order, A.txt before b.txt, not in the order of selection.
    add.SelectionChanged({IndexOf("b.txt"), 0, IndexOf("A.txt")});
    EXPECT_TRUE(m_view.addEnabled);
    add.AddClicked();
    ASSERT_EQ(m_main.added.size(), 1u);
    EXPECT_EQ(m_main.added[0], (std::vector<std::string>{m_dir.File("home/A.txt"), m_dir.File("home/b.txt")}));
    // Replaces the earlier selection; if the two files were still selected, the next click would
    // add them again.
    add.SelectionChanged({0});
    add.AddClicked();
    EXPECT_EQ(m_main.added.size(), 1u) << "only the parent entry: nothing to add";
    add.SelectionChanged({});
    EXPECT_FALSE(m_view.addEnabled);
}

TEST_F(ItemDialogsTest, TheViewSizeAndFolderAreRememberedAndAGoneFolderFallsBackHome)
{
    {
        Tfrm_Add add(m_main);
        add.Attach(m_view);
        add.EntryActivated(IndexOf("docs"));
        add.ViewChanged(avIcons);
        // Imitates the user resizing the window. Closing has to read the size back from the view,
        // since no handler reports it here.
        m_view.width = 640;
        m_view.height = 480;
        add.Closing();
    }
    TSettingsFile settings(m_fakes.services.settingsPath);
    ASSERT_TRUE(settings.Load());
    // The style is stored as its number, and avIcons is 0. The default of -1 tells a stored 0 from
    // a missing key.
    EXPECT_EQ(settings.ReadInteger(AddDialogKeys::kSection, "View", -1), 0);
    EXPECT_EQ(settings.ReadInteger(AddDialogKeys::kSection, "Width", -1), 640);
    EXPECT_EQ(settings.ReadInteger(AddDialogKeys::kSection, "Height", -1), 480);
    EXPECT_EQ(settings.ReadString(AddDialogKeys::kSection, "Path", ""), m_dir.File("home/docs"));

    // A fresh view starts at 792 by 573 with style -1, so the 640 and avIcons found below can only
    // come from the settings.
    AddView again;
    {
        Tfrm_Add add(m_main);
        add.Attach(again);
        EXPECT_EQ(add.Folder(), m_dir.File("home/docs"));
    }
    EXPECT_EQ(again.style, avIcons);
    EXPECT_EQ(again.width, 640);

    // This remove takes away a directory only when it is empty, which docs is. The settings still
    // name it, so the next dialog starts with a remembered path that no longer exists.
    std::filesystem::remove(m_dir.File("home/docs"));
    AddView gone;
    Tfrm_Add add(m_main);
    add.Attach(gone);
    EXPECT_EQ(add.Folder(), m_dir.File("home"));
}

// Keeps the fields that the properties tests compare and ignores the rest. The priority starts at
// -5, which is neither a list index nor the -1 used for no choice, so an untouched value stands
// out. Close is counted, to show that OK closes the dialog exactly once.
class PropertiesView : public IPropertiesView {
public:
    void SetCaption(const std::string&) override {}
    void SetTexts(const std::vector<std::string>& value, const std::string&, const std::string&) override
    {
        labels = value;
    }
    void SetPriorityItems(const std::vector<std::string>& value) override { items = value; }
    void SetFields(const std::string& name, const std::string&, const std::string&, const std::string&,
                   const std::string&) override
    {
        shownName = name;
    }
    void SetPriority(int index) override { priority = index; }
    int Priority() const override { return priority; }
    void SetHidden(bool value) override { hidden = value; }
    bool Hidden() const override { return hidden; }
    void SetIconFor(const std::string& path, bool folder) override { icon = {path, folder}; }
    void Close() override { ++closed; }
    std::vector<std::string> labels, items;
    std::string shownName;
    int priority = -5;
    bool hidden = false;
    std::pair<std::string, bool> icon;
    int closed = 0;
};

TEST_F(ItemDialogsTest, PropertiesFindTheEntryWhateverTheCaseAndWriteItsAttributes)
{
    CompilationNode& folder = m_main.folder;
    // Other.txt is the neighbour that must stay untouched while the two other entries are edited.
    folder.children = {CompilationNode("Other.txt"), CompilationNode("Straße.TXT"), CompilationNode("ÉTÉ.txt")};
    // Each name differs from its entry in case, also in a letter beyond ASCII: é has to match É,
    // which an ASCII comparison would miss.
    for (const auto& [selected, index] : std::vector<std::pair<std::string, int>>{{"straße.txt", 1}, {"été.TXT", 2}}) {
        m_main.selected = selected;
        Tfrm_Properties properties(m_main);
        properties.Name = selected;
        properties.PriorityIndex = 2;
        PropertiesView view;
        properties.Attach(view);
        EXPECT_EQ(view.items, (std::vector<std::string>{"Very Low", "Low", "Normal", "High", "Very High"}));
        EXPECT_EQ(view.labels, (std::vector<std::string>{"Type:", "Source:", "Size:", "Modified:", "Priority:"}));
        EXPECT_EQ(view.priority, 2);
        // Imitates the user's choice in the window; OkClicked has to fetch it from the view.
        view.priority = 3;
        view.hidden = true;
        properties.OkClicked();
        // The attribute holds a value, not the list index: index 3, High, is written as 75.
        EXPECT_EQ(folder.children[static_cast<std::size_t>(index)].Attribute("priority"), "75") << selected;
        EXPECT_EQ(folder.children[static_cast<std::size_t>(index)].Attribute("hidden"), "1");
        EXPECT_EQ(view.closed, 1);
    }
    EXPECT_EQ(folder.children[0].Attribute("priority"), "");

    // A priority outside the list leaves the attribute as it was.
    m_main.selected = "other.txt";
    Tfrm_Properties properties(m_main);
    PropertiesView view;
    properties.Attach(view);
    // Imitates a list without a selection. Only the priority is skipped then; hidden is still
    // written, as the 0 below shows.
    view.priority = -1;
    properties.OkClicked();
    EXPECT_EQ(folder.children[0].Attribute("priority"), "");
    EXPECT_EQ(folder.children[0].Attribute("hidden"), "0");
}

TEST_F(ItemDialogsTest, TheIconComesFromTheSourceOrElseFromTheName)
{
    struct Case {
        bool isFolder;
        std::string source;
        std::pair<std::string, bool> icon;
    };
    // The second value of each icon tells whether it is a folder's. A folder without a source
    // gives its name, an existing source gives its own path, and a source that is gone falls back
    // to the name, with the file flag kept.
    const Case cases[] = {
        {true, "", {"song.mp3", true}},
        {false, m_dir.File("home/A.txt"), {m_dir.File("home/A.txt"), false}},
        {false, m_dir.File("home/gone.mp3"), {"song.mp3", false}},
    };
    for (const Case& c : cases) {
        Tfrm_Properties properties(m_main);
        properties.Name = "song.mp3";
        properties.IsFolder = c.isFolder;
        properties.Source = c.source;
        PropertiesView view;
        properties.Attach(view);
        properties.Shown();
        EXPECT_EQ(view.icon, c.icon) << c.source;
    }
}

// The view interface has no setter for the hidden box, so the box starts unticked here whatever
// the main form holds. The priority again starts at a value the presenter wouldn't choose.
class MultiView : public IMultiPropertiesView {
public:
    void SetCaption(const std::string&) override {}
    void SetTexts(const std::vector<std::string>&, const std::string&, const std::string&, const std::string&) override
    {
    }
    void SetPriorityItems(const std::vector<std::string>&) override {}
    void SetFields(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    void SetPriority(int index) override { priority = index; }
    int Priority() const override { return priority; }
    bool Hidden() const override { return hidden; }
    void Close() override {}
    int priority = -5;
    bool hidden = false;
};

TEST_F(ItemDialogsTest, SeveralEntriesTakeTheChoiceOnlyOnOk)
{
    // The main form carries the choice between the dialogs, and -1 stands for no priority chosen
    // yet.
    m_main.SetSelHidden(false);
    m_main.SetSelPriority(-1);
    {
        Tfrm_MultiProperties multi(m_main);
        MultiView view;
        multi.Attach(view);
        // The -1 of the main form isn't shown as an empty list but as index 0. That is display
        // only: the checks after this block find the main form still at -1.
        EXPECT_EQ(view.priority, 0) << "the list starts at Very Low";
    } // closed by its close box
    EXPECT_EQ(m_main.SelPriority(), -1);
    EXPECT_FALSE(m_main.SelHidden());

    Tfrm_MultiProperties multi(m_main);
    MultiView view;
    multi.Attach(view);
    // OK without touching anything takes what the view shows, so the -1 becomes 0, Very Low.
    multi.OkClicked();
    EXPECT_EQ(m_main.SelPriority(), 0);
    EXPECT_FALSE(m_main.SelHidden());
}

// Holds the text as an edit box would: the presenter sets it, a test overwrites it as typing
// would, and the presenter reads it back through Text.
class InputView : public IInputView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetLabel(const std::string&) override {}
    void SetText(const std::string& value) override { text = value; }
    std::string Text() const override { return text; }
    void SetButtonTexts(const std::string&, const std::string&) override {}
    void Close() override { ++closed; }
    std::string caption, text;
    int closed = 0;
};

TEST_F(ItemDialogsTest, ThePromptAnswersOnlyWithOk)
{
    for (const bool ok : {true, false}) {
        Tfrm_Input input(m_fakes.services);
        input.Caption = "New folder";
        input.Text = "Folder";
        InputView view;
        input.Attach(view);
        EXPECT_EQ(view.text, "Folder");
        // Typed text lives only in the view until OK copies it to input.Text; after Cancel the
        // presenter still has Folder.
        view.text = "Photos";
        ok ? input.OkClicked() : input.CancelClicked();
        EXPECT_EQ(input.Accepted(), ok);
        EXPECT_EQ(input.Text, ok ? "Photos" : "Folder");
        EXPECT_EQ(view.closed, 1);
    }
}

TEST(LowerCasedTest, LettersOfTheCommonScripts)
{
    EXPECT_EQ(LowerCased("ABC xyz 123"), "abc xyz 123");
    // The multiplication sign sits among these capitals, in a range where lower case is 32 higher.
    // Without an exception for it, U+00D7 would turn into U+00F7, the division sign.
    EXPECT_EQ(LowerCased("ÀÉÎÕÜ×Þ"), "àéîõü×þ");
    // These capitals follow no single rule: Ą is the even code U+0104 and Ł the odd U+0141, each
    // with its small letter one higher, while Ÿ, U+0178, goes back down to U+00FF.
    EXPECT_EQ(LowerCased("ŁĄŚŽŸ"), "łąśžÿ");
    EXPECT_EQ(LowerCased("ΑΒΓΩ"), "αβγω");
    // Ё needs its own step: it moves by 80, from U+0401 to U+0451, while the other letters here
    // move by 32.
    EXPECT_EQ(LowerCased("ПРИВЕТ ЁЖ"), "привет ёж");
}

} // namespace

TEST_F(ItemDialogsTest, AToolsFilterShowsItsFilesAndKeepsItsChoiceAndFolderInItsSection)
{
    AddDialogFilter filter;
    filter.texts = {"All", " - NONE"};
    // Paired with the texts by index, so choosing filter 1 applies the single mask that matches no
    // file in home.
    filter.masks = {{"*.txt", "*.mp3"}, {"*.none"}};
    filter.section = "Korvane - MP3";
    {
        Tfrm_Add add(m_main);
        add.SetFilter(filter);
        add.Attach(m_view);
        std::vector<std::string> names;
        for (const BrowserEntry& entry : m_view.entries)
            names.push_back(entry.name);
        // The first filter applies from the start. The dot file drops out because it matches
        // neither mask, not because it is hidden.
        EXPECT_EQ(names, (std::vector<std::string>{"..", "docs", "Music", "A.txt", "b.txt"})) << "folders stay";
        add.FilterChosen(1);
        // What is left is the parent, docs and Music: masks apply to files only, so the user can
        // still move between folders under a filter that matches nothing.
        EXPECT_EQ(m_view.entries.size(), 3u);
        add.EntryActivated(IndexOf("docs"));
        add.Closing();
    }
    TSettingsFile settings(m_fakes.services.settingsPath);
    settings.Load();
    EXPECT_EQ(settings.ReadInteger("Korvane - MP3", "Filter", -1), 1);
    EXPECT_EQ(settings.ReadString("Korvane - MP3", "Path", ""), m_dir.File("home/docs"));
    // The filter's section replaces the usual place for these settings, and a section of another
    // name stays unwritten, so the default comes back.
    EXPECT_EQ(settings.ReadString("Korvane - Data", "Path", "none"), "none");
    // Masks ignore case but must cover the whole name: a further letter after the extension, as in
    // mp3x, is no match.
    EXPECT_TRUE(MatchesMasks("Song.MP3", {"*.mp3"}));
    EXPECT_FALSE(MatchesMasks("song.mp3x", {"*.mp3"}));
}
