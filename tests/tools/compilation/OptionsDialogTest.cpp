// The data tools' options dialog: fields into controls and back, the keys
// it writes and their order, defaults, enabling rules, pages and tokens.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/compilation/OptionsDialog.h"
#include "tools/framework/QuorvexHelpers.h"

using namespace Quorvex;

namespace {

// Keeps in maps whatever the dialog sets and hands the same maps back through the getters, so a
// test plays the user by writing an entry and then calling a dialog method. Writing to a map
// raises no event; the test has to call the matching handler itself.
class OptionsView : public IOptionsView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetTexts(const std::map<std::string, std::string>& values) override { texts = values; }
    void SetItems(const std::string& combo, const std::vector<std::string>& values) override { items[combo] = values; }
    void SetPageVisible(const std::string& page, bool visible) override { pages[page] = visible; }
    void SetEnabled(const std::string& control, bool enabled) override { enabled_[control] = enabled; }
    void SetChecked(const std::string& control, bool value) override { checks[control] = value; }
    // A control nobody has set reads as unchecked. The count test comes first because at() throws
    // on a missing key.
    bool Checked(const std::string& control) const override { return checks.count(control) && checks.at(control); }
    void SetIndex(const std::string& combo, int index) override { indexes[combo] = index; }
    // A combo that never got an index reads as -1, so it cannot pass for one standing on its first
    // item.
    int Index(const std::string& combo) const override { return indexes.count(combo) ? indexes.at(combo) : -1; }
    void SetText(const std::string& control, const std::string& text) override { values[control] = text; }
    std::string Text(const std::string& control) const override
    {
        return values.count(control) ? values.at(control) : "";
    }
    void SetDateTime(const std::string& control, TDateTime value) override { dates[control] = value; }
    // No fallback here, unlike the other getters: at() throws std::out_of_range when neither the
    // dialog nor the test has set this date.
    TDateTime DateTime(const std::string& control) const override { return dates.at(control); }
    void InsertAtCaret(const std::string& control, const std::string& text) override
    {
        // Cuts out the selected characters at the caret and puts the text in their place. With
        // "abc", caret 0 and 3 selected, only the new text remains. The caret does not move
        // afterwards, so a test sets it before each insertion; a position past the end makes
        // substr throw.
        values[control] = values[control].substr(0, caret) + text + values[control].substr(caret + selected);
    }
    void Close() override { ++closed; }

    std::string caption;
    // SetTexts replaces the whole of texts, while values is filled one control at a time.
    std::map<std::string, std::string> texts, values;
    std::map<std::string, std::vector<std::string>> items;
    std::map<std::string, bool> pages, enabled_, checks;
    std::map<std::string, int> indexes;
    std::map<std::string, TDateTime> dates;
    std::size_t caret = 0, selected = 0;
    int closed = 0;
};

// The keys of section "Korvane" in file order.
std::vector<std::string> Keys(const std::string& file)
{
    std::istringstream lines(file);
    std::vector<std::string> keys;
    // A line without '=' such as the section header is passed over, and the first '=' ends the
    // key, so a value may hold further ones. An empty file gives an empty list.
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t equals = line.find('='); equals != std::string::npos)
            keys.push_back(line.substr(0, equals));
    return keys;
}

} // namespace

// The dialog works on the fixture's own m_options and m_view, so both can be read after a click.
// OK changes m_options even when it fails half way.
class OptionsDialogTest : public ::testing::Test {
protected:
    OptionsDialogTest() : m_fakes(m_dir.File("korvane.ini")) {}

    // May be called again within a test: the new dialog replaces the old one, but m_view keeps its
    // entries from the earlier one.
    void Open(DataTool tool = DataTool::Brasko, int fileSystem = 0, const std::string& type = "")
    {
        m_dialog = std::make_unique<Tfrm_Options>(m_fakes.services, tool, m_options, fileSystem, type,
                                                  [this] { ++m_labelsPrepared; });
        m_dialog->Attach(m_view);
        m_dialog->Shown();
    }

    // Must stay above m_fakes, whose constructor argument is a path inside this directory; members
    // are built in the order of their declaration.
    TempDir m_dir;
    FormFakes::Services m_fakes;
    DataToolOptions m_options;
    OptionsView m_view;
    // Declared after the services, options and view it was given, so it is destroyed before them.
    std::unique_ptr<Tfrm_Options> m_dialog;
    int m_labelsPrepared = 0;
};

TEST_F(OptionsDialogTest, OkWritesEveryKeyInItsOrderAndCustomDatesOnlyWhenChosen)
{
    Open();
    EXPECT_EQ(m_view.caption, "Options");
    EXPECT_EQ(m_view.texts["chk_Ext"], "Add \";1\" ISO file version extension");
    m_dialog->OkClicked();
    EXPECT_EQ(m_view.closed, 1);
    EXPECT_EQ(m_labelsPrepared, 1);
    // Compared as a whole, so a key added, dropped or moved fails the test. Created is not among
    // them because the dates are not custom at this point.
    const std::vector<std::string> expected = {
        "Dates",        "MultiLabel",    "Finalize",    "Verify",       "OPC",     "BurnProof", "Eject",
        "BootImage",    "AutoBoot",      "Emulation",   "Bootplatform", "Sectors", "Segment",   "Bootmessage",
        "AutoISO",      "ISOFileSystem", "FileLength",  "Depth",        "Ext",     "AutoUDF",   "UDFVersion",
        "UDFPartition", "Abstr",         "App",         "Bibl",         "Copyr",   "DataPrep",  "Publisher",
        "VolumeSet",    "SystemID",      "BraskoLabel", "Cache",        "LowSpeed"};
    EXPECT_EQ(Keys(TempDir::Read(m_dir.File("korvane.ini"))), expected);

    // Custom dates add their keys after Dates; going back leaves them.
    m_view.checks["chk_Original"] = false;
    m_view.checks["chk_Custom"] = true;
    // Each custom date is put together from two controls: the day from dt_Created and the time
    // from dt_Created2. Here 2020-05-06 and 07:08:09 are joined, and the day 1999-01-01 of the
    // second control is ignored.
    m_view.dates["dt_Created"] = Encode(2020, 5, 6, 0, 0, 0);
    m_view.dates["dt_Created2"] = Encode(1999, 1, 1, 7, 8, 9);
    m_dialog->OkClicked();
    // A TDateTime counts days as a floating-point number, so 1e-6 allows for rounding of less than
    // a tenth of a second.
    EXPECT_NEAR(m_options.created, Encode(2020, 5, 6, 7, 8, 9), 1e-6);
    std::vector<std::string> keys = Keys(TempDir::Read(m_dir.File("korvane.ini")));
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 2),
              (std::vector<std::string>{"Dates", "MultiLabel"}));
    EXPECT_NE(std::find(keys.begin(), keys.end(), "Created"), keys.end());
    m_view.checks["chk_Custom"] = false;
    m_view.checks["chk_Original"] = true;
    m_dialog->OkClicked();
    TSettingsFile settings(m_dir.File("korvane.ini"));
    settings.Load();
    // The fallback of -1 differs from the expected 0, so a missing key cannot pass for a stored
    // one.
    EXPECT_EQ(settings.ReadInteger("Korvane", "Dates", -1), 0);
    EXPECT_FALSE(settings.ReadString("Korvane", "Created", "").empty());

    // The custom date left in the file is still read although dates is 0, so the user's earlier
    // choice is there again when custom dates are next turned on.
    const DataToolOptions read = ReadDataToolOptions(settings, DataTool::Brasko, "/prog/");
    EXPECT_EQ(read.dates, 0);
    EXPECT_NEAR(read.created, Encode(2020, 5, 6, 7, 8, 9), 1e-6);
    EXPECT_EQ(read.buffer, 128);
}

// There are two sets of defaults. A key missing from the file gives ext on and, for Brasko, a boot
// image path; the Default button gives ext off and an empty path. Merging them would change one of
// the two.
TEST_F(OptionsDialogTest, MissingKeysAndTheDefaultButtonDiffer)
{
    TSettingsFile empty(m_dir.File("none.ini"));
    const DataToolOptions missing = ReadDataToolOptions(empty, DataTool::Brasko, "/prog/");
    EXPECT_TRUE(missing.ext);
    EXPECT_EQ(missing.bootImage, "/prog/Dos622.img");
    EXPECT_EQ(ReadDataToolOptions(empty, DataTool::Tollinda, "/prog/").bootImage, "");
    EXPECT_EQ(missing.discTitle, "%time%_%dd%%mm%%yyyy%");
    EXPECT_EQ(missing.udfVersion, 3);

    m_options = missing;
    // Eject and App start away from the button's defaults, so the checks below can tell that
    // DefaultClicked changed them.
    m_options.eject = false;
    m_options.app = "";
    Open();
    EXPECT_EQ(m_view.values["txt_BootImage"], "/prog/Dos622.img");
    m_dialog->DefaultClicked();
    EXPECT_FALSE(m_view.checks["chk_Ext"]);
    EXPECT_TRUE(m_view.checks["chk_Eject"]);
    EXPECT_EQ(m_view.values["txt_App"], "Korvane");
    EXPECT_EQ(m_view.values["txt_BootImage"], "");
    EXPECT_EQ(m_view.values["Edit1"], "128");
    EXPECT_TRUE(m_view.checks["chk_Original"]);
    EXPECT_FALSE(m_options.ext == false); // nothing stored before OK
}

TEST_F(OptionsDialogTest, EnablingRulesAndPages)
{
    m_options.dates = 2;
    Open(DataTool::Brasko, 0, "BOOT");
    EXPECT_TRUE(m_view.pages["tab_Boot"]);
    EXPECT_TRUE(m_view.pages["tab_ISO"]);
    EXPECT_FALSE(m_view.pages["tab_UDF"]);
    EXPECT_FALSE(m_view.enabled_["cb_Emulation"]);
    EXPECT_FALSE(m_view.enabled_["chk_Ext"]);
    EXPECT_FALSE(m_view.enabled_["cb_UDFVersion"]);
    EXPECT_TRUE(m_view.enabled_["dt_Modified2"]);
    m_view.checks["chk_AutoISO"] = false;
    m_view.checks["chk_Custom"] = false;
    // Setting the map entries did not tell the dialog anything, so the enabling rules are only
    // applied again by this call.
    m_dialog->ChoiceChanged();
    EXPECT_TRUE(m_view.enabled_["chk_Ext"]);
    EXPECT_FALSE(m_view.enabled_["dt_Modified2"]);

    // The same number means different things to the two tools: file system 0 showed the ISO page
    // for Brasko above, but shows the UDF page for Tollinda.
    struct Case {
        int fileSystem;
        bool udf, iso;
    } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}};
    for (const Case& c : cases) {
        Open(DataTool::Tollinda, c.fileSystem);
        EXPECT_EQ(m_view.pages["tab_UDF"], c.udf);
        EXPECT_EQ(m_view.pages["tab_ISO"], c.iso);
        // The view still holds true for this page from the BOOT dialog opened first, so this
        // passes only if the dialog hides the page explicitly.
        EXPECT_FALSE(m_view.pages["tab_Boot"]);
    }
}

// OK copies the controls into the options one after another and stops at the first bad number.
// Values copied before it stay in m_options, but the file is written only once all have been read.
TEST_F(OptionsDialogTest, BadNumbersKeepTheDialogOpenAndWriteNothing)
{
    Open();
    m_view.checks["chk_Lowest"] = true;
    m_view.values["Edit1"] = "";
    m_dialog->OkClicked();
    EXPECT_EQ(m_view.closed, 0);
    EXPECT_TRUE(m_options.lowSpeed); // copied before the failing step
    ASSERT_EQ(m_fakes.messages.shown.size(), 1u);
    EXPECT_EQ(m_fakes.messages.shown[0], "'' is not a valid integer value");
    EXPECT_EQ(TempDir::Read(m_dir.File("korvane.ini")), "");
    // With the buffer size valid, the copy gets as far as the empty copies field. The 64 is
    // therefore already in m_options while the file is still empty.
    m_view.values["Edit1"] = "64";
    m_view.values["txt_Copies"] = "";
    m_dialog->OkClicked();
    EXPECT_EQ(m_view.closed, 0);
    EXPECT_EQ(m_options.buffer, 64);
    EXPECT_EQ(TempDir::Read(m_dir.File("korvane.ini")), "");
}

TEST_F(OptionsDialogTest, TokensReplaceTheSelectionAndTollindaWritesItsOwnKeys)
{
    Open(DataTool::Tollinda);
    m_view.values["txt_DiscName"] = "abc";
    m_view.caret = 0;
    m_view.selected = 3;
    m_dialog->TokenClicked("lbl_DiscNumber");
    EXPECT_EQ(m_view.values["txt_DiscName"], "%disc%");
    // Just behind "%disc%", which is six characters long; with nothing selected the next token is
    // appended.
    m_view.caret = 6;
    m_view.selected = 0;
    m_dialog->TokenClicked("lbl_Year");
    EXPECT_EQ(m_view.values["txt_DiscName"], "%disc%%yyyy%");
    m_view.checks["chk_Log"] = true;
    m_dialog->OkClicked();
    EXPECT_TRUE(m_options.logFile);
    const std::vector<std::string> keys = Keys(TempDir::Read(m_dir.File("korvane.ini")));
    // For Tollinda this place after Dates belongs to LogFile, where Brasko has MultiLabel.
    EXPECT_EQ(keys[1], "LogFile");
    EXPECT_NE(std::find(keys.begin(), keys.end(), "TollindaLabel"), keys.end());
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "MultiLabel"), keys.end());
    EXPECT_EQ(m_view.texts.count("lbl_Copies"), 0u);
}

TEST_F(OptionsDialogTest, BrowseTakesAnExistingBootImageOnly)
{
    Open(DataTool::Brasko, 1, "BOOT");
    const std::string image = m_dir.Write("floppy.img", "boot");
    m_view.values["txt_BootImage"] = "/prog/Dos622.img";
    // The answers are used up in order, one per click: first a path where no file was written,
    // then the existing image.
    m_fakes.files.answers = {m_dir.File("gone.img"), image};
    m_dialog->BrowseClicked();
    // The missing file was refused and the earlier text kept.
    EXPECT_EQ(m_view.values["txt_BootImage"], "/prog/Dos622.img");
    m_dialog->BrowseClicked();
    EXPECT_EQ(m_view.values["txt_BootImage"], image);
    ASSERT_EQ(m_fakes.files.asked.size(), 2U);
    EXPECT_EQ(m_fakes.files.asked[0].first, "open");
    EXPECT_EQ(m_fakes.files.asked[0].second.filters[0].patterns, (std::vector<std::string>{"*.ima", "*.img", "*.bin"}));
}
