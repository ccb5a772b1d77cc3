// Halvetra on emulated recorders: the sessions of a disc burned by Brasko
// (ISO, UDF, ISO+UDF) are browsed and extracted equal to their sources;
// files over damaged blocks are kept with zeros there and named with those
// byte ranges while the others come out whole; names that would climb out
// of the target stay inside it.
#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "tests/disctools/DiscToolKit.h"
#include "tests/testkit/WindowTextsCheck.h"
#include "tools/disc/halvetra/qt/QtHalvetraWindow.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

using namespace DiscToolKit;

namespace {

// The folder answered to every folder question.
class ChosenFolder : public IFileDialogs {
public:
    // An empty answer is enough here, since the tests do no more than extract into folders.
    std::string OpenFile(const FileRequest&) override { return {}; }
    std::string SaveFile(const FileRequest&) override { return {}; }
    std::string ChooseFolder(const std::string&, const std::string&, const std::string&) override { return folder; }
    std::string folder;
};

// The extraction dialog run without a window, its notes kept.
class ExtractNotes : public IExtractView {
public:
    void SetCaption(const std::string&) override {}
    // The caption and headline are dropped. The button's text is kept because it tells a finished
    // run with notes from one still going.
    void SetTexts(const std::string&, const std::string& button) override { this->button = button; }
    // Each call overwrites the last, so after a run this holds the final text, such as "Completed
    // with notes".
    void SetEntryName(const std::string& text) override { name = text; }
    void SetEntryProgress(int, const std::string&) override {}
    void SetTotalProgress(int, int) override {}
    void SetPosition(const std::string&) override {}
    void SetElapsed(const std::string&) override {}
    void SetCancelEnabled(bool) override {}
    void AddNote(const std::string& text) override { notes.push_back(text); }
    void Close() override { closed = true; }
    std::vector<std::string> notes;
    std::string button, name;
    bool closed = false;
};

// Runs the extraction form to its end inside the call, as a modal dialog would, and keeps what the
// form reported. The tests can therefore look at view and the lists as soon as the click that
// started the extraction returns.
class HeadlessExtraction : public IHalvetraDialogs {
public:
    void RunExtract(Tfrm_ExtractAudio& form) override
    {
        // One window extracts several sessions in turn, so notes and the closed flag of the
        // previous run must not carry over.
        view = ExtractNotes();
        // The view is attached before Shown, so that it is in place for whatever the form reports
        // from its first step on.
        form.Attach(view);
        form.Shown();
        // qWaitFor keeps the event loop turning while it waits. A run ends in one of two ways: the
        // form closes its view by itself, or it stays open with notes. Waiting for closing alone
        // would sit out the whole minute in the second case.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.closed || form.CompletedWithNotes(); }, 60000));
        // Copied out because the form belongs to the caller, while the tests read these after
        // RunExtract has returned.
        unreadable = form.UnreadableFiles();
        zeroFilled = form.ZeroFilledFiles();
        withNotes = form.CompletedWithNotes();
        // A run with notes waits for OK.
        EXPECT_EQ(view.closed, !withNotes);
        // Plays the click on the OK button that ends a run with notes. After a run without notes
        // the view is closed already and has to stay so.
        form.CancelClicked();
        EXPECT_TRUE(view.closed);
    }
    void RunVerify(Tfrm_Verify&) override {}
    void RunProperties(Tfrm_EntryProperties&) override {}
    ExtractNotes view;
    std::vector<std::string> unreadable, zeroFilled;
    bool withNotes = false;
};

// The whole program window in the test's process, with the folder question and the extraction
// dialog answered by the members below. A test calls Start, then Open for a session, then
// ExtractAll, and reads the outcome from dialogs.
class HalvetraWindow : public Engine {
public:
    explicit HalvetraWindow(const std::string& folder)
        : Engine(false), presenter(sdk, services, forms, dialogs, folder), window(presenter)
    {
        // The runner needs the window's address, and the window is built last in the initialiser
        // list, so this has to wait for the constructor's body.
        forms = QtFormRunner(&window);
        // From here on a folder question is answered with chosen.folder, without a dialog on the
        // screen.
        services.files = &chosen;
    }
    // The body of the destructor runs before the members go, so the window is hidden while its
    // presenter still exists.
    ~HalvetraWindow() { window.hide(); }

    // Shown, with the disc read and its overview listed.
    bool Start(std::size_t contentItems)
    {
        window.show();
        // The list holds the overview and one item per session: 2 for a disc with one session, 4
        // for three. The count must match exactly, so a session too many also ends in a timeout
        // and false.
        return QTest::qWaitFor([&] { return presenter.ContentItems().size() == contentItems; }, 30000);
    }

    // The session's number serves as its index in the content list, because the overview takes
    // index 0. True means that the tree has entries.
    bool Open(int session)
    {
        presenter.ContentClicked(session);
        return QTest::qWaitFor([this] { return !presenter.Tree().empty(); }, 30000);
    }

    // Everything of the open session into folder.
    void ExtractAll(const std::string& folder)
    {
        fs::create_directories(folder);
        // Set before the click, since the click is what asks for the folder. The extraction then
        // runs through RunExtract, so the files and notes are complete when ExtractAllClicked
        // returns.
        chosen.folder = folder;
        presenter.ExtractAllClicked();
    }

    // The order of these members matters: presenter is given dialogs and window is given
    // presenter, so each is built after what it uses and destroyed before it.
    ChosenFolder chosen;
    HeadlessExtraction dialogs;
    Halvetra::Tfrm_Main presenter;
    QtHalvetraWindow window;
};

// Compares both ways: a file that differs, is absent or is extra gives a non-zero exit code. The
// error stream is joined to the output so that a failed check can print the reason.
CommandResult DiffFolders(const fs::path& expected, const fs::path& actual)
{
    return RunCommand("diff -r " + ShellQuote(expected.string()) + " " + ShellQuote(actual.string()) + " 2>&1");
}

// The first block of each file of the disc's ISO tree, by name.
std::map<std::string, long> HalvetraFileBlocks(const std::string& image)
{
    const CommandResult report =
        RunCommand("xorriso -indev " + ShellQuote(image) + " -find / -type f -exec report_lba -- 2>&1");
    std::map<std::string, long> blocks;
    // The numbers after the colon are the extent's index, first block, block count and file size,
    // then comes the quoted path. Only the first block and the path are captured.
    const std::regex line(R"(File data lba:\s*\d+\s*,\s*(\d+)\s*,\s*\d+\s*,\s*\d+\s*,\s*'([^']*)')");
    for (std::sregex_iterator it(report.output.begin(), report.output.end(), line), end; it != end; ++it) {
        const std::string path = (*it)[2];
        // The folder is cut off, so two files of the same name in different folders would share
        // one entry and the later would win. The names in the tests that use this differ.
        std::string name = path.substr(path.rfind('/') + 1);
        // An ISO tree may hold names in upper case. Lowering them lets the tests look files up by
        // the names they wrote.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        blocks[name] = std::stol((*it)[1]);
    }
    return blocks;
}

class HalvetraTest : public DiscToolTest {};

} // namespace

TEST_F(HalvetraTest, EachSessionOfAThreeSessionDiscExtractsEqualToItsSource)
{
    REQUIRE_TOOLS("diff");
    // Index 0 is the source of session 1, and so on; the loop that builds the expected folders
    // relies on this.
    const fs::path sources[] = {m_dir.Path() / "iso", m_dir.Path() / "udf", m_dir.Path() / "both"};
    Write(sources[0] / "first.txt", "first session\n");
    Write(sources[0] / "Docs" / "a.bin", std::string(70000, 'a'));
    Write(sources[1] / "second.bin", std::string(200000, 's'));
    Write(sources[1] / "Deep" / "er" / "b.txt", "second\n");
    // Three bytes past a whole mebibyte, so the last 2048-byte block is almost empty. An
    // extraction that wrote whole blocks would give a longer file and fail the comparison.
    Write(sources[2] / "third.dat", std::string(1048576 + 3, 't'));
    Write(sources[2] / "More" / "c.txt", "third\n");
    Drive("DVD+R");
    ASSERT_TRUE(Burn(sources[0].string(), "ONE", "ISO", true));
    ASSERT_TRUE(Burn(sources[1].string(), "TWO", "UDF", true));
    ASSERT_TRUE(Burn(sources[2].string(), "THREE", "DATA", true));

    HalvetraWindow halvetra(m_dir.Path());
    // The overview and three sessions make four items.
    ASSERT_TRUE(halvetra.Start(4)) << halvetra.presenter.ContentItems().size();
    EXPECT_EQ(halvetra.window.findChild<QComboBox*>(QStringLiteral("cb_Content"))->count(), 4);
    Snap(halvetra.window, "halvetra-overview");
    for (int session = 1; session <= 3; ++session) {
        SCOPED_TRACE(session);
        ASSERT_TRUE(halvetra.Open(session));
        const fs::path out = m_dir.Path() / ("out" + std::to_string(session));
        halvetra.ExtractAll(out.string());
        // The first note is read only when the check has failed, and then there is at least one.
        EXPECT_TRUE(halvetra.dialogs.view.notes.empty()) << halvetra.dialogs.view.notes.front();
        // A later session carries the files of those before it.
        const fs::path expected = m_dir.Path() / ("expected" + std::to_string(session));
        // Adds up the sources to this session: session 1 expects iso alone, session 2 iso and udf,
        // session 3 all three. Were a name to occur twice, the later session's file would replace
        // the earlier one.
        for (int s = 0; s < session; ++s)
            fs::copy(sources[s], expected, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const CommandResult diff = DiffFolders(expected, out);
        EXPECT_EQ(diff.exitCode, 0) << diff.output;
    }
    Snap(halvetra.window, "halvetra-session");
}

TEST_F(HalvetraTest, DamagedBlocksAreZerosInKeptFilesNamedWithTheirByteRanges)
{
    REQUIRE_TOOLS("xorriso", "diff", "cmp");
    const fs::path source = m_dir.Path() / "src";
    Write(source / "alpha.bin", std::string(70000, 'a'));
    Write(source / "docs" / "beta.txt", std::string(3000, 'b'));
    Write(source / "docs" / "deep" / "gamma.bin", std::string(2 * 1048576 + 5, 'g'));
    Write(source / "delta.txt", "delta\n");
    Drive("DVD+R");
    ASSERT_TRUE(Burn(source.string(), "Check"));
    // Where the files lie is known only after burning, so the damage is placed from a listing of
    // the finished image.
    const std::map<std::string, long> blocks = HalvetraFileBlocks(Image());
    ASSERT_TRUE(blocks.count("alpha.bin") && blocks.count("gamma.bin")) << blocks.size();
    // The same image is put back as a closed disc with unreadable blocks, each line giving a first
    // block and a count. Block 3 of alpha.bin is byte 3 x 2048 = 6144, and one block ends at 8191.
    // Block 600 of gamma.bin is byte 1228800, and two blocks end at 1232895. Both ranges lie
    // inside their files.
    Drive("DVD+R", "closed",
          "unreadable = " + std::to_string(blocks.at("alpha.bin") + 3) +
              " 1\nunreadable = " + std::to_string(blocks.at("gamma.bin") + 600) + " 2\n");

    HalvetraWindow halvetra(m_dir.Path());
    ASSERT_TRUE(halvetra.Start(2));
    ASSERT_TRUE(halvetra.Open(1));
    const fs::path out = m_dir.Path() / "out";
    halvetra.ExtractAll(out.string());
    std::vector<std::string> named = halvetra.dialogs.zeroFilled;
    // Sorted because the order in which files are extracted is not what is tested.
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{"\\alpha.bin", "\\docs\\deep\\gamma.bin"}));
    // A file kept with zeros is reported as zero-filled and must not be listed as unreadable too.
    EXPECT_TRUE(halvetra.dialogs.unreadable.empty());
    EXPECT_TRUE(halvetra.dialogs.withNotes);
    EXPECT_EQ(halvetra.dialogs.view.name, "Completed with notes");
    EXPECT_EQ(halvetra.dialogs.view.button, "OK");
    std::vector<std::string> notes = halvetra.dialogs.view.notes;
    std::sort(notes.begin(), notes.end());
    // The list must match as a whole, so beta.txt and delta.txt, which have no damage, may not be
    // named at all. The end of each range is its last bad byte, not the one after.
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "Kept with unreadable bytes zeroed: \"\\alpha.bin\" (bytes 6144-8191)",
                         "Kept with unreadable bytes zeroed: \"\\docs\\deep\\gamma.bin\" (bytes 1228800-1232895)",
                     }));
    // The sources with those bytes zeroed are what cmp must find.
    const auto zero = [](const fs::path& file, std::size_t from, std::size_t count) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Closed before the same path is written again.
        in.close();
        bytes.replace(from, count, std::string(count, '\0'));
        Write(file, bytes);
    };
    // The sources can be altered now, as the disc was burned and extracted before. They become the
    // expected result, with the same ranges as in the notes.
    zero(source / "alpha.bin", 6144, 2048);
    zero(source / "docs" / "deep" / "gamma.bin", 1228800, 4096);
    // cmp checks the two damaged files first, because on a failure it tells the first differing
    // byte. The diff after it covers the whole tree.
    for (const char* file : {"alpha.bin", "docs/deep/gamma.bin"}) {
        const CommandResult cmp = RunCommand("cmp " + ShellQuote((source / file).string()) + " " +
                                             ShellQuote((out / file).string()) + " 2>&1");
        EXPECT_EQ(cmp.exitCode, 0) << file << ": " << cmp.output;
    }
    const CommandResult diff = DiffFolders(source, out);
    EXPECT_EQ(diff.exitCode, 0) << diff.output;
}

TEST_F(HalvetraTest, NamesThatClimbOutOfTheTargetAreExtractedInsideIt)
{
    REQUIRE_TOOLS("xorriso");
    const fs::path source = m_dir.Path() / "src";
    // Its name and version, ABCDEFGH.TXT;1, take 14 bytes, the exact length of the climbing name
    // put in its place later.
    Write(source / "ABCDEFGH.TXT", std::string(100, 'e'));
    Write(source / "KEEP.TXT", std::string(200, 'k'));
    Write(source / "DIR" / "INNERFIL.TXT", std::string(300, 'i'));
    const std::string image = Image();
    // Without Rock Ridge the names come from the plain ISO 9660 records, the ones changed below.
    const CommandResult made = RunCommand("xorriso -outdev " + ShellQuote(image) + " -rockridge off -map " +
                                          ShellQuote(source.string()) + " / 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // Plain ISO 9660 names rewritten in place: one climbs two folders up,
    // one inside a folder is "..".
    std::string bytes = TempDir::Read(image);
    const std::size_t climbing = bytes.find("ABCDEFGH.TXT;1"), inner = bytes.find("INNERFIL.TXT;1");
    ASSERT_NE(climbing, std::string::npos);
    ASSERT_NE(inner, std::string::npos);
    // Old and new name are both 14 bytes, so the record keeps its length and nothing after it
    // moves.
    bytes.replace(climbing, 14, "../../ESCA.T;1");
    // In a directory record the byte before the name holds the name's length. Lowered from 14 to
    // 2, it makes the name just the two dots written next; the leftover characters stay in the
    // record without belonging to the name.
    bytes[inner - 1] = 2;
    bytes.replace(inner, 2, "..");
    Write(image, bytes);
    Drive("DVD+R", "closed");

    HalvetraWindow halvetra(m_dir.Path());
    ASSERT_TRUE(halvetra.Start(2));
    ASSERT_TRUE(halvetra.Open(1));
    // Deep enough that two folders up is still inside the test's folder: a climbing file would
    // land in a, where the search below finds it.
    const fs::path out = m_dir.Path() / "a" / "b" / "out";
    halvetra.ExtractAll(out.string());
    std::vector<std::string> outside;
    // Looks for files anywhere in the test's folder except in the target, in the source, directly
    // at the top, where the image lies, and under a config folder. The slash added to out and
    // source keeps a folder whose name merely starts the same from being passed over.
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.Path()))
        if (entry.is_regular_file() && entry.path().string().rfind(out.string() + "/", 0) != 0 &&
            entry.path().string().rfind((source / "").string(), 0) != 0 && entry.path().parent_path() != m_dir.Path() &&
            entry.path().string().find("/config/") == std::string::npos)
            outside.push_back(entry.path().string());
    EXPECT_EQ(outside, std::vector<std::string>{}) << "nothing outside the chosen folder";
    EXPECT_TRUE(fs::is_regular_file(out / "KEEP.TXT"));
    // The climbing name is kept as one plain file name: each slash became an underscore and the
    // version ;1 was dropped.
    EXPECT_TRUE(fs::is_regular_file(out / ".._.._ESCA.T"));
}

TEST_F(HalvetraTest, ProgramStartsOnEmulatedDrives)
{
    Drive("none");
    ExpectProgramStarts(HALVETRA_PROGRAM);
}

TEST_F(HalvetraTest, WindowCarriesItsKeysTextsAndObjects)
{
    Drive("none");
    HalvetraWindow halvetra(m_dir.Path());
    halvetra.window.show(); // the texts come with the first showing
    ExpectWindowTexts("Halvetra", halvetra.window, {halvetra.presenter.Actions().Texts(halvetra.services)});
}

// A drive listed after the box was first laid out gets its whole name in sight.
TEST_F(HalvetraTest, DriveBoxWidensForADriveListedLater)
{
    Drive("none");
    HalvetraWindow halvetra(m_dir.Path());
    auto* drive = halvetra.window.findChild<QComboBox*>(QStringLiteral("cb_Drive"));
    // Called for its effect, not its result: the box works out its width while the long name is
    // not yet in it, as it would at a first layout.
    drive->sizeHint();
    const QString name = QStringLiteral("E: KORVANE EXAMPLE DVD WRITER");
    {
        // Adding an item can change the current one, and that signal would start reading the
        // drive. The block around it ends the silence before the width is checked.
        const QSignalBlocker quiet(drive); // no engine to read the drive with
        drive->addItem(name);
    }
    // Strictly wider than the text, as the frame and the arrow need room beside it.
    EXPECT_GT(drive->sizeHint().width(), drive->fontMetrics().horizontalAdvance(name));
}
