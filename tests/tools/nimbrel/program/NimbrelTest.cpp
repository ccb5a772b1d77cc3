// Nimbrel on emulated recorders: every file of a disc burned by Brasko reads
// back good; with damaged blocks on the disc exactly the files lying on
// them are listed.
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>

#include "tests/disctools/DiscToolKit.h"
#include "tools/disc/nimbrel/qt/QtNimbrelWindow.h"

using namespace DiscToolKit;

namespace {

class NimbrelWindow : public Engine {
public:
    // The window needs the presenter and is therefore built last, so the runner and the forms can
    // take it as their parent only in the constructor body.
    explicit NimbrelWindow(const std::string& folder)
        : Engine(false), presenter(sdk, services, forms, nimbrelForms, folder), window(presenter)
    {
        forms = QtFormRunner(&window);
        nimbrelForms.SetParent(&window);
    }
    // The body runs before any member is destroyed, so the window is hidden while the presenter
    // behind it still exists.
    ~NimbrelWindow() { window.hide(); }

    bool Start()
    {
        window.show();
        // The event loop keeps running during the wait, and the wait ends as soon as the drive box
        // has an item. After 20 seconds without one the result is false, which the tests assert
        // on.
        return QTest::qWaitFor([this] { return window.findChild<QComboBox*>(QStringLiteral("cb_Drive"))->count() > 0; },
                               20000);
    }

    std::string Status() { return window.findChild<QLabel*>(QStringLiteral("lbl_Status"))->text().toStdString(); }

    // The order of these members matters: the presenter takes the forms and the window takes the
    // presenter, and destruction goes the other way round.
    QtNimbrelForms nimbrelForms;
    Nimbrel::Tfrm_Main presenter;
    QtNimbrelWindow window;
};

std::string Lowered(std::string text)
{
    // The character goes in as unsigned char because tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The first data block of each file of the disc's ISO tree, by its name in
// lower case, as xorriso reports them.
std::map<std::string, long> FileBlocks(const std::string& image)
{
    // The error stream is joined to the output so that the failure message below also shows what
    // xorriso complained about.
    const CommandResult report =
        RunCommand("xorriso -indev " + ShellQuote(image) + " -find / -type f -exec report_lba -- 2>&1");
    std::map<std::string, long> blocks;
    // The first group is the second number of the line, the start block, and the second group is
    // the quoted path. A line "File data lba: 0 , 300 , 35 , 70000 , '/ALPHA.BIN'" yields 300 and
    // "/ALPHA.BIN".
    const std::regex line(R"(File data lba:\s*\d+\s*,\s*(\d+)\s*,\s*\d+\s*,\s*\d+\s*,\s*'([^']*)')");
    for (std::sregex_iterator it(report.output.begin(), report.output.end(), line), end; it != end; ++it) {
        const std::string path = (*it)[2];
        // The key is the part after the last slash, so "/DOCS/DEEP/GAMMA.BIN" becomes "gamma.bin".
        // Files of the same name in two folders would share one key and the later would win, so
        // the test tree keeps its names distinct.
        blocks[Lowered(path.substr(path.rfind('/') + 1))] = std::stol((*it)[1]);
    }
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns a map. The caller checks for the names it needs.
    EXPECT_FALSE(blocks.empty()) << report.output;
    return blocks;
}

class NimbrelTest : public DiscToolTest {
protected:
    void SetUp() override
    {
        // The sizes matter to the damage test: in blocks of 2048 bytes alpha.bin takes 35 and
        // gamma.bin 98, so there is room for damage well behind their first blocks.
        DiscToolTest::SetUp();
        Write(m_dir.Path() / "src" / "alpha.bin", std::string(70000, 'a'));
        Write(m_dir.Path() / "src" / "docs" / "beta.txt", std::string(3000, 'b'));
        Write(m_dir.Path() / "src" / "docs" / "deep" / "gamma.bin", std::string(200000, 'g'));
        Write(m_dir.Path() / "src" / "delta.txt", "delta\n");
        Write(m_dir.Path() / "src" / "empty.dat", "");
    }
};

} // namespace

TEST_F(NimbrelTest, EveryFileOfABurnedDiscReadsBackGood)
{
    Drive("DVD+R");
    ASSERT_TRUE(Burn(m_dir.File("src"), "Check"));
    NimbrelWindow nimbrel(m_dir.Path());
    ASSERT_TRUE(nimbrel.Start());
    nimbrel.presenter.VerifyClicked();
    // The count of five includes empty.dat, which has no data to read but is still a checked file.
    EXPECT_EQ(nimbrel.messages.shown,
              std::vector<std::string>{"Verify process completed successfully.\r\r5 files checked"});
    EXPECT_EQ(nimbrel.messages.kinds, std::vector<MessageKind>{MessageKind::Information});
    EXPECT_TRUE(nimbrel.presenter.Rows().empty());
    EXPECT_EQ(nimbrel.Status(), "Errors: 0");
}

TEST_F(NimbrelTest, DamagedBlocksNameExactlyTheFilesLyingOnThem)
{
    REQUIRE_TOOLS("xorriso");
    Drive("DVD+R");
    ASSERT_TRUE(Burn(m_dir.File("src"), "Check"));
    const std::map<std::string, long> blocks = FileBlocks(Image());
    // Both names are checked first because at() below throws for a missing key.
    ASSERT_TRUE(blocks.count("alpha.bin") && blocks.count("gamma.bin")) << blocks.size();
    // One damaged block inside each of two files (not their first).
    Drive("DVD+R", "closed",
          "unreadable = " + std::to_string(blocks.at("alpha.bin") + 3) +
              " 1\nunreadable = " + std::to_string(blocks.at("gamma.bin") + 50) + " 2\n");
    NimbrelWindow nimbrel(m_dir.Path());
    ASSERT_TRUE(nimbrel.Start());
    nimbrel.presenter.VerifyClicked();
    // A set is compared because the order of the rows does not matter here. It would also hide a
    // file listed twice, which the row count further down rules out.
    std::set<std::string> listed;
    for (const Nimbrel::VerifyResultRow& row : nimbrel.presenter.Rows()) {
        listed.insert(row.name);
        EXPECT_EQ(row.error, "Unable to read file");
        // The folder is the drive's path with a closing backslash, and gamma.bin lies two folders
        // down.
        EXPECT_EQ(row.folder, row.name == "gamma.bin" ? "E:\\docs\\deep\\" : "E:\\") << row.name;
    }
    EXPECT_EQ(listed, (std::set<std::string>{"alpha.bin", "gamma.bin"}));
    // A bad file does not end the run: all five are still checked.
    EXPECT_EQ(nimbrel.messages.shown, std::vector<std::string>{"Verify process failed.\r\r5 files checked"});
    EXPECT_EQ(nimbrel.messages.kinds, std::vector<MessageKind>{MessageKind::Error});
    // Three blocks are damaged, one in alpha.bin and two in gamma.bin, but errors are counted by
    // file.
    EXPECT_EQ(nimbrel.Status(), "Errors: 2");

    // Every column sorts by the name: A to Z, then Z to A on a second click.
    ASSERT_EQ(nimbrel.presenter.Rows().size(), 2u);
    nimbrel.presenter.ColumnClicked(1);
    EXPECT_EQ(nimbrel.presenter.Rows().front().name, "alpha.bin");
    nimbrel.presenter.ColumnClicked(1);
    EXPECT_EQ(nimbrel.presenter.Rows().front().name, "gamma.bin");
    // The widget is checked as well as the presenter's rows, so a sort that never reached the
    // screen would fail here.
    EXPECT_EQ(nimbrel.window.findChild<QTreeWidget*>(QStringLiteral("lw_Files"))->topLevelItem(0)->text(0),
              QStringLiteral("gamma.bin"));
    Snap(nimbrel.window, "nimbrel-damaged");
}

TEST_F(NimbrelTest, EmptyDriveSaysSoAndListsNothing)
{
    Drive("none");
    NimbrelWindow nimbrel(m_dir.Path());
    ASSERT_TRUE(nimbrel.Start());
    nimbrel.presenter.VerifyClicked();
    // Comparing the whole list also proves that no completion message follows this one.
    EXPECT_EQ(nimbrel.messages.shown, std::vector<std::string>{"There is no disc in the drive."});
    EXPECT_TRUE(nimbrel.presenter.Rows().empty());
}

TEST_F(NimbrelTest, ProgramStartsOnEmulatedDrives)
{
    Drive("DVD+R");
    ExpectProgramStarts(NIMBREL_PROGRAM);
}
