// Ripping through the wrapper over the real engine library: an audio CD the
// wrapper burned onto a software recorder is ripped in every format the
// wrapper names, and ffprobe reads each file's codec back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

using namespace Quorvex;

namespace {

// The codec and container names ffprobe gives the file's first stream.
std::string Probe(const std::string& path)
{
    // nw=1 and nk=1 leave out section headings and key names, so that only the bare values are
    // printed, one to a line.
    const CommandResult run = RunCommand("ffprobe -v error -select_streams a:0 -show_entries "
                                         "stream=codec_name:format=format_name -of default=nw=1:nk=1 " +
                                         ShellQuote(path) + " 2>&1");
    // Does not stop the test: stderr is merged into the output, so a failed probe returns its
    // message and the caller's comparison shows it.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::string text = run.output;
    // Joins the lines into one comparable text: "vorbis", "ogg" and a final newline become "vorbis
    // ogg" once the trailing blank is cut.
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Makes a five-second tone, describes a recorder with a blank CD-R backed by an image file, and
// activates the wrapper on it. Burning and ripping both go through RunJob, which relies on the two
// event handlers set in SetUp: one ends the wait, the other brings the error text.
class WrapperRipping : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TOOLS("ffmpeg", "ffprobe");
        // Stereo at 44100 Hz is the form audio CDs use.
        const CommandResult made =
            RunCommand("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=5 -ac 2 -ar 44100 " +
                       ShellQuote(m_source) + " 2>&1");
        ASSERT_EQ(made.exitCode, 0) << made.output;
        // The engine reads its drive set once, at its first start in this process.
        const std::string drives =
            m_work.Write("drives.txt", "[E:]\nwrites = CD-R\nmedium = CD-R\nbacking = " + m_work.File("cd.img") + "\n");
        setenv("KORVANE_DRIVES", drives.c_str(), 1);

        m_sdk.SetDLLName(KESTROM_LIBRARY);
        m_sdk.SetActive(true);
        ASSERT_TRUE(m_sdk.Active()) << m_sdk.LastError();
        ASSERT_TRUE(m_sdk.GetDevices()) << m_sdk.LastError();
        ASSERT_EQ(m_sdk.DeviceCount(), 1);
        // The same drive burns and reads, so the tracks ripped later are those just burned.
        m_sdk.SetBurnDevice(1);
        m_sdk.SetReadDevice(1);
        // Both handlers capture this and write to members that RunJob resets before each job.
        m_sdk.Events().OnJobDone.Set([this](TQuorvexSDK&) { m_done = true; });
        m_sdk.Events().OnBurnDone.Set(
            [this](TQuorvexSDK&, const SdkString& error) { m_jobError = Utf16ToUtf8(error); });
    }
    void TearDown() override
    {
        // SetUp can stop before the wrapper is active, and TearDown runs even then.
        if (m_sdk.Active())
            m_sdk.SetActive(false);
    }

    // Runs the job `start` began to its end; its error text, "" for success.
    template <class Start>
    std::string RunJob(Start start)
    {
        // Left over from the previous job, a true flag would end the wait below at once.
        m_done = false;
        // Stays in place if no OnBurnDone arrives before the wait ends, so a job without a result
        // cannot pass for a success, which is the empty text.
        m_jobError = "job did not report its end";
        // A job that was not started is not waited for; the text carries the error code instead.
        if (!start())
            return "refused: " + std::to_string(m_sdk.LastError());
        m_dispatcher->PumpUntil([this] { return m_done; });
        return m_jobError;
    }

    // Members are built in the order they are declared: m_source needs m_work, and m_sdk needs
    // m_dispatcher. Reordering them would use a member before it exists.
    TempDir m_work;
    std::string m_source = m_work.File("tone.wav");
    std::shared_ptr<OwnerThreadDispatcher> m_dispatcher = std::make_shared<OwnerThreadDispatcher>();
    TQuorvexSDK m_sdk{m_dispatcher};
    bool m_done = false;
    std::string m_jobError;
};

} // namespace

TEST_F(WrapperRipping, EveryFormatTheWrapperNamesIsRippedInThatCodec)
{
    m_sdk.SetProjectType(ptAudio);
    m_sdk.Options().SetSwitches(TBurningOptionSwitches{osFinalize, osUnderrunProtection});
    ASSERT_TRUE(m_sdk.AddFile(Utf8ToUtf16(m_source), u"\\", u"", false, spDontSavePath)) << m_sdk.LastError();
    ASSERT_TRUE(m_sdk.Prepare()) << m_sdk.LastError();
    // RunJob returns only after the burn has ended, so the disc holds its track before the first
    // rip.
    ASSERT_EQ(RunJob([this] { return m_sdk.Burn(); }), "");

    // MP3 appears twice to cover two bitrate types with one codec. The long MP4 entry is how
    // ffprobe names that whole family of containers.
    const struct {
        TEncoderType encoder;
        TBitrateType bitrate;
        const char* file;
        const char* probed; // codec, then container
    } cases[] = {
        {etMP3, btConstant, "rip.mp3", "mp3 mp3"},     {etMP3, btAverage, "abr.mp3", "mp3 mp3"},
        {etAAC, btConstant, "rip.aac", "aac aac"},     {etMP4, btConstant, "rip.m4a", "aac mov,mp4,m4a,3gp,3g2,mj2"},
        {etOGG, btVariable, "rip.ogg", "vorbis ogg"},  {etOPUS, btConstant, "rip.opus", "opus ogg"},
        {etFLAC, btVariable, "rip.flac", "flac flac"},
    };
    for (const auto& c : cases) {
        const std::string out = m_work.File(c.file);
        // The lambda may capture by reference because RunJob calls it before returning. A failed
        // rip ends the loop here, before a missing file would be probed.
        ASSERT_EQ(RunJob([&] {
                      return m_sdk.GrabAudioTrack(1, 128, 96, 192, 5, Utf8ToUtf16(out), c.bitrate, c.encoder, teNone);
                  }),
                  "")
            << c.file;
        // A wrong codec does not stop the loop, so the remaining formats are still tried.
        EXPECT_EQ(Probe(out), c.probed) << c.file;
    }

    const std::string wma = m_work.File("rip.wma");
    // Called without RunJob, since no job is expected to start: the refusal comes back directly,
    // and no file may be left at the target path.
    EXPECT_FALSE(m_sdk.GrabAudioTrack(1, 128, 96, 192, 5, Utf8ToUtf16(wma), btConstant, etWMA, teNone));
    EXPECT_EQ(m_sdk.LastError(), kErrSdkEncoderNotSupported);
    EXPECT_FALSE(std::filesystem::exists(wma));
}
