// The compilation editor over fake views: the rows of one folder, sorting,
// navigation, the commands that change the document with their refusals,
// the imported-session queue and the size against the medium.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/compilation/CompilationEditor.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/forms/ItemDialogs.h"

using namespace Quorvex;

namespace {

// Records what the editor sends to its window in public fields for the tests to read. The
// selection works both ways: a test writes it as a user would, and the editor replaces it through
// Select.
class EditorView : public IEditorView {
public:
    void SetColumnCaptions(const std::vector<std::string>& values) override { captions = values; }
    void SetRows(const std::vector<EditorRow>& values) override { rows = values; }
    std::vector<int> Selection() const override { return selection; }
    void Select(const std::vector<int>& values, int) override { selection = values; }
    void SetPathItems(const std::vector<std::string>& items, int selected) override
    {
        paths = items;
        path = selected;
    }
    void SetSortArrow(int, bool) override {}
    void SetDiscName(const std::string& text) override { discName = text; }
    void SetSummary(const std::string& text) override { summary = text; }
    void SetRemoveEnabled(bool enabled) override { removeEnabled = enabled; }
    void SetPropertiesEnabled(bool enabled) override { propertiesEnabled = enabled; }
    void ShowNote(bool shown) override { note = shown; }
    void SetSizeDisplay(int value, std::uint32_t c, const std::string& h, const std::string& t,
                        const std::string& f) override
    {
        percent = value;
        color = c;
        hint = h;
        total = t;
        free = f;
    }
    std::string TypeName(const std::string& name, bool folder) const override
    {
        // For a name without a dot, rfind gives npos and adding 1 wraps to 0, so the whole name is
        // used: "entry" becomes "entry file".
        return folder ? "Folder" : name.substr(name.rfind('.') + 1) + " file";
    }

    std::vector<std::string> Captions() const
    {
        std::vector<std::string> out;
        for (const EditorRow& row : rows)
            out.push_back(row.caption);
        return out;
    }
    // Compares captions exactly, letter case included, and gives -1 when no row matches. Tests use
    // -1 to show that an entry is gone from the list.
    int Row(const std::string& caption) const
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].caption == caption)
                return static_cast<int>(i);
        return -1;
    }

    std::vector<std::string> captions, paths;
    std::vector<EditorRow> rows;
    std::vector<int> selection;
    // -1 is a value that no test expects from the editor, so a field that was not set cannot pass
    // for a real 0.
    int path = -1, percent = -1;
    std::uint32_t color = 0;
    std::string summary, hint, total, free, discName;
    bool removeEnabled = false, propertiesEnabled = false, note = false;
};

class EditorInputView : public IInputView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetLabel(const std::string& text) override { label = text; }
    void SetText(const std::string& text) override { preset = text; }
    // Returns what the test typed, not the preset the form supplied; the two are kept apart so
    // that the preset does not become the answer.
    std::string Text() const override { return answer; }
    void SetButtonTexts(const std::string&, const std::string&) override {}
    void Close() override {}
    std::string caption, label, preset, answer;
};

class EditorPropertiesView : public IPropertiesView {
public:
    void SetCaption(const std::string&) override {}
    void SetTexts(const std::vector<std::string>&, const std::string&, const std::string&) override {}
    void SetPriorityItems(const std::vector<std::string>&) override {}
    void SetFields(const std::string&, const std::string&, const std::string& s, const std::string&,
                   const std::string&) override
    {
        // The size text is the one field kept, as it is what the tests check.
        size = s;
    }
    void SetPriority(int index) override { priority = index; }
    int Priority() const override { return priority; }
    void SetHidden(bool value) override { hidden = value; }
    bool Hidden() const override { return hidden; }
    void SetIconFor(const std::string&, bool) override {}
    void Close() override {}
    std::string size;
    int priority = 0;
    bool hidden = false;
};

// Stands for a user who picks priority index 4 and ticks hidden. The setters for those two do not
// change the answer.
class EditorMultiView : public IMultiPropertiesView {
public:
    void SetCaption(const std::string&) override {}
    void SetTexts(const std::vector<std::string>&, const std::string&, const std::string&, const std::string&) override
    {
    }
    void SetPriorityItems(const std::vector<std::string>&) override {}
    void SetFields(const std::string& n, const std::string& fi, const std::string& fo, const std::string& s) override
    {
        fields = {n, fi, fo, s};
    }
    void SetPriority(int) override {}
    int Priority() const override { return 4; }
    bool Hidden() const override { return true; }
    void Close() override {}
    std::vector<std::string> fields;
};

// Answers the prompts and property dialogs as a user would.
class Runner : public FormFakes::Runner {
public:
    using FormFakes::Runner::Run;
    using FormFakes::Runner::Runner;
    // Plays the whole life of a modal dialog in one call: the form fills the view, the answer is
    // typed, and OK is pressed unless cancel is set.
    void Run(Tfrm_Input& form) override
    {
        EditorInputView view;
        form.Attach(view);
        // Read after Attach, because that is when the form writes its label into the view.
        prompts.push_back(view.label);
        view.answer = answer;
        if (!cancel)
            form.OkClicked();
    }
    void Run(Tfrm_Properties& form) override
    {
        properties.priority = form.PriorityIndex;
        form.Attach(properties);
        // The user's choice comes after Attach; set earlier, it could be overwritten by the values
        // the form puts into the view.
        properties.priority = 4;
        properties.hidden = true;
        form.OkClicked();
    }
    void Run(Tfrm_MultiProperties& form) override
    {
        form.Attach(multi);
        // Without OK the dialog still ends normally, which lets a test see what the editor does
        // with an unconfirmed form.
        if (multiOk)
            form.OkClicked();
    }
    std::string answer;
    bool cancel = false, multiOk = true;
    std::vector<std::string> prompts;
    // These two views are members, unlike the input view, so their contents can be read after the
    // dialog has returned.
    EditorPropertiesView properties;
    EditorMultiView multi;
};

// A compilation tool's main form over the editor's document.
class EditorMain : public TMainFormContract {
public:
    // Both references are kept, so the compilation and the view must outlive this form.
    EditorMain(TQuorvexSDK& sdk, FormServices& services, CompilationState& compilation, EditorView& view)
        : TMainFormContract(sdk, services), m_compilation(compilation), m_view(view)
    {
    }
    ICompilationNode* GlobalNode() override { return &m_compilation.GlobalNode(); }
    std::string SelectedFileCaption() const override
    {
        // The first selected row speaks for the whole selection. Its index must exist in rows; a
        // -1 from a name that was not found would read outside the list.
        return m_view.selection.empty() ? "" : m_view.rows[static_cast<std::size_t>(m_view.selection[0])].caption;
    }

private:
    CompilationState& m_compilation;
    EditorView& m_view;
};

std::unique_ptr<CompilationElement> Imported(std::unique_ptr<CompilationElement> element)
{
    element->SetAttribute("parameter", "m");
    return element;
}

} // namespace

// A root with five entries, two of them imported: three folders and five files in the whole tree.
// The new data adds up to 1000 + 24 + 786432 + 786432 bytes; the 5000 of old.txt stay out of that
// total.
class CompilationEditorTest : public ::testing::Test {
protected:
    CompilationEditorTest()
        : m_runner(m_fakes.timers), m_main(m_sdk, m_fakes.services, m_compilation, m_view),
          m_editor(m_main, m_compilation, m_runner, [this](const std::vector<std::string>& paths) { m_added = paths; })
    {
        CompilationElement& root = m_compilation.Root();
        CompilationElement& docs = root.Append(NewFolderElement("Docs", "01/01/2020", false));
        docs.Append(NewFileElement("b.txt", "01/02/2020 10:00:00", false, 1000, "/s/b.txt"));
        // Append returns the new folder, so the second call puts c.bin inside sub and not beside
        // it.
        docs.Append(NewFolderElement("sub", "", false)).Append(NewFileElement("c.bin", "", false, 24, "/s/c.bin"));
        root.Append(NewFileElement("zeta.txt", "03/01/2021", false, 786432, "/s/zeta.txt"));
        root.Append(NewFileElement("Alpha.doc", "02/01/2021", false, 786432, "/s/Alpha.doc"));
        root.Append(Imported(NewFileElement("old.txt", "01/01/2019", false, 5000, "\\old.txt")));
        root.Append(Imported(NewFolderElement("oldies", "", false)));
        // The entries went straight into the tree and bypassed the editor's commands, so the
        // totals have to be counted before the view is attached.
        m_compilation.Recount();
        m_editor.Attach(m_view);
        m_editor.FillList("\\");
    }

    // Acts as the list control does: it changes the selection first and then reports it. Names are
    // looked up in the rows as shown, so the right folder must be listed, and their order decides
    // which row is the first selected.
    void SelectNames(const std::vector<std::string>& names)
    {
        m_view.selection.clear();
        for (const std::string& name : names)
            m_view.selection.push_back(m_view.Row(name));
        m_editor.SelectionChanged();
    }

    // Members are built in the order declared, and the later ones take references to the earlier
    // ones. m_editor must stay after the runner, the form and the compilation. m_added may follow
    // it because the callback touches it only when files are added.
    FormFakes::Services m_fakes;
    TQuorvexSDK m_sdk;
    CompilationState m_compilation;
    EditorView m_view;
    Runner m_runner;
    EditorMain m_main;
    CompilationEditor m_editor;
    std::vector<std::string> m_added;
};

TEST_F(CompilationEditorTest, RowsOfTheShownFolderFoldersFirstThenNavigation)
{
    EXPECT_EQ(m_view.captions, (std::vector<std::string>{"Name", "Size", "Type", "Modified"}));
    // Names sort without regard to letter case, folders ahead of files.
    EXPECT_EQ(m_view.Captions(), (std::vector<std::string>{"Docs", "oldies", "Alpha.doc", "old.txt", "zeta.txt"}));
    const EditorRow& docs = m_view.rows[0];
    // 1000 bytes of b.txt plus 24 of c.bin one level further down: a folder row shows the size of
    // everything below it.
    EXPECT_EQ(docs.sub[0], "1,024");
    EXPECT_EQ(docs.sub[4], "\\Docs");
    EXPECT_EQ(docs.sub[6], "2");
    EXPECT_EQ(docs.sub[7], "2");
    const EditorRow& alpha = m_view.rows[2];
    EXPECT_EQ(alpha.sub[0], "786,432");
    EXPECT_EQ(alpha.sub[1], "doc file");
    EXPECT_EQ(alpha.sub[5], "1");

    SelectNames({"Docs"});
    m_editor.RowActivated();
    EXPECT_EQ(m_compilation.GlobalPath(), "\\Docs");
    EXPECT_EQ(m_view.Captions(), (std::vector<std::string>{"..", "sub", "b.txt"}));
    // The path box gains an entry for each folder visited, here the root and then \Docs.
    EXPECT_EQ(m_view.paths, (std::vector<std::string>{"\\", "\\Docs"}));
    SelectNames({".."});
    // The ".." row is a way back and not an entry of the compilation, so it cannot be removed.
    EXPECT_FALSE(m_view.removeEnabled);
    m_editor.RowActivated();
    EXPECT_EQ(m_compilation.GlobalPath(), "\\");
    EXPECT_EQ(m_view.selection, std::vector<int>{0}) << "the folder left is selected again";

    // A path whose folder was renamed leaves the box and shows the root.
    m_compilation.Root().Child(0).SetAttribute("name", "Papers");
    // Index 1 is still \Docs in the box, but the exact path lookup no longer finds it after the
    // rename.
    m_editor.PathChosen(1);
    EXPECT_EQ(m_view.paths, std::vector<std::string>{"\\"});
    EXPECT_EQ(m_compilation.GlobalPath(), "\\");

    SelectNames({"zeta.txt"});
    m_editor.RowActivated();
    // Activating a file passes on its source path, not its name in the compilation.
    EXPECT_EQ(m_fakes.system.opened, std::vector<std::string>{"/s/zeta.txt"});
}

TEST_F(CompilationEditorTest, SortingKeepsFoldersFirstInEveryColumn)
{
    // The list already stands in ascending name order, so the first click on that column reverses
    // it. Folders are reversed among themselves but stay on top.
    m_editor.ColumnClicked(0);
    EXPECT_EQ(m_view.Captions(), (std::vector<std::string>{"oldies", "Docs", "zeta.txt", "old.txt", "Alpha.doc"}));
    // A new column starts ascending: 0 and 1,024 bytes for the folders, then 5,000 for old.txt.
    // zeta.txt and Alpha.doc are equally large and stay in the order the previous sort left them.
    m_editor.ColumnClicked(1);
    EXPECT_EQ(m_view.Captions(), (std::vector<std::string>{"oldies", "Docs", "old.txt", "zeta.txt", "Alpha.doc"}));
    m_editor.ColumnClicked(3);
    EXPECT_EQ(m_view.Captions(), (std::vector<std::string>{"oldies", "Docs", "old.txt", "Alpha.doc", "zeta.txt"}));
    // The second click turns the files round by date, while the two folders keep their places.
    m_editor.ColumnClicked(3);
    EXPECT_EQ(m_view.Captions(), (std::vector<std::string>{"oldies", "Docs", "zeta.txt", "Alpha.doc", "old.txt"}));
}

TEST_F(CompilationEditorTest, SelectionSummary)
{
    SelectNames({"zeta.txt", "Alpha.doc"});
    // Twice 786,432 is 1,572,864 bytes, exactly 1.5 times 1,048,576.
    EXPECT_EQ(m_view.summary, "Selected: 1.5 MB (Files: 2)");
    EXPECT_TRUE(m_view.removeEnabled);
    SelectNames({"Docs", "old.txt"});
    // 1,024 + 5,000 = 6,024 bytes, or 5.88 KB, shown as 5.9. An imported file counts here although
    // the compilation's total leaves it out. The counts are of selected rows: the files inside
    // Docs are not among them.
    EXPECT_EQ(m_view.summary, "Selected: 5.9 KB (Files: 1, Folders: 1)");
    SelectNames({"oldies"});
    // The part about files is dropped when no file is selected.
    EXPECT_EQ(m_view.summary, "Selected: 0 KB (Folders: 1)");
}

TEST_F(CompilationEditorTest, NewFolderAndRenameRefusals)
{
    // An empty target belongs to the new-folder cases, which need no selection. Names clash
    // regardless of letter case, and confirming an unchanged name is refused as well.
    struct Case {
        bool rename;
        std::string target, answer, warning;
    } cases[] = {
        {false, "", "a/b", "The folder name contains invalid characters."},
        {false, "", "DOCS", "Folder with this name already exists."},
        {true, "zeta.txt", "a?b", "The file name contains invalid characters."},
        {true, "zeta.txt", "ALPHA.doc", "File with this name already exists."},
        {true, "zeta.txt", "zeta.txt", "File with this name already exists."},
        {true, "Docs", "oldies", "Folder with this name already exists."},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison below proves that exactly one warning came from
        // this command.
        m_fakes.messages.shown.clear();
        m_runner.answer = c.answer;
        if (c.rename) {
            SelectNames({c.target});
            m_editor.RenameClicked();
        } else {
            m_editor.NewFolderClicked();
        }
        EXPECT_EQ(m_fakes.messages.shown, std::vector<std::string>{c.warning}) << c.answer;
    }
    EXPECT_EQ(m_view.rows.size(), 5u);
    // An answer of blanks alone creates no folder.
    m_runner.answer = "   ";
    m_editor.NewFolderClicked();
    EXPECT_EQ(m_view.rows.size(), 5u);

    // A new folder may take the name of a file.
    m_runner.answer = "Zeta.TXT";
    m_editor.NewFolderClicked();
    // Index 2 places it after Docs and oldies, in the folder group, while the file zeta.txt stays
    // further down. The total rises from three folders to four, and the new row is selected.
    EXPECT_EQ(m_view.Captions()[2], "Zeta.TXT");
    EXPECT_EQ(m_compilation.Totals().folders, 4);
    EXPECT_EQ(m_view.selection, std::vector<int>{2});

    // A change of letter case renames at once.
    m_runner.answer = "ZETA.txt";
    // Row matches letter case, so this picks the file and not the folder Zeta.TXT. That folder
    // does not block the rename either, as a folder and a file may share a name.
    SelectNames({"zeta.txt"});
    m_editor.RenameClicked();
    EXPECT_NE(m_view.Row("ZETA.txt"), -1);
    EXPECT_EQ(m_runner.prompts.back(), "Type a name for the file:");
}

TEST_F(CompilationEditorTest, RenamingAndRemovingImportedEntriesQueueTheirChanges)
{
    m_runner.answer = "new.txt";
    SelectNames({"old.txt"});
    m_editor.RenameClicked();
    m_runner.answer = "newies";
    SelectNames({"oldies"});
    m_editor.RenameClicked();
    // Each change holds the old path, a code and the new path, in the order the commands were
    // given. The code is "rf" for the file and "rd" for the folder.
    EXPECT_EQ(m_compilation.Changes(),
              (std::vector<SessionChange>{{"\\old.txt", "rf", "\\new.txt"}, {"\\oldies", "rd", "\\newies"}}));
    // Emptied so that the removals further down can be compared by themselves.
    m_compilation.Changes().clear();

    const CompilationTotals before = m_compilation.Totals();
    SelectNames({"Docs", "new.txt", "newies"});
    m_editor.RemoveClicked();
    EXPECT_EQ(m_view.Captions(), (std::vector<std::string>{"Alpha.doc", "zeta.txt"}));
    // Only the 1,024 bytes of Docs leave the total, since the imported new.txt was not part of it.
    EXPECT_EQ(m_compilation.Totals().size, before.size - 1024);
    // Three files go, b.txt, c.bin and new.txt, and three folders, Docs, sub and newies: removing
    // a folder takes its contents out of the counts too.
    EXPECT_EQ(m_compilation.Totals().files, before.files - 3);
    EXPECT_EQ(m_compilation.Totals().folders, before.folders - 3);
    const CompilationTotals counted = CountCompilation(m_compilation.Root());
    // The totals are adjusted with each command, so they are checked against a fresh count of the
    // tree.
    EXPECT_EQ(m_compilation.Totals().size, counted.size);
    // Docs is missing here because it was not imported. For a removal the third field is the bare
    // name, and the codes are "df" and "dd".
    EXPECT_EQ(m_compilation.Changes(),
              (std::vector<SessionChange>{{"\\new.txt", "df", "new.txt"}, {"\\newies", "dd", "newies"}}));
}

// A tool that never continues a disc writes entries marked as imported:
// they count, move, rename and go like any other, and nothing is queued.
TEST_F(CompilationEditorTest, WithoutContinuedDiscsImportedEntriesAreOrdinary)
{
    const std::int64_t sizeBefore = m_compilation.Totals().size;
    m_compilation.SetContinuesDiscs(false);
    m_editor.FillList("\\");
    // The 5,000 bytes of old.txt join the total once imported entries are treated as ordinary.
    EXPECT_EQ(m_compilation.Totals().size, sizeBefore + 5000);

    SelectNames({"old.txt", "zeta.txt"});
    // The same selection and target are refused when discs are continued.
    EXPECT_TRUE(m_editor.DragAccepted(m_view.Row("Docs")));
    m_runner.answer = "new.txt";
    SelectNames({"old.txt"});
    m_editor.RenameClicked();
    EXPECT_NE(m_view.Row("new.txt"), -1);
    SelectNames({"new.txt", "oldies"});
    m_editor.RemoveClicked();
    // Removing new.txt takes its 5,000 bytes out again, and oldies is empty, so the size returns
    // to the starting value.
    EXPECT_EQ(m_compilation.Totals().size, sizeBefore);
    EXPECT_EQ(m_compilation.Totals().size, CountCompilation(m_compilation.Root(), true).size);
    EXPECT_TRUE(m_compilation.Changes().empty());
}

TEST_F(CompilationEditorTest, DraggingMovesIntoFoldersOnlyWhatFits)
{
    // The order matters: old.txt comes first and, being imported, decides the answer for both
    // rows.
    SelectNames({"old.txt", "zeta.txt"});
    EXPECT_FALSE(m_editor.DragAccepted(m_view.Row("Docs"))) << "the first row is imported";
    SelectNames({"zeta.txt"});
    EXPECT_FALSE(m_editor.DragAccepted(m_view.Row("Alpha.doc"))) << "not onto a file";
    EXPECT_TRUE(m_editor.DragAccepted(m_view.Row("Docs")));

    // Prepares a clash in the target that differs from Alpha.doc in letter case alone.
    GetNode("Docs", m_compilation.Root())->Append(NewFileElement("alpha.doc", "", false, 1, "/x"));
    SelectNames({"zeta.txt", "Alpha.doc"});
    // Each entry is judged separately, so one name clash does not stop the others from moving.
    m_editor.DragDropped(m_view.Row("Docs"));
    EXPECT_EQ(m_view.Row("zeta.txt"), -1);
    EXPECT_NE(m_view.Row("Alpha.doc"), -1) << "its name is taken in the target";
    EXPECT_NE(GetNode("zeta.txt", *GetNode("Docs", m_compilation.Root())), nullptr);

    // Back up through the ".." row.
    m_editor.FillList("\\Docs");
    SelectNames({"sub"});
    // A drop on ".." goes to the parent of the shown folder, here the root.
    m_editor.DragDropped(m_view.Row(".."));
    EXPECT_NE(GetNode("sub", m_compilation.Root()), nullptr);
}

TEST_F(CompilationEditorTest, PropertiesOfOneOrSeveralEntries)
{
    SelectNames({"zeta.txt"});
    m_editor.PropertiesClicked();
    // 786,432 / 1,024 = 768.
    EXPECT_EQ(m_runner.properties.size, "768 KB (786,432 bytes)");
    CompilationElement* zeta = GetNode("zeta.txt", m_compilation.Root());
    // The runner picked index 4 in the priority list, which is stored as the value 100.
    EXPECT_EQ(zeta->Attribute("priority"), "100");
    EXPECT_EQ(zeta->Attribute("hidden"), "1");

    SelectNames({"Docs", "Alpha.doc"});
    m_editor.PropertiesClicked();
    // Contents of selected folders count here: b.txt, c.bin and Alpha.doc make 3 files, Docs and
    // sub 2 folders. Together they hold 787,456 bytes, less than one megabyte, which shows as 0
    // MB.
    EXPECT_EQ(m_runner.multi.fields, (std::vector<std::string>{"Selected: 2", "3", "2", "0 MB"}));
    EXPECT_EQ(GetNode("Alpha.doc", m_compilation.Root())->Attribute("hidden"), "1");
    EXPECT_EQ(GetNode("Docs", m_compilation.Root())->Attribute("priority"), "100");

    // Closed without OK: hidden is cleared, the priority stays.
    m_runner.multiOk = false;
    m_editor.PropertiesClicked();
    EXPECT_EQ(GetNode("Alpha.doc", m_compilation.Root())->Attribute("hidden"), "0");
    EXPECT_EQ(GetNode("Alpha.doc", m_compilation.Root())->Attribute("priority"), "100");
}

TEST_F(CompilationEditorTest, SizeAgainstTheMedium)
{
    // A reference to the live totals, so the test can set sizes without building such a tree.
    // ShowCompilationSize or SetMedium must follow before the view shows them.
    CompilationTotals& totals = m_compilation.Totals();
    totals = {0, 0, 0};
    m_editor.SetMedium(0, 1); // CD, ISO
    EXPECT_EQ(m_view.percent, 0);
    EXPECT_EQ(m_view.free, "Free space: 703 MB");
    EXPECT_EQ(m_view.total, "Size on disc: 0 MB (Files: 0, Folders: 0)");

    // With one file and one folder at 1,073 bytes each, the estimate comes to exactly 737,277,952.
    // That already gives the overfull colour, while the hint reads 100% and the missing space
    // rounds to 0 MB.
    totals = {
        737277952 - 2 * 1073,
        1,
        1,
    };
    m_editor.ShowCompilationSize();
    EXPECT_EQ(m_view.color, kOverfullColor);
    EXPECT_EQ(m_view.hint, "100%");
    EXPECT_EQ(m_view.free, "Free space: 0 MB required");

    // The LL suffix is needed: 2 << 30 is 2^31, one more than a 32-bit int can hold.
    totals = {2LL << 30, 1000, 10};
    m_editor.SetMedium(1, 2); // DVD, ISO+UDF
    EXPECT_EQ(m_view.total, "Size on disc: 2.00 GB (Files: 1,000, Folders: 10)");
    EXPECT_EQ(m_view.percent, 45);
    EXPECT_NE(m_view.color, kOverfullColor);
    m_editor.FilesDropped({"/a", "/b"});
    // A drop is not handled inside the event itself. The paths wait for the timer and then reach
    // the callback in their original order.
    EXPECT_TRUE(m_added.empty());
    m_fakes.timers.Fire(100);
    EXPECT_EQ(m_added, (std::vector<std::string>{"/a", "/b"}));
}

TEST_F(CompilationEditorTest, LoadAndSaveThroughTheEditor)
{
    TempDir dir;
    const std::string path = dir.File("list.vxcl");
    // The edited name belongs to the document, so it is saved with it and returns on loading.
    m_editor.DiscNameEdited("Backup 2026");
    m_editor.SaveCompilation(path);
    m_editor.NewCompilation();
    EXPECT_EQ(m_view.discName, "MyISO");
    EXPECT_TRUE(m_view.rows.empty());
    EXPECT_TRUE(m_view.note);
    m_editor.LoadCompilation(path);
    EXPECT_EQ(m_view.discName, "Backup 2026");
    EXPECT_EQ(m_view.rows.size(), 5u);
    // The totals are counted anew from the loaded tree, after the new compilation had emptied
    // them.
    EXPECT_EQ(m_compilation.Totals().files, 5);

    // A file cut off in its first tag is reported by name, and the five rows of the compilation
    // held so far remain.
    dir.Write("bad.vxcl", "<compilation");
    m_editor.LoadCompilation(dir.File("bad.vxcl"));
    ASSERT_EQ(m_fakes.messages.shown.size(), 1u);
    EXPECT_NE(m_fakes.messages.shown[0].find("bad.vxcl"), std::string::npos);
    EXPECT_EQ(m_view.rows.size(), 5u);
    // A path that does not exist is passed over without a message, so the count stays at the one
    // from the bad file.
    m_editor.LoadCompilation(dir.File("missing.vxcl"));
    EXPECT_EQ(m_fakes.messages.shown.size(), 1u);
}

TEST_F(CompilationEditorTest, ADoubleClickOpensOnlyDocumentsNeverPrograms)
{
    TempDir dir;
    const std::string program = dir.File("tool");
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // permissions change.
    std::ofstream(program) << "#!/bin/sh\n";
    // Gives the file the execute bit, which is what sets it apart here: its name has no extension
    // to go by.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string document = dir.File("notes.txt");
    std::ofstream(document) << "x";
    // The .desktop and .EXE files are not created, so their names alone must lead to the refusal,
    // in capitals too. A web address, a relative path and a folder are not opened either.
    struct Case {
        std::string source;
        bool opened;
    } cases[] = {
        {document, true},
        {program, false},
        {dir.File("launcher.desktop"), false},
        {dir.File("setup.EXE"), false},
        {"https://example.org/page", false},
        {"relative/notes.txt", false},
        {dir.Path().string(), false},
    };
    for (const Case& c : cases) {
        // The entry's name is the same in each round, so the outcome can depend on the source
        // alone.
        m_compilation.Root().Append(NewFileElement("entry", "", false, 1, c.source));
        m_editor.FillList("\\");
        m_fakes.system.opened.clear();
        SelectNames({"entry"});
        m_editor.RowActivated();
        EXPECT_EQ(m_fakes.system.opened.size(), c.opened ? 1u : 0u) << c.source;
        // Taken out again so that the next round finds its own entry under this name.
        m_compilation.Root().Remove(*GetNode("entry", m_compilation.Root()));
    }
}
