// Draviko's main presenter over the fake engine: the disc check before a
// burn, the CUE sheet's data files, the speed list without a disc, the
// options dialog, and a command-line run whose CUE sheet the engine refuses.
#include <filesystem>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/image/draviko/DravikoMain.h"
#include "tools/image/draviko/DravikoOptionsDialog.h"
#include "tools/image/draviko/DravikoPrepare.h"

using namespace Quorvex;

namespace {

// Keeps what the presenter sets so that tests can read it back. The disc index works both ways:
// the presenter selects it, and a test may write it to play the user's choice. The disc box starts
// enabled, so finding it disabled proves that the presenter did it.
class DravikoView : public FormFakes::MainView<IDravikoView> {
public:
    void ShowProcessPanel(bool shown) override { processShown = shown; }
    void SetImagePath(const std::string& path) override { image = path; }
    void SetDiscItems(const std::vector<std::string>&) override {}
    void SelectDisc(int index) override { disc = index; }
    int SelectedDisc() const override { return disc; }
    void SetDiscBoxEnabled(bool enabled) override { discEnabled = enabled; }
    void SetCapacity(int, unsigned, const std::string&) override {}
    void SetTotal(const std::string&) override {}
    void SetFree(const std::string&) override {}
    IRunPanelView& RunPanelView() override { return panel; }

    std::string image;
    int disc = 0;
    bool processShown = false, discEnabled = true;
    FormFakes::RunPanelView panel;
};

// Each dialog returns at once without touching its form. Prepare dialogs are counted, and the
// colour chooser answers with nothing, as when it is cancelled.
class Dialogs : public IDravikoDialogs {
public:
    void Run(Tfrm_DravikoOptions&) override {}
    void Run(Tfrm_ImagePrepare&) override { ++prepared; }
    std::optional<unsigned> ChooseColor(unsigned) override { return std::nullopt; }
    int prepared = 0;
};

// Keeps the texts of every insert form shown; leaves each with Cancel.
class InsertRunner : public FormFakes::Runner {
public:
    using FormFakes::Runner::Run;
    using FormFakes::Runner::Runner;
    // Attaching fills the view with the form's texts, so message and medium can be read straight
    // afterwards, before the local view goes away.
    void Run(Tfrm_Insert& form) override
    {
        FormFakes::InsertView view;
        form.Attach(view);
        inserts.push_back(view.message + " | " + view.media);
    }
    std::vector<std::string> inserts;
};

// Plays the dialog's boxes. The numbers are kept as text, so a test can leave a box empty, which
// an int could not express.
class OptionsView : public IDravikoOptionsView {
public:
    void SetChecked(const std::string& box, bool checked) override { boxes[box] = checked; }
    // at() throws for a box the form has never set, so a misspelt box name fails the test instead
    // of reading as unchecked.
    bool Checked(const std::string& box) const override { return boxes.at(box); }
    void SetCache(int megabytes) override { cache = std::to_string(megabytes); }
    std::string CacheText() const override { return cache; }
    void SetCopies(int value) override { copies = std::to_string(value); }
    std::string CopiesText() const override { return copies; }
    void Close() override { ++closed; }
    std::map<std::string, bool> boxes;
    std::string cache, copies;
    int closed = 0;
};

class DravikoMainTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // Application data and settings live in the test's own folder, so no user settings are
        // touched. The options test relies on the settings file not existing at the start.
        m_fakes.system.appData = m_dir.File("config");
        m_fakes.services.settingsPath = m_dir.File("config/Korvane/Korvane/korvane.ini");
    }
    void TearDown() override
    {
        // The presenter holds a reference to the engine object, so it has to go before the base
        // class tears down.
        m_main.reset();
        FormTest::TearDown();
    }

    // Builds the presenter, attaches the view and then shows it. It can be called again within a
    // test: the new presenter is built before the old one is destroyed, and the view keeps its
    // earlier values.
    void Create(DravikoArguments arguments = {})
    {
        m_main = std::make_unique<Draviko::Tfrm_Main>(*m_sdk, m_fakes.services, m_runner, m_dialogs,
                                                      std::move(arguments), m_dir.Path().string());
        m_main->Attach(m_view);
        m_main->Shown();
    }

    // Drive E: listed and chosen, the engine active.
    void WithDrive()
    {
        // Needs a presenter from Create. The presenter's drive list is filled by hand with the
        // same name the fake engine reports, and index 0 selects it.
        SetDevices("E: ALPHA WRITER", "");
        Activate();
        ASSERT_TRUE(m_sdk->GetDevices());
        m_main->DriveItems() = {"E: ALPHA WRITER"};
        m_main->SelectDrive(0);
    }

    // Resizing sets the length without writing any content, so an image of 800 MB costs almost
    // nothing.
    std::string SizedFile(const std::string& name, std::uintmax_t size)
    {
        std::string path = m_dir.Write(name, "");
        std::filesystem::resize_file(path, size);
        return path;
    }

    TempDir m_dir;
    InsertRunner m_runner{m_fakes.timers};
    Dialogs m_dialogs;
    DravikoView m_view;
    // Declared after the runner, the dialogs and the view it works with, so it is also destroyed
    // before them.
    std::unique_ptr<Draviko::Tfrm_Main> m_main;
};

TEST_F(DravikoMainTest, ImageChosenJustBeforeTheBurnIsMeasuredForTheDiscCheck)
{
    Create();
    WithDrive();
    SetDisc(Medium(u"CD-R", 2, 0, 1, 1), {}, {});
    // Chosen and burned at once, as from the command line: the measuring
    // timer has not run yet.
    m_main->SelectImage(SizedFile("big.iso", 840957665));
    // The image is one byte above the 840957664 bytes that still fit a CD. BeforeBurn has to find
    // its size itself, since an unmeasured image would pass the check.
    m_main->BeforeBurn();
    ASSERT_EQ(m_runner.inserts.size(), 1u);
    // Both amounts read 802 because the size is only 287 bytes short of 802 MB and is shown
    // rounded. The wanted medium is a DVD, since the size is also above the 838860800 bytes up to
    // which a CD is asked for.
    EXPECT_EQ(m_runner.inserts[0],
              "There is not enough space on the disc.\r802 MB is available, 802 MB is required. | Please insert "
              "another disc and click OK to continue.\r\rDisc required for the compilation: empty DVD\xC2\xB1R/RW");
    // With the insert form left unanswered the burn does not begin, so the process panel stays
    // hidden.
    EXPECT_FALSE(m_view.processShown);
}

// The sheet's FILE lines name the data, whatever the sheet is called; a
// sheet that cannot be burned says what is wrong and on which line.
TEST_F(DravikoMainTest, CueSheetTakesTheFilesOfItsFileLines)
{
    Create();
    WithDrive();
    // 2352 bytes make one raw CD sector, so the files hold three sectors and one sector. The case
    // with two files must add them up to 4 * 2352 = 9408 bytes.
    m_dir.Write("data.bin", std::string(3 * 2352, '\0'));
    m_dir.Write("second.bin", std::string(2352, '\0'));
    const std::string track = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    struct Case {
        const char* name;
        std::string sheet;
        std::int64_t size; // with no message
        const char* message;
    };
    const Case cases[] = {
        {"another base name", "FILE \"data.bin\" BINARY\n" + track, 3 * 2352, ""},
        {"two files", "FILE \"data.bin\" BINARY\n" + track + "FILE second.bin BINARY\n  TRACK 02 AUDIO\n", 4 * 2352,
         ""},
        {"a missing file", "REM made elsewhere\r\nFILE \"x.bin\" BINARY\r\n" + track, 0,
         "Unable to add CUE image. Line 2: the file \"x.bin\" is missing."},
        {"a misspelt command", "FILE \"data.bin\" BINARY\nTRAK 01 AUDIO\n", 0,
         "Unable to add CUE image. Line 2: unknown command \"TRAK\"."},
        {"a track before its file", track + "FILE \"data.bin\" BINARY\n", 0,
         "Unable to add CUE image. Line 1: TRACK comes before any FILE line."},
        {"an open quote", "FILE \"data.bin BINARY\n" + track, 0,
         "Unable to add CUE image. Line 1: a quoted field has no closing quote."},
        {"a bad time", "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:61:00\n", 0,
         "Unable to add CUE image. Line 3: \"00:61:00\" is no time mm:ss:ff."},
        {"no file at all", "REM nothing\n", 0,
         "Unable to add CUE image. The CUE sheet is not valid: the sheet has no FILE line."},
    };
    // The cases share one presenter and one sheet name, so the messages are cleared and the sheet
    // is rewritten each time. Choosing the same path again must still read the new content.
    for (const Case& c : cases) {
        m_fakes.messages.shown.clear();
        m_dir.Write("mydisc.cue", c.sheet);
        m_main->SelectImage(m_dir.File("mydisc.cue"));
        // Choosing an image leaves the measuring to a timer, so messages and size are checked
        // after it has fired.
        m_fakes.timers.Fire(100);
        if (*c.message) {
            // Comparing the whole list also makes sure that a bad sheet is reported once, not once
            // per step.
            EXPECT_EQ(m_fakes.messages.shown, std::vector<std::string>{c.message}) << c.name;
            continue;
        }
        EXPECT_TRUE(m_fakes.messages.shown.empty()) << c.name;
        EXPECT_EQ(m_view.disc, 0) << "a CUE image shows the CD size";
        EXPECT_FALSE(m_view.discEnabled);
        EXPECT_EQ(m_main->ImageSize(), c.size) << c.name;
    }
}

TEST_F(DravikoMainTest, BrowseAsksTheFileDialogForAnImage)
{
    Create();
    WithDrive();
    m_dir.Write("chosen.iso", std::string(4096, 'i'));
    // The fake dialog has this single answer to give, which the first browse uses up.
    m_fakes.files.answers = {m_dir.File("chosen.iso")};
    m_main->BrowseClicked();
    ASSERT_EQ(m_fakes.files.asked.size(), 1u);
    const FileRequest& request = m_fakes.files.asked[0].second;
    ASSERT_FALSE(request.filters.empty());
    EXPECT_EQ(request.filters[0].name, "Supported Image Files");
    // The last filter accepts any name, so images with unlisted extensions can still be picked.
    EXPECT_EQ(request.filters.back().patterns, std::vector<std::string>{"*"});
    EXPECT_EQ(m_view.image, m_dir.File("chosen.iso"));
    // Burn without an image: the dialog comes first; cancelled, the warning.
    Create();
    // The new presenter has no image, so BeforeBurn asks the file dialog, which has no answer left
    // and counts as cancelled.
    m_main->BeforeBurn();
    EXPECT_EQ(m_fakes.messages.shown.back(), "You must select the disc image before continue.");
}

TEST_F(DravikoMainTest, BluRaySizeWithoutDiscListsBluRaySpeeds)
{
    Create();
    WithDrive();
    // A failing medium query stands for an empty drive, so the speeds have to come from the disc
    // size chosen in the box, here index 3.
    SetResult("GetMediumInformation", 1);
    m_view.disc = 3;
    m_main->DriveChanged(0);
    EXPECT_EQ(m_view.speeds, (std::vector<std::string>{"6x", "4x", "2x", "1x"}));
    // Index 1 is the "4x" entry. Single Blu-ray speed is 4495 KB/s, so the engine must be given 4
    // * 4495 = 17980.
    m_view.speed = 1;
    // Clears the calls made so far, so that an earlier speed setting cannot satisfy the search
    // below.
    ClearLog();
    m_main->WriteSpeedChosen();
    bool set = false;
    for (const std::string& call : Calls())
        set = set || (call.find("SetBurnSpeed") == 0 && call.find(std::to_string(4 * 4495)) != std::string::npos);
    EXPECT_TRUE(set);
}

TEST_F(DravikoMainTest, CommandLineRunWhoseSheetTheEngineRefusesEndsAndCloses)
{
    m_dir.Write("disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    m_dir.Write("disc.bin", std::string(2352 * 300, '\0'));
    // The four words are the image, the drive letter, burn at once and exit afterwards. Nothing
    // starts yet: the run waits for the start timer, which leaves time to list drive E and set the
    // engine's refusal.
    Create(ParseDravikoArguments({m_dir.File("disc.cue"), "E", "-B", "-X"}));
    WithDrive();
    SetResult("AddFile", 18);
    // The start timer: start-up form, drive E, the image, the burn.
    m_fakes.timers.Fire(10);
    // A failed run still closes the window, once, and the exit code of 1 is what tells the caller
    // about it. The refusal comes before the prepare dialog, which is not run.
    EXPECT_EQ(m_main->ExitCode(), 1);
    EXPECT_EQ(m_view.closed, 1) << m_view.panel.log.PlainText();
    EXPECT_EQ(m_dialogs.prepared, 0);
    // The failure names the image and the engine's words for its code.
    EXPECT_NE(m_view.panel.log.PlainText().find("Prepare process failed " + m_dir.File("disc.cue") +
                                                ": text of 18 (error 18)"),
              std::string::npos)
        << m_view.panel.log.PlainText();
}

TEST_F(DravikoMainTest, ABurnedImageEndsAtAFullBarUnderAFullCaption)
{
    Create();
    WithDrive();
    m_main->SelectImage(m_dir.Write("disc.iso", std::string(4096, 'i')));
    m_fakes.timers.Fire(100);
    // Taken after the measuring and before the burn, this is the base text that the percentage is
    // later put in front of.
    const std::string caption = m_view.caption;
    m_main->BurnClicked();
    ASSERT_TRUE(m_view.processShown);
    TQuorvexEvents& events = m_sdk->Events();
    // The test raises the engine's events itself. The first number is the overall progress that
    // the caption shows, and the view is read after the next timer tick.
    events.OnProcess.Get()(*m_sdk, 40, 50, 0, 2048.0, 4096.0);
    m_fakes.timers.Fire(100);
    EXPECT_EQ(m_view.caption, "40% " + caption);
    // An empty error text means success. The last progress said 40%, so the full bar and the 100%
    // caption must come from the end of the burn itself.
    events.OnBurnDone.Get()(*m_sdk, u"");
    m_fakes.timers.Fire(100);
    EXPECT_EQ(m_view.panel.disc, std::make_pair(100, 100)) << "a burned disc is not shown at 0%";
    EXPECT_EQ(m_view.caption, "100% " + caption);
    EXPECT_EQ(m_view.panel.action, "Process completed successfully");
    EXPECT_EQ(m_main->ExitCode(), 0);
}

// Attach copies the options into the boxes, and OkClicked reads them back, stores them in the same
// options object and writes the settings file.
TEST_F(DravikoMainTest, OptionsDialogTakesAndWritesItsValues)
{
    DravikoOptions options;
    Tfrm_DravikoOptions form(m_fakes.services, options);
    OptionsView view;
    form.Attach(view);
    EXPECT_TRUE(view.boxes.at("chk_Finalize"));
    EXPECT_EQ(view.cache, "128");
    view.boxes["chk_Verify"] = true;
    view.boxes["chk_Finalize"] = false;
    view.copies = "3";
    view.cache = "";
    // The boxes are checked before anything is stored, so a refused OK leaves the dialog open and
    // creates no settings file.
    EXPECT_FALSE(form.OkClicked()) << "an empty cache box is no number";
    EXPECT_EQ(view.closed, 0);
    EXPECT_FALSE(std::filesystem::exists(m_fakes.services.settingsPath));
    view.cache = "64";
    EXPECT_TRUE(form.OkClicked());
    EXPECT_EQ(view.closed, 1);
    EXPECT_EQ(options.copies, 3);
    EXPECT_EQ(options.buffer, 64);
    EXPECT_TRUE(options.verify);
    // A second settings object loads the file from disk, which proves that the values were really
    // written. The "?" would come back for a missing key.
    TSettingsFile settings(m_fakes.services.settingsPath);
    settings.Load();
    EXPECT_EQ(settings.ReadString("Korvane", "FinalizeISO", "?"), "0");
    EXPECT_EQ(settings.ReadString("Korvane", "Verify", "?"), "1");
    // Default puts the boxes back and the copies from 3 to 1, but the 64 typed into the cache box
    // stays.
    form.DefaultClicked();
    EXPECT_TRUE(view.boxes.at("chk_Finalize"));
    EXPECT_FALSE(view.boxes.at("chk_Verify"));
    EXPECT_EQ(view.copies, "1");
    EXPECT_EQ(view.cache, "64") << "Default keeps the cache";
}

} // namespace
