// Fennicor's presenter over the real engine on software recorders: data
// discs to ISO images, audio and mixed-mode CDs to BIN images with CUE
// sheets, damaged discs, and runs that must leave no image behind; outside
// programs read the results.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/RandomBytes.h"
#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/disc/fennicor/FennicorMain.h"
#include "tools/framework/CueSheetFiles.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

namespace FennicorDiscsTests {

namespace fs = std::filesystem;
using namespace Quorvex;

namespace {

// Keeps the last disc panel and image path the presenter set. The path is one field for both
// directions: a test puts its choice there and the presenter may replace it, so after a run it
// holds the name actually used. Calls for the progress view and the copy button are dropped.
class DiscView : public FormFakes::MainView<IFennicorView> {
public:
    void SetDiscPanel(const SourceDiscPanel& value) override { disc = value; }
    std::string ImagePath() const override { return image; }
    void SetImagePath(const std::string& path) override { image = path; }
    void ShowProgressView(bool) override {}
    void SetCopyEnabled(bool) override {}
    IRunPanelView& Panel() override { return panel; }
    SourceDiscPanel disc;
    std::string image;
    FormFakes::RunPanelView panel;
};

// Returns at once without touching the form. These tests change settings through the presenter's
// Options() instead.
class NoOptionsDialog : public IFennicorDialogs {
public:
    void Run(Tfrm_BackupOptions&) override {}
};

// The PCM of a WAVE file: what follows its "data" header.
std::string PcmOf(const std::string& path)
{
    const std::string bytes = TempDir::Read(path);
    // The tag is searched for instead of assuming the header is 44 bytes long, because other
    // chunks may stand before it. The 8 skips the four letters and the four-byte length after
    // them: a tag at offset 36 gives samples from offset 44. Without a tag the result is empty.
    const auto data = bytes.find("data");
    return data == std::string::npos ? std::string() : bytes.substr(data + 8);
}

// Tests first describe the drives, then burn a disc if they need one, then call Open and Backup.
// Open must come before Options() or ExitCode() is used, since it creates the presenter.
class FennicorDiscs : public testing::Test {
protected:
    // Points the configuration folder into the test's own directory, so that the settings of the
    // user running the tests are neither read nor changed.
    void SetUp() override { setenv("XDG_CONFIG_HOME", m_work.File("config").c_str(), 1); }

    void TearDown() override
    {
        // The presenter was built with a reference to m_sdk, so it goes before the wrapper is
        // shut. The check on Active() covers a test that ended before Open.
        m_main.reset();
        if (m_sdk.Active())
            m_sdk.SetActive(false);
        // The environment belongs to the whole process, so a value left here would reach the next
        // test.
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("KORVANE_DRIVES");
    }

    void Drives(const std::string& sections)
    {
        // The variable carries the path of the file and not the sections themselves. The last
        // argument 1 replaces a value set by an earlier pass.
        setenv("KORVANE_DRIVES", m_work.Write("drives.txt", sections).c_str(), 1);
    }

    // The window's presenter as the program starts it.
    void Open()
    {
        m_sdk.SetDLLName(KESTROM_LIBRARY);
        m_fakes.system.appData = m_work.File("config");
        m_main = std::make_unique<Fennicor::Tfrm_Main>(m_sdk, m_fakes.services, m_forms, m_dialogs, FennicorArguments{},
                                                       m_work.Path().string());
        m_main->Attach(m_view);
        m_main->Shown();
        // The timers are fakes that the test fires by hand. The engine is checked right after this
        // step, and a failure there leaves just this helper, as a fatal assertion returns from the
        // function it stands in.
        m_fakes.timers.Fire(10);
        ASSERT_TRUE(m_sdk.Active());
    }

    // Backs the disc up to path and waits for the end of the run.
    void Backup(const std::string& path, bool cancelAtOnce = false)
    {
        m_view.image = path;
        m_main->CopyClicked();
        if (cancelAtOnce)
            m_main->CancelClicked();
        // Events from the engine come in through the dispatcher, so the test pumps it until the
        // run is over. A run refused before it started has running false already, so there is
        // nothing to wait for.
        m_dispatcher->PumpUntil([&] { return !m_main->Run().running; });
    }

    std::string Log() const { return m_view.panel.log.PlainText(); }

    // Burns audio files (with CD-Text) and, when given, a data file first
    // onto the CD-R in E:.
    void BurnCd(const std::vector<std::pair<std::string, std::string>>& tracks, const std::string& dataFile)
    {
        // A wrapper of its own with a dispatcher of its own, closed after
        // the burn.
        auto dispatcher = std::make_shared<OwnerThreadDispatcher>();
        TQuorvexSDK sdk(dispatcher);
        sdk.SetDLLName(KESTROM_LIBRARY);
        sdk.SetActive(true);
        ASSERT_TRUE(sdk.GetDevices()) << sdk.LastError();
        sdk.SetBurnDevice(1);
        sdk.SetProjectType(dataFile.empty() ? ptAudio : ptMixedMode);
        sdk.Options().SetSwitches(TBurningOptionSwitches{osFinalize, osUnderrunProtection});
        sdk.Options().SetWriteMethod(wmDAO);
        // Without a data file the tracks lie in the root of an audio project. With one, the
        // project is mixed mode and data and audio have a folder each.
        const SdkString folder = dataFile.empty() ? u"\\" : u"\\audio";
        // The data file is added before the audio, and the mixed-mode test relies on data being
        // track 1 when it numbers the extracted parts.
        if (!dataFile.empty()) {
            ASSERT_TRUE(sdk.AddFile(Utf8ToUtf16(dataFile), u"\\data", u"data.bin", false, spDontSavePath));
        }
        // Each track gets its own tone, 440, 660, 880 Hz and so on, so that swapped tracks fail
        // the comparison of samples. Three seconds of 16-bit stereo at 44100 Hz are 529200 bytes,
        // exactly 225 audio sectors of 2352 bytes.
        int frequency = 440;
        for (const auto& [title, performer] : tracks) {
            const std::string wave = m_work.File("track" + std::to_string(m_waves.size() + 1) + ".wav");
            const CommandResult made =
                RunCommand("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=" + std::to_string(frequency) +
                           ":duration=3 -ac 2 -ar 44100 " + ShellQuote(wave) + " 2>&1");
            ASSERT_EQ(made.exitCode, 0) << made.output;
            frequency += 220;
            // Holds the audio files in track order, without the data file. The tests walk this
            // list to compare the extracted tracks, and its size also numbers the next file.
            m_waves.push_back(wave);
            ASSERT_TRUE(sdk.AddFile(Utf8ToUtf16(wave), folder, u"", false, spDontSavePath)) << sdk.LastError();
            ASSERT_TRUE(sdk.SetAudioFileProperty(Utf8ToUtf16(wave), Utf8ToUtf16(title), Utf8ToUtf16(performer), u"",
                                                 u"", u"", u"", u"", 2, {}))
                << sdk.LastError();
        }
        // The same call with the folder in place of a file sets the title of the disc, which the
        // audio test later finds at the top of the CUE sheet.
        ASSERT_TRUE(sdk.SetAudioFileProperty(folder, u"Album", u"", u"", u"", u"", u"", u"", 0, {}));
        ASSERT_TRUE(sdk.Prepare()) << sdk.LastError();
        // Starts as a non-empty text, so that the check for an empty error passes only after the
        // handler has reported success.
        std::string error = "no end";
        bool done = false;
        sdk.Events().OnBurnDone.Set([&](TQuorvexSDK&, const SdkString& text) {
            error = Utf16ToUtf8(text);
            done = true;
        });
        ASSERT_TRUE(sdk.Burn()) << sdk.LastError();
        // This wrapper delivers through its own dispatcher, so pumping m_dispatcher here would not
        // bring its events.
        dispatcher->PumpUntil([&] { return done; });
        ASSERT_EQ(error, "");
        sdk.SetActive(false);
        dispatcher->Close();
    }

    // Members are built in this order and destroyed in reverse. The folder comes first because
    // m_fakes takes its settings path from it, the dispatcher precedes the wrapper that receives
    // it, and m_main is last so that it goes before everything it refers to.
    TempDir m_work;
    std::vector<std::string> m_waves;
    std::shared_ptr<OwnerThreadDispatcher> m_dispatcher = std::make_shared<OwnerThreadDispatcher>();
    TQuorvexSDK m_sdk{m_dispatcher};
    FormFakes::Services m_fakes{m_work.File("config/Korvane/Korvane/korvane.ini")};
    FormFakes::Runner m_forms{m_fakes.timers};
    NoOptionsDialog m_dialogs;
    DiscView m_view;
    std::unique_ptr<Fennicor::Tfrm_Main> m_main;
};

// A closed data disc made by genisoimage (ISO 9660 with a UDF bridge).
std::string MakeDataDisc(const TempDir& work, const std::string& name)
{
    // The size is 1536 full sectors of 2048 bytes plus 5 bytes, so the file ends inside a sector.
    WriteRandomFile(work.Path() / "content" / "data.bin", 3 * 1024 * 1024 + 5, 61);
    WriteRandomFile(work.Path() / "content" / "Folder" / "note.txt", 999, 62);
    std::string disc = work.File(name);
    // The Rock Ridge and Joliet names keep note.txt in lower case, as the listing of the finished
    // image expects it. The volume label is checked too, in the window and through udfinfo.
    const CommandResult made = RunCommand("genisoimage -quiet -udf -R -J -V BACKUPME -o " + ShellQuote(disc) + " " +
                                          ShellQuote(work.File("content")) + " 2>&1");
    // A fatal assertion cannot be used in a function that returns a value, so a failed genisoimage
    // is recorded and the caller goes on.
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return disc;
}

} // namespace

TEST_F(FennicorDiscs, DataDiscsBecomeIsoImagesOfTheirSectorsThatOthersRead)
{
    REQUIRE_TOOLS("genisoimage", "xorriso", "udfinfo", "cmp", "isoinfo");
    for (const char* medium : {"DVD+R", "BD-R"}) {
        SCOPED_TRACE(medium);
        const std::string disc = MakeDataDisc(m_work, std::string(medium) + ".disc");
        Drives(std::string("[E:]\nwrites = DVD+R BD-R\nmedium = ") + medium + "\nstate = closed\nbacking = " + disc +
               "\n");
        Open();
        EXPECT_EQ(m_view.disc.status, "Complete disc");
        EXPECT_EQ(m_view.disc.label, "BACKUPME");
        // The data size is the recorded volume's, as isoinfo reads it.
        const CommandResult volume = RunCommand("isoinfo -d -i " + ShellQuote(disc) + " 2>&1");
        const std::size_t at = volume.output.find("Volume size is: ");
        ASSERT_NE(at, std::string::npos) << volume.output;
        // The offset 16 is the length of "Volume size is: ", and the conversion stops at the first
        // character that is not a digit.
        const long long blocks = std::stoll(volume.output.substr(at + 16));
        // Whole megabytes, rounded down: 2000 blocks are 4096000 bytes and would show as "3 MB".
        EXPECT_EQ(m_view.disc.size, std::to_string(blocks * 2048 / 1048576) + " MB");
        // The image must be as long as the backing file, because cmp also reports a difference
        // when one file ends early. The option is set after Open, on the presenter that Open made.
        m_main->Options().fullCapacity = false;
        const std::string image = m_work.File(std::string(medium) + ".iso");
        Backup(image);
        ASSERT_EQ(m_main->ExitCode(), 0) << Log();
        EXPECT_NE(Log().find("Copy process completed successfully"), std::string::npos) << Log();
        const CommandResult same = RunCommand("cmp " + ShellQuote(disc) + " " + ShellQuote(image) + " 2>&1");
        EXPECT_EQ(same.exitCode, 0) << same.output;
        const CommandResult listing =
            RunCommand("xorriso -indev " + ShellQuote(image) + " -find / -name note.txt 2>&1");
        EXPECT_NE(listing.output.find("/Folder/note.txt"), std::string::npos) << listing.output;
        // The disc carries two file systems over the same files. xorriso read the ISO 9660 side,
        // and this reads the UDF side.
        const CommandResult udf = RunCommand("udfinfo " + ShellQuote(image) + " 2>&1");
        EXPECT_EQ(udf.exitCode, 0) << udf.output;
        EXPECT_NE(udf.output.find("BACKUPME"), std::string::npos) << udf.output;
        // The test framework calls these once per test, so the loop does it by hand to give the
        // second medium a closed engine and a new presenter.
        TearDown();
        SetUp();
    }
}

TEST_F(FennicorDiscs, AudioCdBecomesABinImageWhoseCueSheetCarriesItsCdText)
{
    REQUIRE_TOOLS("ffmpeg", "cueprint", "bchunk", "cd-info");
    Drives("[E:]\nwrites = CD-R\nmedium = CD-R\nbacking = cd.img\n");
    // The second track has no performer and the third no title, so the sheet must cope with partly
    // filled CD-Text without moving a text to another track.
    BurnCd({{"Opening", "The Band"}, {"Middle", ""}, {"", "Guest"}}, "");
    // A fatal assertion inside BurnCd returns from BurnCd alone, so the test has to ask whether
    // one failed.
    if (HasFatalFailure())
        return;
    Open();
    EXPECT_EQ(m_view.disc.status, "Audio CD");
    fs::create_directories(m_work.File("image"));
    // Accepts the question that an audio CD raises when the chosen name is not a BIN one. The run
    // then goes on under disc.bin, which the view shows afterwards.
    m_fakes.messages.answer = MessageAnswer::Ok;
    Backup(m_work.File("image/disc.iso"));
    ASSERT_EQ(m_main->ExitCode(), 0) << Log();
    EXPECT_EQ(m_view.image, m_work.File("image/disc.bin"));
    const std::string cue = m_work.File("image/disc.cue");
    const CueTexts texts = ReadCueTexts(TempDir::Read(cue));
    EXPECT_EQ(texts.title, "Album");
    ASSERT_EQ(texts.tracks.size(), 3u) << TempDir::Read(cue);
    EXPECT_EQ(texts.tracks[0].title, "Opening");
    EXPECT_EQ(texts.tracks[0].performer, "The Band");
    EXPECT_EQ(texts.tracks[2].performer, "Guest");

    // Errors go to a file of their own, which must stay empty: a complaint about the sheet fails
    // the test even if the titles are still printed.
    const CommandResult printed = RunCommand("cueprint " + ShellQuote(cue) + " 2>" + ShellQuote(m_work.File("err")));
    EXPECT_EQ(TempDir::Read(m_work.File("err")), "");
    EXPECT_NE(printed.output.find("Opening"), std::string::npos) << printed.output;
    EXPECT_NE(printed.output.find("The Band"), std::string::npos) << printed.output;
    const CommandResult split =
        RunCommand("cd " + ShellQuote(m_work.File("image")) + " && bchunk -w disc.bin disc.cue part 2>&1");
    ASSERT_EQ(split.exitCode, 0) << split.output;
    for (std::size_t track = 0; track < m_waves.size(); ++track) {
        const std::string source = PcmOf(m_waves[track]);
        const std::string part = PcmOf(m_work.File("image/part0" + std::to_string(track + 1) + ".wav"));
        // An extracted track may be longer than its source, so just the beginning has to match
        // byte for byte. The size is checked first to tell a short track from a wrong one.
        ASSERT_GE(part.size(), source.size()) << track;
        EXPECT_EQ(part.substr(0, source.size()), source) << track;
    }
    const CommandResult info =
        RunCommand("cd-info --no-device-info --no-disc-mode --no-cddb --cue-file " + ShellQuote(cue) + " 2>&1");
    EXPECT_NE(info.output.find("CD-ROM Track List (1 - 3)"), std::string::npos) << info.output;
}

TEST_F(FennicorDiscs, MixedModeCdToABinNameKeepsEveryTrack)
{
    REQUIRE_TOOLS("ffmpeg", "cueprint", "bchunk", "cd-info");
    Drives("[E:]\nwrites = CD-R\nmedium = CD-R\nbacking = cd.img\n");
    WriteRandomFile(m_work.Path() / "data.bin", 200000, 63);
    BurnCd({{"First", "Singer"}, {"Second", "Singer"}}, m_work.File("data.bin"));
    if (HasFatalFailure())
        return;
    Open();
    EXPECT_EQ(m_view.disc.status, "Mixed-mode disc");
    // The name already ends in .bin, so no answer to a format question is prepared here.
    Backup(m_work.File("mixed.bin"));
    ASSERT_EQ(m_main->ExitCode(), 0) << Log();
    const std::string cue = m_work.File("mixed.cue");
    RunCommand("cueprint " + ShellQuote(cue) + " >/dev/null 2>" + ShellQuote(m_work.File("err")));
    EXPECT_EQ(TempDir::Read(m_work.File("err")), "");
    const CommandResult info =
        RunCommand("cd-info --no-device-info --no-disc-mode --no-cddb --cue-file " + ShellQuote(cue) + " 2>&1");
    EXPECT_NE(info.output.find("CD-ROM Track List (1 - 3)"), std::string::npos) << info.output;
    const CommandResult split =
        RunCommand("cd " + ShellQuote(m_work.Path().string()) + " && bchunk -w mixed.bin mixed.cue part 2>&1");
    ASSERT_EQ(split.exitCode, 0) << split.output;
    // The data track comes out as part01.iso, so the first audio file is compared with part02.wav,
    // hence the 2 added to the index below.
    EXPECT_TRUE(fs::exists(m_work.File("part01.iso")));
    for (std::size_t track = 0; track < m_waves.size(); ++track) {
        const std::string source = PcmOf(m_waves[track]);
        const std::string part = PcmOf(m_work.File("part0" + std::to_string(track + 2) + ".wav"));
        ASSERT_GE(part.size(), source.size()) << track;
        EXPECT_EQ(part.substr(0, source.size()), source) << track;
    }
}

// Unreadable sectors stop the run with the drive's sense unless blank
// sectors were asked for; then they are zeros and the log names them.
TEST_F(FennicorDiscs, UnreadableSectorsStopTheRunOrAreBlankedAndNamed)
{
    // Random bytes make the blanked sectors stand out, since zeros in the copy cannot have come
    // from the source.
    const std::string disc = m_work.Write("damaged.disc", RandomBytes(400 * 2048, 64));
    // The last setting makes three sectors from 100 on unreadable: 100, 101 and 102.
    Drives("[E:]\nwrites = DVD+R\nmedium = DVD+R\nstate = closed\nbacking = " + disc + "\nunreadable = 100 3\n");
    Open();
    m_main->Options().fullCapacity = false;
    const std::string image = m_work.File("damaged.iso");
    Backup(image);
    EXPECT_EQ(m_main->ExitCode(), 1);
    EXPECT_NE(Log().find("Unreadable sector: 100"), std::string::npos) << Log();
    EXPECT_EQ(m_view.panel.action, "Process failed");
    EXPECT_FALSE(fs::exists(image));

    // The same presenter runs again, so the failure code of the first run is cleared before the
    // second is judged.
    m_main->SetExitCode(0);
    m_main->Options().blank = true;
    Backup(image);
    ASSERT_EQ(m_main->ExitCode(), 0) << Log();
    const std::string copy = TempDir::Read(image);
    const std::string original = TempDir::Read(disc);
    ASSERT_EQ(copy.size(), original.size());
    // Bytes 204800 to 210943 are the three bad sectors. The parts before and after must equal the
    // source, which shows that blanking neither shifts nor widens the gap.
    EXPECT_EQ(copy.substr(100 * 2048, 3 * 2048), std::string(3 * 2048, '\0'));
    EXPECT_EQ(copy.substr(0, 100 * 2048), original.substr(0, 100 * 2048));
    EXPECT_EQ(copy.substr(103 * 2048), original.substr(103 * 2048));
    for (const char* sector : {"Unreadable sector: 100", "Unreadable sector: 101", "Unreadable sector: 102"})
        EXPECT_NE(Log().find(sector), std::string::npos) << Log();
}

// No space, a folder that cannot be written, or Cancel: no image is left
// that looks complete.
TEST_F(FennicorDiscs, RunsThatCannotFinishLeaveNoImage)
{
    const std::string disc = m_work.Write("source.disc", RandomBytes(64 * 1024 * 1024, 65));
    Drives("[E:]\nwrites = DVD+R\nmedium = DVD+R\nstate = closed\nbacking = " + disc + "\n");
    Open();
    m_main->Options().fullCapacity = false;

    // One megabyte free against a disc of 64 MB, so the run is refused before an image is made.
    m_fakes.system.freeBytes = 1024 * 1024;
    Backup(m_work.File("small.iso"));
    EXPECT_NE(m_fakes.messages.shown.back().find("There is not enough space on the disc."), std::string::npos);
    EXPECT_FALSE(fs::exists(m_work.File("small.iso")));
    // Lifts the limit, or the runs below would be refused for lack of space and not reach the
    // failures they are about.
    m_fakes.system.freeBytes = -1;

    const std::string missing = m_work.File("no/such/folder/disc.iso");
    Backup(missing);
    EXPECT_EQ(m_main->ExitCode(), 1);
    EXPECT_FALSE(fs::exists(missing));
    // The failure names the image it could not make, not only the
    // destination line at the start of the log.
    EXPECT_NE(Log().find("Couldn't create file \"" + missing + "\""), std::string::npos) << Log();
    m_main->SetExitCode(0);

    const std::string cancelled = m_work.File("cancelled.iso");
    // Cancel is pressed before the dispatcher is pumped, so the click comes ahead of any event
    // still waiting there.
    Backup(cancelled, true);
    // The engine may finish before the cancel reaches it: then the image
    // is whole.
    if (m_main->ExitCode() == 1) {
        EXPECT_NE(Log().find("Cancelling"), std::string::npos) << Log();
        EXPECT_FALSE(fs::exists(cancelled));
    } else {
        EXPECT_EQ(TempDir::Read(cancelled), TempDir::Read(disc));
    }
}

} // namespace FennicorDiscsTests
