// The conversion and authoring run on the real ffmpeg and dvdauthor, its
// results read back by ffprobe, xmllint and lsdvd.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tests/tools/velmora/program/dvd/VideoDvdFakes.h"
#include "tools/framework/EventDispatcher.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/multimedia/velmora/dvd/FfmpegConverter.h"

namespace VelmoraFfmpegTests {

using namespace Velmora;

// The GUI thread of these tests: the converter's notices wait here until
// the test runs them.
class NoticeQueue {
public:
    // The returned function keeps a pointer to this queue, so the queue must outlive whoever holds
    // it. It may be called from any thread, as the lock guards the list.
    PostToGui Poster()
    {
        return [this](std::function<void()> call) {
            std::lock_guard lock(m_lock);
            m_calls.push_back(std::move(call));
            m_ready.notify_one();
        };
    }
    // Runs the notices queued; waits a while for one when there is none.
    void RunPending()
    {
        std::deque<std::function<void()>> calls;
        {
            std::unique_lock lock(m_lock);
            // The predicate covers a notice queued before the wait began as well as a wakeup
            // without one. After 200 ms with nothing queued the call returns, so the caller's loop
            // can go on to its timers and its time limit.
            m_ready.wait_for(lock, std::chrono::milliseconds(200), [this] { return !m_calls.empty(); });
            // Taking the whole list under the lock and running it afterwards lets a notice post
            // another one without a deadlock; the new one waits for the next call. The order of
            // posting is kept.
            calls.swap(m_calls);
        }
        for (auto& call : calls)
            call();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_calls;
};

// A clip made by ffmpeg: a test picture with a tone.
void MakeClip(const std::string& path, const char* size, double seconds)
{
    const std::string duration = std::to_string(seconds);
    // The file: prefix makes ffmpeg take the path as a file even if it holds a colon. Error text
    // is joined to the output so that a failed run explains itself.
    const CommandResult made =
        RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=" + std::string(size) +
                   ":rate=25:duration=" + duration + " -f lavfi -i sine=frequency=440:duration=" + duration +
                   " -c:v mpeg4 -c:a aac -shortest file:" + ShellQuote(path) + " 2>&1");
    // A fatal assertion leaves only this helper; the calling test goes on and fails later for want
    // of the clip.
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

// Holds what a test examines after Run, whose form, converter and queue are gone by then. It must
// outlive the call, as the form works on these members directly.
struct RunResult {
    VideoDvdFields fields;
    FormFakes::Log log;
    VelmoraDvdFakes::VideoView view;
};

class FfmpegConversionTest : public ::testing::Test {
protected:
    // Runs the dialog's presenter to its close, as the GUI thread would.
    void Run(RunResult& run, const std::function<void(Tfrm_Video&)>& onFirstProgress = {})
    {
        // The order of declaration matters: the form is destroyed first, then the converter, and
        // the queue that the converter posts to goes last.
        NoticeQueue queue;
        FfmpegConverter converter(queue.Poster());
        ProgramRunner dvdauthor;
        FormFakes::Services fakes;
        Tfrm_Video form(fakes.services, run.fields, m_folder, run.log, converter, dvdauthor);
        form.Attach(run.view);
        bool progressed = false;
        // The callback refers to locals of this call, so the view must get no more written sizes
        // once Run has returned.
        if (onFirstProgress) {
            // The first written-size update is the first progress notice.
            run.view.onWritten = [&] {
                if (!progressed) {
                    // Set before the call, so that a further size update caused by the callback
                    // does not run it again.
                    progressed = true;
                    onFirstProgress(form);
                }
            };
        }
        form.Shown();
        // A guard against a hang only: a run that passes ends long before.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(8);
        // Each round fires the timers by hand and then runs the notices on this thread, so the
        // presenter is called from one thread only. The wait inside RunPending keeps the loop from
        // spinning.
        while (run.view.closed == 0 && std::chrono::steady_clock::now() < giveUp) {
            fakes.timers.Fire(100);
            queue.RunPending();
        }
        // A run that hit the time limit leaves 0 here, and a form that closed twice leaves 2; both
        // fail.
        ASSERT_EQ(run.view.closed, 1) << "the run did not end";
    }

    TempDir m_dir;
    // The blanks and the ampersand have to survive the project file, the command lines and the
    // authoring. It is built from m_dir, which must therefore be declared first.
    std::string m_folder = m_dir.Path().string() + "/DVD VIDEO & co/";
};

TEST_F(FfmpegConversionTest, PalAndNtscDiscsFromTwoShapes)
{
    REQUIRE_TOOLS("ffmpeg", "ffprobe", "dvdauthor", "lsdvd", "xmllint");
    const std::string narrow = m_dir.File("clip 4&3 .mp4");
    const std::string wide = m_dir.File("-wide:16x9.mkv"); // read as a file, not an option or a protocol
    MakeClip(narrow, "320x240", 2);
    MakeClip(wide, "640x360", 2);
    // Index 0 is PAL (16:9) and index 3 is NTSC (4:3). Each disc gets both clips, so one source
    // always has a shape other than the disc's.
    const struct {
        int pal;
        const char* height;
        const char* aspect;
        const char* format;
    } cases[] = {{0, "576", "16/9", "PAL"}, {3, "480", "4/3", "NTSC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // Without this the second case could pass on files left by the first.
        std::filesystem::remove_all(m_folder);
        RunResult run;
        run.fields.pal = c.pal;
        // A relative name is made absolute for ffmpeg.
        const std::filesystem::path before = std::filesystem::current_path();
        // The second source can be found by its relative name only while this is the working
        // directory. The setting belongs to the whole process, so it is put back right after the
        // run.
        std::filesystem::current_path(m_dir.Path());
        run.fields.sources = {narrow, "-wide:16x9.mkv"};
        Run(run);
        std::filesystem::current_path(before);
        EXPECT_FALSE(run.fields.convertErr) << run.log.PlainText();
        for (const char* name : {"dvd1.mpg", "dvd2.mpg"}) {
            const CommandResult probe =
                RunCommand("ffprobe -v error -show_entries stream=codec_name,width,height -of compact " +
                           ShellQuote(m_folder + name) + " 2>&1");
            // The picture has the full DVD size whatever the source had, here 720x576 or 720x480
            // from 320x240 and 640x360.
            EXPECT_NE(probe.output.find("codec_name=mpeg2video|width=720|height=" + std::string(c.height)),
                      std::string::npos)
                << probe.output;
            EXPECT_NE(probe.output.find("codec_name=ac3"), std::string::npos) << probe.output;
        }
        const CommandResult lint = RunCommand("xmllint --noout " + ShellQuote(m_folder + "dvd.xml") + " 2>&1");
        EXPECT_EQ(lint.exitCode, 0) << lint.output;
        const CommandResult listing = RunCommand("lsdvd -v " + ShellQuote(m_folder) + " 2>/dev/null");
        // Title 02 present and 03 absent means exactly two titles, one per source.
        EXPECT_NE(listing.output.find("Title: 02"), std::string::npos) << listing.output;
        EXPECT_EQ(listing.output.find("Title: 03"), std::string::npos) << listing.output;
        for (const char* title : {"TTN: 01", "TTN: 02"}) {
            const auto at = listing.output.find(title);
            ASSERT_NE(at, std::string::npos) << listing.output;
            // Cuts the listing down to this title's own line, so the right format on one title
            // cannot stand in for a wrong one on the other.
            const std::string line = listing.output.substr(at, listing.output.find('\n', at) - at);
            EXPECT_NE(line.find(std::string("Format: ") + c.format + ", Aspect ratio: " + c.aspect), std::string::npos)
                << line;
        }
    }
}

TEST_F(FfmpegConversionTest, UnreadableSourceEndsTheRunNamingIt)
{
    REQUIRE_TOOLS("ffmpeg", "ffprobe");
    RunResult run;
    // The name looks like a video but the content does not, so the refusal has to come from
    // reading the file.
    run.fields.sources = {m_dir.Write("not a video.avi", "this is text, not a video")};
    Run(run);
    EXPECT_TRUE(run.fields.convertErr);
    ASSERT_FALSE(run.log.lines.empty());
    // rfind with position 0 tests for a prefix: it gives 0 only when the line starts with that
    // text.
    EXPECT_EQ(run.log.lines.back().text.rfind("Loading file... ", 0), 0U);
    EXPECT_NE(run.log.lines.back().text.find(run.fields.sources[0]), std::string::npos) << run.log.lines.back().text;
    EXPECT_FALSE(std::filesystem::exists(m_folder + "dvd.xml"));
}

TEST_F(FfmpegConversionTest, CancelStopsFfmpegAndNothingFollows)
{
    REQUIRE_TOOLS("ffmpeg", "ffprobe");
    RunResult run;
    const std::string clip = m_dir.File("long.mp4");
    MakeClip(clip, "160x120", 10);
    run.fields.sources = {clip};
    // The cancel arrives from inside a view update, so the form must cope with CancelClicked while
    // it is still handling a progress notice.
    Run(run, [](Tfrm_Video& form) { form.CancelClicked(); });
    EXPECT_TRUE(run.fields.convertErr);
    ASSERT_FALSE(run.log.lines.empty());
    EXPECT_NE(run.log.lines.back().text.find("Operation cancelled by user"), std::string::npos);
    // The only title was interrupted, so no line of the log may report success.
    for (const auto& line : run.log.lines)
        EXPECT_EQ(line.text.find("OK ("), std::string::npos) << line.text;
    EXPECT_FALSE(std::filesystem::exists(m_folder + "dvd.xml"));
}

TEST(FfmpegArguments, SourcesAreFilesAndOptionsAreSplit)
{
    // The options are split at blanks, and the two blanks before -sn must not yield an empty
    // argument. The program's own -progress option comes after them, with the target last.
    const std::vector<std::string> argv = FfmpegArguments("/v/-x:y.avi", "/out/dvd1.mpg", "-target pal-dvd  -sn");
    EXPECT_EQ(argv, (std::vector<std::string>{"ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-loglevel", "error",
                                              "-y", "-i", "file:/v/-x:y.avi", "-target", "pal-dvd", "-sn", "-progress",
                                              "pipe:1", "file:/out/dvd1.mpg"}));
    // A relative name is resolved against the working directory, which also removes the leading
    // dash.
    EXPECT_EQ(FfmpegFileArgument("-rel.avi"), "file:" + (std::filesystem::current_path() / "-rel.avi").string());
}

TEST(FfmpegProgressReader, ReadsOneNoticePerBlock)
{
    // The total is in microseconds, so this source lasts 2 seconds.
    FfmpegProgressReader reader(2'000'000);
    for (const char* line : {"frame=10", "total_size=N/A", "out_time_us=N/A"})
        EXPECT_FALSE(reader.Line(line));
    // Lines are collected until a progress= line closes the block, and only that line returns
    // true. The N/A values leave the duration at 0.
    EXPECT_TRUE(reader.Line("progress=continue"));
    EXPECT_EQ(reader.Progress().currentDuration, 0);
    // ffmpeg counts out_time_ms in microseconds too, hence the equal numbers. Scaling it as
    // milliseconds would put the position far past the end instead of at 1.5 of 2 seconds.
    for (const char* line : {"total_size=348160", "out_time_us=1500000", "out_time_ms=1500000", "speed=13x"})
        EXPECT_FALSE(reader.Line(line));
    EXPECT_TRUE(reader.Line("progress=end"));
    EXPECT_EQ(reader.Progress().currentSize, 348160);
    EXPECT_EQ(reader.Progress().currentDuration, 1'500'000);
    EXPECT_EQ(reader.Progress().totalDuration, 2'000'000);
}

} // namespace VelmoraFfmpegTests

namespace VelmoraFfmpegTests {

// The authored folder burned as the media disc tool's burn road adds it,
// through the engine's DVD-Video project onto an emulated DVD+R, comes back
// byte for byte and lists as the same titles.
TEST_F(FfmpegConversionTest, AuthoredFolderBurnsOntoDvdAsAuthored)
{
    REQUIRE_TOOLS("ffmpeg", "ffprobe", "dvdauthor", "lsdvd", "xorriso", "diff");
    const std::string clip = m_dir.File("clip.mp4");
    MakeClip(clip, "320x240", 2);
    RunResult run;
    run.fields.pal = 1;
    // The same clip twice gives two titles, which the check for title 02 on the disc relies on.
    run.fields.sources = {clip, clip};
    Run(run);
    ASSERT_FALSE(run.fields.convertErr) << run.log.PlainText();
    const std::string videoTs = m_folder + "VIDEO_TS";

    using namespace Quorvex;
    const std::string disc = m_dir.File("dvd+r.img");
    // The engine reads its drive set once, at its first start in this process.
    const std::string drives =
        m_dir.Write("drives.txt", "[E:]\nwrites = CD-R DVD+R\nmedium = DVD+R\nstate = blank\nbacking = " + disc + "\n");
    // Has to come before SetActive below, which starts the engine.
    setenv("KORVANE_DRIVES", drives.c_str(), 1);
    auto dispatcher = std::make_shared<OwnerThreadDispatcher>();
    TQuorvexSDK sdk(dispatcher);
    sdk.SetDLLName(KESTROM_LIBRARY);
    sdk.SetBurningDevicesOnly(true);
    sdk.SetActive(true);
    ASSERT_TRUE(sdk.Active()) << sdk.LastError();
    ASSERT_TRUE(sdk.GetDevices()) << sdk.LastError();
    ASSERT_EQ(sdk.DeviceCount(), 1);
    sdk.SetBurnDevice(1);
    sdk.SetProjectType(ptVideoDVD);
    ASSERT_TRUE(sdk.IsValidVideoTSFolder(Utf8ToUtf16(videoTs)));
    ASSERT_TRUE(sdk.AddDir(Utf8ToUtf16(videoTs), u"\\VIDEO_TS", u"*.*", TFileAttributes{ftAll}, false, spDontSavePath))
        << Utf16ToUtf8(sdk.LastErrorText());
    ASSERT_TRUE(sdk.Prepare()) << Utf16ToUtf8(sdk.LastErrorText());
    bool done = false;
    std::string error;
    // Set before the burn starts, so its end cannot be missed. The handler writes to done and
    // error by reference, so both must live until the pumping is over.
    sdk.Events().OnBurnDone.Set([&](TQuorvexSDK&, const SdkString& text) {
        error = Utf16ToUtf8(text);
        done = true;
    });
    bool started = false;
    // A true result means only that the burn has started; whether it went well is known from the
    // text passed to OnBurnDone, which is empty on success.
    dispatcher->RunWhilePumping([&] { started = sdk.Burn(); });
    ASSERT_TRUE(started) << Utf16ToUtf8(sdk.LastErrorText());
    dispatcher->PumpUntil([&] { return done; });
    EXPECT_EQ(error, "");
    // The engine is shut down before other programs read the image file.
    sdk.SetActive(false);

    const std::string extracted = m_dir.File("extracted");
    // xorriso copies files out of an image only when osirrox is turned on.
    const CommandResult extract = RunCommand("xorriso -osirrox on -indev " + ShellQuote(disc) + " -extract /VIDEO_TS " +
                                             ShellQuote(extracted) + " 2>&1");
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    // diff -r returns 0 only when both trees hold the same names with the same bytes, so a missing
    // or an extra file fails as well.
    const CommandResult diff = RunCommand("diff -r " + ShellQuote(videoTs) + " " + ShellQuote(extracted) + " 2>&1");
    EXPECT_EQ(diff.exitCode, 0) << diff.output;
    const CommandResult listing = RunCommand("lsdvd -v " + ShellQuote(disc) + " 2>/dev/null");
    EXPECT_NE(listing.output.find("Title: 02"), std::string::npos) << listing.output;
    // The pal value of 1 set above is PAL (4:3), read here from the image and not from the folder.
    EXPECT_NE(listing.output.find("Format: PAL, Aspect ratio: 4/3"), std::string::npos) << listing.output;
}

} // namespace VelmoraFfmpegTests
