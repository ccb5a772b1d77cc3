// The disc-to-image tool's presenters without a window: over the fake
// engine with the shared forms' fakes and a view that keeps what it was
// shown.
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/disc/fennicor/BackupOptions.h"
#include "tools/disc/fennicor/FennicorMain.h"
#include "tools/framework/SettingsFile.h"

namespace FennicorMainTests {

using namespace Quorvex;
namespace fs = std::filesystem;

namespace {

// Keeps the last value of each call, so tests read what the window would show at that moment. Like
// a real path box, image is both typed into by the test and rewritten by the presenter.
class BackupView : public FormFakes::MainView<IFennicorView> {
public:
    void SetDiscPanel(const SourceDiscPanel& value) override { disc = value; }
    std::string ImagePath() const override { return image; }
    void SetImagePath(const std::string& path) override { image = path; }
    void ShowProgressView(bool shown) override { progress = shown; }
    void SetCopyEnabled(bool enabled) override { copyEnabled = enabled; }
    IRunPanelView& Panel() override { return panel; }

    std::string Logged() const { return panel.log.PlainText(); }

    std::string image;
    SourceDiscPanel disc;
    bool progress = false, copyEnabled = true;
    FormFakes::RunPanelView panel;
};

// Stands in for the options window. The script edits values and cache as a user would, and the
// form reads them back through Values() and CacheText(). The cache is text here so that a test can
// enter something that is not a number.
class OptionsView : public IBackupOptionsView {
public:
    void SetTexts(const std::map<std::string, std::string>& value) override { texts = value; }
    void SetValues(const BackupOptions& value) override { values = value; }
    BackupOptions Values() const override { return values; }
    void SetCacheText(const std::string& text) override { cache = text; }
    std::string CacheText() const override { return cache; }
    void SetRetryCountsEnabled(bool enabled) override { retryCounts = enabled; }
    void Close() override { ++closed; }
    std::map<std::string, std::string> texts;
    BackupOptions values;
    std::string cache;
    bool retryCounts = false;
    int closed = 0;
};

// Runs the options dialog with a script of the test's.
class ScriptedDialogs : public IFennicorDialogs {
public:
    void Run(Tfrm_BackupOptions& form) override
    {
        // The form needs its view before the script clicks anything. Without a script the dialog
        // ends with no button pressed.
        form.Attach(view);
        if (script)
            script(form);
    }
    OptionsView view;
    std::function<void(Tfrm_BackupOptions&)> script;
};

MediumInformation ClosedDisc(const char16_t* name, int type, int extended, double usedBytes)
{
    MediumInformation medium = Medium(name, type, 2, 1, 1);
    medium.UsedSize = usedBytes;
    // The factor is a double because the product, about 4.7 billion bytes, does not fit a 32-bit
    // int.
    medium.MediumSize = 2295104 * 2048.0;
    medium.ExtendedMediumType = static_cast<std::int16_t>(extended);
    medium.FirstTrack = 1;
    medium.LastTrack = 2;
    return medium;
}

// 332800 sectors of 2048 bytes are exactly 650 MB, the total that the progress test expects for
// this disc.
const MediumInformation kDataDvd = ClosedDisc(u"DVD+R", 11, -1, 332800 * 2048.0);
const MediumInformation kAudioCd = ClosedDisc(u"CD-ROM", 1, 2, 3000 * 2048.0);

// Nothing runs by itself over the fake engine: a test starts the presenter, clicks, and then plays
// the engine's part by raising its events and firing the timers. A run therefore stays open until
// BurnDone, unless it is refused.
class FennicorMainTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        m_fakes.system.appData = m_dir.File("config");
        // Set after the base class has prepared its services, and before Start, which hands them
        // to the presenter.
        m_fakes.services.settingsPath = m_dir.File("config/Korvane/Korvane/korvane.ini");
    }

    void TearDown() override
    {
        // The presenter holds a reference to the wrapper that the base class looks after, so it
        // must be gone before the base cleans up.
        m_main.reset();
        FormTest::TearDown();
    }

    // May be called several times in a test. Each call replaces the presenter but keeps the same
    // view, so counters such as closed carry over unless the test resets them. The words pass
    // through the real argument parser.
    void Start(const MediumInformation& medium, std::vector<std::string> words = {},
               const char* drives = "E: ALPHA WRITER|F: BETA WRITER")
    {
        // Drives and disc have to be in place before Shown, which reads them for the first
        // display.
        SetDevices(drives, "");
        SetDisc(medium, {SessionInformation{332800, 1, 0, 1, 2, {}}}, {});
        m_main = std::make_unique<Fennicor::Tfrm_Main>(*m_sdk, m_fakes.services, m_runner, m_dialogs,
                                                       ParseFennicorArguments(words), m_dir.Path().string());
        m_main->Attach(m_view);
        // A fixed clock keeps the time out of the results.
        m_main->SetClock([] { return std::tm{}; });
        m_main->Shown();
        m_fakes.timers.Fire(10);
    }

    void Backup(const std::string& path)
    {
        m_view.image = path;
        // Cleared before the click, so that what is recorded afterwards belongs to this attempt.
        ClearLog();
        m_main->CopyClicked();
    }

    // The engine's order: the copy's result, then the job's end.
    void BurnDone(const char16_t* error = u"")
    {
        // Calls the handler the presenter itself installed. An empty text means the copy
        // succeeded, any other text is the reason it failed.
        m_sdk->Events().OnBurnDone.Get()(*m_sdk, error);
        JobDone();
    }
    void JobDone() { m_sdk->Events().OnJobDone.Get()(*m_sdk); }
    void Progress(double sectors, double imageSectors)
    {
        // The share is fixed at 30, which is where "30%" in the caption comes from. The test
        // varies the two sector counts, and the timer step follows before the view is read.
        m_sdk->Events().OnProcess.Get()(*m_sdk, 30, 0, 0, sectors, imageSectors);
        m_fakes.timers.Fire(100);
    }

    TempDir m_dir;
    FormFakes::Runner m_runner{m_fakes.timers};
    ScriptedDialogs m_dialogs;
    BackupView m_view;
    std::unique_ptr<Fennicor::Tfrm_Main> m_main;
};

} // namespace

TEST(FennicorRules, ImageNamesAndFormats)
{
    struct Row {
        bool audio;
        const char* path;
        bool bin;
    };
    // The extension counts in either case, so DISC.BIN is a BIN image. An audio disc makes one
    // whatever the name says, and a dot in a folder, as in /x.bin/disc, is no extension.
    for (const Row& row : {Row{false, "/x/disc.iso", false}, Row{false, "/x/DISC.BIN", true},
                           Row{true, "/x/disc.img", true}, Row{false, "/x.bin/disc", false}})
        EXPECT_EQ(IsBinImage(row.audio, row.path), row.bin) << row.path;
    // With no extension .bin is appended, and the dot in the folder stays untouched. An existing
    // extension is replaced instead.
    EXPECT_EQ(WithBinExtension("/x.d/disc"), "/x.d/disc.bin");
    EXPECT_EQ(WithBinExtension("/x/disc.img"), "/x/disc.bin");
    EXPECT_EQ(LowerExtension("/x/Disc.ISO"), ".iso");
}

TEST_F(FennicorMainTest, DiscDescriptionKeepsDotsForWhatAnEmptyOrMissingDiscLacks)
{
    Start(Medium(u"DVD+R", 11, 0, 0, 0));
    EXPECT_EQ(m_view.caption, "Fennicor - Korvane");
    EXPECT_EQ(m_view.disc.medium, "DVD+R");
    EXPECT_EQ(m_view.disc.status, "Empty disc");
    EXPECT_EQ(m_view.disc.size, "...");
    EXPECT_EQ(m_view.disc.label, "...");
    SetDisc(Medium(u"", 0, 0, 0, 0), {}, {});
    m_main->RefreshClicked();
    EXPECT_EQ(m_view.disc.medium, "No disc");
    EXPECT_EQ(m_view.disc.status, "...");
    // The size shown follows the session and not the medium's used size: 350 sectors of 2048 bytes
    // are 716800 bytes, or 700 KB, while kAudioCd itself claims 3000 sectors.
    SetDisc(kAudioCd, {SessionInformation{350, 1, 0, 1, 2, {}}}, {});
    m_main->RefreshClicked();
    EXPECT_EQ(m_view.disc.status, "Audio CD");
    EXPECT_EQ(m_view.disc.size, "700 KB");
}

// Disc Info reads the drive again first: the window's labels show the
// disc the information window describes.
TEST_F(FennicorMainTest, DiscInfoRefreshesTheDiscLabelsFirst)
{
    Start(Medium(u"DVD+R", 11, 0, 0, 0));
    // The disc is changed behind the presenter's back, with no Refresh click, so the labels can be
    // right only if the action reads the drive itself.
    SetDisc(kAudioCd, {SessionInformation{350, 1, 0, 1, 2, {}}}, {});
    ASSERT_TRUE(m_main->Actions().Trigger(SharedActions::kDiscInfo));
    EXPECT_EQ(m_view.disc.medium, "CD-ROM");
    EXPECT_EQ(m_view.disc.status, "Audio CD");
    EXPECT_EQ(m_runner.ran.back(), "Lorvico");
}

// The drive letter selects its drive only as one upper-case letter; an
// image path starts the run at once.
TEST_F(FennicorMainTest, CommandLineSelectsTheDriveAndStartsTheRun)
{
    struct Row {
        const char* letter;
        int drive;
    };
    // F: is the second drive, index 1. The lower-case letter and the one with a colon are not
    // accepted and leave the first drive, index 0, selected.
    for (const Row& row : {Row{"F", 1}, Row{"f", 0}, Row{"F:", 0}}) {
        Start(kDataDvd, {row.letter});
        EXPECT_EQ(m_view.drive, row.drive) << row.letter;
        EXPECT_FALSE(m_main->Run().running);
    }
    TSettingsFile settings(m_fakes.services.settingsPath);
    // Saving the log is switched off in the stored settings, so the log file found after the run
    // can only come from -X.
    settings.WriteBool("Korvane", "SaveLog", false);
    ASSERT_TRUE(settings.Save());
    const std::string image = m_dir.File("out/disc.iso");
    fs::create_directories(m_dir.File("out"));
    Start(kDataDvd, {"F", image, "-X"});
    EXPECT_TRUE(m_main->Run().running);
    EXPECT_NE(Last(Calls(), "CreateImage"), "");
    BurnDone();
    // The caption and the progress bar are read after this timer step, as they are after Progress.
    m_fakes.timers.Fire(100);
    EXPECT_EQ(m_view.caption, "100% Fennicor - Korvane");
    EXPECT_EQ(m_view.panel.disc, std::make_pair(100, 100)) << "a finished image is not shown at 0%";
    EXPECT_TRUE(m_fakes.sounds.played.empty()) << "a copy that completed makes no sound";
    EXPECT_EQ(m_view.closed, 1) << "-X closes the window after the run";
    EXPECT_TRUE(fs::exists(m_dir.File("config/Korvane/Korvane/log.txt"))) << "-X writes the log whatever SaveLog says";
    EXPECT_EQ(m_main->ExitCode(), 0);

    // A command-line run refused before it started ends as a failure.
    m_view.closed = 0;
    // The same view is used again, so its counter was reset. With no disc the run is refused, yet
    // -X still closes the window and the exit code tells the caller of the failure.
    Start(Medium(u"", 0, 0, 0, 0), {"F", image, "-X"});
    EXPECT_FALSE(m_main->Run().running);
    EXPECT_EQ(m_main->ExitCode(), 1);
    EXPECT_EQ(m_view.closed, 1);
}

TEST_F(FennicorMainTest, ChecksBeforeTheRunStopWithTheirMessage)
{
    Start(kDataDvd);
    Backup("");
    ASSERT_EQ(m_fakes.messages.shown.size(), 1u);
    EXPECT_EQ(m_fakes.messages.shown[0], "Please specify the image file.");
    // After the message the presenter goes on to ask for a file, offering two filters with *.iso
    // first for a data disc.
    ASSERT_EQ(m_fakes.files.asked.size(), 1u);
    ASSERT_EQ(m_fakes.files.asked[0].second.filters.size(), 2u);
    EXPECT_EQ(m_fakes.files.asked[0].second.filters[0].patterns, std::vector<std::string>{"*.iso"});

    // The disc needs 332800 * 2048 = 681574400 bytes, far more than these 1000.
    m_fakes.system.freeBytes = 1000;
    Backup(m_dir.File("disc.iso"));
    EXPECT_EQ(m_fakes.messages.shown.back(),
              "There is not enough space on the disc.\rDrive letter: " + m_dir.Path().string());
    EXPECT_EQ(m_fakes.system.freeSpaceAsked.back(), m_dir.Path().string());
    // Zero counts as an unknown figure, so the space check no longer stands in the way of the
    // check for a missing disc.
    m_fakes.system.freeBytes = 0;
    SetDisc(Medium(u"", 0, 0, 0, 0), {}, {});
    Backup(m_dir.File("disc.iso"));
    EXPECT_EQ(m_fakes.messages.shown.back(), "There is no disc in the source drive.\rE: ALPHA WRITER");
    // None of the three refused attempts got as far as the engine.
    EXPECT_EQ(Last(Calls(), "CreateImage"), "");
    EXPECT_FALSE(m_main->Run().running);

    // An unknown free figure skips the check.
    SetDisc(kDataDvd, {}, {});
    Backup(m_dir.File("disc.iso"));
    EXPECT_TRUE(m_main->Run().running);
}

TEST_F(FennicorMainTest, AudioCdBecomesABinImageAskingForTheNameWritten)
{
    Start(kAudioCd);
    m_fakes.messages.answer = MessageAnswer::Cancel;
    Backup(m_dir.File("disc.iso"));
    EXPECT_EQ(m_fakes.messages.shown.back(), "Audio CD can be saved into BIN format only.");
    EXPECT_FALSE(m_main->Run().running);

    // The BIN name exists: the question names it, and No stops.
    m_dir.Write("disc.bin", "older image");
    // Ok accepts the change to BIN but does not count as consent to overwrite, so the run stops at
    // the second question, which names disc.bin and not the name typed.
    m_fakes.messages.answer = MessageAnswer::Ok;
    Backup(m_dir.File("disc.iso"));
    EXPECT_NE(m_fakes.messages.shown.back().find("\"" + m_dir.File("disc.bin") + "\""), std::string::npos);
    EXPECT_FALSE(m_main->Run().running);

    // Emptied so that the next check sees questions from this attempt alone.
    m_fakes.messages.shown.clear();
    Backup(m_dir.File("new.img"));
    EXPECT_TRUE(m_fakes.messages.shown.empty()) << "an .img name turns into .bin without a question";
    EXPECT_EQ(m_view.image, m_dir.File("new.bin"));
    EXPECT_TRUE(m_main->Run().binImage);
    EXPECT_NE(Last(Calls(), "CreateImage"), "");
}

TEST_F(FennicorMainTest, WrittenLineCountsTheSectorsOfTheImageKind)
{
    Start(kDataDvd);
    Backup(m_dir.File("disc.iso"));
    Progress(100000, 332800);
    // A data sector counts 2048 bytes: 100000 of them are 195.3 MB and 332800 are 650 MB, with
    // fractions cut off. For the BIN image below a sector counts 2352 bytes, which turns the same
    // figures into 224 and 746.
    EXPECT_EQ(m_view.panel.written, "195 of 650 MB written");
    EXPECT_EQ(m_view.caption, "30% Fennicor - Korvane");
    // The first run has to end before another can begin on the same presenter.
    BurnDone(u"stopped");
    SetDisc(kAudioCd, {}, {});
    Backup(m_dir.File("audio.bin"));
    Progress(100000, 332800);
    EXPECT_EQ(m_view.panel.written, "224 of 746 MB written");
}

// The CUE sheet the engine wrote gets the disc's and the tracks' CD-Text.
TEST_F(FennicorMainTest, AudioRunPutsTheCdTextIntoTheEnginesCueSheet)
{
    Start(kAudioCd);
    Backup(m_dir.File("audio.bin"));
    // The fake engine writes no files, so the test puts down the image and the sheet that the end
    // step will find.
    m_dir.Write("audio.bin", std::string(2352, '\0'));
    m_dir.Write("audio.cue", "FILE \"audio.bin\" BINARY\r\n   TRACK 01 AUDIO\r\n   INDEX 01 00:00:00\r\n"
                             "   TRACK 02 AUDIO\r\n   INDEX 01 00:04:00\r\n");
    // The drive is still the job's until it has ended: the end step waits.
    m_sdk->Events().OnBurnDone.Get()(*m_sdk, u"");
    EXPECT_TRUE(m_main->Run().running);
    EXPECT_EQ(Last(Calls(), "ReadCDText"), "");
    JobDone();
    EXPECT_FALSE(m_main->Run().running);
    // The disc's texts go above the FILE line and each track's texts directly under its TRACK
    // line, ahead of the index. The FILE line and the index times stay as they were.
    EXPECT_EQ(TempDir::Read(m_dir.File("audio.cue")),
              "TITLE \"disc-title\"\r\nPERFORMER \"disc-perf\"\r\nFILE \"audio.bin\" BINARY\r\n"
              "  TRACK 01 AUDIO\r\n   TITLE \"tb-title\"\r\n   PERFORMER \"tb-perf\"\r\n   INDEX 01 00:00:00\r\n"
              "  TRACK 02 AUDIO\r\n   TITLE \"tc-title\"\r\n   PERFORMER \"tc-perf\"\r\n   INDEX 01 00:04:00\r\n");
    const std::string log = m_view.Logged();
    EXPECT_NE(log.find("Generating CUE file"), std::string::npos);
    EXPECT_LT(log.find("Generating CUE file"), log.find("Copy process completed successfully"));
    EXPECT_TRUE(m_view.panel.advance);
}

// A failed or cancelled run leaves no image of its own behind and says
// so; a file of that name from before the run is not this run's to remove.
TEST_F(FennicorMainTest, FailedRunRemovesWhatItWroteAndNothingOlder)
{
    Start(kDataDvd);
    Backup(m_dir.File("disc.bin"));
    Progress(1000, 332800);
    m_main->CancelClicked();
    EXPECT_NE(Last(Calls(), "Abort"), "");
    EXPECT_TRUE(m_main->CloseQuery()) << "closing is allowed once Cancel was pressed";
    // These files appear after the run began, so they count as its own output and both the image
    // and its sheet are removed.
    m_dir.Write("disc.bin", "part of an image");
    m_dir.Write("disc.cue", "FILE \"disc.bin\" BINARY\r\n");
    BurnDone(u"Aborted by user");
    EXPECT_FALSE(fs::exists(m_dir.File("disc.bin")));
    EXPECT_FALSE(fs::exists(m_dir.File("disc.cue")));
    const std::string log = m_view.Logged();
    EXPECT_NE(log.find("Cancelling"), std::string::npos);
    EXPECT_NE(log.find("] Aborted by user"), std::string::npos);
    EXPECT_NE(log.find("Incomplete image removed: " + m_dir.File("disc.bin")), std::string::npos) << log;
    m_fakes.timers.Fire(100);
    EXPECT_EQ(m_view.panel.action, "Operation cancelled by user");
    EXPECT_EQ(m_view.caption, "Fennicor - Korvane") << "a cancelled copy is not shown as complete";
    EXPECT_EQ(m_fakes.sounds.played, std::vector<RunSound>{RunSound::Error});
    EXPECT_EQ(m_main->ExitCode(), 1);

    const std::string older = m_dir.Write("older.iso", "kept");
    // An old modification time marks the file as written before the run. The run fails without
    // touching it, so it must survive.
    const utimbuf past{1000000000, 1000000000};
    ASSERT_EQ(utime(older.c_str(), &past), 0);
    Backup(older);
    BurnDone(u"Drive not ready");
    EXPECT_TRUE(fs::exists(older));
}

TEST_F(FennicorMainTest, JobThatCannotStartEndsTheRunWithTheWrappersText)
{
    Start(kDataDvd);
    // The job is refused at its start, so no event follows. The run must end within the click
    // itself, with the wrapper's text for that result in the log.
    SetResult("CreateImage", 23);
    Backup(m_dir.File("disc.iso"));
    EXPECT_FALSE(m_main->Run().running);
    EXPECT_NE(m_view.Logged().find("text of 23"), std::string::npos) << m_view.Logged();
    EXPECT_TRUE(m_view.panel.advance);
    EXPECT_EQ(m_main->ExitCode(), 1);
}

TEST_F(FennicorMainTest, ReadSettingsGoToTheEngine)
{
    Start(kDataDvd);
    m_main->Options().lowestSpeed = true;
    Backup(m_dir.File("disc.iso"));
    const std::string speed = Last(Calls(), "SetReadSpeed");
    ASSERT_GE(speed.size(), 2u);
    // The last argument of the recorded call is compared, and 1 there asks for the lowest speed.
    EXPECT_EQ(speed.substr(speed.size() - 2), "1)") << speed << ": the lowest speed";
    // Error correction and full capacity were not set by the test, so these lines show that both
    // are on by default.
    EXPECT_NE(m_view.Logged().find("Error correction activated"), std::string::npos);
    EXPECT_NE(m_view.Logged().find("Backup full capacity"), std::string::npos);
}

TEST_F(FennicorMainTest, EraseAsksForRewritableDiscsOnly)
{
    Start(ClosedDisc(u"DVD-R", 5, -1, 2048));
    m_main->EraseClicked();
    EXPECT_EQ(m_fakes.messages.shown.back(), "The disc is not erasable.");
    // Again no Refresh click: Erase has to read the drive itself to notice that the disc is now
    // rewritable. The Cancel prepared next answers the warning.
    SetDisc(ClosedDisc(u"DVD+RW", 10, -1, 2048), {}, {});
    m_fakes.messages.answer = MessageAnswer::Cancel;
    m_main->EraseClicked();
    // Finding the text backwards from position 0 tests whether the message starts with it. The
    // rest of the message is left open.
    EXPECT_EQ(m_fakes.messages.shown.back().rfind("The disc in the drive \"E:\" will be erased.\r", 0), 0u)
        << m_fakes.messages.shown.back();
}

// Default then OK stores the defaults; a cache typed beyond the range is
// kept within it, so the byte count the engine gets cannot overflow.
TEST_F(FennicorMainTest, OptionsDialogStoresItsKeysAndLimitsTheCache)
{
    Start(kDataDvd);
    m_dialogs.script = [](Tfrm_BackupOptions& form) {
        form.DefaultClicked();
        form.OkClicked();
    };
    m_main->OptionsClicked();
    TSettingsFile settings(m_fakes.services.settingsPath);
    settings.Load();
    // A missing key reads as -1, which is no expected value, so each key must really have been
    // stored. Switches are stored as 0 or 1.
    for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{{"LowRead", 0},
                                                                             {"Retry", 1},
                                                                             {"Blank", 0},
                                                                             {"FullCapacity", 1},
                                                                             {"CacheSize", 80},
                                                                             {"HardwareRetry", 1},
                                                                             {"SoftwareRetry", 1}})
        EXPECT_EQ(settings.ReadInteger("Korvane", key, -1), value) << key;
    EXPECT_EQ(m_dialogs.view.closed, 1);

    m_dialogs.script = [this](Tfrm_BackupOptions& form) {
        m_dialogs.view.values.retry = false;
        // The view would report the click on the box, so the script does it after changing the
        // value. With retries off the fields for their counts are disabled.
        form.RetryToggled();
        m_dialogs.view.cache = "9999";
        form.OkClicked();
    };
    m_main->OptionsClicked();
    EXPECT_FALSE(m_dialogs.view.retryCounts);
    EXPECT_EQ(m_main->Options().cacheMB, 1024);
    EXPECT_FALSE(m_main->Options().retry);
    Backup(m_dir.File("disc.iso"));
    // 1024 * 1048576 is 1073741824, which fits a signed 32-bit number. The 9999 typed would have
    // given more than ten billion.
    EXPECT_EQ(m_sdk->Options().CacheSize(), 1024 * 1048576);

    // A value stored beyond the range reads as its limit.
    settings.Load();
    settings.WriteInteger("Korvane", "CacheSize", 9999);
    ASSERT_TRUE(settings.Save());
    settings.Load();
    EXPECT_EQ(ReadBackupOptions(settings).cacheMB, 1024);

    // An empty cache field: the box, the dialog stays open, nothing stored.
    m_dialogs.view.closed = 0;
    m_dialogs.script = [this](Tfrm_BackupOptions& form) {
        m_dialogs.view.cache = "";
        // A valid change is made next to the bad field. It must not be taken over either, which
        // shows that OK checks the cache before it stores anything.
        m_dialogs.view.values.lowestSpeed = true;
        form.OkClicked();
    };
    m_main->OptionsClicked();
    EXPECT_EQ(m_dialogs.view.closed, 0);
    EXPECT_FALSE(m_main->Options().lowestSpeed);
    EXPECT_EQ(m_fakes.messages.shown.back(), "'' is not a valid integer value");
}

} // namespace FennicorMainTests
