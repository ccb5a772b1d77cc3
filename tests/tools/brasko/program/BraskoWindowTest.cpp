// Brasko on emulated drives: its window in this process over the real
// engine, and the program itself run from its command line. Discs are
// read back with outside tools; screenshots go to the build folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QColorDialog>
#include <QMenu>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/WindowTextsCheck.h"
#include "tools/data/brasko/qt/QtBraskoWindow.h"
#include "tools/framework/compilation/DataToolTexts.h"
#include "tools/data/sessions/qt/QtSessionDialogs.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

using namespace Quorvex;
namespace fs = std::filesystem;

namespace {

// Missing parent folders are made first, so a test can name a nested path such as
// src/photos/empty.dat directly. The stream is a temporary that closes at the end of its
// statement, so the bytes are on their way to disk before the next line reads them. Binary mode
// keeps image content unchanged.
void Write(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, so a missing log or state file looks the
// same as an empty one to the caller.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the action; the first modal window it opens is handed to answer,
// which must close it. The class name of that window, empty when none came.
std::string ModalOpenedBy(const std::function<void()>& action, std::function<void(QWidget*)> answer)
{
    // Both values live on the heap and are shared with the timer's callback: if the wait below
    // gives up after 5 s, this function returns while the callback may still be pending, and
    // references to locals would then dangle.
    auto seen = std::make_shared<std::string>();
    auto fired = std::make_shared<bool>(false);
    // The timer is armed before the action because a modal dialog may hold the action in its own
    // event loop until it is closed. The callback then runs inside that nested loop, 300 ms later,
    // when the dialog has had time to open.
    QTimer::singleShot(300, [seen, fired, answer = std::move(answer)] {
        *fired = true;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            *seen = modal->metaObject()->className();
            answer(modal);
        }
    });
    action();
    // When the action opens nothing it returns before the timer is due. Waiting here lets the
    // callback run anyway, so an empty result means that no modal window was there after 300 ms.
    EXPECT_TRUE(QTest::qWaitFor([fired] { return *fired; }, 5000));
    return *seen;
}

// grab() renders the widget itself, so no real screen is needed. The folder is created first
// because saving a picture does not create it.
void Snap(QWidget& window, const char* name)
{
    QDir().mkpath(QStringLiteral(KORVANE_SCREENSHOTS));
    const QString file = QStringLiteral(KORVANE_SCREENSHOTS "/%1.png").arg(QString::fromLatin1(name));
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
}

// Message boxes answered by the test; every text is kept.
class AnsweredMessages : public IMessageBoxes {
public:
    // Returns at once instead of blocking, so a run that asks something carries on. The kind and
    // the buttons are ignored: the test has to pick an answer that fits the question, and must set
    // it before the step that asks.
    MessageAnswer Show(const std::string& text, MessageKind, MessageButtons) override
    {
        shown.push_back(text);
        return answer;
    }
    std::vector<std::string> shown;
    MessageAnswer answer = MessageAnswer::Yes;
};

// Brasko's window as its program builds it, over the engine library.
class BraskoProgram {
public:
    // The words go through the program's own argument parser, so a test writes them as on a
    // command line. The window is built from the finished presenter, and the dialog runners take
    // the window as their parent, which is why they are set up last.
    BraskoProgram(const std::vector<std::string>& words, const std::string& folder)
        : m_sdk(m_dispatcher), m_services{messages,       m_set.timers, m_set.workers, m_set.system,
                                          ProgramTexts(), {},           &m_set.files}
    {
        m_sdk.SetDLLName(KESTROM_LIBRARY);
        m_sdk.SetBurningDevicesOnly(true);
        presenter = std::make_unique<Brasko::Tfrm_Main>(m_sdk, m_services, m_forms, m_dialogs, m_sessions,
                                                        ParseDataToolArguments(words), folder);
        window = std::make_unique<QtBraskoWindow>(*presenter);
        m_dialogs.SetParent(window.get());
        m_forms = QtFormRunner(window.get());
        m_sessionDialogs = QtSessionDialogRunner(window.get());
    }

    // A window still open is closed as a user would close it. The answer is switched to No first,
    // because a test may have left it at Cancel, and Cancel on the save question keeps the window
    // open.
    ~BraskoProgram()
    {
        messages.answer = MessageAnswer::No;
        if (window->isVisible())
            window->close();
        // The explicit order matters: window, then the presenter it was built on, then the engine.
        // Left to the language, members die in reverse order of declaration, so m_sdk would go
        // while the presenter constructed with it still existed.
        window.reset();
        presenter.reset();
        if (m_sdk.Active())
            m_sdk.SetActive(false);
        m_dispatcher->Close();
    }

    // Searches the whole widget tree by object name and type. A base class also matches, which is
    // how QAbstractButton finds a button whatever its exact class. A name that is missing or of
    // another type fails the test with that name and gives null.
    template <class Widget>
    Widget* Child(const char* name)
    {
        Widget* child = window->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // A widget counts as visible only when its parents are too, so this and RunEnded need the
    // window to have been shown.
    bool ShowsRun() { return Child<QWidget>("pnl_Process")->isVisible(); }
    // The button appears however the run ended: the tests wait for it after success, failure and
    // cancel alike. It tells only that the run is over, so the outcome has to be read from Action,
    // the log or the exit code.
    bool RunEnded() { return Child<QPushButton>("btn_Advance")->isVisible(); }
    std::string Action() { return Child<QLabel>("pnl_Action")->text().toStdString(); }

    // The colour of the first log line holding the text; black when none.
    QColor LineColor(const std::string& text)
    {
        // The colour comes from the first fragment of the line, so a line of several colours is
        // judged by how it begins. The tests look for red or green, so the black returned for a
        // missing line fails them as well.
        QTextDocument* document = Child<QTextEdit>("mem_MainLog")->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            if (block.text().toStdString().find(text) != std::string::npos)
                return block.begin().fragment().charFormat().foreground().color();
        return Qt::black;
    }

    // Declared first and therefore destroyed last: m_services is built with it, and closing the
    // window in the destructor may still ask a question.
    AnsweredMessages messages;
    std::unique_ptr<Brasko::Tfrm_Main> presenter;
    std::unique_ptr<QtBraskoWindow> window;

private:
    // The order of these members is also their order of construction. The dispatcher has to exist
    // before m_sdk takes it, m_set before m_services gathers its parts, and m_sessionDialogs
    // before m_sessions.
    std::shared_ptr<QtEventDispatcher> m_dispatcher = std::make_shared<QtEventDispatcher>();
    TQuorvexSDK m_sdk;
    QtFormServiceSet m_set;
    FormServices m_services;
    QtFormRunner m_forms;
    QtBraskoDialogs m_dialogs;
    QtSessionDialogRunner m_sessionDialogs;
    SessionDialogImporter m_sessions{m_sessionDialogs};
};

// Settings, log, sources, drive description and disc image are all kept under one temporary folder
// per test, so a test starts without settings or discs left by another.
class BraskoTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Moves the settings and the log into the temporary folder. It has to come before anything
        // loads settings, and programs started by RunProgram inherit it. The last argument
        // replaces the value set by the test before.
        setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
        Write(m_dir.Path() / "src" / "readme.txt", "read me\n");
        // The space in the name makes the ISO 9660 name differ from the source name, and the
        // zero-length file beside it covers a file without data. With readme.txt the source folder
        // holds three files, a number the tests count on.
        Write(m_dir.Path() / "src" / "photos" / "day one.jpg", std::string(300000, 'j'));
        Write(m_dir.Path() / "src" / "photos" / "empty.dat", "");
    }

    // One emulated recorder E: with a blank disc; extra lines go to its section.
    void Drive(const std::string& medium, const std::string& extra = {})
    {
        // The extra text follows the last key, so it lands in the [E:] section; callers end their
        // lines with a newline. The backing file is the one Image() names, which is how the
        // outside tools see what the recorder wrote.
        Write(m_dir.Path() / "drives.txt", "[E:]\nvendor = ACME\nproduct = DVD WRITER\nwrites = CD-R DVD+R DVD+RW\n"
                                           "medium = " +
                                               medium + "\nstate = blank\nbacking = disc.img\n" + extra);
        // Tests set this before they build the window or start the program, and a started program
        // inherits it.
        setenv("KORVANE_DRIVES", m_dir.File("drives.txt").c_str(), 1);
    }

    // Loading before writing keeps the other keys of the file when it is saved. Call it before the
    // program under test starts, since that program reads its settings for itself.
    void Setting(const std::string& key, const std::string& value)
    {
        TSettingsFile settings;
        settings.Load();
        settings.WriteString("Korvane", key, value);
        ASSERT_TRUE(settings.Save());
    }

    std::string Image() { return m_dir.File("disc.img"); }

    // The disc's UDF volume has the label, and 7z gives back the source
    // folder at that place of its extraction.
    void ExpectUdfTree(const std::string& label, const std::string& place)
    {
        // udfinfo prints its findings as key=value lines. Error output is joined in, here and
        // below, so that a failed check shows what the tool complained about.
        const CommandResult udf = RunCommand("udfinfo " + ShellQuote(Image()) + " 2>&1");
        EXPECT_NE(udf.output.find("label=" + label), std::string::npos) << udf.output;
        // -y answers 7z's overwrite questions, which would otherwise wait for input. The folder
        // has to follow -o without a space.
        const CommandResult extract =
            RunCommand("7z x -y -o" + ShellQuote(m_dir.File("out7z")) + " " + ShellQuote(Image()) + " 2>&1");
        ASSERT_EQ(extract.exitCode, 0) << extract.output;
        // diff -r exits with 0 only when both trees have the same names and the same bytes, so a
        // file missing from the disc and a surplus one are both caught. The place is out7z/src
        // when the folder itself was added and out7z when only its contents were.
        const CommandResult same =
            RunCommand("diff -r " + ShellQuote(m_dir.File("src")) + " " + ShellQuote(m_dir.File(place)) + " 2>&1");
        EXPECT_EQ(same.exitCode, 0) << same.output;
    }
    std::string LogFile() { return m_dir.File("config/Korvane/Korvane/log.txt"); }

    // Runs the program itself; true when it ended by itself in time with
    // the exit code expected.
    bool RunProgram(const std::vector<std::string>& words, int expectedExit = 0)
    {
        std::string command = "QT_QPA_PLATFORM=offscreen timeout 120 " + ShellQuote(BRASKO_PROGRAM);
        for (const std::string& word : words)
            command += " " + ShellQuote(word);
        const CommandResult result = RunCommand(command + " 2>&1");
        EXPECT_EQ(result.exitCode, expectedExit) << result.output;
        return result.exitCode == expectedExit;
    }

    // The tracks the recorder's state file lists.
    int RecordedTracks()
    {
        // The state file lies beside the image as disc.img.state. If there is none, the text is
        // empty and the count is 0, which the tests take as nothing recorded.
        std::istringstream state(ReadFile(Image() + ".state"));
        int tracks = 0;
        // Searching backwards from position 0 can match only at the start of the line, so the word
        // elsewhere in a line is not counted.
        for (std::string line; std::getline(state, line);)
            tracks += line.rfind("track ", 0) == 0 ? 1 : 0;
        return tracks;
    }

    TempDir m_dir;
};

} // namespace

TEST_F(BraskoTest, BurnsTheCompilationWithProgressAndShowsEachStage)
{
    REQUIRE_TOOLS("isoinfo", "xorriso", "udfinfo", "7z");
    // Paced, so the run is seen while it lasts.
    Drive("DVD+R", "write-speed = 2770\n");
    // 8 MiB are 8192 KiB, about 3 s at 2770 KB/s: long enough to catch the writing stage on
    // screen. It is also the fourth file of the compilation, next to the three from SetUp.
    Write(m_dir.Path() / "src" / "video.bin", std::string(8 << 20, 'v'));
    // There is no -B among the words, so the window opens filled but idle and the burn starts with
    // the click further down.
    BraskoProgram brasko({"DATA", m_dir.File("src"), "E", "", "Holiday"}, m_dir.Path());
    brasko.window->show();
    // Filled write speeds serve as the sign that the drive and its disc have been read. The checks
    // on the drive, the disc size and the totals come after it for that reason.
    ASSERT_TRUE(QTest::qWaitFor([&] { return brasko.Child<QComboBox>("cb_WriteSpeed")->count() > 0; }, 20000));
    EXPECT_EQ(brasko.Child<QComboBox>("cb_Drive")->currentText().left(3), QStringLiteral("E: "));
    EXPECT_EQ(brasko.Child<QComboBox>("cb_FS")->currentIndex(), 2) << "a DATA path burns ISO+UDF";
    EXPECT_EQ(brasko.Child<QComboBox>("cb_Disc")->currentIndex(), 1) << "the DVD+R chose the DVD size";
    EXPECT_EQ(brasko.Child<QComboBox>("cb_Disc")->currentText(), QStringLiteral("DVD 4.7GB"));
    EXPECT_EQ(brasko.presenter->Compilation().Totals().files, 4);
    Snap(*brasko.window, "brasko-before");

    QTest::mouseClick(brasko.Child<QAbstractButton>("btn_Burn"), Qt::LeftButton);
    // Both conditions are needed to land in the writing stage: progress above 0 alone could still
    // be seen once the stage has changed, and the caption alone could show before the first
    // progress.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return brasko.Child<QProgressBar>("prg_Disc")->value() > 0 && brasko.Action().starts_with("Writing"); },
        30000));
    EXPECT_TRUE(brasko.ShowsRun());
    EXPECT_FALSE(brasko.Child<QToolBar>("tb_Main")->isVisible());
    EXPECT_NE(brasko.Child<QLabel>("lbl_Written")->text().indexOf(QStringLiteral("MB written")), -1)
        << brasko.Child<QLabel>("lbl_Written")->text().toStdString();
    Snap(*brasko.window, "brasko-during");
    ASSERT_TRUE(QTest::qWaitFor([&] { return brasko.RunEnded(); }, 60000));
    Snap(*brasko.window, "brasko-after");
    EXPECT_EQ(brasko.Action(), "Process completed successfully");
    EXPECT_EQ(brasko.Child<QProgressBar>("prg_Disc")->value(), 100) << "the finished disc stays at 100%";
    EXPECT_NE(brasko.Child<QLabel>("lbl_TimeElapsedValue")->text(), QStringLiteral("...")) << "the time it took stays";
    // Also proves that the line is there, because LineColor gives black for a text it does not
    // find.
    EXPECT_EQ(brasko.LineColor("Burn process completed successfully"), QColor(0, 128, 0));
    EXPECT_TRUE(brasko.window->isVisible()) << "without -X the window stays";
    // The button leads from the finished run back to the editor.
    QTest::mouseClick(brasko.Child<QPushButton>("btn_Advance"), Qt::LeftButton);
    EXPECT_FALSE(brasko.ShowsRun());

    const std::string log = ReadFile(LogFile());
    for (const char* line :
         {"E: ACME DVD WRITER", "DVD+R, ISO Level 2 + UDF 2.01", "Disc #1 of 1", "4 files", "Burn process started",
          "Closing track", "Burn process completed successfully", "Total time:", "Average write speed:"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    // The ISO volume name is upper case while the UDF label checked next keeps its spelling: ISO
    // 9660 allows only capitals, digits and the underscore there.
    const CommandResult iso = RunCommand("isoinfo -d -i " + ShellQuote(Image()));
    EXPECT_NE(iso.output.find("Volume id: HOLIDAY"), std::string::npos) << iso.output;
    ExpectUdfTree("Holiday", "out7z/src");
    // The ISO tree holds the same files under level-2 names.
    const CommandResult listing = RunCommand("xorriso -indev " + ShellQuote(Image()) + " -find / -type f 2>/dev/null");
    // Under the same rule "day one.jpg" becomes DAY_ONE.JPG: letters are raised and the space
    // turns into an underscore.
    for (const char* path : {"'/SRC/README.TXT'", "'/SRC/PHOTOS/DAY_ONE.JPG'", "'/SRC/PHOTOS/EMPTY.DAT'"})
        EXPECT_NE(listing.output.find(path), std::string::npos) << path << "\n" << listing.output;
    // xorriso refuses to copy files out to the hard disk until -osirrox is switched on. The
    // listing above proves only names, so one file is extracted and compared byte for byte.
    const CommandResult extractIso =
        RunCommand("xorriso -osirrox on -indev " + ShellQuote(Image()) + " -extract " + "/SRC/PHOTOS/DAY_ONE.JPG " +
                   ShellQuote(m_dir.File("day.jpg")) + " 2>&1");
    ASSERT_EQ(extractIso.exitCode, 0) << extractIso.output;
    EXPECT_EQ(ReadFile(m_dir.File("day.jpg")), std::string(300000, 'j'));
}

TEST_F(BraskoTest, CommandLineBurnsFolderContentsAndClosesByItself)
{
    REQUIRE_TOOLS("udfinfo", "7z");
    Drive("DVD+R");
    // The disc is read back through the drive after the burn.
    Setting("Verify", "1");
    ASSERT_TRUE(RunProgram({"udf", m_dir.File("src") + "/*", "e", "-b", "Trip", "-x"}));
    ExpectUdfTree("Trip", "out7z");
    const std::string log = ReadFile(LogFile());
    EXPECT_NE(log.find("DVD+R, UDF 2.01"), std::string::npos) << log;
    EXPECT_NE(log.find("Burn process completed successfully"), std::string::npos) << log;
    EXPECT_NE(log.find("Verify process started"), std::string::npos) << log;
    // The three files are readme.txt, "day one.jpg" and the zero-length empty.dat, which counts as
    // checked too.
    EXPECT_NE(log.find("Verify process completed successfully (3 files checked)"), std::string::npos) << log;
    // Read afresh from disk once the program's process is gone, so only what it really saved is
    // seen. The default differs from the expected value, so a missing key fails.
    TSettingsFile settings;
    settings.Load();
    EXPECT_EQ(settings.ReadString("Korvane", "DiscColor", ""), "$00ABA601") << "window settings saved at exit";
    EXPECT_FALSE(fs::exists(m_dir.Path() / "config" / "Korvane" / "Temp")) << "temporary folder removed";
}

TEST_F(BraskoTest, BootDiscCarriesTheFloppyImage)
{
    REQUIRE_TOOLS("xorriso");
    Drive("DVD+R");
    // Floppy emulation in El Torito goes by fixed image sizes. 1474560 bytes are 2880 sectors of
    // 512, the 1.44 MB format that the report below calls fd1.4. Bytes 510 and 511 close the first
    // sector with the usual boot signature.
    std::string floppy(1474560, '\0');
    floppy[510] = '\x55';
    floppy[511] = '\xAA';
    Write(m_dir.Path() / "boot.img", floppy);
    Setting("BootImage", m_dir.File("boot.img"));
    ASSERT_TRUE(RunProgram({"BOOT", m_dir.File("src"), "E", "-B", "BOOTDISC", "-X"}));
    // The expected line says that the first boot image is for BIOS, is marked bootable, is
    // emulated as a 1.44 MB floppy and loads at segment 0x07c0.
    const CommandResult report = RunCommand("xorriso -indev " + ShellQuote(Image()) + " -report_el_torito plain 2>&1");
    EXPECT_NE(report.output.find("El Torito boot img :   1  BIOS  y  fd1.4  0x07c0"), std::string::npos)
        << report.output;
    EXPECT_NE(ReadFile(LogFile()).find("DVD+R, ISO Level 2"), std::string::npos);
}

TEST_F(BraskoTest, CancelDuringAPacedBurnEndsTheRunAsCancelled)
{
    // 1x: about 12 s for the file, so the cancel comes in the middle.
    Drive("DVD+R", "write-speed = 1385\n");
    Write(m_dir.Path() / "src" / "big.bin", std::string(16 << 20, 'b'));
    BraskoProgram brasko({"DATA", m_dir.File("src"), "E", "-B", "Slow"}, m_dir.Path());
    brasko.window->show();
    // Waiting for the first progress makes sure that the cancel meets the writing and not the
    // preparation before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return brasko.Child<QProgressBar>("prg_Disc")->value() > 0; }, 30000));
    // Yes confirms the warning that closing brings up, and so starts the cancel.
    brasko.messages.answer = MessageAnswer::Yes;
    // Closing the window during a burn cancels it instead.
    brasko.window->close();
    EXPECT_TRUE(brasko.window->isVisible());
    ASSERT_FALSE(brasko.messages.shown.empty());
    EXPECT_NE(brasko.messages.shown.back().find("your disc will not be readable"), std::string::npos);
    EXPECT_FALSE(brasko.Child<QPushButton>("btn_Cancel")->isEnabled());
    EXPECT_LT(brasko.Child<QProgressBar>("prg_Disc")->value(), 100) << "a cancelled disc is not shown as written";
    EXPECT_EQ(brasko.Action(), "Cancelling...");
    // Cancelling only asks the engine to stop. The run is over once the engine has answered, so
    // the final caption and exit code can be checked only after this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return brasko.RunEnded(); }, 30000));
    // A "100%" caption still on its way after the engine's end is not shown.
    QTest::qWait(300);
    EXPECT_LT(brasko.Child<QProgressBar>("prg_Disc")->value(), 100);
    EXPECT_EQ(brasko.Action(), "Operation cancelled by user");
    EXPECT_FALSE(brasko.window->windowTitle().startsWith(QStringLiteral("100%")))
        << brasko.window->windowTitle().toStdString();
    EXPECT_EQ(brasko.presenter->ExitCode(), 1);
    EXPECT_EQ(brasko.LineColor("Cancelling"), QColor(255, 0, 0));
    EXPECT_EQ(brasko.LineColor("Burn process failed"), QColor(255, 0, 0));
    const std::string log = ReadFile(LogFile());
    EXPECT_NE(log.find("Burn process failed"), std::string::npos) << log;
    // Searching for the common ending covers the success line of whichever stage might have logged
    // one.
    EXPECT_EQ(log.find("completed successfully"), std::string::npos) << log;
}

TEST_F(BraskoTest, AFileTheAddingLeftOutIsNamedAndTheRunIsNoPlainSuccess)
{
    Drive("DVD+R");
    // Found in the folder but not readable: it is left out of the disc.
    fs::create_symlink(m_dir.File("nowhere.bin"), m_dir.Path() / "src" / "gone.bin");
    // With -B the burn starts by itself, and the default answer Yes dismisses the warning about
    // the missing file, so the run reaches its end without a click.
    BraskoProgram brasko({"DATA", m_dir.File("src"), "E", "-B", "Notes"}, m_dir.Path());
    brasko.window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return brasko.RunEnded(); }, 60000));
    ASSERT_FALSE(brasko.messages.shown.empty());
    // The first message is taken because the adding comes before the burn, whose messages would
    // follow it.
    EXPECT_NE(brasko.messages.shown.front().find("gone.bin"), std::string::npos) << "the adding warned";
    EXPECT_EQ(brasko.Action(), "Process completed with notes");
    EXPECT_EQ(brasko.Child<QProgressBar>("prg_Disc")->value(), 100) << "the rest was burned";
    const std::string log = brasko.Child<QTextEdit>("mem_MainLog")->toPlainText().toStdString();
    EXPECT_NE(log.find("Not added: " + m_dir.File("src/gone.bin")), std::string::npos) << log;
    EXPECT_EQ(brasko.LineColor("Not added:"), QColor(255, 0, 0));
    // The disc was written to the end, yet the exit code is 1, so a script that started the
    // program learns that something was left out.
    EXPECT_EQ(brasko.presenter->ExitCode(), 1);
}

TEST_F(BraskoTest, RecorderThatCannotHoldTheDataIsReportedInRed)
{
    // A disc of 100 blocks: the engine refuses the project.
    Drive("DVD+R", "capacity = 100\n");
    // DVD blocks hold 2048 bytes, so 100 of them make 204,800 bytes, less than the 300,000 of "day
    // one.jpg" alone.
    BraskoProgram brasko({"DATA", m_dir.File("src"), "E", "-B", "Small"}, m_dir.Path());
    brasko.window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return brasko.RunEnded(); }, 30000));
    Snap(*brasko.window, "brasko-failed");
    EXPECT_EQ(brasko.Action(), "Prepare process failed");
    const std::string log = ReadFile(LogFile());
    EXPECT_EQ(log.find("completed successfully"), std::string::npos) << log;
    EXPECT_EQ(brasko.LineColor("Prepare process failed"), QColor(255, 0, 0)) << log;
}

TEST_F(BraskoTest, SecondRunContinuesTheDiscWithASessionOfItsOwn)
{
    REQUIRE_TOOLS("xorriso");
    Drive("DVD+R");
    // The disc stays in the drive between the runs.
    Setting("Eject", "0");
    // A folder of its own gives the second run a name that the first session cannot contain, so
    // finding it, or not finding it, tells the two sessions apart.
    Write(m_dir.Path() / "more" / "later.txt", "added in the second session\n");
    ASSERT_TRUE(RunProgram({"ISO", m_dir.File("src"), "E", "-B", "ONE", "-X"}));
    ASSERT_TRUE(RunProgram({"ISO", m_dir.File("more"), "E", "-BM", "TWO", "-X"}));
    const std::string log = ReadFile(LogFile());
    EXPECT_NE(log.find("Loading session"), std::string::npos) << log;
    EXPECT_NE(log.find("Burn process completed successfully"), std::string::npos) << log;

    // The recorder's state file lists the two sessions' tracks; the image
    // alone keeps no table of contents, so the second session is loaded at
    // its start.
    std::istringstream state(ReadFile(Image() + ".state"));
    // Collects the fourth field of each track line, the start block. A line with fewer fields,
    // with text where a number belongs or with another first word is skipped.
    std::vector<long> starts;
    for (std::string line; std::getline(state, line);) {
        std::istringstream fields(line);
        std::string word;
        long number = 0, session = 0, start = 0;
        if (fields >> word >> number >> session >> start && word == "track")
            starts.push_back(start);
    }
    // One track per run. The check stops the test on any other number, so starts[1] below is there
    // to be read.
    ASSERT_EQ(starts.size(), 2u) << ReadFile(Image() + ".state");
    const std::string second = " -load sbsector " + std::to_string(starts[1]);
    const CommandResult toc = RunCommand("xorriso -indev " + ShellQuote(Image()) + second + " -toc 2>&1");
    EXPECT_NE(toc.output.find("Volume id    : 'TWO'"), std::string::npos) << toc.output;
    // The second session's tree holds both runs' folders.
    const CommandResult listing = RunCommand("xorriso -indev " + ShellQuote(Image()) + second + " -find / 2>/dev/null");
    // The first two paths were burned by the first run. Seeing them from the second session shows
    // that the earlier tree was taken over and not just followed by a new one.
    for (const char* path : {"'/SRC/README.TXT'", "'/SRC/PHOTOS/DAY_ONE.JPG'", "'/MORE/LATER.TXT'"})
        EXPECT_NE(listing.output.find(path), std::string::npos) << path << "\n" << listing.output;
    // Without -load the image is read from its beginning, which is the first session.
    const CommandResult first = RunCommand("xorriso -indev " + ShellQuote(Image()) + " -find / 2>/dev/null");
    EXPECT_EQ(first.output.find("MORE"), std::string::npos) << "session 1 stays as it was\n" << first.output;
}

TEST_F(BraskoTest, ClosingAsksToSaveOnlyAFilledCompilationWithoutExitRequest)
{
    Drive("DVD+R");
    Setting("FS", "0");
    const std::string question = "Do you want to save your compilation?";
    {
        // The launcher's call: the type alone leaves the file system to the settings.
        BraskoProgram brasko({"ISO"}, m_dir.Path());
        brasko.window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return brasko.Child<QComboBox>("cb_WriteSpeed")->count() > 0; }, 20000));
        EXPECT_EQ(brasko.Child<QComboBox>("cb_FS")->currentIndex(), 0);
        // The box is moved away from the 0 stored above, so the 1 found in the settings afterwards
        // can only come from saving at exit.
        brasko.Child<QComboBox>("cb_FS")->setCurrentIndex(1);
        brasko.window->close();
        EXPECT_FALSE(brasko.window->isVisible());
        EXPECT_TRUE(brasko.messages.shown.empty());
    }
    // Loaded only after the block above has ended and the window is gone. The default -1 makes a
    // missing key fail.
    TSettingsFile settings;
    settings.Load();
    EXPECT_EQ(settings.ReadInteger("Korvane", "FS", -1), 1) << "the file system box is saved at exit";
    // Neither round has -B, so the compilation is filled but never burned. Without -X the close
    // asks, Cancel is answered and the window stays; with -X no question comes and the window
    // closes.
    for (const char* exitWord : {"", "-X"}) {
        BraskoProgram brasko({"DATA", m_dir.File("src"), "E", "", "", exitWord}, m_dir.Path());
        brasko.window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return brasko.Child<QComboBox>("cb_WriteSpeed")->count() > 0; }, 20000));
        // Set after the window is ready, so that only the close meets this answer. The window kept
        // open in the first round is then closed by BraskoProgram's destructor, which answers No.
        brasko.messages.answer = MessageAnswer::Cancel;
        brasko.window->close();
        const bool asked = !brasko.messages.shown.empty() && brasko.messages.shown.back() == question;
        EXPECT_EQ(asked, std::string(exitWord).empty()) << exitWord;
        EXPECT_EQ(brasko.window->isVisible(), asked) << "Cancel keeps the window open";
    }
}

TEST_F(BraskoTest, ReturnToWelcomeStartsTheLauncherOrSaysItCannot)
{
    Drive("DVD+R");
    // The round without the launcher has to come first: both share the test's folder, and the file
    // written in the second round stays there.
    for (const bool installed : {false, true}) {
        if (installed) {
            Write(m_dir.Path() / "Korvane", "#!/bin/sh\n");
            fs::permissions(m_dir.Path() / "Korvane", fs::perms::owner_all);
        }
        BraskoProgram brasko({}, m_dir.Path());
        std::vector<std::string> started;
        // Records the path and reports success without starting a process, so the stub script is
        // never run.
        brasko.presenter->SetProgramStarter([&](const std::string& path) {
            started.push_back(path);
            return true;
        });
        brasko.window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return brasko.Child<QComboBox>("cb_WriteSpeed")->count() > 0; }, 20000));
        brasko.Child<QAction>("ReturntoWelcomeScreen1")->trigger();
        // The window closes in both rounds, whether or not the launcher could be started.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !brasko.window->isVisible(); }, 5000)) << installed;
        if (installed) {
            EXPECT_EQ(started, std::vector<std::string>{m_dir.File("Korvane")});
            EXPECT_TRUE(brasko.messages.shown.empty());
        } else {
            EXPECT_TRUE(started.empty());
            EXPECT_EQ(brasko.messages.shown, std::vector<std::string>{"Unable to launch the Welcome Screen."});
        }
    }
}

TEST_F(BraskoTest, EditorHasItsPopupNoteAndColourDialog)
{
    Drive("DVD+R");
    BraskoProgram brasko({}, m_dir.Path());
    auto* list = brasko.Child<QTreeWidget>("lw_Files");
    EXPECT_EQ(list->contextMenuPolicy(), Qt::CustomContextMenu);
    QMenu* popup = PopupMenu(*brasko.window, kBraskoPopupMenu);
    ASSERT_NE(popup, nullptr);
    QStringList entries;
    // Order counts in the comparison. A separator would show up as an entry without text, so the
    // list also says that the menu has none.
    for (QAction* action : popup->actions())
        entries << action->text();
    EXPECT_EQ(entries,
              (QStringList{"Add files...", "Paste", "Select all", "New folder", "Rename", "Remove", "Properties"}));

    // Ins in the file list asks for a new folder's name.
    const std::string asked =
        ModalOpenedBy([&] { QTest::keyClick(list, Qt::Key_Insert); }, [](QWidget* dialog) { dialog->close(); });
    EXPECT_FALSE(asked.empty()) << "the name prompt opens";
    // The note over the empty list runs Add.
    auto* note = brasko.Child<QLabel>("lbl_Note");
    const std::string added =
        ModalOpenedBy([&] { QTest::mouseClick(note, Qt::LeftButton); }, [](QWidget* dialog) { dialog->close(); });
    EXPECT_FALSE(added.empty()) << "the add dialog opens";
    // The size wheel takes its colour from the colour dialog.
    auto* wheel = brasko.Child<QProgressBar>("prg_Data");
    const std::string chooser = ModalOpenedBy([&] { QTest::mouseClick(wheel, Qt::LeftButton); },
                                              [](QWidget* modal) {
                                                  auto* dialog = qobject_cast<QColorDialog*>(modal);
                                                  ASSERT_NE(dialog, nullptr);
                                                  // Setting the colour and accepting is what a user
                                                  // does with a click and OK. Closing the dialog as in
                                                  // the two cases above would have rejected the
                                                  // choice.
                                                  dialog->setCurrentColor(QColor(255, 0, 0));
                                                  dialog->accept();
                                              });
    EXPECT_EQ(chooser, "QColorDialog");
    EXPECT_EQ(brasko.presenter->Editor().DoneColor(), Rgb(255, 0, 0));
}

TEST_F(BraskoTest, LanguageFileReachesEveryMenuButtonLabelAndCheckBox)
{
    Drive("DVD+R");
    // A language file with every text of the window's tables, each marked.
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::set<std::string> english;
    // Files each text under its section and key with a marked translation, and remembers the
    // English form a widget would show, which has the suffix after the default text. A text
    // without a key cannot be addressed by a language file and is left out.
    auto translate = [&](const TextKey& text) {
        if (!*text.key)
            return;
        sections[text.section][text.key] = std::string("DE ") + text.defaultText;
        english.insert(std::string(text.defaultText) + text.suffix);
    };
    {
        // This window only lends its menu and action tables. It is gone before the language file
        // is loaded, and the window under test is built afterwards.
        BraskoProgram brasko({}, m_dir.Path());
        for (const ToolMenu& menu : brasko.presenter->Actions().Menus())
            translate(menu.text);
        for (const ToolAction& action : brasko.presenter->Actions().Actions()) {
            translate(action.text);
            translate(action.hint);
        }
    }
    for (const WindowText& text : DataToolWindowTexts())
        translate({text.section, text.key, text.defaultText, text.suffix});
    std::string file = "[Language]\nCodepage=0\n";
    // The nested maps keep the keys of a section together, so each section header is written once
    // even though its texts come from several tables.
    for (const auto& [section, keys] : sections) {
        file += "[" + section + "]\n";
        for (const auto& [key, value] : keys)
            file += key + "=" + value + "\n";
    }
    Write(m_dir.Path() / "deutsch.lng", file);
    // Has to happen before the window is built, so that the window picks up the marked texts.
    ProgramTexts().GetTranslation(m_dir.Path());
    BraskoProgram brasko({}, m_dir.Path());
    // ProgramTexts is shared by the whole process, so it is pointed at src, a folder without a
    // language file, as soon as the window exists. Doing it before the checks keeps the marked
    // texts away from later tests.
    ProgramTexts().GetTranslation(m_dir.File("src"));

    std::vector<std::string> untranslated;
    // The ampersand that marks a shortcut letter is dropped before comparing. Only an exact match
    // with a known English text counts as untranslated, so drive names and other texts outside the
    // tables pass.
    auto check = [&](const QObject* object, const QString& text) {
        QString plain = text;
        plain.remove(QLatin1Char('&'));
        if (english.count(plain.toStdString()))
            untranslated.push_back(object->objectName().toStdString() + ": " + plain.toStdString());
    };
    for (QAction* action : brasko.window->findChildren<QAction*>())
        check(action, action->text());
    for (QMenu* menu : brasko.window->findChildren<QMenu*>())
        check(menu, menu->title());
    for (QLabel* label : brasko.window->findChildren<QLabel*>())
        check(label, label->text());
    // Check boxes and tool buttons are abstract buttons as well, so one loop covers them, hints
    // included.
    for (QAbstractButton* button : brasko.window->findChildren<QAbstractButton*>()) {
        check(button, button->text());
        check(button, button->toolTip());
    }
    EXPECT_TRUE(untranslated.empty()) << testing::PrintToString(untranslated);
    // The list of leftovers would also be empty if the widgets had no texts, so two known ones are
    // checked for their marked wording.
    EXPECT_EQ(brasko.Child<QMenu>("Recorder1")->title(), QStringLiteral("DE Recorder"));
    EXPECT_EQ(brasko.Child<QAbstractButton>("btn_Remove")->toolTip(), QStringLiteral("DE Remove (Del)"));
}

TEST_F(BraskoTest, WindowCarriesItsKeysTextsAndObjects)
{
    Drive("DVD+R");
    BraskoProgram brasko({}, m_dir.Path());
    const FormServices& services = brasko.presenter->Services();
    ExpectWindowTexts("Brasko", *brasko.window,
                      {brasko.presenter->Actions().Texts(services), ApplyTranslation(services)});
}

TEST_F(BraskoTest, CompilationFileThatDoesNotLoadIsNotBurned)
{
    Drive("DVD+R");
    // The text breaks off inside an attribute, so it is not well-formed XML.
    Write(m_dir.Path() / "broken.vxcl", "<compilation name=\"X\"><file name=");
    BraskoProgram brasko({"DATA", m_dir.File("broken.vxcl"), "E", "-B", "Broken", "-X"}, m_dir.Path());
    brasko.window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !brasko.window->isVisible(); }, 20000)) << "-X ends the run";
    EXPECT_EQ(brasko.presenter->ExitCode(), 1);
    EXPECT_EQ(brasko.messages.shown.size(), 1u) << "the file's error, and no question about an empty session";
    // The message and exit code alone would not show whether an empty session had still been
    // burned, so the recorder's own list is asked.
    EXPECT_EQ(RecordedTracks(), 0) << "no session was written";
}

TEST_F(BraskoTest, EraseCommandEndsWithTheEnginesAnswer)
{
    REQUIRE_TOOLS("xorriso");
    // A rewritable disc holding an ISO 9660 image made by xorriso.
    const CommandResult made = RunCommand("xorriso -as mkisofs -quiet -o " + ShellQuote(Image()) + " " +
                                          ShellQuote(m_dir.File("src")) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // Written by hand because Drive() describes a blank disc and this test needs a closed
    // rewritable one.
    Write(m_dir.Path() / "drives.txt", "[E:]\nwrites = DVD+RW\nmedium = DVD+RW\nstate = closed\nbacking = disc.img\n");
    setenv("KORVANE_DRIVES", m_dir.File("drives.txt").c_str(), 1);
    BraskoProgram brasko({}, m_dir.Path());
    brasko.window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return brasko.Child<QComboBox>("cb_WriteSpeed")->count() > 0; }, 20000));
    brasko.messages.answer = MessageAnswer::Ok;
    // The result is checked right after the call with no wait between, so the call has to return
    // only when the erase is done. The last message is taken because a question may come before
    // it.
    brasko.presenter->EraseClicked();
    ASSERT_FALSE(brasko.messages.shown.empty());
    EXPECT_EQ(brasko.messages.shown.back(), "Disc erased successfully.");
}

TEST_F(BraskoTest, RunThatDidNotCompleteEndsTheProgramWithAFailure)
{
    // A disc of 100 blocks: the engine refuses the project.
    Drive("DVD+R", "capacity = 100\n");
    // Does in a process of its own what the red-line test does in a window: the exit code 1 is the
    // one a shell sees. Without -X the window would stay open until the time limit.
    EXPECT_TRUE(RunProgram({"DATA", m_dir.File("src"), "E", "-B", "Small", "-X"}, 1));
    EXPECT_NE(ReadFile(LogFile()).find("Prepare process failed"), std::string::npos);
}

TEST_F(BraskoTest, CompilationTooBigForTheDiscSaysSo)
{
    Drive("CD-R");
    // 800 MB, sparse: laying the project out reads no file data.
    fs::create_directories(m_dir.Path() / "big");
    // 800 shifted by 20 bits is 838,860,800 bytes, more than the roughly 700 MB of a CD-R. Growing
    // an empty file leaves a hole, so it takes hardly any real space.
    std::filesystem::resize_file(m_dir.Write("big/video.bin", ""), 800LL << 20);
    EXPECT_TRUE(RunProgram({"DATA", m_dir.File("big"), "E", "-B", "Big", "-X"}, 1));
    const std::string log = ReadFile(LogFile());
    EXPECT_NE(log.find("Prepare process failed (There is not enough space on the disc)"), std::string::npos) << log;
    EXPECT_EQ(RecordedTracks(), 0);
}
