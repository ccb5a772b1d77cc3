// The start-up form's three listing attempts and the failure dialog's
// advice, over the fake engine.
#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/framework/forms/StartupForms.h"

using namespace Quorvex;
using FormFakes::LogLine;

namespace {

// Runs the main form's start-up over the fake engine and checks which windows ran, how often the
// drives were listed and what the failure dialog said. Start copies the runner's records into
// members, because the runner is gone when it returns. A successful start goes on to read the
// disc. A failed one leaves its reason in InitMessage and opens the advice window, unless nobody
// is there to answer.
class StartupTest : public FormTest {
protected:
    // Runs the start-up as the main form does; true when the tool goes on.
    bool Start()
    {
        // Each start begins with recorders only. The start-up itself drops this filter when it
        // finds none.
        m_sdk->SetBurningDevicesOnly(true);
        FormFakes::Runner runner(m_fakes.timers);
        const bool started = m_main->RunStartup(runner);
        m_ran = runner.ran;
        m_fixCaption = runner.initFixCaption;
        m_fixLog = runner.initFixLog.lines;
        return started;
    }

    int Count(const std::string& name)
    {
        int count = 0;
        // Only a call that begins with the name and its opening bracket counts, so a longer name
        // with the same beginning is left out.
        for (const std::string& call : Calls())
            count += call.rfind(name + "(", 0) == 0 ? 1 : 0;
        return count;
    }

    std::vector<std::string> m_ran;
    std::string m_fixCaption;
    std::vector<LogLine> m_fixLog;
};

TEST_F(StartupTest, RecordersAreListedAtTheFirstAttemptAndTheFirstOneIsRead)
{
    SetDevices("E: ALPHA WRITER|F: BETA COMBO", "E:");
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_main->InitMessage(), "");
    EXPECT_EQ(m_main->DriveItems(), (std::vector<std::string>{"E: ALPHA WRITER", "F: BETA COMBO"}));
    EXPECT_EQ(Count("GetDevices"), 1);
    EXPECT_EQ(m_ran, (std::vector<std::string>{"Init", "ReadDisc"}));
    EXPECT_EQ(m_main->SelectedDrive(), 0);
    EXPECT_FALSE(m_main->NoDisc()) << "the fake's default disc is a DVD+R";
    EXPECT_EQ(m_main->IsItDVD(), dfDVD);
}

TEST_F(StartupTest, ReadersAreListedWhenNoRecorderIsThere)
{
    // This drive is not found while only recorders are listed. The second listing, without the
    // filter, finds it, which makes two GetDevices calls.
    SetDevices("~G: GAMMA ROM", "");
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_main->DriveItems(), (std::vector<std::string>{"G: GAMMA ROM"}));
    EXPECT_FALSE(m_sdk->BurningDevicesOnly());
    EXPECT_EQ(Count("GetDevices"), 2);
}

TEST_F(StartupTest, NoDriveAfterThreeAttemptsGives452AndTheDetectionAdvice)
{
    SetDevices("", "");
    // This brings in the advice about the group as the last line. A user who may use drives does
    // not get it.
    m_fakes.system.mayUseDrives = false;
    EXPECT_FALSE(Start());
    EXPECT_EQ(m_main->InitMessage(), "452");
    EXPECT_EQ(Count("GetDevices"), 3) << "recorders, every drive, then over the other interface";
    // The third attempt comes after the switch to the other interface, and that choice remains set
    // after the failure.
    EXPECT_EQ(m_sdk->InitASPIType(), atWinASPI);
    // The disc is not read after a failed start.
    EXPECT_EQ(m_ran, (std::vector<std::string>{"Init", "InitFix"}));
    EXPECT_EQ(m_fixCaption, "Error 452");
    // The two red lines give the code and the cause. The advice follows, set apart by blank lines.
    const std::vector<LogLine> expected = {
        {"Initialization failed 452", LogColor::Red},
        {"Optical drive cannot be detected", LogColor::Red},
        {"", LogColor::Default},
        {"Make sure that optical device is connected to the computer.", LogColor::Navy},
        {"", LogColor::Default},
        {"Give your user read and write access to the drive (/dev/srN): add it to the \"cdrom\" group and log in "
         "again.",
         LogColor::Green},
    };
    EXPECT_EQ(m_fixLog, expected);
}

TEST_F(StartupTest, ARunNobodyCanAnswerEndsWithTheFailureInOneLineNotTheAdviceWindow)
{
    SetDevices("", "");
    m_fakes.messages.unattended = true;
    EXPECT_FALSE(Start());
    EXPECT_EQ(m_ran, (std::vector<std::string>{"Init"}));
    // The code and the cause, two lines in the advice window, are joined by a colon here.
    EXPECT_EQ(m_fakes.messages.shown,
              (std::vector<std::string>{"Initialization failed 452: Optical drive cannot be detected"}));
}

TEST_F(StartupTest, ADriveTheUserMayNotOpenGetsTheAccessAdvice)
{
    SetDevices("", "");
    // The drive exists but was not listed, so the cause changes from not detected to not
    // accessible, while the start still fails.
    m_fakes.system.hasDrive = true;
    EXPECT_FALSE(Start());
    ASSERT_EQ(m_fixLog.size(), 5u) << "a user who may use drives gets no group hint";
    EXPECT_EQ(m_fixLog[1], (LogLine{"Optical drive found, but cannot be accessed", LogColor::Red}));
    EXPECT_EQ(m_fixLog[3],
              (LogLine{"Check system security settings and allow access to optical drive.", LogColor::Navy}));
}

TEST_F(StartupTest, AMissingEngineShowsTheActivationFailureAndTheReinstallAdvice)
{
    // No library can be loaded from this path, so the start fails before there is a drive to look
    // for.
    m_sdk->SetDLLName("/nonexistent/libKestrom.so");
    EXPECT_FALSE(Start());
    EXPECT_EQ(m_main->InitMessage(), "Unable to initialize SDK");
    // The failure has a text and no number, so the caption carries no code.
    EXPECT_EQ(m_fixCaption, "Error");
    const std::vector<LogLine> expected = {
        {"Unable to initialize SDK", LogColor::Red},
        {"", LogColor::Default},
        {"The application DLL could not be found.", LogColor::Default},
        {"", LogColor::Default},
        {"Try to re-install the software.", LogColor::Green},
    };
    EXPECT_EQ(m_fixLog, expected);
}

TEST_F(StartupTest, AFailingDriveListNamesItsCode)
{
    SetDevices("E: ALPHA WRITER", "");
    // The listing itself fails with 26, so the message names that code and not 452, and the
    // configured drive does not reach the list.
    SetResult("GetDevices", 26);
    EXPECT_FALSE(Start());
    EXPECT_EQ(m_main->InitMessage(), "SCSI error 26");
    EXPECT_TRUE(m_main->DriveItems().empty());
}

TEST_F(StartupTest, TextsComeFromTheLanguageFile)
{
    TempDir folder;
    std::ofstream(folder.File("de.lng")) << "[v3.0]\nScan=Laufwerke werden gesucht...\nNoSDK=Kein Kern\n";
    // The texts must be loaded before the form is shown, as it puts its first one on the panel
    // early.
    m_fakes.texts.GetTranslation(folder.Path().string());
    m_sdk->SetDLLName("/nonexistent/libKestrom.so");
    // The form is used directly and not through RunStartup, so the test itself attaches the panel,
    // shows the form and fires its timer.
    Tfrm_Init init(*m_main);
    FormFakes::WaitPanel panel;
    init.Attach(panel);
    init.Shown();
    m_fakes.timers.Fire(10);
    EXPECT_EQ(panel.texts.front(), "Laufwerke werden gesucht...");
    EXPECT_EQ(m_main->InitMessage(), "Kein Kern");
    // The form closes itself after a failure too, so a failed start does not leave the wait panel
    // open.
    EXPECT_EQ(panel.closed, 1);
}

} // namespace
