// The browser list's rules without an engine: the folder tree lookup, the
// size and totals texts, the two-pass sort with the ".." entry, and the
// selection totals.
#include <gtest/gtest.h>

#include "tools/framework/forms/FolderTree.h"
#include "tools/framework/forms/SessionEntryList.h"

using namespace Quorvex;

namespace {

// Checks the lookup, text and list functions directly on hand-made data. Row builds an entry the
// way the list keeps it, with the size as plain decimal digits in a text column and a date of zero
// shown as "-". Captions reduces a list to its names, so that a whole order can be compared at
// once. In the sort test the calls build on one another, since the list remembers the column and
// direction of the last click.
SessionEntry Row(const std::string& name, bool folder, std::int64_t size, const std::string& type = "",
                 TDateTime date = 0)
{
    SessionEntry e;
    e.caption = name;
    e.icon = folder ? EntryIcon::Folder : EntryIcon::File;
    e.columns = {
        "", type, date > 0 ? ShortDateTimeText(date) : "-", std::to_string(size), "", "\\" + name, folder ? "0" : "1"};
    e.date = date;
    return e;
}

std::vector<std::string> Captions(const SessionEntryList& list)
{
    std::vector<std::string> names;
    for (const SessionEntry& e : list.Entries())
        names.push_back(e.caption);
    return names;
}

} // namespace

TEST(FolderTreeTest, FindsNodesByCaptionPath)
{
    // "ISO" has the children "A", "a" and a second "A", which shows both that case matters and
    // which of two equal captions is taken.
    std::vector<FolderNode> roots{{"ISO", {{"A", {{"B", {}}}}, {"a", {}}, {"A", {{"second", {}}}}}}, {"Other", {}}};
    struct Case {
        const char* path;
        const char* found; // caption, or nullptr for none
    };
    // One backslash at the end is accepted, but an empty part in the middle, as in "ISO\\\\A",
    // matches nothing.
    const Case cases[] = {
        {"ISO", "ISO"},
        {"ISO\\", "ISO"},
        {"ISO\\A", "A"},
        {"ISO\\A\\B", "B"},
        {"ISO\\A\\B\\", "B"},
        {"ISO\\a", "a"},
        {"ISO\\C", nullptr},
        {"iso", nullptr},
        {"Other", "Other"},
        {"ISO\\\\A", nullptr},
        {"ISO\\A\\second", nullptr}, // the first "A" is taken, not a later one of the same caption
    };
    for (const Case& c : cases) {
        const FolderNode* node = FindTreeNodeByPath(roots, c.path);
        if (!c.found)
            EXPECT_EQ(node, nullptr) << c.path;
        else
            EXPECT_TRUE(node && node->caption == c.found) << c.path;
    }
    // The result points into the given tree and is no copy, so it becomes invalid when the vectors
    // holding the node change.
    EXPECT_EQ(FindTreeNodeByPath(roots, "ISO\\A"), &roots[0].children[0]);
    std::vector<FolderNode> none;
    EXPECT_EQ(FindTreeNodeByPath(none, "ISO\\"), nullptr);
}

TEST(SessionListTest, SizeTextsFollowTheUnitSteps)
{
    const SizeUnits units;
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // The unit follows from the bytes before rounding, so 1048575 is still in KB though it rounds
    // to 1,024. KB are rounded to whole numbers: 1535 / 1024 is 1.499 and gives 1, 1536 / 1024 is
    // 1.5 and gives 2. MB keep up to two decimals, and GB is the last step.
    const Case cases[] = {
        {0, "0 bytes"},
        {1023, "1,023 bytes"},
        {1024, "1 KB"},
        {1535, "1 KB"},
        {1536, "2 KB"},
        {1048575, "1,024 KB"},
        {1048576, "1 MB"},
        {1572864, "1.5 MB"},
        {10 * 1048576 + 52429, "10.05 MB"},
        {1073741824, "1 GB"},
        {5368709120LL * 300, "1,500 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizeText(c.bytes, units), c.text) << c.bytes;
    EXPECT_EQ(GroupedNumber(1234567.0, {".", ","}), "1.234.567");
}

TEST(SessionListTest, TotalsTextsNameOnlyWhatIsThere)
{
    const TotalsWords words;
    // The arguments are bytes, files and folders. A count of zero drops its part, and with both at
    // zero the whole text is empty.
    EXPECT_EQ(FolderTotalsText(6, 3, 1, words), "Total size: 6 bytes (Files: 3, Folders: 1) ");
    EXPECT_EQ(FolderTotalsText(2048, 1200, 0, words), "Total size: 2 KB (Files: 1,200) ");
    EXPECT_EQ(FolderTotalsText(0, 0, 2, words), "Total size: 0 bytes (Folders: 2) ");
    EXPECT_EQ(FolderTotalsText(0, 0, 0, words), "");

    SessionEntryList list;
    list.Entries() = {Row("a", false, 1024), Row("b", false, 1024), Row("d", true, 5)};
    list.Select(0, true);
    list.Select(1, true);
    EXPECT_EQ(SelectionText(list, words), "Selected: 2 KB (Files: 2) ");
    list.Select(2, true);
    // The folder's 5 bytes are counted too, but 2053 bytes still round to 2 KB. They become
    // visible below, once the files are deselected.
    EXPECT_EQ(SelectionText(list, words), "Selected: 2 KB (Files: 2, Folders: 1) ");
    list.Select(0, false);
    list.Select(1, false);
    EXPECT_EQ(SelectionText(list, words), "Selected: 5 bytes (Folders: 1) ");
    list.Select(2, false);
    EXPECT_EQ(list.SelectedSize(), 0);
    EXPECT_EQ(list.SelectedCount(), 0);
}

TEST(SessionListTest, SortsByColumnWithFoldersFirstAndKeepsUpEntryOnTop)
{
    SessionEntryList list;
    list.Entries() = {Row("two", false, 2 * 1048576, "Text", 45000.5), Row("big", true, 10 * 1048576),
                      Row("one", false, 1048576, "binary", 45001.0), Row("Alpha", false, 3, "text", 44000.0)};
    list.Sort();
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"big", "Alpha", "one", "two"}));

    // The second argument tells whether the list shows the root: with true no ".." entry is added,
    // with false one is.
    list.ColumnClicked(1, true); // Size ascending
    // Sizes compare as numbers although the column holds text. As text, "1048576" and "2097152"
    // would come before "3".
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"big", "Alpha", "one", "two"}));
    list.ColumnClicked(1, true); // again: descending, folders still first
    EXPECT_TRUE(list.SortDescending());
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"big", "two", "one", "Alpha"}));

    // Another column starts ascending again, whatever the direction was before.
    list.ColumnClicked(3, false); // Modified, in a subfolder: ".." on top
    EXPECT_FALSE(list.SortDescending());
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"..", "big", "Alpha", "two", "one"}));
    list.ColumnClicked(2, false); // Type, case-insensitive; the old ".." goes
    // Compared by case, "Text" would come before "binary" and put "two" first among the files.
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"..", "big", "one", "Alpha", "two"}));
    EXPECT_TRUE(list.Entries().front().IsFolder());
    EXPECT_EQ(list.Entries().front().Size(), 0);
}
