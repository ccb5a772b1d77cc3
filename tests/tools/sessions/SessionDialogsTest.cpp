// The multisession dialog and the session import over the fake engine: the
// session list and its answers, the project types tried in turn, the tree
// loaded as imported entries, the import-only mode, unusable names and
// the date correction.
#include "tests/testkit/ZoneGuard.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/data/sessions/SessionDialogs.h"
#include "tools/framework/QuorvexHelpers.h"

using namespace Quorvex;

namespace {

// Runs the multisession and import forms without a window and checks what they leave behind. The
// fixtures' Run helpers construct a form, attach a recording view, call Shown, fire the fake timer
// and then read the outcome. Results travel through objects handed to the form: m_choice for the
// session choice, m_compilation and m_fields for the import. These belong to the fixture, so a
// test that runs a form twice sees what the first run left unless it resets them. Engine behaviour
// is arranged beforehand with SetResult or AddEntry and checked afterwards in the call log.
class MultisessionView : public IMultisessionView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetTexts(const std::string& message_, const std::string& media_, const std::string&,
                  const std::string&) override
    {
        message = message_;
        media = media_;
    }
    void AddSession(const std::string& line) override { lines.push_back(line); }
    void SelectSession(int index) override { selected = index; }
    int SelectedSession() const override { return selected; }
    void Close() override { ++closed; }
    std::string caption, message, media;
    std::vector<std::string> lines;
    int selected = -1;
    int closed = 0;
};

// One entry of the document as "path|date|parameter|priority|hidden|size|source".
void Flatten(const CompilationElement& node, const std::string& path, std::vector<std::string>& out)
{
    // A folder's own line is pushed before the recursion into it, so the list is in document order
    // with parents ahead of their contents.
    for (int i = 0; i < node.ChildCount(); ++i) {
        const CompilationElement& child = node.Child(i);
        // The root is passed with an empty path, so a top-level entry reads \a.txt and a nested
        // one \sub\b.bin.
        const std::string childPath = path + "\\" + child.Attribute("name");
        std::string line = child.Tag() + " " + childPath;
        for (const char* name : {"parameter", "priority", "hidden", "size", "source"})
            line += "|" + child.Attribute(name);
        out.push_back(line);
        Flatten(child, childPath, out);
    }
}

std::vector<std::string> Flatten(const CompilationElement& root)
{
    std::vector<std::string> out;
    Flatten(root, "", out);
    return out;
}

} // namespace

class MultisessionDialogTest : public FormTest {
protected:
    MultisessionView Run(int first, int last, bool ok)
    {
        MultisessionView view;
        Tfrm_Multisession form(m_fakes.services, first, last, m_choice);
        form.Attach(view);
        form.Shown();
        // The answer is given after this timer has fired. Exactly one is expected, so a form that
        // armed none or two would fail here.
        EXPECT_EQ(m_fakes.timers.Fire(100), 1);
        if (ok)
            form.OkClicked();
        else
            form.CancelClicked();
        return view;
    }
    MultisessionChoice m_choice;
};

TEST_F(MultisessionDialogTest, ListsEverySessionAndContinuesTheLastByDefault)
{
    // Sessions 1 to 3 give three lines, the last worded as continuing the disc. Line index 2 is
    // preselected, and OK turns it back into a session number as first plus index, 1 + 2 = 3.
    const MultisessionView view = Run(1, 3, true);
    EXPECT_EQ(view.caption, "Multisession");
    EXPECT_EQ(view.message, "The inserted disc contains data.");
    EXPECT_EQ(view.media, "Click OK to continue multisession disc.\rClick Cancel to start new session.");
    EXPECT_EQ(view.lines, (std::vector<std::string>{"Load data from session #1", "Load data from session #2",
                                                    "Continue multisession disc"}));
    EXPECT_EQ(view.selected, 2);
    EXPECT_EQ(m_choice.sessionToImport, 3);
    EXPECT_TRUE(m_choice.sessionYes);
    EXPECT_EQ(view.closed, 1);
}

TEST_F(MultisessionDialogTest, CancelKeepsTheSessionAndAnEmptyListStoresZero)
{
    // Both members start set, so the checks below show that Cancel clears sessionYes and leaves
    // sessionToImport at 2.
    m_choice = {2, true};
    Run(1, 2, false);
    EXPECT_EQ(m_choice.sessionToImport, 2);
    EXPECT_FALSE(m_choice.sessionYes);

    // A first session above the last makes an empty range: no line is added, and OK replaces the
    // stored 2 with 0 while still setting sessionYes.
    const MultisessionView empty = Run(3, 2, true);
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_EQ(m_choice.sessionToImport, 0);
    EXPECT_TRUE(m_choice.sessionYes);
}

TEST_F(MultisessionDialogTest, ChooseSessionTakesTheSessionsOfTheMediumQuery)
{
    ListDrives("E: ACME DVD");
    SetDisc(Medium(u"DVD+R", 5, 1, 1, 4), {}, {});
    // ChooseSession is given no session numbers, so the medium has to be queried first; the four
    // lines and the chosen session 4 come from that query.
    ASSERT_TRUE(m_sdk->GetMediumInformation(1));
    struct Runner : ISessionDialogRunner {
        explicit Runner(FormFakes::Timers& timers) : timers(timers) {}
        void Run(Tfrm_Multisession& form) override
        {
            form.Attach(view);
            form.Shown();
            timers.Fire(100);
            form.OkClicked();
        }
        void Run(Tfrm_Import&) override {}
        FormFakes::Timers& timers;
        // The view is a member and not a local of Run, because the test reads its lines after
        // ChooseSession has returned.
        MultisessionView view;
    } runner(m_fakes.timers);
    ChooseSession(runner, *m_main, m_choice);
    EXPECT_EQ(runner.view.lines.size(), 4u);
    EXPECT_EQ(m_choice.sessionToImport, 4);
}

class ImportDialogTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        Activate();
    }

    // Runs the import as the main window does; the engine calls made.
    std::vector<std::string> Run(int session, bool importOnly = false)
    {
        // Calls logged by the set-up or an earlier run are dropped, so the returned list holds
        // this import alone.
        ClearLog();
        FormFakes::WaitPanel view;
        Tfrm_Import form(*m_main, m_compilation, m_fields);
        form.SessionNumber = session;
        form.ImportOnly = importOnly;
        form.Attach(view);
        form.Shown();
        // The import is over once this timer has fired: the panel must already be closed on the
        // next line.
        EXPECT_EQ(m_fakes.timers.Fire(10), 1);
        EXPECT_EQ(view.closed, 1);
        m_status = view.texts;
        m_created = form.ProjectCreated();
        m_skipped = form.SkippedEntries();
        return Calls();
    }

    // The project types asked for continuing the session, in order.
    static std::vector<std::string> Tries(const std::vector<std::string>& calls, int session)
    {
        // The leading comma makes the session number match whole: for session 2 the suffix is
        // ",2)", which CreateProject(6,12) does not end with.
        const std::string suffix = "," + std::to_string(session) + ")";
        std::vector<std::string> types;
        // The type is what lies between the 14 characters of the prefix and the suffix.
        // CreateProject(6,2) has 18 characters, and 18 - 14 - 3 leaves one, the 6.
        for (const std::string& call : calls)
            if (call.rfind("CreateProject(", 0) == 0 && call.ends_with(suffix))
                types.push_back(call.substr(14, call.size() - 14 - suffix.size()));
        return types;
    }

    void AddEntry(const char16_t* folder, const std::u16string& name, std::uint64_t size, std::uint32_t attributes)
    {
        // RTLD_NOLOAD yields a handle just when the library is already in the process, so the
        // entry goes to the fake engine in use and no fresh copy is loaded.
        void* module = dlopen(FAKE_KESTROM, RTLD_NOW | RTLD_NOLOAD);
        auto add = reinterpret_cast<FakeEngine_AddSessionEntry_t>(dlsym(module, "FakeEngine_AddSessionEntry"));
        // This gives back the reference dlopen took. The library stays mapped through its earlier
        // load, so the add pointer remains usable.
        dlclose(module);
        add(folder, name.c_str(), size, attributes);
    }

    CompilationState m_compilation;
    SessionImportFields m_fields;
    std::vector<std::string> m_status;
    bool m_created = false;
    int m_skipped = 0;
};

TEST_F(ImportDialogTest, LoadsTheWholeSessionAsImportedEntries)
{
    // In UTC the zone correction is zero, so the date compared below is the entry's own 07:08:09.
    ZoneGuard zone("UTC");
    // A file present beforehand shows that the import appends to the compilation and does not
    // replace its contents.
    m_compilation.Root().Append(NewFileElement("mine.txt", "", false, 5, "/home/mine.txt"));
    m_compilation.Recount();
    const std::vector<std::string> calls = Run(2);

    EXPECT_EQ(m_status, std::vector<std::string>{"Loading session #2..."});
    EXPECT_TRUE(m_created);
    EXPECT_TRUE(m_fields.successImport);
    EXPECT_EQ(m_fields.fileSystem, 0);
    EXPECT_EQ(m_fields.multiLabel, "FAKE_UDF");
    // The session's tree follows what the compilation held; "." is left out.
    EXPECT_EQ(Flatten(m_compilation.Root()), (std::vector<std::string>{
                                                 "file \\mine.txt||0|0|5|/home/mine.txt",
                                                 "file \\a.txt|m|0|0|10|\\a.txt",
                                                 "dir \\sub|m|0|0|0|",
                                                 "file \\sub\\b.bin|m|0|0|20|\\sub\\b.bin",
                                                 "dir \\sub\\deeper|m|0|0|0|",
                                                 "file \\sub\\deeper\\c|m|0|0|30|\\sub\\deeper\\c",
                                             }));
    EXPECT_EQ(m_skipped, 1);
    EXPECT_EQ(m_compilation.Root().Child(1).Attribute("date"), DateTimeText(Encode(2024, 5, 6, 7, 8, 9)));
    // Folders and files are counted; imported sizes are not.
    EXPECT_EQ(m_compilation.Totals().files, 4);
    EXPECT_EQ(m_compilation.Totals().folders, 2);
    // The 5 bytes are those of mine.txt; the imported 10, 20 and 30 are left out of the sum.
    EXPECT_EQ(m_compilation.Totals().size, 5);

    EXPECT_EQ(Tries(calls, 2), std::vector<std::string>{"6"});
    EXPECT_NE(Last(calls, "OpenDiskSession"), "");
    // Once the entries are read, the project opened for the session is emptied, and that is the
    // last thing the import asks of the engine.
    EXPECT_EQ(calls.back(), "ClearAll()");
}

TEST_F(ImportDialogTest, TriesTheProjectTypesInTurn)
{
    // UDF (6) first, then ISO (2), then ISO+UDF (7).
    struct Case {
        std::vector<int> refused;
        int fileSystem;
        bool created;
        std::vector<std::string> tried;
    };
    // A refusal moves on to the next type, and fileSystem follows the type tried last: 1 for type
    // 2, 2 for type 7. When all three fail it still ends at 2, so its value alone does not tell
    // success; created does.
    const std::vector<Case> cases = {
        {{6}, 1, true, {"6", "2"}},
        {{6, 2}, 2, true, {"6", "2", "7"}},
        {{6, 2, 7}, 2, false, {"6", "2", "7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileSystem);
        // Refusals of the previous case are lifted first, so the types this case does not name are
        // accepted.
        for (int type : {6, 2, 7})
            SetResult(("CreateProject:" + std::to_string(type)).c_str(), 0);
        for (int type : c.refused)
            SetResult(("CreateProject:" + std::to_string(type)).c_str(), 104);
        m_compilation.New();
        m_fields = {};
        // The old label must survive a failed import and be replaced by a successful one.
        m_fields.multiLabel = "old";
        const std::vector<std::string> calls = Run(0);
        EXPECT_EQ(Tries(calls, 0), c.tried);
        EXPECT_EQ(m_fields.fileSystem, c.fileSystem);
        EXPECT_EQ(m_created, c.created);
        EXPECT_EQ(m_fields.successImport, c.created);
        EXPECT_EQ(m_compilation.Root().ChildCount(), c.created ? 2 : 0);
        EXPECT_EQ(m_fields.multiLabel, c.created ? "FAKE_UDF" : "old");
        EXPECT_EQ(m_status, std::vector<std::string>{"Loading session..."});
    }
}

TEST_F(ImportDialogTest, ImportOnlyRecreatesTheProjectAndLeavesTheDocument)
{
    // Refusing type 6 makes the import settle on type 2, which shows that the fallback works in
    // this mode too.
    SetResult("CreateProject:6", 104);
    m_fields.successImport = false;
    const std::vector<std::string> calls = Run(3, true);
    EXPECT_TRUE(m_created);
    // successImport speaks for a loaded tree, so it stays false here although the project was
    // created.
    EXPECT_FALSE(m_fields.successImport);
    EXPECT_EQ(m_fields.fileSystem, 1);
    EXPECT_EQ(m_compilation.Root().ChildCount(), 0);
    EXPECT_EQ(Last(calls, "CreateProject"), "CreateProject(2,3)");
    // Last gives an empty string when no such call was logged. The session is not opened for
    // reading and ClearAll is not called, so the project created above is left as it is.
    EXPECT_EQ(Last(calls, "OpenDiskSession"), "");
    EXPECT_EQ(Last(calls, "ClearAll"), "");
}

TEST_F(ImportDialogTest, NamesThatLeaveTheirFolderOrNoDiscHoldsStayOut)
{
    constexpr std::uint32_t kFolder = 0x10;
    // Four file names to refuse: the parent folder, a path with a slash, one with a backslash, and
    // 256 characters, one more than the longest accepted.
    for (const std::u16string& name :
         {std::u16string(u".."), std::u16string(u"../etc"), std::u16string(u"a\\b"), std::u16string(256, u'n')})
        AddEntry(u"\\", name, 1, 0);
    AddEntry(u"\\", u"..", 0, kFolder);
    AddEntry(u"\\", std::u16string(255, u'k'), 7, 0);
    AddEntry(u"\\", u"\u00e9t\u00e9", 3, 0x02);
    Run(1);
    std::vector<std::string> names;
    for (int i = 0; i < m_compilation.Root().ChildCount(); ++i)
        names.push_back(m_compilation.Root().Child(i).Attribute("name"));
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub", std::string(255, 'k'), "\xC3\xA9t\xC3\xA9"}));
    EXPECT_EQ(m_compilation.Root().Child(3).Attribute("hidden"), "1");
    // Six are skipped: the four file names, the folder named ".." and the "." entry the fake
    // session already has.
    EXPECT_EQ(m_skipped, 6);
}

TEST_F(ImportDialogTest, SessionDatesMoveBackByTheZoneUnlessTheDiscIsIsoAlone)
{
    // Five hours west of UTC with summer time: the fake's entries are of May.
    ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
    // May is in summer time, so the shift is four hours and not five: 07:08:09 becomes 03:08:09.
    Run(1);
    EXPECT_EQ(m_compilation.Root().Child(0).Attribute("date"), DateTimeText(Encode(2024, 5, 6, 3, 8, 9)));

    m_compilation.New();
    // With type 6 refused, type 2 is taken and fileSystem ends at 1, the ISO-only case in which
    // the date stays at 07:08:09.
    m_fields.fileSystem = 1;
    SetResult("CreateProject:6", 104);
    Run(1);
    EXPECT_EQ(m_fields.fileSystem, 1);
    EXPECT_EQ(m_compilation.Root().Child(0).Attribute("date"), DateTimeText(Encode(2024, 5, 6, 7, 8, 9)));
}
