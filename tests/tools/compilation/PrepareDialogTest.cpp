// The prepare dialog over the fake engine: what it hands the engine entry
// by entry, the names the ISO levels give, failures, dates by time zone,
// and the spanning tool's disc-by-disc walk.
#include <filesystem>

#include "tests/testkit/TempDir.h"
#include "tests/testkit/ZoneGuard.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/framework/compilation/PrepareDialog.h"
#include "tools/framework/QuorvexHelpers.h"
#include "tools/framework/TextConvert.h"

using namespace Quorvex;

namespace {

// Records what the dialog shows. Statuses are appended rather than replaced, so a test can look at
// the first and the last; cancelEnabled starts as true, so a false one must come from the dialog.
class PrepareView : public IPrepareView {
public:
    void SetCancelText(const std::string& text) override { cancelText = text; }
    void SetStatus(const std::string& text) override { statuses.push_back(text); }
    void SetCancelEnabled(bool enabled) override { cancelEnabled = enabled; }
    void Close() override { ++closed; }
    std::string cancelText;
    std::vector<std::string> statuses;
    bool cancelEnabled = true;
    int closed = 0;
};

// Returns the element as it sits in the document, so attributes set on it afterwards are seen by
// the walk.
CompilationElement& AddFolder(CompilationElement& parent, const std::string& name, const std::string& date = "")
{
    return parent.Append(NewFolderElement(name, date, false));
}

// An empty source is replaced by "/src/" and the name. A test that needs a file without a source
// has to clear the attribute afterwards.
CompilationElement& AddFile(CompilationElement& parent, const std::string& name, std::int64_t size = 10,
                            const std::string& source = "")
{
    return parent.Append(NewFileElement(name, "", false, size, source.empty() ? "/src/" + name : source));
}

// The first call that begins with the text, empty when none.
std::string Find(const std::vector<std::string>& calls, const std::string& start)
{
    // Matches by prefix, so a name that begins another needs its delimiter: "CreateDir(MY_DIR,"
    // does not find MY_DIR2. A result compared with "" shows that no such call was made.
    for (const std::string& call : calls)
        if (call.rfind(start, 0) == 0)
            return call;
    return {};
}

} // namespace

class PrepareDialogTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        Activate();
    }

    // Opens the dialog as the burn flow does and lets it run to its end;
    // the engine calls made, Prepare's included.
    std::vector<std::string> Run(SpanState* span = nullptr, bool cancelFirst = false)
    {
        // Calls and log lines are cleared so that a test can run several times and see just the
        // latest run. The view, document and settings are not reset and carry over from one run to
        // the next.
        ClearLog();
        m_log.lines.clear();
        Tfrm_Prepare dialog(*m_main, m_document.Root(), m_settings, span);
        dialog.AddData = true;
        dialog.Attach(m_view);
        dialog.Shown();
        // The cancel arrives after the dialog is shown but before any timer has fired, so the walk
        // has not begun.
        if (cancelFirst)
            dialog.CancelClicked();
        // The condition does the work: it fires timers until none is due. The limit of ten rounds
        // ends the loop even if the dialog keeps starting a new one.
        for (int ticks = 0; ticks < 10 && m_fakes.timers.Fire(100) > 0; ++ticks) {
        }
        m_errors = dialog.PrepareErrors();
        m_sources = dialog.DiscSources();
        std::vector<std::string> calls;
        // GetText and SetDisc calls are left out, so the expected lists hold only the steps that
        // build and prepare the disc.
        for (const std::string& call : Calls())
            if (call.rfind("GetText", 0) != 0 && call.rfind("SetDisc", 0) != 0)
                calls.push_back(call);
        return calls;
    }

    CompilationDocument m_document;
    PrepareSettings m_settings;
    PrepareView m_view;
    int m_errors = 0;
    std::vector<std::string> m_sources;
};

TEST_F(PrepareDialogTest, WalksTheDocumentInOrderWithItemSettingsThenPrepares)
{
    // Fixed to UTC so that the folder's 08:30 reaches the engine unshifted on any machine.
    ZoneGuard zone("UTC");
    CompilationElement& root = m_document.Root();
    CompilationElement& docs = AddFolder(root, "docs", "01/15/2026 08:30:00");
    docs.SetAttribute("hidden", "1");
    CompilationElement& a = AddFile(docs, "a.txt");
    a.SetAttribute("priority", "75");
    a.SetAttribute("hidden", "1");
    CompilationElement& old = AddFile(docs, "old.txt", 10, "\\docs\\old.txt");
    // An entry with this parameter is not added from its source: no AddFile follows for it, yet
    // its priority is still passed on.
    old.SetAttribute("parameter", "m");
    old.SetAttribute("priority", "25");
    AddFolder(root, "empty", "not a date");
    AddFile(root, "top.bin");
    m_settings.totalFiles = 3;

    const std::vector<std::string> calls = Run();
    // Each folder is created before its children are added, and attributes and times follow the
    // entry they belong to. Hidden is 2, and a folder adds the directory bit 16, which gives 18.
    // The unreadable date of "empty" still leads to a SetFileTimes call, but its time is not
    // fixed, so Find copies the actual call into the list; were there none, the empty string would
    // fail the comparison.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "CreateDir(docs,\\)",
                         "SetFileAttr(\\docs,18)",
                         "SetFileTimes(\\docs,2026-1-15 8:30:0,2026-1-15 8:30:0,2026-1-15 8:30:0)",
                         "AddFile(/src/a.txt,\\docs,a.txt,0)",
                         "SetFileUserParam(\\docs\\a.txt,75)",
                         "SetFileAttr(\\docs\\a.txt,2)",
                         "SetFileUserParam(\\docs\\old.txt,25)",
                         "CreateDir(empty,\\)",
                         Find(calls, "SetFileTimes(\\empty"),
                         "AddFile(/src/top.bin,\\,top.bin,0)",
                         "Prepare()",
                     }));
    EXPECT_EQ(m_errors, 0);
    EXPECT_EQ(m_view.closed, 1);
    EXPECT_EQ(m_view.cancelText, "Cancel");
    ASSERT_FALSE(m_view.statuses.empty());
    EXPECT_EQ(m_view.statuses.front(), "Checking files... 0 of 3");
    EXPECT_EQ(m_view.statuses.back(), "Preparing compilation...");
    ASSERT_EQ(m_log.lines.size(), 2u);
    EXPECT_NE(m_log.lines[0].text.find("] Checking files"), std::string::npos);
    EXPECT_NE(m_log.lines[1].text.find("] Preparing compilation"), std::string::npos);
}

TEST_F(PrepareDialogTest, CompilationAndCustomDatesGoToEveryEntry)
{
    ZoneGuard zone("UTC");
    AddFile(m_document.Root(), "a");
    // One date serves as created, modified and accessed alike, whereas custom dates below fill the
    // three separately and in that order. Both reach a plain file, which gets no times in the walk
    // above.
    m_settings.dates = cdCompilation;
    m_settings.compilationDate = Encode(2026, 3, 4, 5, 6, 7);
    EXPECT_EQ(Find(Run(), "SetFileTimes"), "SetFileTimes(\\a,2026-3-4 5:6:7,2026-3-4 5:6:7,2026-3-4 5:6:7)");
    m_settings.dates = cdCustom;
    m_settings.customCreated = Encode(2001, 1, 1, 1, 1, 1);
    m_settings.customModified = Encode(2002, 2, 2, 2, 2, 2);
    m_settings.customAccessed = Encode(2003, 3, 3, 3, 3, 3);
    EXPECT_EQ(Find(Run(), "SetFileTimes"), "SetFileTimes(\\a,2001-1-1 1:1:1,2002-2-2 2:2:2,2003-3-3 3:3:3)");
}

TEST_F(PrepareDialogTest, FolderDatesMoveByTheZoneWestOfUtcExceptOnIso)
{
    // One date on each side of the daylight saving change, so a fixed offset for the whole year
    // would fail one of them.
    const std::string winter = "01/15/2026 12:00:00", summer = "07/15/2026 12:00:00";
    AddFolder(m_document.Root(), "w", winter);
    AddFolder(m_document.Root(), "s", summer);
    // New York is five hours behind UTC in January and four in July, so noon becomes 17:00 and
    // 16:00. With the ISO file system, and in Berlin east of UTC, noon stays noon.
    struct Case {
        const char* zone;
        int fileSystem;
        const char* winterTime;
        const char* summerTime;
    } cases[] = {
        {"America/New_York", cfsUDF, "17:0:0", "16:0:0"},
        {"America/New_York", cfsISOUDF, "17:0:0", "16:0:0"},
        {"America/New_York", cfsISO, "12:0:0", "12:0:0"},
        {"Europe/Berlin", cfsUDF, "12:0:0", "12:0:0"},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so each case runs in its own zone.
        ZoneGuard zone(c.zone);
        m_settings.fileSystem = c.fileSystem;
        const std::vector<std::string> calls = Run();
        EXPECT_NE(Find(calls, "SetFileTimes(\\w").find(std::string("2026-1-15 ") + c.winterTime), std::string::npos)
            << c.zone << " " << c.fileSystem << " " << Find(calls, "SetFileTimes(\\w");
        EXPECT_NE(Find(calls, "SetFileTimes(\\s").find(std::string("2026-7-15 ") + c.summerTime), std::string::npos)
            << c.zone << " " << c.fileSystem << " " << Find(calls, "SetFileTimes(\\s");
    }
}

TEST_F(PrepareDialogTest, CompilationDateMovesOnceWestOfUtc)
{
    ZoneGuard zone("America/New_York");
    AddFile(m_document.Root(), "a");
    m_settings.dates = cdCompilation;
    // Ten o'clock in New York in January is 15:00 UTC. Were the shift applied to the setting and
    // again to the entry, the result would be 20:00.
    m_settings.compilationDate = Encode(2026, 1, 10, 10, 0, 0);
    EXPECT_EQ(Find(Run(), "SetFileTimes"), "SetFileTimes(\\a,2026-1-10 15:0:0,2026-1-10 15:0:0,2026-1-10 15:0:0)");
}

TEST(DiscNameMaker, IsoLevelNamesAreCutAndUniqueWithinTheirFolder)
{
    // With 12 characters, "my report 2024.final.txt" is upper-cased, blanks become underscores and
    // the base is cut to eight: MY_REPOR.TXT. The next clash puts its number over the last
    // character, MY_REPO2, while a short base such as A_B has room and gets it appended. An
    // extension too long for the limit is itself cut: X.AVERYVERYV has exactly 12. At 127, names
    // differing only in case count as different.
    struct Case {
        int maxChars;
        std::vector<std::u16string> names;
        std::vector<std::u16string> expected;
    } cases[] = {
        {12,
         {u"my report 2024.final.txt", u"my report 2024.other.txt", u"my report 2024.third.txt"},
         {u"MY_REPOR.TXT", u"MY_REPO2.TXT", u"MY_REPO3.TXT"}},
        // Mangled names that were not cut are made unique too.
        {31, {u"a b.txt", u"a-b.txt", u"a.b.txt"}, {u"A_B.TXT", u"A_B2.TXT", u"A_B3.TXT"}},
        {12, {u"\u00e9t\u00e9.doc", u"noext"}, {u"\u00c9T\u00c9.DOC", u"NOEXT"}},
        // Level 3 keeps case and blanks; only long names are cut.
        {127, {u"a b.txt", u"A b.txt"}, {u"a b.txt", u"A b.txt"}},
        {12, {u"x.averyveryverylongext"}, {u"X.AVERYVERYV"}},
    };
    for (const Case& c : cases) {
        // A maker remembers the names it has given out, so each case needs a fresh one or its
        // names would be numbered against the previous case.
        DiscNameMaker names(c.maxChars);
        std::vector<std::u16string> made;
        for (const std::u16string& name : c.names)
            made.push_back(names.FileName(name));
        EXPECT_EQ(made, c.expected) << Utf16ToUtf8(c.names.front());
    }
    // Folders, files and reserved names share one set of taken names: reserving TAKEN pushes a
    // file called "taken" on to TAKEN2.
    DiscNameMaker folders(12);
    EXPECT_EQ(folders.FolderName(u"my-dir"), u"MY_DIR");
    EXPECT_EQ(folders.FolderName(u"my dir"), u"MY_DIR2");
    folders.Reserve(u"TAKEN");
    EXPECT_EQ(folders.FileName(u"taken"), u"TAKEN2");
}

TEST_F(PrepareDialogTest, MangledFolderIsTheDestinationOfItsChildren)
{
    CompilationElement& folder = AddFolder(m_document.Root(), "my-dir");
    AddFile(folder, "a b.txt");
    AddFile(folder, "a-b.txt");
    AddFolder(m_document.Root(), "my dir");
    m_settings.maxChars = 12;
    // Children must be added under the name the folder got on the disc, \MY_DIR, not under
    // "my-dir" from the document, while the source path keeps its original spelling.
    const std::vector<std::string> calls = Run();
    EXPECT_EQ(Find(calls, "CreateDir(MY_DIR,"), "CreateDir(MY_DIR,\\)");
    EXPECT_EQ(Find(calls, "AddFile(/src/a b.txt"), "AddFile(/src/a b.txt,\\MY_DIR,A_B.TXT,0)");
    EXPECT_EQ(Find(calls, "AddFile(/src/a-b.txt"), "AddFile(/src/a-b.txt,\\MY_DIR,A_B2.TXT,0)");
    EXPECT_EQ(Find(calls, "CreateDir(MY_DIR2"), "CreateDir(MY_DIR2,\\)");
    EXPECT_EQ(m_errors, 0);
}

TEST_F(PrepareDialogTest, FailuresAreCountedAndLoggedAndStopThePrepare)
{
    CompilationElement& root = m_document.Root();
    CompilationElement& nameless = AddFile(root, "only-name");
    // Cleared afterwards because AddFile would have filled in a default source.
    nameless.SetAttribute("source", "");
    // Different codes for files and folders, so the log shows which call each message came from.
    SetResult("AddFile", 9);
    SetResult("CreateDir", 3);
    AddFolder(root, "d");
    std::vector<std::string> calls = Run();
    EXPECT_EQ(m_errors, 2);
    // A single failed entry is enough to keep Prepare from being called.
    EXPECT_EQ(Find(calls, "Prepare"), "");
    ASSERT_EQ(m_log.lines.size(), 4u);
    EXPECT_EQ(m_log.lines[1], (FormFakes::LogLine{"Cannot add file only-name: text of 9 (error 9)", LogColor::Red}));
    EXPECT_EQ(m_log.lines[2], (FormFakes::LogLine{"\\", LogColor::Red}));
    EXPECT_EQ(m_log.lines[3], (FormFakes::LogLine{"Cannot add folder d: text of 3 (error 3)", LogColor::Red}));

    // The walk gives up after the 101st failure.
    for (int i = 0; i < 150; ++i)
        AddFile(root, "f" + std::to_string(i));
    calls = Run();
    // The root now holds the first file, the folder and 150 more files. The first two fail, then
    // 99 of the new ones, which makes 101 failures but only 100 AddFile calls, as one failure was
    // the folder's.
    EXPECT_EQ(m_errors, 101);
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("AddFile", 0) == 0; }),
        100);

    SetResult("AddFile", 0);
    SetResult("CreateDir", 0);
    // With all entries accepted, only the last step fails, and it counts as one error like a
    // failed entry.
    SetResult("Prepare", 145);
    calls = Run();
    EXPECT_EQ(m_errors, 1);
    EXPECT_EQ(m_log.lines.back(),
              (FormFakes::LogLine{"Prepare process failed: text of 145 (error 145)", LogColor::Red}));
}

TEST_F(PrepareDialogTest, EmptyCompilationIsStillPreparedAndCancelSkipsIt)
{
    EXPECT_EQ(Run(), (std::vector<std::string>{"Prepare()"}));
    AddFile(m_document.Root(), "a");
    // Cancelling before the walk leaves the engine untouched: neither the file nor Prepare is
    // called.
    EXPECT_EQ(Run(nullptr, true), std::vector<std::string>{});
    EXPECT_FALSE(m_view.cancelEnabled);
}

TEST_F(PrepareDialogTest, SpanningPutsFilesOnDiscsUntilEachIsFull)
{
    // The disc list is written below the configuration directory, so that is pointed at a
    // temporary one. The variable holds for the whole process and is removed at the end, which is
    // reached because the EXPECT checks do not return early.
    TempDir settings;
    setenv("XDG_CONFIG_HOME", settings.Path().c_str(), 1);
    CompilationElement& root = m_document.Root();
    CompilationElement& docs = AddFolder(root, "docs");
    AddFile(docs, "one", 5000);
    AddFile(docs, "two", 5000);
    AddFile(root, "three", 5000);
    m_settings.fileSystem = cfsISO; // 1073 bytes per entry

    m_document.Root().Child(0).SetAttribute("date", "bad date");
    m_settings.dates = cdCustom;
    SpanState span;
    // Each file takes 5000 + 1073 = 6073 bytes. Two make 12146 and fit; the third would bring
    // 18219 and has to wait for the next disc. The folder adds nothing to currentSize.
    span.dataSize = 13000;
    span.saveList = true;
    std::vector<std::string> calls = Run(&span);
    // Times are dropped from the list, as this test is about which entries land on which disc.
    std::erase_if(calls, [](const std::string& call) { return call.rfind("SetFileTimes", 0) == 0; });
    EXPECT_EQ(calls, (std::vector<std::string>{"CreateDir(docs,\\)", "AddFile(/src/one,\\docs,one,0)",
                                               "AddFile(/src/two,\\docs,two,0)", "Prepare()"}));
    // The number of the file the next disc starts with, counting files from 1 and leaving folders
    // out: "three" is the third.
    EXPECT_EQ(span.spanNode, 3);
    EXPECT_EQ(span.spanFiles, 2);
    EXPECT_EQ(span.currentSize, 2 * 6073);
    EXPECT_EQ(TempDir::Read(settings.File("Korvane/Korvane/Disc1.txt")), "/src/one\n/src/two\n");

    // The next disc starts with the third file and makes its folder chain.
    span.currentSize = 0;
    span.copy = 1;
    calls = Run(&span);
    std::erase_if(calls, [](const std::string& call) { return call.rfind("SetFileTimes", 0) == 0; });
    EXPECT_EQ(calls, (std::vector<std::string>{"AddFile(/src/three,\\,three,0)", "Prepare()"}));
    // Counts the files of this disc only, not the sum of both.
    EXPECT_EQ(span.spanFiles, 1);

    // A disc not chosen is only counted.
    span.spanNode = 0;
    span.currentSize = 0;
    span.skip = true;
    EXPECT_EQ(Run(&span), std::vector<std::string>{});
    // The skipped disc moves the position exactly as the written one did, without any engine call,
    // so the disc after it still starts with the right file.
    EXPECT_EQ(span.spanNode, 3);
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PrepareDialogTest, SpanningContinuationCreatesTheFoldersOfItsFirstFile)
{
    CompilationElement& deep = AddFolder(AddFolder(m_document.Root(), "a"), "b");
    AddFile(deep, "one", 100);
    AddFile(deep, "two", 100);
    SpanState span;
    // Far more room than the two small files need, so the size does not end this disc.
    span.dataSize = 1 << 20;
    // Resume with the second file. "one" is passed over, but a and b must still be created,
    // outermost first, because this disc does not have them yet.
    span.spanNode = 2;
    SetResult("Prepare", 5);
    const std::vector<std::string> calls = Run(&span);
    EXPECT_EQ(calls, (std::vector<std::string>{"CreateDir(a,\\)", "CreateDir(b,\\a)", "AddFile(/src/two,\\a\\b,two,0)",
                                               "Prepare()"}));
    // When spanning, a failed Prepare is reported through the span state and not counted among the
    // errors, unlike in an ordinary run.
    EXPECT_TRUE(span.prepareFailed);
    EXPECT_EQ(m_errors, 0);
}

TEST_F(PrepareDialogTest, BothWaysShiftMovesDatesEastOfUtcToo)
{
    const std::string winter = "01/15/2026 12:00:00", summer = "07/15/2026 12:00:00";
    AddFolder(m_document.Root(), "w", winter);
    AddFolder(m_document.Root(), "s", summer);
    // With this set, zones east of UTC shift as well: Berlin is one hour ahead in January and two
    // in July, so noon becomes 11:00 and 10:00.
    m_settings.shiftBothWays = true;
    m_settings.fileSystem = -1;
    struct Case {
        const char* zone;
        const char* winterTime;
        const char* summerTime;
    } cases[] = {
        {"America/New_York", "17:0:0", "16:0:0"},
        {"Europe/Berlin", "11:0:0", "10:0:0"},
        {"UTC", "12:0:0", "12:0:0"},
    };
    for (const Case& c : cases) {
        ZoneGuard zone(c.zone);
        const std::vector<std::string> calls = Run();
        EXPECT_NE(Find(calls, "SetFileTimes(\\w").find(std::string("2026-1-15 ") + c.winterTime), std::string::npos)
            << c.zone << " " << Find(calls, "SetFileTimes(\\w");
        EXPECT_NE(Find(calls, "SetFileTimes(\\s").find(std::string("2026-7-15 ") + c.summerTime), std::string::npos)
            << c.zone << " " << Find(calls, "SetFileTimes(\\s");
    }
    ZoneGuard zone("Europe/Berlin");
    // The later child goes first, since removing child 0 would move the other one down to its
    // index.
    m_document.Root().Remove(m_document.Root().Child(1));
    m_document.Root().Remove(m_document.Root().Child(0));
    AddFile(m_document.Root(), "a");
    m_settings.dates = cdCompilation;
    m_settings.compilationDate = Encode(2026, 1, 10, 10, 0, 0);
    EXPECT_EQ(Find(Run(), "SetFileTimes"), "SetFileTimes(\\a,2026-1-10 9:0:0,2026-1-10 9:0:0,2026-1-10 9:0:0)");
    // The run stores the shifted date back into the settings. Running again with the same settings
    // would shift it once more, so a caller has to set the date anew.
    EXPECT_EQ(m_settings.compilationDate, Encode(2026, 1, 10, 9, 0, 0));
}

TEST_F(PrepareDialogTest, ShortenedNamesStayUniqueAgainstEverySibling)
{
    // The 59 letters, the "2" and ".mp3" of the first file fill the limit exactly, so it stays as
    // it is. The second is cut to 60 letters plus extension. The third is cut to the same name,
    // and its number replaces the last letter; as the "2" form is already the first file's, it
    // gets "3".
    m_settings.maxChars = 64;
    const std::string base60(60, 'a');
    const std::string base59(59, 'a');
    CompilationElement& root = m_document.Root();
    // A name already as long as the limit that ends like a numbered one.
    AddFile(root, base59 + "2.mp3", 1, "/src/first.mp3");
    AddFile(root, base60 + "0123456789.mp3", 1, "/src/second.mp3");
    AddFile(root, base60 + "9876543210.mp3", 1, "/src/third.mp3");
    // An entry not added from its source: no engine call, no stale error.
    CompilationElement& kept = AddFile(root, "kept.mp3", 1, "/src/kept.mp3");
    // Any engine call for this entry would be wrong here, while "liked" below is added normally
    // and has its priority passed on.
    kept.SetAttribute("parameter", "x");
    CompilationElement& liked = AddFile(root, "liked.mp3", 1, "/src/liked.mp3");
    liked.SetAttribute("priority", "100");
    SetResult("AddFile", 0);
    const std::vector<std::string> calls = Run();
    EXPECT_EQ(Find(calls, "AddFile(/src/first"), "AddFile(/src/first.mp3,\\," + base59 + "2.mp3,0)");
    EXPECT_EQ(Find(calls, "AddFile(/src/second"), "AddFile(/src/second.mp3,\\," + base60 + ".mp3,0)");
    EXPECT_EQ(Find(calls, "AddFile(/src/third"), "AddFile(/src/third.mp3,\\," + base59 + "3.mp3,0)");
    EXPECT_EQ(Find(calls, "AddFile(/src/kept"), "");
    EXPECT_EQ(Find(calls, "SetFileUserParam(\\liked"), "SetFileUserParam(\\liked.mp3,100)");
    EXPECT_EQ(m_errors, 0);

    // The failure of the folder before it is not counted again for it.
    CompilationDocument second;
    // The refused folder leaves an error behind in the engine, and the entry after it makes no
    // AddFile call of its own. Taking the old error for that entry's result would count 2 instead
    // of 1.
    second.Root().Append(NewFolderElement("refused", "", false));
    second.Root().Append(NewFileElement("kept.mp3", "", false, 1, "/src/kept.mp3")).SetAttribute("parameter", "x");
    m_document.LoadFromBytes(second.ToXml(), *std::make_unique<std::string>());
    SetResult("CreateDir", 3);
    Run();
    EXPECT_EQ(m_errors, 1);
}
