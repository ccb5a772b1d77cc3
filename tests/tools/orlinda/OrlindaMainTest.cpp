// Orlinda's main presenter over the fake engine: opening data and audio
// images, the failures, the list and its navigation, extraction, verifying
// and the settings.
#include "tests/tools/orlinda/OrlindaFakes.h"

using namespace Quorvex;
using namespace OrlindaFakes;

namespace {

using Strings = std::vector<std::string>;

// Takes the direct children alone, in the node's own order; a folder without subfolders gives an
// empty list.
std::vector<std::string> ChildCaptions(const FolderNode& node)
{
    std::vector<std::string> names;
    for (const FolderNode& child : node.children)
        names.push_back(child.caption);
    return names;
}

} // namespace

TEST_F(OrlindaTest, DataImageShowsItsFolderTreeAndRootList)
{
    DataDisc();
    Start();
    // The file holds a single "x" and merely has to exist: the names and sizes checked below come
    // from the fake engine.
    const std::string image = MakeFile("disc.iso");
    m_orlinda->OpenImage(image);

    ASSERT_EQ(m_view.tree.size(), 1u);
    EXPECT_EQ(m_view.tree[0].caption, "FAKE_VOLUME") << "the ISO label; the track names no UDF";
    EXPECT_EQ(ChildCaptions(m_view.tree[0]), Strings{"sub"}) << "the folder named \".\" is no folder to walk";
    EXPECT_EQ(ChildCaptions(m_view.tree[0].children[0]), Strings{"deeper"});
    EXPECT_FALSE(m_view.audio);

    EXPECT_EQ(m_view.Captions(), (Strings{"sub", "a.txt"})) << "folders first";
    // The 50 bytes include the files in "deeper", not just b.bin.
    EXPECT_EQ(m_view.entries[0].columns[ecSize], "50") << "the folder counts everything below it";
    EXPECT_EQ(m_view.entries[0].columns[ecPath], "\\sub");
    EXPECT_EQ(m_view.entries[1].columns[ecPath], "\\a.txt");
    EXPECT_EQ(m_view.entries[1].columns[ecType], "File a.txt");
    // The size covers the whole image, 50 bytes under "sub" and 10 in a.txt, while the counts
    // cover just the two entries of the root list.
    EXPECT_EQ(m_view.totals, "Total size: 60 bytes (Files: 1, Folders: 1) ");
    EXPECT_EQ(m_view.status, "\\");
    EXPECT_EQ(m_view.caption, "Unpack ISO [" + image + "] - Korvane");
    EXPECT_TRUE(m_view.Enabled(OrlindaActions::kExtractAll));
    EXPECT_TRUE(m_view.Enabled(OrlindaActions::kClose));
    EXPECT_FALSE(m_view.Enabled(OrlindaActions::kExtract)) << "nothing selected yet";

    // Everything is selected before closing, so the checks below also show that a leftover
    // selection does not keep extraction enabled.
    m_orlinda->SelectAllClicked();
    m_orlinda->CloseImage();
    EXPECT_TRUE(m_view.tree.empty());
    EXPECT_TRUE(m_view.entries.empty());
    EXPECT_EQ(m_view.caption, "Unpack ISO - Korvane");
    // With no image open nothing can be extracted or verified.
    using namespace OrlindaActions;
    for (const char* name : {kClose, kExtract, kExtractAll, kVerify, kPopupExtract, kPopupExtractAll, kPopupVerify})
        EXPECT_FALSE(m_view.Enabled(name)) << name;
    // The handler is called directly, past the disabled button, so it has to refuse by itself when
    // no image is open.
    m_orlinda->ExtractAllClicked();
    EXPECT_TRUE(m_fakes.files.asked.empty()) << "no folder is asked for";
    EXPECT_EQ(m_dialogs.extracted.size(), 0u);
}

TEST_F(OrlindaTest, FailuresNameTheStageAndLoadOnceMore)
{
    DataDisc();
    Start();
    m_orlinda->OpenImage(m_dir.File("missing.iso"));
    EXPECT_TRUE(m_fakes.messages.shown.empty()) << "a path that does not exist does nothing";

    // A sheet's data files are those its FILE lines name: the engine takes
    // it by its BIN name, which no file needs to have.
    MakeFile("disc.CUE");
    m_orlinda->OpenImage(m_dir.File("disc.CUE"));
    // Other messages may appear for this sheet; the loop rules out just the complaint about a
    // missing file.
    for (const std::string& shown : m_fakes.messages.shown)
        EXPECT_EQ(shown.find("The image file is not found."), std::string::npos) << shown;

    m_fakes.messages.shown.clear();
    MakeFile("disc.bin");
    // The engine's result 23 turns up as 223 in the message, so the number tells the failed step
    // as well as the engine's own code.
    SetResult("GetMediumInformation", 23);
    m_orlinda->OpenImage(m_dir.File("disc.CUE"));
    ASSERT_EQ(m_fakes.messages.shown.size(), 2u) << "the failed load is tried once more after re-activation";
    EXPECT_EQ(m_fakes.messages.shown[0].rfind("Error 223 - ", 0), 0u) << m_fakes.messages.shown[0];
    // Last gives an empty string when there was no such call, so this proves that a path did reach
    // the engine.
    EXPECT_NE(Last(Calls(), "SetImageFilePath"), "");
    bool reactivated = false;
    // rfind with position 0 matches at the start of the text or not at all, which makes it a
    // prefix test.
    for (const std::string& call : Calls())
        reactivated = reactivated || call.rfind("DeInitialize", 0) == 0;
    EXPECT_TRUE(reactivated);
    EXPECT_FALSE(m_view.Enabled(OrlindaActions::kClose));
}

TEST_F(OrlindaTest, AudioImageListsTracksNamedFromItsCueSheet)
{
    AudioDisc(12);
    Start();
    // The sheet shares its base name with the image and lies beside it, and the presenter finds it
    // without being told. Its first TITLE belongs to the disc and must not name track 1.
    MakeFile("album.cue", "TITLE \"Album\"\nFILE \"album.bin\" BINARY\n  TRACK 02 AUDIO\n    TITLE \"Song\"\n"
                          "    PERFORMER \"Band\"\n  TRACK 03 AUDIO\n");
    m_orlinda->OpenImage(MakeFile("album.bin"));

    ASSERT_EQ(m_view.entries.size(), 12u);
    EXPECT_TRUE(m_view.audio);
    EXPECT_EQ(m_view.tree[0].caption, "Audio CD");
    EXPECT_EQ(m_view.entries[0].caption, "Track 01.wav");
    EXPECT_EQ(m_view.entries[1].caption, "Band - Song.wav");
    EXPECT_EQ(m_view.entries[1].columns[ecSize], std::to_string(150 * 2352));
    // "(Files: 12) " is 12 characters long, so finding it at size - 12 means that the text ends
    // with it.
    EXPECT_EQ(m_view.totals.find("(Files: 12) "), m_view.totals.size() - 12) << m_view.totals;

    m_orlinda->SelectionChanged(1, true);
    EXPECT_TRUE(m_view.Enabled(OrlindaActions::kExtract));
    EXPECT_FALSE(m_view.Enabled(OrlindaActions::kVerify)) << "no verifying of audio tracks";
    // An empty path would mean the root of a data image; for audio the call must leave the tracks
    // alone.
    m_orlinda->TreeChanged({});
    EXPECT_EQ(m_view.entries.size(), 12u) << "the tree does not refill the track list";
}

TEST_F(OrlindaTest, ListNavigatesFoldersAndBack)
{
    DataDisc();
    Start();
    m_orlinda->OpenImage(MakeFile("disc.iso"));
    m_orlinda->SelectionChanged(0, true); // "sub"
    EXPECT_EQ(m_view.totals, "Selected: 50 bytes (Folders: 1) ");
    // Activating the selected folder moves the tree along with the list, so both are checked.
    m_orlinda->ListActivated();
    EXPECT_EQ(m_view.treePath, Strings{"sub"});
    EXPECT_EQ(m_orlinda->CurrentPath(), "\\sub\\");
    EXPECT_EQ(m_view.Captions(), (Strings{"deeper", "b.bin"}));
    EXPECT_EQ(m_view.entries[1].columns[ecPath], "\\sub\\b.bin");

    // The click refills the list, and the parent entry ".." now stands in front of the folders.
    m_orlinda->ColumnClicked(1);
    EXPECT_EQ(m_view.Captions(), (Strings{"..", "deeper", "b.bin"}));
    // Going up puts the cursor on the folder just left and selects it, so the user keeps their
    // place.
    m_orlinda->BackspacePressed();
    EXPECT_EQ(m_orlinda->CurrentPath(), "\\");
    EXPECT_TRUE(m_view.treePath.empty());
    // Checked before the casts below, since -1 for no current entry would turn into a huge index.
    ASSERT_GE(m_view.current, 0);
    EXPECT_EQ(m_view.entries[static_cast<std::size_t>(m_view.current)].caption, "sub");
    EXPECT_TRUE(m_view.entries[static_cast<std::size_t>(m_view.current)].selected);
}

TEST_F(OrlindaTest, ExtractionAsksBeforeOverwritingAndStopsAtARefusal)
{
    DataDisc();
    Start();
    m_orlinda->OpenImage(MakeFile("disc.iso"));
    const std::string out = m_dir.File("out");
    // The folder is made in advance so that extracting "sub" has something to ask about.
    std::filesystem::create_directories(out + "/sub");
    m_fakes.files.answers = {out};

    // "sub" exists: No skips it, "a.txt" is imported, its end closes the run.
    ExtractView view;
    m_fakes.messages.answer = MessageAnswer::No;
    // The script plays the dialog's whole life: attach, show, let the timer start the run, then
    // report the engine's end. The skipped folder starts no job, so a single JobDone is enough.
    m_dialogs.extract = [&](Tfrm_ExtractAudio& form) {
        form.Attach(view);
        form.Shown();
        m_fakes.timers.Fire(10);
        JobDone();
    };
    m_orlinda->SelectAllClicked();
    m_orlinda->ExtractSelectedClicked();
    EXPECT_EQ(m_fakes.files.acceptTexts, std::vector<std::string>{"Select"}) << "the picker's confirm button";
    ASSERT_EQ(m_fakes.messages.shown.size(), 1u);
    EXPECT_EQ(m_fakes.messages.shown[0], "Folder with following name already exists.\r\r\"sub\"\r\rOverwrite?");
    EXPECT_EQ(Last(Calls(), "ImportFile"), "ImportFile(7,\\a.txt," + out + ")");
    EXPECT_EQ(view.closed, 1);
    // Each entry takes 100 steps of the total bar, and the skipped one keeps its share, so two
    // entries make 200.
    EXPECT_EQ(view.total.second, 200);
    EXPECT_EQ(m_orlinda->ExtractFolder(), out);

    // Cancel in the question ends the run before anything is imported.
    ClearLog();
    m_fakes.messages.answer = MessageAnswer::Cancel;
    ExtractView cancelled;
    // No JobDone is sent here: the run has to close the dialog by itself after Cancel.
    m_dialogs.extract = [&](Tfrm_ExtractAudio& form) {
        form.Attach(cancelled);
        form.Shown();
        m_fakes.timers.Fire(10);
    };
    m_orlinda->ExtractAllClicked();
    // An empty string means that no import was logged since ClearLog.
    EXPECT_EQ(Last(Calls(), "ImportFile"), "");
    EXPECT_EQ(cancelled.closed, 1);

    // A refused import ends the run: the next entry is not started.
    ClearLog();
    // Without the folder no overwrite question comes up, so the refused import is the one message
    // left to compare. The folder is empty, because the fake engine writes no files, and remove
    // therefore succeeds.
    std::filesystem::remove(out + "/sub");
    SetResult("ImportFile", 5);
    m_fakes.messages.shown.clear();
    ExtractView refused;
    m_dialogs.extract = [&](Tfrm_ExtractAudio& form) {
        form.Attach(refused);
        form.Shown();
        m_fakes.timers.Fire(10);
    };
    m_orlinda->ExtractAllClicked();
    EXPECT_EQ(m_fakes.messages.shown, Strings{"Unable to save data (error 5)."});
    int imports = 0;
    // The opening bracket belongs to the prefix, so calls whose names merely begin the same way
    // are not counted.
    for (const std::string& call : Calls())
        imports += call.rfind("ImportFile(", 0) == 0 ? 1 : 0;
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(refused.closed, 1);
}

TEST_F(OrlindaTest, ProgressAddsFinishedEntriesToTheTotalBar)
{
    DataDisc();
    Start();
    m_orlinda->OpenImage(MakeFile("disc.iso"));
    const std::string out = m_dir.File("out");
    std::filesystem::create_directories(out);
    ExtractView view;
    m_dialogs.extract = [&](Tfrm_ExtractAudio& form) {
        form.Attach(view);
        form.Shown();
        m_fakes.timers.Fire(10);
        m_sdk->Events().OnJobDone.Get()(*m_sdk); // the first entry ends
        // The finished first entry stands for 100 and the second adds 40.7 with its fraction cut
        // off, giving 140 of 200; rounding would give 141.
        m_sdk->Events().OnProcess.Get()(*m_sdk, 40.7f, 0, 0, 0, 0);
        EXPECT_EQ(view.total, (std::pair<int, int>{140, 200}));
        EXPECT_EQ(view.position, "2 of 2");
        // One firing of the one-second timer counts as one elapsed second.
        m_fakes.timers.Fire(1000);
        EXPECT_EQ(view.elapsed, "Time elapsed:  00:00:01");
        m_sdk->Events().OnJobDone.Get()(*m_sdk);
    };
    m_fakes.files.answers = {out};
    m_orlinda->ExtractAllClicked();
    EXPECT_EQ(view.closed, 1);
    EXPECT_FALSE(m_sdk->Events().OnJobDone.Assigned()) << "the dialog lets go of the engine's events";
}

TEST_F(OrlindaTest, TracksNeverOverwriteAndNamesStayInTheFolder)
{
    AudioDisc(5);
    Start();
    MakeFile("album.cue", "REM\n  TRACK 04 AUDIO\n    TITLE \"../../escape\"\n  TRACK 05 AUDIO\n");
    m_orlinda->OpenImage(MakeFile("album.bin"));
    const std::string out = m_dir.File("out");
    std::filesystem::create_directories(out);
    // Both "Track 05.wav" and its first numbered variant are taken, so the next free name is
    // "Track 05(2).wav".
    std::ofstream(out + "/Track 05.wav") << "old";
    std::ofstream(out + "/Track 05(1).wav") << "old";
    // Rows count from 0, so 3 and 4 are tracks 4 and 5.
    m_orlinda->SelectionChanged(3, true);
    m_orlinda->SelectionChanged(4, true);
    ExtractView view;
    m_dialogs.extract = [&](Tfrm_ExtractAudio& form) {
        form.Attach(view);
        form.Shown();
        m_fakes.timers.Fire(10);
        JobDone();
        JobDone();
    };
    m_fakes.files.answers = {out};
    m_orlinda->ExtractSelectedClicked();
    std::vector<std::string> saves;
    for (const std::string& call : Calls())
        if (call.rfind("SaveTrackToFile", 0) == 0)
            saves.push_back(call);
    ASSERT_EQ(saves.size(), 2u);
    // The slashes of the title became underscores, so the name can no longer lead out of the
    // chosen folder.
    EXPECT_NE(saves[0].find("-2,4," + out + "/.._.._escape.wav"), std::string::npos) << saves[0];
    EXPECT_NE(saves[1].find("-2,5," + out + "/Track 05(2).wav"), std::string::npos) << saves[1];
    // The note is about the name that had to be made safe; counting up to a free name leaves none.
    ASSERT_EQ(view.notes.size(), 1u);
    EXPECT_NE(view.notes[0].find(".._.._escape.wav"), std::string::npos);
}

TEST_F(OrlindaTest, VerifyLogsFilesByFolderInColour)
{
    DataDisc();
    Start();
    m_orlinda->OpenImage(MakeFile("disc.iso"));
    m_orlinda->SelectAllClicked();
    struct Line {
        std::string text;
        std::uint32_t color;
        // Comparing the two vectors of lines below needs this operator, and both text and colour
        // take part.
        bool operator==(const Line&) const = default;
    };
    class LogView : public IVerifyView {
    public:
        void SetCaption(const std::string&) override {}
        void AddLine(const std::string& text, std::uint32_t color) override { lines.push_back({text, color}); }
        void SetName(const std::string&) override {}
        void SetFiles(const std::string& text) override { files = text; }
        void SetErrors(const std::string& text) override { errors = text; }
        void SetButton(const std::string& text, bool, bool) override { button = text; }
        void Close() override {}
        std::vector<Line> lines;
        std::string files, errors, button;
    } view;
    // The script sends the engine's events by hand, in two jobs: one for the selected folder "sub"
    // and one for a.txt.
    m_dialogs.verify = [&](Tfrm_Verify& form) {
        form.Attach(view);
        form.Shown();
        m_fakes.timers.Fire(1);
        TQuorvexEvents& events = m_sdk->Events();
        events.OnStartVerify.Get()(*m_sdk);
        // No event says that a file is good. Its OK line is written when the next file starts or
        // the job ends without an error for it.
        events.OnVerifyFile.Get()(*m_sdk, u"\\sub\\b.bin");
        events.OnVerifyFile.Get()(*m_sdk, u"\\sub\\deeper\\c");
        // A file's one verdict comes at the end of its reading.
        events.OnVerifyFile.Get()(*m_sdk, u"\\sub\\deeper\\d");
        // The error is this file's verdict, so the end of the job right after it must not add an
        // OK line.
        events.OnVerifyError.Get()(*m_sdk, u"\\sub\\deeper\\d", u"Read error");
        events.OnJobDone.Get()(*m_sdk);
        events.OnStartVerify.Get()(*m_sdk);
        events.OnVerifyFile.Get()(*m_sdk, u"\\a.txt");
        events.OnJobDone.Get()(*m_sdk);
    };
    m_orlinda->VerifyClicked();
    // A heading appears when the folder changes, with an empty line closing the folder before. The
    // failed file is logged with its full path, so its line makes sense on its own.
    const std::vector<Line> expected = {
        {"sub\\", VerifyColor::Heading},
        {"b.bin... OK", VerifyColor::Good},
        {"", VerifyColor::Good},
        {"sub\\deeper\\", VerifyColor::Heading},
        {"c... OK", VerifyColor::Good},
        {"sub\\deeper\\d... Read error", VerifyColor::Failed},
        // A new job starts with no folder, so a root file gets no heading.
        {"a.txt... OK", VerifyColor::Good},
        {"", VerifyColor::Closing},
        {"Done.", VerifyColor::Closing},
    };
    EXPECT_EQ(view.lines, expected);
    // Files from both jobs are added up, b.bin, c, d and a.txt, and the failed one counts too.
    EXPECT_EQ(view.files, "Files: 4");
    EXPECT_EQ(view.errors, "Errors: 1");
    EXPECT_EQ(view.button, "OK");
}

TEST_F(OrlindaTest, CommandLineExtractsEverythingAndCloses)
{
    DataDisc();
    // Neither "new" nor "folder" exists yet; the run has to create both.
    const std::string out = m_dir.File("new/folder");
    ExtractView view;
    // The script is set before Start, since the extraction runs within that call. It sends two
    // JobDone events, one for each entry of the root.
    m_dialogs.extract = [&](Tfrm_ExtractAudio& form) {
        form.Attach(view);
        form.Shown();
        m_fakes.timers.Fire(10);
        JobDone();
        JobDone();
    };
    Start({MakeFile("disc.iso"), out, "-x"});
    EXPECT_TRUE(std::filesystem::is_directory(out));
    EXPECT_EQ(m_dialogs.extracted.size(), 1u);
    EXPECT_EQ(view.total.second, 200);
    // This is the main window, which a command-line run closes without a click.
    EXPECT_EQ(m_view.closed, 1);
    EXPECT_EQ(m_orlinda->ExitCode(), 0);
}

// Files kept with zeros or left out are notes: a watched run ends
// "Completed with notes" and waits for OK; a command-line run closes and
// does not exit 0.
TEST_F(OrlindaTest, ARunWithNotesEndsCompletedWithNotes)
{
    DataDisc();
    // Both ways of running share the fixture, so the second Start replaces the first presenter,
    // while the output folders stay apart.
    for (const bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine ? "command line" : "window");
        const std::string out = m_dir.File(commandLine ? "cli" : "window");
        std::filesystem::create_directories(out);
        ExtractView view;
        m_dialogs.extract = [&](Tfrm_ExtractAudio& form) {
            form.Attach(view);
            form.Shown();
            m_fakes.timers.Fire(10);
            TQuorvexEvents& events = m_sdk->Events();
            // The engine's path begins with two backslashes and the note shows one. A text naming
            // bytes means that the file was kept with those zeroed; the other text means that it
            // was not saved.
            events.OnVerifyError.Get()(*m_sdk, u"\\\\sub\\b.bin", u"bytes 2048-4095");
            JobDone();
            events.OnVerifyError.Get()(*m_sdk, u"\\\\a.txt", u"Reading error");
            JobDone();
            // After the last job a command-line run has closed itself, while a watched one stays
            // open so that the notes can be read.
            EXPECT_EQ(view.closed, commandLine ? 1 : 0);
            EXPECT_TRUE(form.CompletedWithNotes());
            // The same button now serves as OK and closes the watched dialog. In the command-line
            // run it is already closed, and the count must stay at 1.
            form.CancelClicked();
            EXPECT_EQ(view.closed, 1);
        };
        if (commandLine) {
            Start({MakeFile("disc.iso"), out, "-x"});
            // The run reached its end, yet 1 tells a calling script that some data is incomplete.
            EXPECT_EQ(m_orlinda->ExitCode(), 1);
        } else {
            Start();
            m_orlinda->OpenImage(MakeFile("disc.iso"));
            m_fakes.files.answers = {out};
            m_orlinda->ExtractAllClicked();
            EXPECT_EQ(view.caption, "Completed with notes");
            EXPECT_EQ(view.names.back(), "Completed with notes");
        }
        EXPECT_EQ(view.notes, (std::vector<std::string>{
                                  "Kept with unreadable bytes zeroed: \"\\sub\\b.bin\" (bytes 2048-4095)",
                                  "Not saved, unreadable: \"\\a.txt\" (Reading error)",
                              }));
    }
}

TEST_F(OrlindaTest, WindowStateIsWrittenToItsSection)
{
    Start();
    m_view.state.maximized = true;
    m_view.state.treeWidth = 222;
    m_orlinda->Closing();
    // The file is read back through a settings object of its own, so the test sees what was really
    // written and not what the presenter remembers.
    TSettingsFile settings(m_fakes.services.settingsPath);
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.ReadInteger("Orlinda", "Treeview", 0), 222);
    EXPECT_TRUE(settings.ReadBool("Orlinda", "Maximized", false));
    // The default comes back, so the height was not written at all; the tree width and the
    // maximized flag were.
    EXPECT_EQ(settings.ReadString("Orlinda", "Height", "absent"), "absent") << "a maximized window keeps its size";

    m_view.state.maximized = false;
    m_orlinda->Closing();
    // The new presenter loads the file that the second Closing wrote, where the maximized flag has
    // gone from true to false.
    Start();
    EXPECT_EQ(m_view.settings.height, 680);
    EXPECT_EQ(m_view.settings.columns[3], 120);
    EXPECT_FALSE(m_view.settings.maximized);
}
