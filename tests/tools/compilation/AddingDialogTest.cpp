// The adding dialog: folders scanned into the shown compilation folder,
// the duplicate question and its answers with the totals, the queue of
// replaced imported entries, and sources that cannot be read.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/framework/compilation/AddingDialog.h"

using namespace Quorvex;
namespace fs = std::filesystem;

namespace {

// Keeps the last text given for each field, so a test reads what the dialog showed at its end.
// Closing is counted and not just noted, which exposes a dialog that closes twice.
class AddingView : public IAddingView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetTexts(const std::vector<std::string>& values, const std::string&) override { labels = values; }
    void SetName(const std::string& text) override { name = text; }
    void SetPath(const std::string&) override {}
    // The hook runs after the new text is stored, so it already sees the current count. It runs
    // inside the dialog's own call, which lets a test step in between two files.
    void SetFileCount(const std::string& text) override
    {
        files = text;
        if (onFileCount)
            onFileCount();
    }
    void SetWarningCount(const std::string& text) override { warnings = text; }
    // Answers are used up from front to back. Once they run out the reply is raNo, so an
    // unexpected question replaces nothing, while its text still shows up in questions.
    ReplaceAnswer AskReplace(const std::string& text) override
    {
        questions.push_back(text);
        const ReplaceAnswer answer = answers.empty() ? raNo : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return answer;
    }
    void Close() override { ++closed; }

    std::string caption, name, files, warnings;
    std::vector<std::string> labels, questions;
    std::vector<ReplaceAnswer> answers;
    std::function<void()> onFileCount;
    int closed = 0;
};

void Write(const fs::path& path, std::size_t size)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

} // namespace

class AddingDialogTest : public FormTest {
protected:
    // Runs a whole adding before it returns. No real time passes: the fake timers are fired by
    // hand, 10 once and then 0 for as long as it runs. The warnings are copied out because the
    // dialog ends with this function.
    void Add(const std::vector<std::string>& paths, AddingVariant variant = AddingVariant::DataDisc)
    {
        Tfrm_Adding dialog(*m_main, m_compilation, paths, variant);
        dialog.Attach(m_view);
        dialog.Shown();
        m_fakes.timers.Fire(10);
        m_fakes.timers.FireWhileRunning(0);
        m_warnings = dialog.Warnings();
    }

    // Names of the shown folder's children in document order.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        CompilationElement& folder = m_compilation.GlobalNode();
        for (int i = 0; i < folder.ChildCount(); ++i)
            names.push_back(folder.Child(i).Attribute("name"));
        return names;
    }

    // The totals are kept up to date while entries come and go, so they can drift from the tree,
    // above all when a folder with contents is replaced. Counting the document afresh gives the
    // figures they must equal.
    void ExpectTotalsMatchTheDocument()
    {
        const CompilationTotals counted = CountCompilation(m_compilation.Root());
        EXPECT_EQ(m_compilation.Totals().size, counted.size);
        EXPECT_EQ(m_compilation.Totals().files, counted.files);
        EXPECT_EQ(m_compilation.Totals().folders, counted.folders);
    }

    TempDir m_dir;
    CompilationState m_compilation;
    AddingView m_view;
    std::vector<std::string> m_warnings;
};

TEST_F(AddingDialogTest, FoldersAreScannedWholeWithTheirAttributes)
{
    const fs::path tree = m_dir.Path() / "tree";
    Write(tree / "a.txt", 100);
    Write(tree / ".hidden", 5);
    Write(tree / "sub" / "deep" / "b.bin", 2000);
    fs::create_directories(tree / "empty");
    Write(m_dir.Path() / "single.dat", 7);
    // The trailing slash on the folder must not cost it its name; the first entry is still
    // expected to be "tree".
    Add({tree.string() + "/", (m_dir.Path() / "single.dat").string()});

    EXPECT_EQ(Names(), (std::vector<std::string>{"tree", "single.dat"}));
    CompilationElement& folder = m_compilation.Root().Child(0);
    EXPECT_EQ(folder.Attributes().size(), 6u);
    EXPECT_EQ(folder.Attribute("size"), "0");
    CompilationElement* hidden = GetNode(".hidden", folder);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->Attribute("hidden"), "1");
    EXPECT_EQ(hidden->Attribute("source"), (tree / ".hidden").string());
    // Paths inside the compilation use backslashes and start at its root, unlike the source paths
    // on disk.
    CompilationElement* deep = FindGlobalNode(m_compilation.Root(), "\\tree\\sub\\deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->Child(0).Attribute("size"), "2000");
    EXPECT_EQ(GetNode("empty", folder)->ChildCount(), 0);
    EXPECT_FALSE(m_compilation.Root().Child(1).Attribute("date").empty());
    // 100 + 5 + 2000 + 7 = 2112 bytes in a.txt, .hidden, b.bin and single.dat. The four folders
    // are tree, sub, deep and empty, so a folder without contents counts as well.
    EXPECT_EQ(m_compilation.Totals().size, 2112);
    EXPECT_EQ(m_compilation.Totals().files, 4);
    EXPECT_EQ(m_compilation.Totals().folders, 4);
    ExpectTotalsMatchTheDocument();
    EXPECT_EQ(m_view.files, "4");
    EXPECT_EQ(m_view.warnings, "0");
    EXPECT_EQ(m_view.caption, "Adding");
    EXPECT_EQ(m_view.closed, 1);
    EXPECT_TRUE(m_fakes.messages.shown.empty());
}

TEST_F(AddingDialogTest, DuplicateAnswersDecideWhatIsReplaced)
{
    for (const char* name : {"one", "two", "three", "new"})
        Write(m_dir.Path() / "src" / name, 10);
    const std::string src = (m_dir.Path() / "src").string() + "/";
    Add({src + "one", src + "two", src + "three"});
    m_compilation.Root().Child(0).SetAttribute("name", "ONE"); // case does not matter

    struct Case {
        std::vector<ReplaceAnswer> answers;
        std::size_t questions;
        std::int64_t files;
    } cases[] = {
        {{raNoToAll}, 1, 4},                // one skipped, two and three skipped silently, new added
        {{raYes, raNo, raYes, raNo}, 4, 4}, // asked each time ("new" is there now)
        {{raYesToAll}, 1, 4},               // every later duplicate replaced unasked
    };
    // The rounds build on each other: the first adds "new", so the second finds four duplicates
    // and asks four times. The file count stays at 4 from then on, because a replaced entry goes
    // out as its successor comes in.
    for (const Case& c : cases) {
        m_view.questions.clear();
        m_view.answers = c.answers;
        Add({src + "one", src + "two", src + "three", src + "new"});
        EXPECT_EQ(m_view.questions.size(), c.questions);
        EXPECT_EQ(m_compilation.Totals().files, c.files);
        ExpectTotalsMatchTheDocument();
    }
    // The questions are cleared in each round, so this is the only one of the last round, asked
    // for the first file.
    EXPECT_EQ(m_view.questions.front(),
              "File or folder with following name already exists:\r\r\"one\"\r\rOverwrite?\r");
    // None of the replaced entries came from an earlier session, so there is nothing to remove
    // from the disc.
    EXPECT_TRUE(m_compilation.Changes().empty());
}

TEST_F(AddingDialogTest, ReplacingImportedEntriesQueuesTheirRemoval)
{
    CompilationElement& root = m_compilation.Root();
    auto file = NewFileElement("f", "", false, 500, "\\f");
    // The mark "m" makes the entry count as imported. Replacing it queues a change, whereas the
    // unmarked entries of the test above left the list empty.
    file->SetAttribute("parameter", "m");
    root.Append(std::move(file));
    auto folder = NewFolderElement("d", "", false);
    folder->SetAttribute("parameter", "m");
    root.Append(std::move(folder)).Append(NewFileElement("x", "", false, 9, "/x"));
    // Elements appended by hand do not touch the totals. Without the recount, the adding would
    // start from figures that do not match the tree.
    m_compilation.Recount();
    Write(m_dir.Path() / "f", 3);
    fs::create_directories(m_dir.Path() / "d");
    m_view.answers = {raYesToAll};
    Add({(m_dir.Path() / "f").string(), (m_dir.Path() / "d").string()});
    // One change for each replaced entry, with its place in the imported session: df for the file,
    // dd for the folder. The file inside the folder gets no change of its own.
    EXPECT_EQ(m_compilation.Changes(), (std::vector<SessionChange>{{"\\f", "df", "f"}, {"\\d", "dd", "d"}}));
    ExpectTotalsMatchTheDocument();
}

TEST_F(AddingDialogTest, SpanningReplacesEmptyFoldersWithoutAsking)
{
    m_compilation.Root().Append(NewFolderElement("d", "", false));
    m_compilation.Recount();
    Write(m_dir.Path() / "d" / "in", 4);
    // No answers are prepared, so a question would get raNo and leave the folder empty; the single
    // child checked below shows that the new folder took its place.
    Add({(m_dir.Path() / "d").string()}, AddingVariant::Spanning);
    EXPECT_TRUE(m_view.questions.empty());
    EXPECT_EQ(Names(), std::vector<std::string>{"d"});
    EXPECT_EQ(m_compilation.Root().Child(0).ChildCount(), 1);
    ExpectTotalsMatchTheDocument();
}

TEST_F(AddingDialogTest, UnreadableSourcesAreReportedNotAddedAndLinksDoNotLoop)
{
    const fs::path tree = m_dir.Path() / "tree";
    Write(tree / "good", 1);
    // Points back at the folder that contains it, so a scan that followed it blindly would never
    // end. The link to "elsewhere" below leads out of the tree and is expected to be followed.
    fs::create_directory_symlink(tree, tree / "loop");
    fs::create_symlink(tree / "gone", tree / "dangling");
    // Opening a pipe that has no writer would block, so the scan has to turn it down by its type
    // before reading.
    ASSERT_EQ(mkfifo((tree / "pipe").c_str(), 0600), 0);
    Write(m_dir.Path() / "elsewhere" / "linked", 2);
    fs::create_directory_symlink(m_dir.Path() / "elsewhere", tree / "link");
    Add({tree.string(), (m_dir.Path() / "vanished").string(), ""});

    CompilationElement& folder = m_compilation.Root().Child(0);
    std::vector<std::string> names;
    for (int i = 0; i < folder.ChildCount(); ++i)
        names.push_back(folder.Child(i).Attribute("name"));
    // A directory lists its entries in no fixed order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"good", "link"}));
    EXPECT_EQ(GetNode("link", folder)->ChildCount(), 1);
    // The four are loop, dangling, pipe and vanished. They are gathered into a single message box
    // instead of one for each.
    EXPECT_EQ(m_warnings.size(), 4u);
    EXPECT_EQ(m_view.warnings, "4");
    ASSERT_EQ(m_fakes.messages.shown.size(), 1u);
    for (const char* name : {"/tree/loop:", "/tree/dangling:", "/tree/pipe: not a regular file", "/vanished:"})
        EXPECT_NE(m_fakes.messages.shown[0].find(name), std::string::npos) << name;
    ExpectTotalsMatchTheDocument();
}

TEST_F(AddingDialogTest, CancelKeepsWhatWasAddedSoFar)
{
    for (int i = 0; i < 3; ++i)
        Write(m_dir.Path() / ("f" + std::to_string(i)), 1);
    // Built here and not through Add, because the hook needs the dialog itself to press Cancel.
    Tfrm_Adding dialog(
        *m_main, m_compilation,
        {(m_dir.Path() / "f0").string(), (m_dir.Path() / "f1").string(), (m_dir.Path() / "f2").string()});
    dialog.Attach(m_view);
    // Cancel while the first file is shown as added.
    m_view.onFileCount = [&] {
        if (m_view.files == "1")
            dialog.CancelClicked();
    };
    dialog.Shown();
    m_fakes.timers.Fire(10);
    m_fakes.timers.FireWhileRunning(0);
    // f0 was already in the compilation when Cancel came and stays there; f1 and f2 are not begun.
    EXPECT_EQ(Names(), (std::vector<std::string>{"f0"}));
    EXPECT_EQ(m_view.closed, 1);
}
