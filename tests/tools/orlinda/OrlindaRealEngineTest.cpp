// Orlinda over the real engine library and its image device: images made
// by other programs are opened, extracted whole from the command line and
// compared byte for byte with what those programs extract themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/IsoinfoListing.h"
#include "tests/testkit/RandomBytes.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/TestData.h"
#include "tests/tools/orlinda/OrlindaFakes.h"

namespace fs = std::filesystem;
using namespace Quorvex;
using namespace OrlindaFakes;

namespace {

// Each test puts an image or cue sheet in a temporary folder, mostly made with xorriso or bchunk,
// and hands it to ExtractFromCommandLine, which builds the main form and fires its start timer.
// The form then asks for the extraction dialog through m_dialogs, and the callback set in SetUp
// plays that dialog, pumping the shared dispatcher until the view is closed. The extraction is
// therefore over when the helper returns, and the tests go straight on to the list shown, the exit
// code and the files on disk. The form refers to the engine wrapper, the fakes and the views of
// the fixture, so TearDown has to take it down first.
class OrlindaOnRealEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both settings locations point into m_work, so a run neither reads nor changes the
        // settings of the user who starts the tests.
        m_fakes.system.appData = m_work.File("config");
        m_fakes.services.settingsPath = m_work.File("config/Korvane/Korvane/korvane.ini");
        // The wrapper gets the same dispatcher that the dialog callbacks pump, so what the engine
        // posts to it is handled on the test's thread inside PumpUntil.
        m_sdk = std::make_unique<TQuorvexSDK>(m_dispatcher);
        m_sdk->SetDLLName(KESTROM_LIBRARY);
        // Plays the modal dialog: the view is attached before Shown so that the form has somewhere
        // to write, and the timer then starts the work.
        m_dialogs.extract = [this](Tfrm_ExtractAudio& form) {
            form.Attach(m_extractView);
            form.Shown();
            m_fakes.timers.Fire(10);
            // The view counts its closings and nothing here sets the count back. A second
            // extraction in one test would find the condition already true and would not wait.
            m_dispatcher->PumpUntil([this] { return m_extractView.closed > 0; });
        };
    }
    void TearDown() override
    {
        // The form holds a reference to *m_sdk, so it goes before the wrapper is switched off and
        // destroyed.
        m_orlinda.reset();
        if (m_sdk->Active())
            m_sdk->SetActive(false);
        m_sdk.reset();
    }

    // Starts Orlinda with an image and an output folder, as from the command line.
    void ExtractFromCommandLine(const std::string& image, const std::string& out)
    {
        // The last argument places the form's own working folder inside m_work as well.
        m_orlinda = std::make_unique<Orlinda::Tfrm_Main>(*m_sdk, m_fakes.services, m_runner, m_dialogs,
                                                         std::vector<std::string>{image, out}, m_work.Path().string());
        // The view has to be attached before Created and Shown, which may already write to it.
        m_orlinda->AttachView(m_view);
        m_orlinda->Created();
        m_orlinda->Shown();
        m_fakes.timers.Fire(10);
    }

    std::shared_ptr<OwnerThreadDispatcher> m_dispatcher = std::make_shared<OwnerThreadDispatcher>();
    std::unique_ptr<TQuorvexSDK> m_sdk;
    FormFakes::Services m_fakes;
    // Built from m_fakes.timers, so m_fakes must stay declared above it: members are initialised
    // in the order of their declaration.
    FormFakes::Runner m_runner{m_fakes.timers};
    Dialogs m_dialogs;
    View m_view;
    ExtractView m_extractView;
    std::unique_ptr<Orlinda::Tfrm_Main> m_orlinda;
    // m_source holds what goes onto the image, m_work the image, the settings and the output.
    // Keeping them apart stops xorriso from packing the image into itself.
    TempDir m_source, m_work;
};

} // namespace

TEST_F(OrlindaOnRealEngine, IsoWithJolietAndRockRidgeExtractsAsXorrisoDoes)
{
    REQUIRE_TOOLS("xorriso", "diff");
    WriteRandomFile(m_source.Path() / "top.bin", 70000, 1);
    // 3 * 1048576 + 5 gives 3145733 bytes, so the file ends five bytes past a whole mebibyte and
    // the last read is a short one.
    WriteRandomFile(m_source.Path() / "large.bin", 3 * 1048576 + 5, 5); // more than one read
    // 3 * 2048 + 17 gives 6161 bytes: three whole sectors and 17 bytes of a fourth. The padding
    // behind them must not reach the extracted file.
    WriteRandomFile(m_source.Path() / "Folder" / "Inner" / "data.bin", 3 * 2048 + 17, 2);
    WriteRandomFile(m_source.Path() / "Folder" / "Long name with spaces.txt", 2048, 3);
    WriteRandomFile(m_source.Path() / "empty", 0, 4);
    // Holds no file, so it appears in the output only if folders are created for their own sake;
    // diff -r reports it otherwise.
    fs::create_directories(m_source.Path() / "Folder" / "Empty");
    const std::string image = m_work.File("made.iso");
    // -J and -R write Joliet and Rock Ridge names side by side, and -V sets the volume label that
    // the tree's root must show.
    const CommandResult made = RunCommand("xorriso -as mkisofs -J -R -V ORLINDA_TEST -o " + ShellQuote(image) + " " +
                                          ShellQuote(m_source.Path().string()) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;

    // Neither "out" nor "here" exists yet, so the extraction has to create both levels.
    const std::string out = m_work.File("out/here");
    ExtractFromCommandLine(image, out);
    ASSERT_EQ(m_view.tree.size(), 1u) << (m_fakes.messages.shown.empty() ? "" : m_fakes.messages.shown[0]);
    EXPECT_EQ(m_view.tree[0].caption, "ORLINDA_TEST");
    // Just the root's own entries are listed, the folder before the files and the files by name.
    EXPECT_EQ(m_view.Captions(), (std::vector<std::string>{"Folder", "empty", "large.bin", "top.bin"}));
    EXPECT_EQ(m_orlinda->ExitCode(), 0);

    // Every file verifies, logged under its folder; the digest is md5sum's.
    class LogView : public IVerifyView {
    public:
        void SetCaption(const std::string&) override {}
        void AddLine(const std::string& text, std::uint32_t) override { lines.push_back(text); }
        void SetName(const std::string&) override {}
        void SetFiles(const std::string& text) override { files = text; }
        void SetErrors(const std::string& text) override { errors = text; }
        void SetButton(const std::string&, bool, bool) override {}
        void Close() override {}
        std::vector<std::string> lines;
        std::string files, errors;
    } log;
    // Replaces the verify dialog for this test. It captures the local log view by reference, so it
    // must not run after the test body has ended.
    m_dialogs.verify = [&](Tfrm_Verify& form) {
        form.Attach(log);
        form.Shown();
        m_fakes.timers.Fire(1);
        m_dispatcher->PumpUntil([&] { return form.Done(); });
    };
    m_orlinda->SelectAllClicked();
    m_orlinda->VerifyClicked();
    // Five files although the root shows three: "empty", "large.bin" and "top.bin", plus
    // "data.bin" and the long name below "Folder". Selecting a folder thus covers what lies inside
    // it.
    EXPECT_EQ(log.files, "Files: 5");
    EXPECT_EQ(log.errors, "Errors: 0");
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Folder\\Inner\\"), log.lines.end())
        << testing::PrintToString(log.lines);
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "top.bin... OK"), log.lines.end());
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "data.bin... OK"), log.lines.end());

    // xorriso unpacks the same image into a second folder, so names that the image format changed
    // would be changed alike on both sides.
    const std::string reference = m_work.File("reference");
    const CommandResult extract = RunCommand("xorriso -osirrox on -indev " + ShellQuote(image) + " -extract / " +
                                             ShellQuote(reference) + " 2>&1");
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    // diff -r exits with 0 only if both trees hold the same names with the same bytes, so an extra
    // file fails the test as well as an absent one.
    const CommandResult diff = RunCommand("diff -r " + ShellQuote(reference) + " " + ShellQuote(out) + " 2>&1");
    EXPECT_EQ(diff.exitCode, 0) << diff.output;
}

TEST_F(OrlindaOnRealEngine, ARelativeOutputFolderLiesInTheCurrentFolder)
{
    REQUIRE_TOOLS("xorriso");
    WriteRandomFile(m_source.Path() / "Sub" / "inner.bin", 5000, 7);
    WriteRandomFile(m_source.Path() / "top.bin", 3000, 8);
    const std::string image = m_work.File("rel.iso");
    ASSERT_EQ(RunCommand("xorriso -as mkisofs -J -R -o " + ShellQuote(image) + " " +
                         ShellQuote(m_source.Path().string()) + " 2>&1")
                  .exitCode,
              0);
    // The current folder belongs to the whole process. It is put back before the checks, so that a
    // failing check cannot leave later tests in a folder that is about to be deleted.
    const fs::path before = fs::current_path();
    fs::current_path(m_work.Path());
    ExtractFromCommandLine(image, "rel/out");
    fs::current_path(before);
    EXPECT_EQ(m_orlinda->ExitCode(), 0);
    EXPECT_EQ(fs::file_size(m_work.Path() / "rel" / "out" / "Sub" / "inner.bin"), 5000u);
    EXPECT_EQ(fs::file_size(m_work.Path() / "rel" / "out" / "top.bin"), 3000u);
    // A backslash is an ordinary character in file names here. A path joined with one would show
    // up as a single entry such as "rel\out" directly in m_work, which is where this loop looks.
    for (const auto& entry : fs::directory_iterator(m_work.Path()))
        EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
}

TEST_F(OrlindaOnRealEngine, AudioTrackExtractsAsBchunkSplitsIt)
{
    REQUIRE_TOOLS("bchunk", "cmp");
    // The sheet names its data file in upper case, as sheets from other
    // systems do; the track's name comes from its TITLE and PERFORMER.
    const std::string bin = m_work.File("cdda.bin");
    fs::copy_file(TestDataPath("cd/cdda.bin"), bin);
    fs::copy_file(TestDataPath("cd/cdda.cue"), m_work.File("cdda.cue"));
    ExtractFromCommandLine(m_work.File("cdda.cue"), m_work.File("tracks"));
    ASSERT_TRUE(m_view.audio) << (m_fakes.messages.shown.empty() ? "" : m_fakes.messages.shown[0]);
    ASSERT_EQ(m_view.Captions(), std::vector<std::string>{"Richard S - Soft.wav"});

    // bchunk adds a two-digit track number to the base name, so "ref" becomes ref01.wav; the cd
    // makes it land in m_work. -w asks for WAV output instead of raw samples.
    const CommandResult split = RunCommand("cd " + ShellQuote(m_work.Path().string()) + " && bchunk -w cdda.bin " +
                                           ShellQuote(TestDataPath("cd/cdda.cue")) + " ref 2>&1");
    ASSERT_EQ(split.exitCode, 0) << split.output;
    // cmp compares the files from their first byte, so the WAV header has to match as well as the
    // samples.
    const CommandResult same = RunCommand("cmp " + ShellQuote(m_work.File("tracks/Richard S - Soft.wav")) + " " +
                                          ShellQuote(m_work.File("ref01.wav")) + " 2>&1");
    EXPECT_EQ(same.exitCode, 0) << same.output;
}

TEST_F(OrlindaOnRealEngine, ASheetOfTwoFilesListsAndExtractsBothTracksAsBchunkSplitsThem)
{
    REQUIRE_TOOLS("bchunk", "cmp");
    // One file per track, split by bchunk from libcdio's two-track disc; no
    // file has the sheet's own name.
    const std::string work = ShellQuote(m_work.Path().string());
    const std::string bin = ShellQuote(TestDataPath("cd/p1.bin")), cue = ShellQuote(TestDataPath("cd/p1.cue"));
    // The first run writes the raw out01.cdr and out02.cdr that the new sheet refers to, the
    // second the WAV files to compare with. Joined by &&, a failure of either shows in the one
    // exit code.
    const CommandResult split = RunCommand("cd " + work + " && bchunk " + bin + " " + cue + " out && bchunk -w " + bin +
                                           " " + cue + " ref 2>&1");
    ASSERT_EQ(split.exitCode, 0) << split.output;
    // The temporary stream is closed at the end of the statement, so the sheet is complete on disk
    // before it is opened. Both indexes are 00:00:00 because each file starts with its own track.
    std::ofstream(m_work.File("split.cue")) << "FILE \"out01.cdr\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                               "FILE \"out02.cdr\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    ExtractFromCommandLine(m_work.File("split.cue"), m_work.File("tracks"));
    ASSERT_TRUE(m_view.audio) << (m_fakes.messages.shown.empty() ? "" : m_fakes.messages.shown[0]);
    // The sheet gives no titles, so the tracks are named by their numbers.
    ASSERT_EQ(m_view.Captions(), (std::vector<std::string>{"Track 01.wav", "Track 02.wav"}));
    for (const char* track : {"01", "02"}) {
        const CommandResult same =
            RunCommand("cmp " + ShellQuote(m_work.File(std::string("tracks/Track ") + track + ".wav")) + " " +
                       ShellQuote(m_work.File(std::string("ref") + track + ".wav")) + " 2>&1");
        EXPECT_EQ(same.exitCode, 0) << same.output;
    }
}

TEST_F(OrlindaOnRealEngine, SymbolicLinksAreListedAndExtractedAsLinksToWhatTheyRecord)
{
    REQUIRE_TOOLS("xorriso", "isoinfo");
    const fs::path tree = m_source.Path();
    WriteRandomFile(tree / "folder" / "file.txt", 300, 4);
    std::string longTarget = "segment";
    // The target grows to 597 characters: 7 to begin with, ten pieces of 9 and fifty of 10. A
    // directory record holds at most 255 bytes, so the target cannot fit into one.
    for (int i = 0; i < 60; ++i)
        longTarget += "/segment" + std::to_string(i); // several entries and a continuation area
    const std::pair<const char*, std::string> made[] = {
        {"absolute", "/etc/passwd"},    {"relative", "../outside/./folder/file.txt"},
        {"dangling", "nowhere/at/all"}, {"tofolder", "folder"},
        {"long", longTarget},
    };
    // Creating a link stores the text without looking at the target, so the dangling and the
    // relative one need nothing to point at.
    for (const auto& [name, target] : made)
        fs::create_symlink(target, tree / name);
    const std::string image = m_work.File("links.iso");
    const CommandResult built =
        RunCommand("xorriso -as mkisofs -quiet -R -o " + ShellQuote(image) + " " + ShellQuote(tree.string()) + " 2>&1");
    ASSERT_EQ(built.exitCode, 0) << built.output;
    // isoinfo reads the Rock Ridge entries by itself, so the expected targets come from the image
    // and not from the table above.
    const CommandResult listing = RunCommand("isoinfo -R -l -i " + ShellQuote(image) + " 2>&1");
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    std::map<std::string, std::string> listed; // path -> target
    for (const auto& [path, entry] : ParseIsoinfoListing(listing.output))
        if (entry.kind == 'l')
            listed[path] = entry.target;
    // Without this check, a link that the listing lost would be skipped by the loop below without
    // a failure.
    ASSERT_EQ(listed.size(), std::size(made));

    const std::string out = m_work.File("out");
    ExtractFromCommandLine(image, out);
    std::vector<std::string> captions = m_view.Captions();
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<std::string>{"absolute", "dangling", "folder", "long", "relative", "tofolder"}));
    for (const auto& [path, target] : listed) {
        SCOPED_TRACE(path);
        // is_symlink looks at the link itself, whereas a check for existence would follow it and
        // fail for the dangling one.
        ASSERT_TRUE(fs::is_symlink(out + path));
        EXPECT_EQ(fs::read_symlink(out + path).string(), target);
    }
    EXPECT_EQ(fs::file_size(out + "/folder/file.txt"), 300u);
}

TEST_F(OrlindaOnRealEngine, AFolderNamedAsALinkBeforeItIsNeverWrittenThroughTheLink)
{
    REQUIRE_TOOLS("xorriso");
    // A link "aaa" to a folder outside, then a folder whose Rock Ridge name
    // is rewritten to "aaa" too, holding a file.
    const fs::path victim = m_work.Path() / "victim";
    fs::create_directories(victim);
    // "aab" differs from the link's name in its last letter alone, so changing one byte later
    // makes the two names equal and leaves the order of the records as it was.
    WriteRandomFile(m_source.Path() / "aab" / "planted.txt", 100, 5);
    fs::create_symlink(victim, m_source.Path() / "aaa");
    const std::string image = m_work.File("hostile.iso");
    const CommandResult built = RunCommand("xorriso -as mkisofs -quiet -R -o " + ShellQuote(image) + " " +
                                           ShellQuote(m_source.Path().string()) + " 2>&1");
    ASSERT_EQ(built.exitCode, 0) << built.output;
    std::string bytes = RunCommand("cat " + ShellQuote(image)).output;
    // A Rock Ridge NM entry: signature, length 8, version 1, flags 0 and the name. The explicit
    // length keeps the zero byte in the string, and the split literal stops \x00 from taking "aab"
    // as further hex digits.
    const std::string folderName("NM\x08\x01\x00"
                                 "aab",
                                 8);
    const std::size_t at = bytes.find(folderName);
    ASSERT_NE(at, std::string::npos);
    // Five bytes of header and two letters come before it, so offset 7 is the "b".
    bytes[at + 7] = 'a';
    std::ofstream(image, std::ios::binary | std::ios::trunc) << bytes;

    const std::string out = m_work.File("out");
    ExtractFromCommandLine(image, out);
    EXPECT_TRUE(fs::is_empty(victim)) << "nothing written through the link";
    ASSERT_TRUE(fs::is_symlink(out + "/aaa"));
    EXPECT_EQ(fs::read_symlink(out + "/aaa"), victim);
    std::vector<std::string> planted;
    // The iterator does not enter linked folders by default, so a file reachable only through
    // "aaa" would not be counted.
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.path().filename() == "planted.txt")
            planted.push_back(fs::relative(entry.path(), out).string());
    ASSERT_EQ(planted.size(), 1u) << "the folder's file still comes out, in a folder of its own";
    EXPECT_FALSE(fs::is_symlink(out + "/" + fs::path(planted[0]).parent_path().string()));
}

TEST_F(OrlindaOnRealEngine, NamesThatClimbOutOfTheFolderWriteNothingOutside)
{
    REQUIRE_TOOLS("xorriso");
    fs::create_directories(m_source.Path() / "DIR");
    WriteRandomFile(m_source.Path() / "ABCDEFGH.TXT", 100, 1);
    WriteRandomFile(m_source.Path() / "KEEP.TXT", 200, 2);
    WriteRandomFile(m_source.Path() / "DIR" / "INNERFIL.TXT", 300, 3);
    const std::string image = m_work.File("crafted.iso");
    // With Rock Ridge off and no Joliet tree asked for, the plain ISO 9660 names are the ones the
    // engine has to use, and these are what the test rewrites.
    const CommandResult made = RunCommand("xorriso -outdev " + ShellQuote(image) + " -rockridge off -map " +
                                          ShellQuote(m_source.Path().string()) + " / 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // Plain ISO 9660 names, rewritten in place: one climbs two folders up,
    // one inside a folder is "..".
    std::string bytes = RunCommand("cat " + ShellQuote(image)).output;
    const std::size_t climbing = bytes.find("ABCDEFGH.TXT;1"), inner = bytes.find("INNERFIL.TXT;1");
    ASSERT_NE(climbing, std::string::npos);
    ASSERT_NE(inner, std::string::npos);
    // Both names are 14 characters long, so the records after this one keep their offsets.
    bytes.replace(climbing, 14, "../../ESCA.T;1");
    // The length byte stands directly before the identifier. Lowering it from 14 to 2 leaves "..",
    // while the record keeps its own length.
    bytes[inner - 1] = 2; // the identifier's length
    bytes.replace(inner, 2, "..");
    {
        // The inner block closes the stream, so that the last bytes are written before the image
        // is opened.
        std::ofstream out(image, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // Two folders up from a/b/out is "a", which still lies in m_work, so a file that climbed out
    // would be found by the scan below and removed with the folder.
    const std::string out = m_work.File("a/b/out");
    ExtractFromCommandLine(image, out);
    ASSERT_FALSE(m_view.entries.empty()) << (m_fakes.messages.shown.empty() ? "" : m_fakes.messages.shown[0]);
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(m_work.Path()))
        if (entry.is_regular_file() && entry.path().string().rfind(out + "/", 0) != 0 &&
            entry.path() != fs::path(image))
            written.push_back(entry.path().string());
    EXPECT_EQ(written, std::vector<std::string>{}) << "nothing outside the chosen folder";
    EXPECT_TRUE(fs::is_regular_file(out + "/KEEP.TXT")) << "the other entries still come out";
    // Under a safe name, and said so.
    EXPECT_TRUE(fs::is_regular_file(out + "/.._.._ESCA.T"));
    // Two names were rewritten but one note is expected, the one for the file in the root.
    ASSERT_EQ(m_extractView.notes.size(), 1u);
    EXPECT_NE(m_extractView.notes[0].find(".._.._ESCA.T"), std::string::npos);
}
