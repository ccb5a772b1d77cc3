// Ruskelt over the real engine on a software recorder: an audio CD with
// CD-Text, burned through the wrapper, is listed and ripped in every
// format, and copied to a BIN image; outside programs read the results.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/CueSheetFiles.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/TextConvert.h"
#include "tools/multimedia/ruskelt/RuskeltMain.h"

// The test names live in a namespace of their own: the test program
// may compile several sources as one unit.
namespace RuskeltRipTests {

namespace fs = std::filesystem;
using namespace Quorvex;
using namespace Ruskelt;
// The ripper's extraction form, also where a unit holds the browsers' one.
using Ruskelt::Tfrm_ExtractAudio;

namespace {

// A file that cannot be opened yields an empty string, so a missing rip shows up as a failed
// comparison.
std::string RippedBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The PCM of a WAVE file: what follows its "data" header.
std::string WavePcm(const std::string& path)
{
    // Skips 8 bytes: the four letters of the chunk name and its four-byte length. Everything up to
    // the end of the file counts as PCM, and a file without the mark gives an empty string.
    const std::string bytes = RippedBytes(path);
    const auto data = bytes.find("data");
    return data == std::string::npos ? std::string() : bytes.substr(data + 8);
}

// Stands in for the rip window and keeps only what the tests read; the other setters do nothing.
// cancel starts true and advance false, the opposite of a finished run, so a run that never
// touches the buttons is noticed.
class RuskeltRipView : public Ruskelt::IRipView {
public:
    void SetCaption(const std::string&) override {}
    void SetFileLabel(const std::string& text) override { fileLabel = text; }
    void SetTotalLabel(const std::string&) override {}
    void SetPercent(int) override {}
    void SetTotal(int position, int maximum) override
    {
        total = position;
        totalMax = maximum;
    }
    // Kept as a list, so the number of entries tells how many tracks were begun. The cancel test
    // expects exactly one.
    void SetOf(const std::string& text) override { of.push_back(text); }
    void SetElapsed(const std::string&) override {}
    void SetButtonTexts(const std::string&, const std::string&) override {}
    void SetCancelEnabled(bool enabled) override { cancel = enabled; }
    void SetAdvanceEnabled(bool enabled) override { advance = enabled; }
    Quorvex::ILogView& Log() override { return log; }
    // true stands for an error. The view outlives a single run, so the format test looks at the
    // last entry while tests with one run compare the whole list.
    void Beep(bool error) override { beeps.push_back(error); }
    void Close() override {}
    std::string fileLabel;
    std::vector<bool> beeps;
    int total = 0, totalMax = 0;
    std::vector<std::string> of;
    bool cancel = true, advance = false;
    FormFakes::Log log;
};

// Stands in for the main window. A rip form is passed to the function given at construction, so
// the fixture decides how it is run, and the presenter's call returns only when that function
// does.
class RuskeltMainView : public FormFakes::MainView<IRuskeltView> {
public:
    explicit RuskeltMainView(std::function<void(Tfrm_ExtractAudio&)> runRip) : m_runRip(std::move(runRip)) {}
    void SetRows(const std::vector<RowDisplay>& shown) override { rows = shown; }
    void SetSelection(const std::vector<bool>&) override {}
    void SetStatus(const std::string& text) override { status = text; }
    void SetCommandStates(bool selected, bool all, bool image, bool) override
    {
        extractSelected = selected;
        extractAll = all;
        saveImage = image;
    }
    void SetSortArrow(int, bool) override {}
    void RunFill(Tfrm_Fill& form) override
    {
        // Taken before the form starts reading, so it shows whether the old list was cleared
        // beforehand.
        rowsWhileFilling = rows.size();
        form.Attach(fillPanel);
        form.Shown();
    }
    void RunRip(Tfrm_ExtractAudio& form) override { m_runRip(form); }
    void RunOptions(Ruskelt::Tfrm_Options&) override {}

    FormFakes::WaitPanel fillPanel;
    std::size_t rowsWhileFilling = 0;
    std::string status;
    std::vector<RowDisplay> rows;
    bool extractSelected = false, extractAll = false, saveImage = false;

private:
    std::function<void(Tfrm_ExtractAudio&)> m_runRip;
};

// The states and values the task bar's entry was given, in order.
class RecordingTaskbar : public ITaskbarList {
public:
    // Writes to a list it does not own. The presenter takes over this object, while the list stays
    // with the fixture, where the tests can read it.
    explicit RecordingTaskbar(std::vector<std::string>& log) : m_log(log) {}
    void SetProgressValue(std::uint64_t completed, std::uint64_t total) override
    {
        m_log.push_back(std::to_string(completed) + "/" + std::to_string(total));
    }
    void SetProgressState(TaskbarState state) override
    {
        static const std::map<TaskbarState, std::string> kNames = {
            {TaskbarState::NoProgress, "none"}, {TaskbarState::Normal, "normal"}, {TaskbarState::Error, "error"}};
        const auto name = kNames.find(state);
        // A state outside the three known names is still recorded, as "other", so the order of the
        // entries stays complete.
        m_log.push_back(name == kNames.end() ? "other" : name->second);
    }

private:
    std::vector<std::string>& m_log;
};

// Compares whole entries: "0/100" does not match "10/100".
bool Holds(const std::vector<std::string>& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// Each test starts with a newly burned three-track disc in a software drive whose medium is a file
// in m_work. A test opens the presenter, sets the answer of the file dialog, then calls an
// extraction; the rip form comes back through m_view into RunToEnd.
class RuskeltRip : public testing::Test {
protected:
    // The settings folder and the drive description are put in place before the engine starts and
    // looks for devices. The burn comes last, since it needs an active engine with its drive list.
    void SetUp() override
    {
        REQUIRE_TOOLS("ffmpeg", "ffprobe", "flac", "cueprint", "bchunk");
        setenv("XDG_CONFIG_HOME", m_work.File("config").c_str(), 1);
        const std::string drives =
            m_work.Write("drives.txt", "[E:]\nwrites = CD-R\nmedium = CD-R\nbacking = " + m_work.File("cd.img") + "\n");
        setenv("KORVANE_DRIVES", drives.c_str(), 1);
        m_sdk.SetDLLName(KESTROM_LIBRARY);
        m_sdk.SetActive(true);
        ASSERT_TRUE(m_sdk.Active()) << m_sdk.LastError();
        ASSERT_TRUE(m_sdk.GetDevices()) << m_sdk.LastError();
        BurnAudioCd();
    }
    // The presenter works on the SDK, so it has to go before the engine is switched off. Waiting
    // for the members' destructors would be too late, because the switch-off happens here.
    void TearDown() override
    {
        m_main.reset();
        if (m_sdk.Active())
            m_sdk.SetActive(false);
        unsetenv("XDG_CONFIG_HOME");
    }

    // Three tones with titles; the third's title tries to leave the folder.
    void BurnAudioCd()
    {
        const struct {
            const char* file;
            int frequency;
            const char* title;
            const char* performer;
        } tracks[] = {{"one.wav", 440, "Opening", "The Band"},
                      {"two.wav", 660, "Middle", ""},
                      {"three.wav", 880, "../../escape", "The Band"}};
        m_sdk.SetBurnDevice(1);
        m_sdk.SetProjectType(ptAudio);
        m_sdk.Options().SetSwitches(TBurningOptionSwitches{osFinalize, osUnderrunProtection});
        for (const auto& track : tracks) {
            const std::string path = m_work.File(track.file);
            // Three seconds of 16-bit stereo at 44100 Hz are 529200 bytes of PCM, exactly 225 CD
            // sectors of 2352 bytes. -nostdin keeps ffmpeg away from the test's own input.
            const CommandResult made =
                RunCommand("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=" + std::to_string(track.frequency) +
                           ":duration=3 -ac 2 -ar 44100 " + ShellQuote(path) + " 2>&1");
            ASSERT_EQ(made.exitCode, 0) << made.output;
            m_sources.push_back(path);
            // The file has to be in the project before its texts can be set, because the next call
            // finds it again by the same path.
            ASSERT_TRUE(m_sdk.AddFile(Utf8ToUtf16(path), u"\\", u"", false, spDontSavePath)) << m_sdk.LastError();
            ASSERT_TRUE(m_sdk.SetAudioFileProperty(Utf8ToUtf16(path), Utf8ToUtf16(track.title),
                                                   Utf8ToUtf16(track.performer), u"", u"", u"", u"", u"", 2, {}))
                << m_sdk.LastError();
        }
        // The path "\\" addresses the disc as a whole, so "Album" becomes the disc's title; the
        // image test finds it in the CUE sheet.
        ASSERT_TRUE(m_sdk.SetAudioFileProperty(u"\\", u"Album", u"The Band", u"", u"", u"", u"", u"", 0, {}));
        ASSERT_TRUE(m_sdk.Prepare()) << m_sdk.LastError();
        // "no end" is a guard: if the job finishes without a burn result, error keeps this text
        // and the last check fails. An empty text from the engine means success. The events arrive
        // while PumpUntil runs, so both handlers must be set before Burn.
        bool done = false;
        std::string error = "no end";
        m_sdk.Events().OnJobDone.Set([&](TQuorvexSDK&) { done = true; });
        m_sdk.Events().OnBurnDone.Set([&](TQuorvexSDK&, const SdkString& text) { error = Utf16ToUtf8(text); });
        ASSERT_TRUE(m_sdk.Burn()) << m_sdk.LastError();
        m_dispatcher->PumpUntil([&] { return done; });
        ASSERT_EQ(error, "");
    }

    // Ruskelt's main presenter over the burned disc.
    void OpenRuskelt()
    {
        // The view is attached before settings and drive are loaded, since both may report to it.
        // The drive list is filled by hand, and DriveChanged(0) then selects its first entry, the
        // recorder with the burned disc.
        m_main = std::make_unique<Ruskelt::Tfrm_Main>(m_sdk, fakes.services, forms, m_work.File("programs"));
        m_main->Attach(m_view);
        m_main->SetTaskbar(std::make_unique<RecordingTaskbar>(m_taskbar));
        m_main->LoadWindowSettings();
        m_main->DriveItems() = {"E: SOFTWARE RECORDER"};
        m_main->DriveChanged(0);
    }

    // A rip run as the window would show it, pumped to its end.
    void RunToEnd(Tfrm_ExtractAudio& form)
    {
        // Called through m_view while ExtractAll or SaveImage is still running, so those return
        // only after the form has closed. The timers are fakes and have to be fired by hand. A
        // cancel is sent before any engine event is pumped, and so falls into the first track.
        form.Attach(m_ripView);
        form.Shown();
        fakes.timers.Fire(10);
        if (m_cancelAtStart)
            form.CancelClicked();
        m_dispatcher->PumpUntil([&] { return form.Finished(); });
        // A mark of the test's own, between the end of the run and the closing of the window. It
        // lets a test tell which task bar entries came before the window closed.
        m_taskbar.push_back("finished");
        form.Closing();
    }

    // The order counts: the dispatcher is made before the SDK, and the fakes before the form
    // runner that uses their timers. m_main comes last and so is destroyed first, ahead of the
    // views and the m_taskbar list it writes to.
    TempDir m_work;
    std::vector<std::string> m_sources;
    std::shared_ptr<OwnerThreadDispatcher> m_dispatcher = std::make_shared<OwnerThreadDispatcher>();
    TQuorvexSDK m_sdk{m_dispatcher};
    FormFakes::Services fakes;
    FormFakes::Runner forms{fakes.timers};
    RuskeltRipView m_ripView;
    std::vector<std::string> m_taskbar;
    bool m_cancelAtStart = false;
    RuskeltMainView m_view{[this](Tfrm_ExtractAudio& form) { RunToEnd(form); }};
    std::unique_ptr<Ruskelt::Tfrm_Main> m_main;
};

TEST_F(RuskeltRip, ListsTheTracksWithTheirCdText)
{
    // A list from an earlier disc goes before the disc is read, behind the
    // waiting window, through a worker.
    OpenRuskelt();
    // Opening the presenter already started workers of its own, so only the difference is
    // compared.
    const int workers = fakes.workers.started;
    // A planted row that is not on the disc. If it were still there during the refresh, the count
    // taken in RunFill would be 1.
    m_view.rows = {{"stale", "", "", ""}};
    m_main->RefreshClicked();
    EXPECT_EQ(m_view.rowsWhileFilling, 0u);
    EXPECT_EQ(m_view.fillPanel.texts.back(), "Loading content, please wait...");
    // Counted over the life of the view, so the fill set off by OpenRuskelt is included.
    EXPECT_EQ(m_view.fillPanel.closed, 2);
    EXPECT_EQ(fakes.workers.started, workers + 2) << "the disc, then its tracks";
    EXPECT_TRUE(m_main->AudioDiscLoaded());
    ASSERT_EQ(m_view.rows.size(), 3u);
    EXPECT_EQ(m_view.rows[0].caption, "The Band - Opening");
    // This track has no performer, so its caption is the title alone, without a dash.
    EXPECT_EQ(m_view.rows[1].caption, "Middle");
    EXPECT_EQ(m_view.status, " Tracks: 3");
    EXPECT_TRUE(m_view.extractAll);
    EXPECT_FALSE(m_view.extractSelected);
}

TEST_F(RuskeltRip, EveryFormatIsRippedInsideTheFolderAndTheTrackCueNamesTheFiles)
{
    OpenRuskelt();
    // WAV has to stay ahead of FLAC, because the FLAC check reads the files in rip.wav.
    const struct {
        int format;
        const char* extension;
        const char* codec;
    } formats[] = {
        {4, ".wav", "pcm_s16le"}, {3, ".flac", "flac"}, {0, ".mp3", "mp3"}, {1, ".aac", "aac"}, {2, ".ogg", "vorbis"}};
    for (const auto& format : formats) {
        const std::string folder = m_work.File(std::string("rip") + format.extension);
        fs::create_directories(folder);
        // A file of the first name is there already.
        std::ofstream(folder + "/The Band - Opening" + format.extension) << "old";
        // Opened without a path, this is the settings file the presenter reads too. Changes must
        // be saved first and then picked up by LoadWindowSettings, or the run would use the
        // previous format.
        Quorvex::TSettingsFile settings;
        settings.Load();
        RipOptions options;
        options.format = format.format;
        options.cueTracks = true;
        WriteRipOptions(settings, options);
        ASSERT_TRUE(settings.Save());
        m_main->LoadWindowSettings();
        // The answer the fake file dialog will give; it has to be waiting before ExtractAll asks
        // for a folder.
        fakes.files.answers = {folder};
        m_main->ExtractAll();
        ASSERT_FALSE(m_main->LastRunFailed()) << m_ripView.log.PlainText();
        EXPECT_EQ(m_ripView.beeps.back(), false);

        // The planted "old" file holds the plain name, so the rip must move on to (1) instead of
        // overwriting it.
        const std::string first = folder + "/The Band - Opening(1)" + format.extension;
        // The third title tries to leave the folder: its separators go.
        const std::string escaped = folder + "/The Band - ....escape" + format.extension;
        for (const std::string& file : {first, folder + "/Middle" + format.extension, escaped}) {
            ASSERT_TRUE(fs::exists(file)) << file << "\n" << m_ripView.log.PlainText();
            const CommandResult probe = RunCommand(
                "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels -of "
                "default=nw=1:nk=1 " +
                ShellQuote(file) + " 2>&1");
            // One value per line. For the WAV rip that is "pcm_s16le", "44100" and "2", so a
            // changed sample rate or a mono file fails as well as a wrong codec.
            EXPECT_EQ(probe.output, std::string(format.codec) + "\n44100\n2\n") << file;
        }
        // Nothing was written outside the folder.
        EXPECT_FALSE(fs::exists(m_work.File("escape") + format.extension));

        const CueTexts cue = ReadCueTexts(RippedBytes(folder + "/Selvaro.cue"));
        ASSERT_EQ(cue.tracks.size(), 3u);
        // The CUE sheet must name the file as written, with its (1), not the name first planned.
        // Otherwise it would point to the old file.
        EXPECT_EQ(cue.tracks[0].file, first);
        EXPECT_EQ(cue.tracks[0].title, "Opening");
        // The order of the redirections matters: errors go to the captured output first, and only
        // then is the normal output thrown away. What remains is cueprint's complaints, so an
        // empty text means it could read the sheet.
        const CommandResult cueprint =
            RunCommand("cueprint " + ShellQuote(folder + "/Selvaro.cue") + " 2>&1 >/dev/null");
        EXPECT_EQ(cueprint.output, "");

        if (format.format == 3) {
            const CommandResult test = RunCommand("flac -t -s " + ShellQuote(first) + " 2>&1");
            EXPECT_EQ(test.exitCode, 0) << test.output;
            const std::string decoded = m_work.File("decoded.wav");
            RunCommand("flac -d -s -f -o " + ShellQuote(decoded) + " " + ShellQuote(first));
            // The same PCM as the WAV rip (made first).
            // The encoder leaves out the track's leading digital silence,
            // in whole sample frames; the rest is the disc's PCM.
            std::string wavPcm = WavePcm(m_work.File("rip.wav/The Band - Opening(1).wav"));
            std::size_t silent = 0;
            // Goes forward in steps of 4 bytes, one frame of two 16-bit samples, up to the first
            // frame that is not all zero. Two silent frames give silent = 8, and the comparison
            // starts there. The size check stops the loop on a track of pure silence.
            while (silent + 4 <= wavPcm.size() && wavPcm.compare(silent, 4, std::string(4, '\0')) == 0)
                silent += 4;
            // Full equality, so a missing or added tail fails too. The comparison sits inside
            // EXPECT_TRUE, which keeps the PCM itself out of a failure message.
            EXPECT_TRUE(WavePcm(decoded) == wavPcm.substr(silent)) << "the FLAC rip differs from the disc";
        }
    }
    // The WAV rip is the disc's PCM: the source padded to whole sectors.
    const std::string source = WavePcm(m_sources[0]);
    const std::string ripped = WavePcm(m_work.File("rip.wav/The Band - Opening(1).wav"));
    // Checked first, so the prefix below is compared over the full length of the source.
    ASSERT_GE(ripped.size(), source.size());
    EXPECT_EQ(ripped.substr(0, source.size()), source);
    // An audio sector holds 588 frames of 4 bytes, 2352 in all, so a remainder would mean a sector
    // was cut.
    EXPECT_EQ(ripped.size() % 2352, 0u);
}

TEST_F(RuskeltRip, DiscImageGetsACueSheetWithTheCdTextThatBchunkSplits)
{
    OpenRuskelt();
    // Sorted by name, descending: the image CUE still follows the disc.
    m_main->ColumnClicked(0);
    fakes.files.answers = {m_work.File("image/disc.bin")};
    // The target folder must exist before SaveImage writes into it.
    fs::create_directories(m_work.File("image"));
    m_main->SaveImage();
    ASSERT_FALSE(m_main->LastRunFailed()) << m_ripView.log.PlainText();
    // The entry shows the run, then nothing once the window closed.
    EXPECT_EQ(m_ripView.beeps, std::vector<bool>{false});
    EXPECT_TRUE(Holds(m_taskbar, "normal"));
    EXPECT_TRUE(Holds(m_taskbar, "0/100"));
    EXPECT_FALSE(Holds(m_taskbar, "error"));
    // RunToEnd adds "finished" just before it closes the form. Were the entry not cleared
    // afterwards, that mark would be the last item.
    EXPECT_EQ(m_taskbar.back(), "none");
    const std::string cue = m_work.File("image/disc.cue");
    const CueTexts texts = ReadCueTexts(RippedBytes(cue));
    EXPECT_EQ(texts.title, "Album");
    ASSERT_EQ(texts.tracks.size(), 3u);
    EXPECT_EQ(texts.tracks[0].title, "Opening");
    // The title stays as it is on the disc, slashes included. Separators are removed only when a
    // title becomes a file name, not when it is quoted as text.
    EXPECT_EQ(texts.tracks[2].title, "../../escape");
    EXPECT_EQ(RunCommand("cueprint " + ShellQuote(cue) + " 2>&1 >/dev/null").output, "");

    // The change of folder lets bchunk take the plain names and write its parts beside them; -w
    // makes each audio track a WAVE file.
    const CommandResult split =
        RunCommand("cd " + ShellQuote(m_work.File("image")) + " && bchunk -w disc.bin disc.cue part 2>&1");
    ASSERT_EQ(split.exitCode, 0) << split.output;
    // bchunk numbers its parts with two digits, so the fixed "part0" fits the three tracks here.
    for (int track = 1; track <= 3; ++track) {
        const std::string source = WavePcm(m_sources[static_cast<std::size_t>(track - 1)]);
        const std::string part = WavePcm(m_work.File("image/part0" + std::to_string(track) + ".wav"));
        ASSERT_GE(part.size(), source.size()) << track;
        EXPECT_EQ(part.substr(0, source.size()), source) << track;
    }
}

} // namespace

namespace {

// Cancel ends the run after the engine's end of the first track: no
// further track starts and no file of a cut track is left (a first track
// the engine finished before the cancel reached it may stay, whole).
TEST_F(RuskeltRip, CancelStopsTheRunAndLeavesNoCutFile)
{
    OpenRuskelt();
    const std::string folder = m_work.File("cancelled");
    fs::create_directories(folder);
    fakes.files.answers = {folder};
    // RunToEnd reads this flag, so it must be set before ExtractAll opens the form.
    m_cancelAtStart = true;
    m_main->ExtractAll();
    EXPECT_TRUE(m_main->LastRunFailed());
    // An empty folder passes as well, since the loop then has nothing to check. The .mp3 ending
    // follows from the default format, as this test stores no options.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "The Band - Opening.mp3") << m_ripView.log.PlainText();
    ASSERT_FALSE(m_ripView.log.lines.empty());
    EXPECT_NE(m_ripView.log.PlainText().find("Cancelling"), std::string::npos);
    EXPECT_EQ(m_ripView.of.size(), 1u);
    // A cancelled run counts as failed and ends with a single error beep.
    EXPECT_EQ(m_ripView.beeps, std::vector<bool>{true});
}

// A rip no job can be started for ends at once, with its error in red,
// instead of waiting for an end the engine never sends.
TEST_F(RuskeltRip, AJobThatCannotStartEndsTheRun)
{
    OpenRuskelt();
    Quorvex::TSettingsFile settings;
    settings.Load();
    RipOptions options;
    // The formats ripped above run from 0 to 4, so no rip job can be set up for 7.
    options.format = 7;
    WriteRipOptions(settings, options);
    ASSERT_TRUE(settings.Save());
    m_main->LoadWindowSettings();
    fakes.files.answers = {m_work.Path().string()};
    m_main->ExtractAll();
    EXPECT_TRUE(m_main->LastRunFailed());
    // Both flags have changed from the view's starting values, so the user can leave the window
    // and has nothing left to cancel.
    EXPECT_TRUE(m_ripView.advance);
    EXPECT_FALSE(m_ripView.cancel);
    bool redLine = false;
    for (const auto& line : m_ripView.log.lines)
        redLine = redLine || line.color == Quorvex::LogColor::Red;
    EXPECT_TRUE(redLine);
    EXPECT_EQ(m_ripView.beeps, std::vector<bool>{true});
    // The entry turns to its error state before the window closes.
    const auto finished = std::find(m_taskbar.begin(), m_taskbar.end(), "finished");
    // The search stops at the "finished" mark. An "error" that came only during closing would not
    // be found, and the result would equal the end of the range.
    EXPECT_NE(std::find(m_taskbar.begin(), finished, "error"), finished);
}

} // namespace

// A data disc and an empty drive list nothing; the status line says why.
TEST(RuskeltStatus, AnEmptyListSaysWhetherTheDriveHoldsNoDiscOrADataDisc)
{
    REQUIRE_TOOLS("xorriso");
    TempDir work;
    setenv("XDG_CONFIG_HOME", work.File("config").c_str(), 1);
    fs::create_directories(work.File("data"));
    work.Write("data/file.txt", "data\n");
    const std::string image = work.File("data.iso");
    // Places the folder's contents at the root of a plain ISO image, which then serves as the
    // medium of drive E:.
    const CommandResult made =
        RunCommand("xorriso -outdev " + ShellQuote(image) + " -map " + ShellQuote(work.File("data")) + " / 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string drives =
        work.Write("drives.txt", "[E:]\nwrites = CD-R\nmedium = CD-R\nstate = closed\nbacking = " + image +
                                     "\n[F:]\nmedium = none\n");
    setenv("KORVANE_DRIVES", drives.c_str(), 1);
    {
        // Builds its own engine and presenter instead of using the fixture, which would burn an
        // audio CD first. The inner block ends their lives before the settings variable is
        // removed.
        auto dispatcher = std::make_shared<OwnerThreadDispatcher>();
        TQuorvexSDK sdk{dispatcher};
        sdk.SetDLLName(KESTROM_LIBRARY);
        sdk.SetActive(true);
        ASSERT_TRUE(sdk.Active()) << sdk.LastError();
        ASSERT_TRUE(sdk.GetDevices()) << sdk.LastError();
        FormFakes::Services fakes;
        FormFakes::Runner forms{fakes.timers};
        // No rip is started in this test, so the function given for it does nothing.
        RuskeltMainView view{[](Tfrm_ExtractAudio&) {}};
        Ruskelt::Tfrm_Main main(sdk, fakes.services, forms, work.File("programs"));
        main.Attach(view);
        main.LoadWindowSettings();
        main.DriveItems() = {"E: SOFTWARE RECORDER", "F: SOFTWARE RECORDER"};
        main.DriveChanged(0);
        EXPECT_TRUE(view.rows.empty());
        EXPECT_EQ(view.status, " The disc in the drive is not an audio CD");
        // The number is a position in DriveItems: 1 is F:, the drive described without a medium.
        // The status must change from the data disc's message to this one, although the list is
        // empty both times.
        main.DriveChanged(1);
        EXPECT_TRUE(view.rows.empty());
        EXPECT_EQ(view.status, " No disc");
        sdk.SetActive(false);
    }
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace RuskeltRipTests
