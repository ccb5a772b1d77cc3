// The disc copier's window in this process over the real engine on
// emulated drives: a disc that xorriso made is copied directly and through
// the image, and the copy is compared sector for sector with the source.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/RandomBytes.h"
#include "tests/testkit/TempDir.h"
#include "tools/data/pellova/qt/QtPellovaWindow.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"

using namespace Quorvex;
namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string and no error. A missing log therefore fails at
// the text search that follows, and a missing state file reads as a disc without tracks.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Message boxes answered by the test; every text is kept.
class AnsweredMessages : public IMessageBoxes {
public:
    // Returns Ok at once whatever buttons were asked for, so a question never holds up the run and
    // is taken as agreed to. The texts stay in the order they came, so shown[0] is the first
    // message of the run.
    MessageAnswer Show(const std::string& text, MessageKind, MessageButtons) override
    {
        shown.push_back(text);
        return MessageAnswer::Ok;
    }
    std::vector<std::string> shown;
};

// The copier's window as its program builds it, over the engine library.
class PellovaProgram {
public:
    explicit PellovaProgram(const std::string& folder)
        : m_sdk(m_dispatcher), m_services{messages,       m_set.timers, m_set.workers, m_set.system,
                                          ProgramTexts(), {},           &m_set.files}
    {
        // The engine library is named before the presenter is handed the wrapper, so nothing the
        // presenter does with it can come before the name is set.
        m_sdk.SetDLLName(KESTROM_LIBRARY);
        presenter = std::make_unique<Pellova::Tfrm_Main>(m_sdk, m_services, m_forms, m_dialogs, folder);
        window = std::make_unique<QtPellovaWindow>(*presenter);
        // The window needs the presenter, and the presenter needs the forms and dialogs, so their
        // parent window can only be given to them afterwards. Assigning into m_forms keeps the
        // very object that was passed to the presenter.
        m_dialogs.SetParent(window.get());
        m_forms = QtFormRunner(window.get());
    }

    // Takes things down by hand because the public members are declared first and would otherwise
    // be destroyed last, after the wrapper and services the presenter was built on. The window
    // goes before the presenter it refers to, then the engine is switched off, and the dispatcher
    // closes last.
    ~PellovaProgram()
    {
        // A test may have closed the window itself, as the copy test does to see the image
        // removed; then there is nothing left to close here.
        if (window->isVisible())
            window->close();
        window.reset();
        presenter.reset();
        if (m_sdk.Active())
            m_sdk.SetActive(false);
        m_dispatcher->Close();
    }

    // The name must be one the window has. A missing child is recorded as a failure under its
    // name, but the null pointer is still returned, and Text() and RunEnded() use the result
    // straight away.
    template <class Widget>
    Widget* Child(const char* name)
    {
        Widget* child = window->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    std::string Text(const char* label) { return Child<QLabel>(label)->text().toStdString(); }
    // A run counts as ended when btn_Advance shows, after success and failure alike, so the
    // outcome has to be checked separately. Qt calls a child visible only while its window is
    // shown, so show() must come before any wait on this.
    bool RunEnded() { return Child<QPushButton>("btn_Advance")->isVisible(); }

    AnsweredMessages messages;
    std::unique_ptr<Pellova::Tfrm_Main> presenter;
    std::unique_ptr<QtPellovaWindow> window;

private:
    // These members are initialised in the order they are declared, whatever the constructor's
    // list says. The dispatcher takes m_set's hand-off, the wrapper takes the dispatcher, and
    // m_services points into m_set, so m_set has to stay first.
    QtFormServiceSet m_set;
    std::shared_ptr<QtEventDispatcher> m_dispatcher = std::make_shared<QtEventDispatcher>(m_set.handOff);
    TQuorvexSDK m_sdk;
    FormServices m_services;
    QtFormRunner m_forms;
    QtPellovaDialogs m_dialogs;
};

// One run of the copy test: the medium is put in both drives, and direct chooses between copying
// drive to drive and going through an image file.
struct CopyCase {
    const char* medium;
    bool direct;
};

// Makes the source disc and the two drives anew for each case, in a folder of its own, so no case
// sees the image, log or state files of another.
class PellovaCopy : public testing::TestWithParam<CopyCase> {
protected:
    void SetUp() override
    {
        REQUIRE_TOOLS("xorriso", "cmp", "isoinfo");
        // Set before the window is built, because the test later looks for the log under this
        // config folder.
        setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
        // The size is 3145735 bytes, that is 1536 sectors of 2048 bytes and 7 bytes more, so the
        // file does not end on a sector boundary.
        WriteRandomFile(m_dir.Path() / "content" / "data.bin", 3 * 1024 * 1024 + 7, 21);
        WriteRandomFile(m_dir.Path() / "content" / "Folder" / "note.txt", 1000, 22);
        m_source = m_dir.File("source.iso");
        const CommandResult made = RunCommand("xorriso -outdev " + ShellQuote(m_source) + " -volid COPYME -map " +
                                              ShellQuote(m_dir.File("content")) + " / 2>&1");
        ASSERT_EQ(made.exitCode, 0) << made.output;
        // E: works on its own copy, so source.iso stays an independent reference for the
        // comparison at the end.
        fs::copy_file(m_source, m_dir.File("e.img"));
        const std::string medium = GetParam().medium;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the environment names it. E: starts as a closed disc with content; F:
        // has no state line and its f.img does not exist yet, which makes it the blank target.
        std::ofstream(m_dir.File("drives.txt"))
            << "[E:]\nproduct = SOURCE WRITER\nwrites = DVD+R BD-R\nmedium = " << medium
            << "\nstate = closed\nbacking = e.img\n"
               "[F:]\nproduct = TARGET WRITER\nwrites = DVD+R BD-R\nmedium = "
            << medium << "\nbacking = f.img\n";
        setenv("KORVANE_DRIVES", m_dir.File("drives.txt").c_str(), 1);
    }

    TempDir m_dir;
    std::string m_source;
};

} // namespace

TEST_P(PellovaCopy, CopyReadsBackAsTheSourceSectorForSector)
{
    PellovaProgram pellova(m_dir.Path().string());
    pellova.window->show();
    // The disc is read while the event loop runs, and qWaitFor keeps that loop going. The volume
    // name given to xorriso appearing in the label shows that the source has been read and the
    // copy can be started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.Text("lbl_Label_Backup") == "COPYME"; }, 30000))
        << pellova.Text("lbl_Label_Backup");
    EXPECT_EQ(pellova.Text("lbl_DiscStatus_Backup"), "Complete disc");
    // The index counts from 0, so the second entry is expected to be chosen already. The test
    // never picks a destination, yet looks for the copy in f.img, the backing of F:.
    EXPECT_EQ(pellova.Child<QComboBox>("cb_Destination")->currentIndex(), 1);

    // Options() is taken by reference, so these settings reach the presenter without the options
    // dialog. They have to be in place before CopyClicked() starts the run.
    DiscCopyOptions& options = pellova.presenter->Options();
    options.direct = GetParam().direct;
    options.tempFolder = m_dir.File("temp");
    pellova.presenter->CopyClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.RunEnded(); }, 120000));
    const std::string log = ReadFile(m_dir.File("config/Korvane/Korvane/log.txt"));
    EXPECT_NE(log.find("Copy process completed successfully"), std::string::npos) << log;
    EXPECT_EQ(pellova.presenter->ExitCode(), 0);
    EXPECT_TRUE(pellova.messages.shown.empty());
    // Saving a picture does not create folders, so the path is made first. Neither result is
    // checked: a picture that can't be saved does not fail the test.
    QDir().mkpath(QStringLiteral(KORVANE_SCREENSHOTS));
    pellova.window->grab().save(QStringLiteral(KORVANE_SCREENSHOTS "/pellova-done.png"));

    // The comparison stops at the length of the source, so extra bytes after it in the target's
    // backing do not matter. A target shorter than the source still fails, since cmp then meets
    // its end too early.
    const CommandResult same = RunCommand("cmp -n " + std::to_string(fs::file_size(m_source)) + " " +
                                          ShellQuote(m_source) + " " + ShellQuote(m_dir.File("f.img")) + " 2>&1");
    EXPECT_EQ(same.exitCode, 0) << same.output;
    const CommandResult listing = RunCommand("isoinfo -d -i " + ShellQuote(m_dir.File("f.img")) + " 2>&1");
    EXPECT_NE(listing.output.find("Volume id: COPYME"), std::string::npos) << listing.output;

    const std::string image = m_dir.File("temp/korvane.iso");
    // With direct false the image must exist at this point, with direct true it must not. After
    // the window closes it must be gone in both cases, so the first check has to come before
    // close().
    EXPECT_EQ(fs::exists(image), !GetParam().direct) << "the two-stage copy keeps its image until the window closes";
    pellova.window->close();
    EXPECT_FALSE(fs::exists(image));
}

INSTANTIATE_TEST_SUITE_P(Media, PellovaCopy,
                         testing::Values(CopyCase{"DVD+R", false}, CopyCase{"DVD+R", true}, CopyCase{"BD-R", false},
                                         CopyCase{"BD-R", true}),
                         [](const testing::TestParamInfo<CopyCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // medium can't be used as it is: DVD+R through an image becomes
                             // DVDRTwoStage, and BD-R copied directly becomes BDRDirect.
                             return std::string(info.param.medium[0] == 'B' ? "BDR" : "DVDR") +
                                    (info.param.direct ? "Direct" : "TwoStage");
                         });

namespace {

// The track lines of a recorder's state file: "track number session start ...".
std::vector<std::string> TrackLines(const std::string& stateFile)
{
    // A state file that does not exist gives an empty list, the same as one without track lines.
    // The tests use that to show that a target disc was left blank.
    std::istringstream state(ReadFile(stateFile));
    std::vector<std::string> tracks;
    for (std::string line; std::getline(state, line);)
        if (line.rfind("track ", 0) == 0)
            tracks.push_back(line);
    return tracks;
}

} // namespace

TEST(PellovaMultisession, TwoSessionDvdCopiesDirectlyWithItsSessionsAndItsBinImageIsRefusedCleanly)
{
    REQUIRE_TOOLS("xorriso", "cmp");
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    // Both drives start without a state line or a backing file, so both discs are blank. E: gets
    // its content from the two burns below.
    std::ofstream(dir.File("drives.txt")) << "[E:]\nproduct = SOURCE WRITER\nwrites = DVD+R\nmedium = DVD+R\n"
                                             "backing = e.img\n"
                                             "[F:]\nproduct = TARGET WRITER\nwrites = DVD+R\nmedium = DVD+R\n"
                                             "backing = f.img\n";
    setenv("KORVANE_DRIVES", dir.File("drives.txt").c_str(), 1);
    // Two sessions burned onto E: by the data disc burner, the disc left in.
    fs::create_directories(dir.Path() / "config" / "Korvane" / "Korvane");
    // The burner started below inherits XDG_CONFIG_HOME, so this setting has to be written before
    // the first burn.
    std::ofstream(dir.File("config/Korvane/Korvane/korvane.ini")) << "[Korvane]\nEject=0\n";
    WriteRandomFile(dir.Path() / "one" / "first.bin", 200000, 31);
    WriteRandomFile(dir.Path() / "two" / "second.bin", 300000, 32);
    // The order matters: the first pass burns folder one with -B, and the second adds folder two
    // to the same disc with -BM. A burn that hangs is ended by timeout after 120 seconds with a
    // non-zero exit code, which stops the test.
    for (const auto& [folder, flag] : {std::pair{"one", "-B"}, std::pair{"two", "-BM"}}) {
        const CommandResult burn =
            RunCommand("QT_QPA_PLATFORM=offscreen timeout 120 " + ShellQuote(BRASKO_PROGRAM) + " ISO " +
                       ShellQuote(dir.File(folder)) + " E " + flag + " " + folder + " -X 2>&1");
        ASSERT_EQ(burn.exitCode, 0) << burn.output;
    }
    const std::vector<std::string> sourceTracks = TrackLines(dir.File("e.img.state"));
    // One track for each session. This is an ASSERT because the copy's track list is compared with
    // this one at the end, and two empty lists would also be equal.
    ASSERT_EQ(sourceTracks.size(), 2u);

    PellovaProgram pellova(dir.Path().string());
    pellova.window->show();
    // The status reads \"...\" until the disc has been looked at, so any other text means that the
    // source is known and the copy may start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.Text("lbl_DiscStatus_Backup") != "..."; }, 30000));
    pellova.presenter->Options().direct = false;
    pellova.presenter->Options().tempFolder = dir.File("temp");
    pellova.presenter->CopyClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.RunEnded(); }, 120000));
    // A multisession disc goes through a BIN image with its CUE sheet: a
    // DVD gives no raw sectors, so the image stage fails with the drive's
    // error instead of making an image of zeros, no image is left and the
    // blank disc stays blank.
    const std::string log = pellova.window->findChild<QTextEdit*>("mem_MainLog")->toPlainText().toStdString();
    EXPECT_NE(log.find("korvane.bin\""), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir.File("temp/korvane.bin")));
    EXPECT_FALSE(fs::exists(dir.File("temp/korvane.cue")));
    EXPECT_EQ(log.find("Copy process completed successfully"), std::string::npos) << log;
    EXPECT_EQ(pellova.Text("pnl_Action"), "Process failed");
    EXPECT_NE(pellova.presenter->ExitCode(), 0);
    // Holds both when F: has no state file at all and when it has one without tracks; either way
    // nothing was recorded on the target.
    EXPECT_TRUE(TrackLines(dir.File("f.img.state")).empty());

    // Leaves the ended run so that a second one can start in the same window. The next wait relies
    // on btn_Advance being gone again: were it still showing, RunEnded() would be true at once and
    // the checks would look at the failed run.
    pellova.presenter->AdvanceClicked();
    pellova.presenter->Options().direct = true;
    pellova.presenter->CopyClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.RunEnded(); }, 120000));
    const std::string copied = ReadFile(dir.File("config/Korvane/Korvane/log.txt"));
    EXPECT_NE(copied.find("Copy process completed successfully"), std::string::npos) << copied;
    // Compares the whole track lines, so number, session, start and the fields after them must all
    // match, not the starts alone.
    EXPECT_EQ(TrackLines(dir.File("f.img.state")), sourceTracks);
    const CommandResult same =
        RunCommand("cmp -n " + std::to_string(fs::file_size(dir.File("e.img"))) + " " + ShellQuote(dir.File("e.img")) +
                   " " + ShellQuote(dir.File("f.img")) + " 2>&1");
    EXPECT_EQ(same.exitCode, 0) << same.output;
}

namespace {

// The start of each track a recorder's state file lists.
std::vector<long> TrackStarts(const std::string& stateFile)
{
    // Reads each line field by field: \"track 2 1 300 ...\" gives number 2, session 1 and start
    // 300, and only 300 is kept. Whatever follows the start is ignored, so discs that differ only
    // there compare as equal.
    std::vector<long> starts;
    for (const std::string& line : TrackLines(stateFile)) {
        std::istringstream fields(line);
        std::string word;
        long number = 0, session = 0, start = 0;
        fields >> word >> number >> session >> start;
        starts.push_back(start);
    }
    return starts;
}

// A mixed-mode CD with CD-Text burned onto E: through the wrapper: a data
// track, then two audio tracks.
void BurnMixedModeCd(const TempDir& dir)
{
    // Three seconds of stereo at 44100 Hz, the sample rate of audio CDs, which is 225 sectors at
    // 75 a second. The -nostdin switch keeps ffmpeg from reading the test's own input.
    for (const char* name : {"one.wav", "two.wav"})
        ASSERT_EQ(
            RunCommand("ffmpeg -nostdin -v error -f lavfi -i sine=d=3 -ac 2 -ar 44100 " + ShellQuote(dir.File(name)))
                .exitCode,
            0);
    WriteRandomFile(dir.Path() / "data.bin", 200000, 41);
    // No Qt event loop runs here. The wrapper's events arrive through this dispatcher when
    // PumpUntil is called further down.
    auto dispatcher = std::make_shared<OwnerThreadDispatcher>();
    TQuorvexSDK sdk(dispatcher);
    sdk.SetDLLName(KESTROM_LIBRARY);
    bool done = false;
    std::string error;
    // The handler writes to local variables by reference, so the engine must be finished before
    // this function returns. The text is stored before done is set, so it is there when the wait
    // ends.
    sdk.Events().OnBurnDone.Set([&](TQuorvexSDK&, const SdkString& text) {
        error = Utf16ToUtf8(text);
        done = true;
    });
    sdk.SetActive(true);
    ASSERT_TRUE(sdk.GetDevices()) << sdk.LastError();
    // Device 1 is E:, the first drive in drives.txt; the calling test reads the burned tracks from
    // e.img.state.
    sdk.SetBurnDevice(1);
    sdk.SetProjectType(ptMixedMode);
    // The results of the two calls above are not looked at, so a refusal shows only in
    // LastError().
    ASSERT_EQ(sdk.LastError(), 0);
    ASSERT_TRUE(sdk.AddFile(Utf8ToUtf16(dir.File("data.bin")), u"\\data", u"data.bin", false, spDontSavePath))
        << sdk.LastError();
    for (const char* name : {"one.wav", "two.wav"})
        ASSERT_TRUE(sdk.AddFile(Utf8ToUtf16(dir.File(name)), u"\\audio", u"", false, spDontSavePath))
            << sdk.LastError();
    // The album title and band go to the \\audio folder as a whole, while the next call names the
    // single track 01.
    ASSERT_TRUE(sdk.SetAudioFileProperty(u"\\audio", u"ALBUM", u"BAND", u"", u"", u"", u"", u"", 0, {}))
        << sdk.LastError();
    ASSERT_TRUE(sdk.SetAudioFileProperty(u"01", u"FIRST", u"SINGER", u"", u"", u"", u"", u"", 150, {}))
        << sdk.LastError();
    // CD-Text lies in the lead-in, which is written together with the tracks only when the disc is
    // burned in one go, so the method is chosen before Prepare().
    sdk.Options().SetWriteMethod(wmDAO);
    ASSERT_TRUE(sdk.Prepare()) << sdk.LastError();
    // A true result does not mean that the disc is finished. The end comes with OnBurnDone, whose
    // text is empty when the burn succeeded.
    ASSERT_TRUE(sdk.Burn()) << sdk.LastError();
    dispatcher->PumpUntil([&] { return done; });
    ASSERT_EQ(error, "");
    // The engine is released before the calling test opens the same drives through a
    // PellovaProgram of its own.
    sdk.SetActive(false);
    dispatcher->Close();
}

} // namespace

class PellovaMixedMode : public testing::TestWithParam<bool> {};

TEST_P(PellovaMixedMode, MixedModeCdKeepsItsTracksAndSectors)
{
    REQUIRE_TOOLS("ffmpeg", "cd-info", "cmp");
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    std::ofstream(dir.File("drives.txt")) << "[E:]\nproduct = SOURCE WRITER\nwrites = CD-R\nmedium = CD-R\n"
                                             "backing = e.img\n"
                                             "[F:]\nproduct = TARGET WRITER\nwrites = CD-R\nmedium = CD-R\n"
                                             "backing = f.img\n";
    setenv("KORVANE_DRIVES", dir.File("drives.txt").c_str(), 1);
    BurnMixedModeCd(dir);
    // A failed ASSERT inside BurnMixedModeCd only leaves that function. Without this check the
    // test would go on with a disc that was not burned.
    if (testing::Test::HasFatalFailure())
        return;
    // One data track and two audio tracks. The copy is later compared only with this source, so
    // the source's own count is settled here.
    ASSERT_EQ(TrackLines(dir.File("e.img.state")).size(), 3u);

    PellovaProgram pellova(dir.Path().string());
    pellova.window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.Text("lbl_DiscStatus_Backup") != "..."; }, 30000));
    EXPECT_EQ(pellova.Text("lbl_DiscStatus_Backup"), "Mixed-mode disc");
    pellova.presenter->Options().direct = GetParam();
    pellova.presenter->Options().tempFolder = dir.File("temp");
    pellova.presenter->CopyClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.RunEnded(); }, 120000));
    const std::string log = ReadFile(dir.File("config/Korvane/Korvane/log.txt"));
    EXPECT_NE(log.find("Copy process completed successfully"), std::string::npos) << log;

    // The copy: every track where the source has it, and the same sectors.
    EXPECT_EQ(TrackStarts(dir.File("f.img.state")), TrackStarts(dir.File("e.img.state")));
    // No length limit here, unlike the DVD tests: cmp also fails when one backing file is longer
    // than the other, so the sizes must match as well.
    const CommandResult same =
        RunCommand("cmp " + ShellQuote(dir.File("e.img")) + " " + ShellQuote(dir.File("f.img")) + " 2>&1");
    EXPECT_EQ(same.exitCode, 0) << same.output;
    // A direct copy has no image to look at. The two-stage image can still be read because the
    // window is open until the end of the test.
    if (GetParam())
        return;
    // The image the two-stage copy went through, as cd-info reads it: the
    // source's three tracks.
    const CommandResult info = RunCommand("cd-info --no-device-info --no-disc-mode --no-cddb --cue-file " +
                                          ShellQuote(dir.File("temp/korvane.cue")) + " 2>&1");
    EXPECT_NE(info.output.find("CD-ROM Track List (1 - 3)"), std::string::npos) << info.output;
}

INSTANTIATE_TEST_SUITE_P(Flows, PellovaMixedMode, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Direct" : "TwoStage"; });

namespace {

// The only recorder E: holds a closed DVD+R of what xorriso made of a
// random file ("source.iso" in the folder, volume ONEDRIVE).
bool LoadOneDriveSource(const TempDir& dir, unsigned seed)
{
    // Returns false when xorriso fails instead of asserting, so the caller can stop its own test
    // with ASSERT_TRUE. On success source.iso stays beside the drive's e.img as the reference to
    // compare with.
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    WriteRandomFile(dir.Path() / "content" / "data.bin", 500000, seed);
    const std::string source = dir.File("source.iso");
    if (RunCommand("xorriso -outdev " + ShellQuote(source) + " -volid ONEDRIVE -map " +
                   ShellQuote(dir.File("content")) + " / 2>&1")
            .exitCode != 0)
        return false;
    fs::copy_file(source, dir.File("e.img"));
    std::ofstream(dir.File("drives.txt")) << "[E:]\nproduct = ONLY WRITER\nwrites = DVD+R\nmedium = DVD+R\n"
                                             "state = closed\nbacking = e.img\n";
    setenv("KORVANE_DRIVES", dir.File("drives.txt").c_str(), 1);
    return true;
}

} // namespace

TEST(PellovaOneDrive, OneDriveCopiesThroughTheImageAndOpensItsTrayForTheBlankDisc)
{
    REQUIRE_TOOLS("xorriso", "cmp");
    TempDir dir;
    ASSERT_TRUE(LoadOneDriveSource(dir, 51));
    const std::string source = dir.File("source.iso");

    PellovaProgram pellova(dir.Path().string());
    pellova.window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.Text("lbl_DiscStatus_Backup") == "Complete disc"; }, 30000));
    // The direct option is left as it is: with a single drive the run goes in two stages anyway,
    // as the message checked below says.
    pellova.presenter->Options().tempFolder = dir.File("temp");
    // The wait for the blank disc: the test has none to put in, so it
    // gives up once the tray is open.
    bool waited = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* cancel = modal ? modal->findChild<QPushButton*>(QStringLiteral("btn_Cancel")) : nullptr;
        // The title is checked as well as the button, so that no other modal form with a
        // btn_Cancel is dismissed by mistake.
        if (cancel && cancel->isEnabled() && modal->windowTitle() == QStringLiteral("Waiting for disc [E:]")) {
            waited = true;
            cancel->click();
        }
    });
    // The timer has to run before the copy starts. A modal form keeps its own event loop going, in
    // which the timer still fires, while the test's next lines may have to wait until that form is
    // closed.
    poll.start(50);
    pellova.presenter->CopyClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.RunEnded(); }, 120000));
    poll.stop();
    // An ASSERT, because the next check reads shown[0]. Only the start of that text is compared;
    // the drive's name after \"E: \" is left open.
    ASSERT_EQ(pellova.messages.shown.size(), 1u);
    EXPECT_EQ(pellova.messages.shown[0].rfind("Disc will be copied in two stages using drive:\rE: ", 0), 0u)
        << pellova.messages.shown[0];
    EXPECT_TRUE(waited);
    EXPECT_NE(ReadFile(dir.File("e.img.state")).find("ejected 1"), std::string::npos);
    // A run given up while waiting writes no log file; the window shows it.
    const std::string log = pellova.Child<QTextEdit>("mem_MainLog")->toPlainText().toStdString();
    EXPECT_NE(log.find("Copy process failed (operation cancelled by user)"), std::string::npos) << log;
    // The image is whole and stays for another try until the window closes.
    const CommandResult same =
        RunCommand("cmp " + ShellQuote(source) + " " + ShellQuote(dir.File("temp/korvane.iso")) + " 2>&1");
    EXPECT_EQ(same.exitCode, 0) << same.output;
}

// One drive: after the image stage the tray opens, the test takes the
// source disc out and the drive holds a blank DVD+R; OK on the wait form
// burns the image onto it.
TEST(PellovaOneDrive, OneDriveCopyBurnsOntoTheBlankDiscPutInAfterTheImage)
{
    REQUIRE_TOOLS("xorriso", "cmp", "isoinfo");
    TempDir dir;
    ASSERT_TRUE(LoadOneDriveSource(dir, 52));
    const std::string source = dir.File("source.iso");

    PellovaProgram pellova(dir.Path().string());
    pellova.window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.Text("lbl_DiscStatus_Backup") == "Complete disc"; }, 30000));
    pellova.presenter->Options().tempFolder = dir.File("temp");
    // Counts the OK clicks on the wait form. A run where the blank disc is accepted at the first
    // try ends with exactly 1.
    int swaps = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* ok = modal ? modal->findChild<QPushButton*>(QStringLiteral("btn_OK")) : nullptr;
        auto* cancel = modal ? modal->findChild<QPushButton*>(QStringLiteral("btn_Cancel")) : nullptr;
        // Cancel is enabled once the form has opened the tray.
        if (!ok || !cancel || !cancel->isEnabled() || modal->windowTitle() != QStringLiteral("Waiting for disc [E:]"))
            return;
        // OK is clicked while the count is 0, 1 and 2; if the form is still asking when it has
        // reached 3, the run is cancelled. It then ends without the success line, and the checks
        // below fail instead of the wait running out.
        if (swaps >= 3) { // the blank disc was not taken: give up rather than wait forever
            cancel->click();
            return;
        }
        // Only the first click swaps the discs. The image and its state file are moved together,
        // so the old disc leaves with its record and the burn makes a new e.img. This must come
        // before the click on OK, which lets the run go on with whatever the drive holds.
        if (swaps++ == 0) {
            fs::rename(dir.File("e.img"), dir.File("taken-out.img"));
            fs::rename(dir.File("e.img.state"), dir.File("taken-out.img.state"));
        }
        ok->click();
    });
    poll.start(50);
    pellova.presenter->CopyClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.RunEnded(); }, 120000));
    poll.stop();
    const std::string log = ReadFile(dir.File("config/Korvane/Korvane/log.txt"));
    EXPECT_NE(log.find("Copy process completed successfully"), std::string::npos) << log;
    EXPECT_EQ(pellova.presenter->ExitCode(), 0);
    // A higher count would mean that the form had to ask again after the swap, even if the copy
    // succeeded in the end.
    EXPECT_EQ(swaps, 1) << "one wait for the blank disc";

    const CommandResult same = RunCommand("cmp -n " + std::to_string(fs::file_size(source)) + " " + ShellQuote(source) +
                                          " " + ShellQuote(dir.File("e.img")) + " 2>&1");
    EXPECT_EQ(same.exitCode, 0) << same.output;
    const CommandResult listing = RunCommand("isoinfo -d -i " + ShellQuote(dir.File("e.img")) + " 2>&1");
    EXPECT_NE(listing.output.find("Volume id: ONEDRIVE"), std::string::npos) << listing.output;
    // The source disc taken out is unchanged.
    EXPECT_EQ(RunCommand("cmp " + ShellQuote(source) + " " + ShellQuote(dir.File("taken-out.img"))).exitCode, 0);
}

// The destination is a rewritable disc that holds an older image: after
// the question it is erased through the erase form, and the copy is burned
// onto it. The erase job's own end does not end the copy.
TEST(PellovaErase, NonEmptyRewritableDestinationIsErasedThenHoldsTheCopy)
{
    REQUIRE_TOOLS("xorriso", "cmp");
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    WriteRandomFile(dir.Path() / "content" / "data.bin", 2 * 1024 * 1024 + 3, 31);
    WriteRandomFile(dir.Path() / "old" / "old.bin", 1024 * 1024, 32);
    const std::string source = dir.File("e.img");
    // Makes both discs in one loop: COPYME for E: and the older OLDDISC for F:. The source has no
    // separate reference file here; e.img itself serves as one, since the copy only reads from E:.
    for (const auto& [image, volid, folder] :
         {std::tuple{source, "COPYME", "content"}, std::tuple{dir.File("f.img"), "OLDDISC", "old"}}) {
        const CommandResult made = RunCommand("xorriso -outdev " + ShellQuote(image) + " -volid " + volid + " -map " +
                                              ShellQuote(dir.File(folder)) + " / 2>&1");
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
    // F: can write DVD+RW and starts closed with an existing f.img, so the run meets a rewritable
    // target that is not empty and has to ask.
    std::ofstream(dir.File("drives.txt")) << "[E:]\nproduct = SOURCE WRITER\nwrites = DVD+R\nmedium = DVD+R\n"
                                             "state = closed\nbacking = e.img\n"
                                             "[F:]\nproduct = TARGET WRITER\nwrites = DVD+R DVD+RW\nmedium = DVD+RW\n"
                                             "state = closed\nbacking = f.img\n";
    setenv("KORVANE_DRIVES", dir.File("drives.txt").c_str(), 1);

    PellovaProgram pellova(dir.Path().string());
    pellova.window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.Text("lbl_DiscStatus_Backup") == "Complete disc"; }, 30000));
    pellova.presenter->Options().tempFolder = dir.File("temp");
    pellova.presenter->Options().direct = false;
    pellova.presenter->CopyClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.RunEnded(); }, 120000));
    ASSERT_FALSE(pellova.messages.shown.empty());
    // AnsweredMessages has already replied Ok to this question, which is what lets the erase go
    // ahead. Only its opening words are compared.
    EXPECT_EQ(pellova.messages.shown[0].rfind("The rewritable disc you inserted is not empty.", 0), 0u)
        << pellova.messages.shown[0];
    const std::string log = pellova.Child<QTextEdit>("mem_MainLog")->toPlainText().toStdString();
    EXPECT_NE(log.find("Copy process completed successfully"), std::string::npos) << log;
    EXPECT_EQ(pellova.presenter->ExitCode(), 0) << log;
    // Limited to the length of the source, so bytes beyond it in the rewritten f.img are not
    // compared.
    const CommandResult same = RunCommand("cmp -n " + std::to_string(fs::file_size(source)) + " " + ShellQuote(source) +
                                          " " + ShellQuote(dir.File("f.img")) + " 2>&1");
    EXPECT_EQ(same.exitCode, 0) << same.output;
}

// A DVD copied directly onto a blank CD-R: the engine refuses it, and the
// log says which disc was to go onto which, not the engine's word alone.
TEST(PellovaRefusal, ADvdOntoACdRNamesTheSourceDiscAndTheTargetMedium)
{
    REQUIRE_TOOLS("xorriso");
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    WriteRandomFile(dir.Path() / "content" / "data.bin", 3 * 1024 * 1024, 31);
    const CommandResult made = RunCommand("xorriso -outdev " + ShellQuote(dir.File("e.img")) + " -volid REFUSED -map " +
                                          ShellQuote(dir.File("content")) + " / 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // The target drive can write DVD+R too, but the disc in it is a CD-R, so the refusal comes
    // from the medium and not from what the drive is able to write.
    std::ofstream(dir.File("drives.txt")) << "[E:]\nproduct = SOURCE WRITER\nwrites = DVD+R\nmedium = DVD+R\n"
                                             "state = closed\nbacking = e.img\n"
                                             "[F:]\nproduct = TARGET WRITER\nwrites = CD-R DVD+R\nmedium = CD-R\n"
                                             "backing = f.img\n";
    setenv("KORVANE_DRIVES", dir.File("drives.txt").c_str(), 1);

    PellovaProgram pellova(dir.Path().string());
    pellova.window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.Text("lbl_Label_Backup") == "REFUSED"; }, 30000));
    pellova.presenter->Options().direct = true;
    pellova.presenter->CopyClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pellova.RunEnded(); }, 120000));
    const std::string log = ReadFile(dir.File("config/Korvane/Korvane/log.txt"));
    // The expected line names medium, size, drive letter and drive for the source, then medium and
    // drive for the target, and ends with the engine's own reason and its error number.
    EXPECT_NE(log.find("Cannot copy the DVD+R (3 MB) in E: KORVANE SOURCE WRITER onto the CD-R in F: KORVANE "
                       "TARGET WRITER: Not allowed (error 1)"),
              std::string::npos)
        << log;
    EXPECT_EQ(pellova.presenter->ExitCode(), 1);
    // Passes when F: has no state file, and also when it has one without a track line; only a
    // recorded track counts as something written.
    EXPECT_FALSE(fs::exists(dir.File("f.img.state")) &&
                 ReadFile(dir.File("f.img.state")).find("\ntrack ") != std::string::npos)
        << "nothing was written";
}
