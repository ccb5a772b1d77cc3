// One table of keys serves the settings file and the options page.
#include <gtest/gtest.h>

#include <map>

#include "tests/testkit/TempDir.h"
#include "tools/framework/forms/SettingsBinding.h"

using namespace Quorvex;

namespace {

// Checks that one table, kKeys, is enough to load and save settings and to show and read an
// options page. Each row ties a section and key of the file to a member of ToolSettings, with a
// default text and, for some, a page control. The tests pass the same table to all four routines,
// and Page keeps the control values in maps so that they can be inspected and changed.
struct ToolSettings {
    bool eject = false;
    int method = 0;
    int pause = 0;
    std::string title;
    int device = 0;
};

using S = ToolSettings;
// The member's type chooses the control: a bool is a check box, an int a list index and a string a
// text. The trailing true makes Pause, an int, a text field instead.
const SettingKey<S> kKeys[] = {
    {"Korvane", "Eject", &S::eject, "1", "chk_Eject"},
    {"Korvane", "Method", &S::method, "2", "cb_Method"},
    {"Korvane", "Pause", &S::pause, "2", "txt_Pause", true},
    {"AudioCD", "Title", &S::title, "My disc", "txt_Title"},
    // Kept in the file, not shown on the page.
    {"Korvane", "Device", &S::device, "0"},
};

// The getters use at(), which throws for a control that was never set, so reading a wrong control
// name fails the test.
class Page : public IOptionFields {
public:
    void SetChecked(const std::string& control, bool checked) override { checks[control] = checked; }
    bool Checked(const std::string& control) const override { return checks.at(control); }
    void SetIndex(const std::string& combo, int index) override { indexes[combo] = index; }
    int Index(const std::string& combo) const override { return indexes.at(combo); }
    void SetText(const std::string& control, const std::string& text) override { texts[control] = text; }
    std::string Text(const std::string& control) const override { return texts.at(control); }
    std::map<std::string, bool> checks;
    std::map<std::string, int> indexes;
    std::map<std::string, std::string> texts;
};

} // namespace

TEST(SettingsBinding, MissingKeysTakeTheTablesValuesAndASaveReadsBackTheSame)
{
    TempDir dir;
    TSettingsFile file(dir.File("korvane.ini"));
    S read;
    // Nothing has been saved yet, so every key is missing. The table's defaults differ from the
    // struct's own for the four members checked below.
    LoadSettings<S>(file, kKeys, read);
    EXPECT_TRUE(read.eject);
    EXPECT_EQ(read.method, 2);
    EXPECT_EQ(read.pause, 2);
    EXPECT_EQ(read.title, "My disc");

    // Each value differs from the table's default, so a key lost in saving could not pass
    // unnoticed.
    const S chosen{false, 1, 7, "Holiday", 3};
    ASSERT_TRUE(SaveSettings<S>(file, kKeys, chosen));
    ASSERT_TRUE(file.Save());
    // A second object makes the values come from the disk and not from memory.
    TSettingsFile again(dir.File("korvane.ini"));
    again.Load();
    S back;
    LoadSettings<S>(again, kKeys, back);
    EXPECT_FALSE(back.eject);
    EXPECT_EQ(back.method, 1);
    EXPECT_EQ(back.pause, 7);
    EXPECT_EQ(back.title, "Holiday");
    EXPECT_EQ(back.device, 3);
    EXPECT_EQ(again.ReadString("Korvane", "Eject", ""), "0");
}

TEST(SettingsBinding, ThePageShowsAndGivesBackItsControlsOnly)
{
    Page page;
    S shown{true, 1, 5, "Mix", 4};
    ShowOnPage<S>(page, kKeys, shown);
    EXPECT_TRUE(page.checks.at("chk_Eject"));
    EXPECT_EQ(page.indexes.at("cb_Method"), 1);
    EXPECT_EQ(page.texts.at("txt_Pause"), "5");
    EXPECT_EQ(page.texts.at("txt_Title"), "Mix");
    // One check box, one index and two texts. Device has no control and must not add a fifth.
    EXPECT_EQ(page.checks.size() + page.indexes.size() + page.texts.size(), 4U);

    page.checks["chk_Eject"] = false;
    page.indexes["cb_Method"] = 0;
    page.texts["txt_Title"] = "Other";
    page.texts["txt_Pause"] = "3x"; // not a number: the value stays
    // The values are read into the struct that was shown, so what the page cannot supply keeps its
    // old value: pause stays 5 and device stays 4.
    ReadFromPage<S>(page, kKeys, shown);
    EXPECT_FALSE(shown.eject);
    EXPECT_EQ(shown.method, 0);
    EXPECT_EQ(shown.pause, 5);
    EXPECT_EQ(shown.title, "Other");
    EXPECT_EQ(shown.device, 4);
}
