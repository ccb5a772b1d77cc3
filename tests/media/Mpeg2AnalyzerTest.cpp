// The MPEG analyser against ffprobe on ffmpeg's Video CD and Super Video CD
// streams, and on small streams written here for the cases ffmpeg does
// not make.
#include "engine/media/video/Mpeg2Analyzer.h"
#include "tests/media/MpegStreamKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace {

struct Analysis {
    int result = -1;
    MPEGStreamInfo info;
    MpegScanPoints points;
    MpegSectorMap map;
};

Analysis AnalyzeFile(const std::string& path, bool fullScan)
{
    Analysis a;
    CMPEG2Analyzer analyzer;
    a.result = analyzer.Analyze(KString(path.c_str()), &a.info, nullptr, nullptr, fullScan ? &a.points : nullptr,
                                fullScan ? &a.map : nullptr);
    return a;
}

double ProbeRate(const std::string& fraction)
{
    const auto slash = fraction.find('/');
    return std::stod(fraction.substr(0, slash)) / std::stod(fraction.substr(slash + 1));
}

} // namespace

TEST(Mpeg2Analyzer, FormatAndPlayTimeEqualFfprobesOnEveryVideoCdTarget)
{
    REQUIRE_TOOLS("ffmpeg", "ffprobe");
    TempDir dir;
    // target, seconds, the sequence header's aspect code (0: not checked)
    const struct {
        const char* target;
        double seconds;
        int aspect;
    } cases[] = {{"pal-vcd", 3, 0}, {"ntsc-vcd", 2.5, 0}, {"pal-svcd", 3, 2}, {"ntsc-svcd", 4, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string clip = MakeVideoCdClip(dir, c.target, c.seconds);
        ASSERT_FALSE(clip.empty());
        auto probe = ProbeVideo(clip);
        const Analysis a = AnalyzeFile(clip, true);
        ASSERT_EQ(a.result, CMPEG2Analyzer::kDone);
        EXPECT_EQ(a.info.width, std::stoi(probe["width"]));
        EXPECT_EQ(a.info.height, std::stoi(probe["height"]));
        const double rate = ProbeRate(probe["r_frame_rate"]);
        EXPECT_NEAR(a.info.frameRate, rate, 1e-9);
        // A constant rate stream states it; a variable one its largest.
        const std::string bitRate = probe["bit_rate"] != "N/A" ? probe["bit_rate"] : probe["max_bitrate"];
        EXPECT_EQ(a.info.bitRate, std::stoi(bitRate));
        if (c.aspect != 0) {
            EXPECT_EQ(a.info.aspectRatio, c.aspect);
        }
        const int frames = std::stoi(probe["nb_read_frames"]);
        EXPECT_EQ(a.info.iPictures + a.info.pPictures + a.info.bPictures, frames);
        const int seconds = static_cast<int>(frames / rate);
        EXPECT_EQ(a.info.hours * 3600 + a.info.minutes * 60 + a.info.seconds, seconds);
        // Every pack of a Video CD stream is one 2324-byte sector; the map
        // ends at the last pack with a packet of a known kind.
        EXPECT_LE(a.map.size(), std::filesystem::file_size(clip) / 2324);
        EXPECT_GE(a.map.size() + 8, std::filesystem::file_size(clip) / 2324);
        EXPECT_NE(std::count(a.map.begin(), a.map.end(), false), 0) << "no audio sector";
        EXPECT_NE(std::count(a.map.begin(), a.map.end(), true), 0) << "no video sector";
    }
}

TEST(Mpeg2Analyzer, SuperVideoCdScanPointsLieHalfASecondApart)
{
    REQUIRE_TOOLS("ffmpeg");
    TempDir dir;
    const std::string clip = MakeVideoCdClip(dir, "pal-svcd", 4);
    ASSERT_FALSE(clip.empty());
    const Analysis a = AnalyzeFile(clip, true);
    ASSERT_EQ(a.result, CMPEG2Analyzer::kDone);
    // Points at 0.5 s, 1 s, ... up to the last picture's time stamp.
    EXPECT_GE(a.points.size(), 6u);
    EXPECT_LE(a.points.size(), 8u);
    for (std::size_t i = 1; i < a.points.size(); ++i)
        EXPECT_LT(MSFToFrames(a.points[i - 1]), MSFToFrames(a.points[i]));
    EXPECT_LT(MSFToFrames(a.points.back()), static_cast<std::int32_t>(a.map.size()));
}

TEST(Mpeg2Analyzer, PictureCountsRunsAndPlayTime)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string pictures;
        unsigned rateCode;
        int i, p, b, longestB, minutes, seconds;
    } cases[] = {
        {"pattern", "IBBPBBP", 3, 1, 2, 4, 2, 0, 0},
        {"1500 at 25", std::string(1500, 'I'), 3, 1500, 0, 0, 0, 1, 0},
        {"1499 at 25", std::string(1499, 'I'), 3, 1499, 0, 0, 0, 0, 59},
        {"reserved rate", std::string(100, 'P'), 12, 0, 100, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MpegStreamWriter s; // a bare video stream
        s.SequenceHeader(352, 288, 8, c.rateCode, 2875, 20);
        s.Pictures(c.pictures);
        s.StartCode(0xB9);
        const Analysis a = AnalyzeFile(dir.Write("s.mpg", s.Text()), true);
        ASSERT_EQ(a.result, CMPEG2Analyzer::kDone);
        EXPECT_EQ(a.info.iPictures, c.i);
        EXPECT_EQ(a.info.pPictures, c.p);
        EXPECT_EQ(a.info.bPictures, c.b);
        EXPECT_EQ(a.info.longestBRun, c.longestB);
        EXPECT_EQ(a.info.hours, 0);
        EXPECT_EQ(a.info.minutes, c.minutes);
        EXPECT_EQ(a.info.seconds, c.seconds);
        EXPECT_EQ(a.info.width, 352);
        EXPECT_EQ(a.info.height, 288);
        EXPECT_EQ(a.info.aspectRatio, 8);
        EXPECT_EQ(a.info.bitRate, 2875 * 400);
        EXPECT_EQ(a.info.vbvBufferSize, 20);
    }
}

TEST(Mpeg2Analyzer, FormatPassEndsAtTheFirstSequenceHeader)
{
    TempDir dir;
    MpegStreamWriter s;
    s.SequenceHeader(480, 576, 2, 3, 6290, 112);
    s.Pictures("IBBP");
    s.SequenceHeader(352, 240, 1, 4, 2875, 20); // ignored: only the first counts
    s.Pictures("IBBP");
    const std::string path = dir.Write("s.mpg", s.Text());

    const Analysis format = AnalyzeFile(path, false);
    ASSERT_EQ(format.result, CMPEG2Analyzer::kDone);
    EXPECT_EQ(format.info.width, 480);
    EXPECT_EQ(format.info.height, 576);
    EXPECT_EQ(format.info.vbvBufferSize, 112);
    EXPECT_DOUBLE_EQ(format.info.frameRate, 25.0);
    EXPECT_EQ(format.info.iPictures + format.info.pPictures + format.info.bPictures, 0);

    const Analysis full = AnalyzeFile(path, true);
    EXPECT_EQ(full.info.width, 480);
    EXPECT_EQ(full.info.iPictures, 2);
    EXPECT_EQ(full.info.bPictures, 4);
}

TEST(Mpeg2Analyzer, SectorMapMarksAudioPacksAndPaddingKinds)
{
    TempDir dir;
    MpegStreamWriter s;
    s.Pack(); // 1: nothing marked, stays video
    s.Pack(); // 2: audio packet
    s.AudioPacket();
    s.Pack(); // 3: audio padding after a system header
    s.SystemHeader();
    s.Padding(2271);
    s.Pack(); // 4: video padding after a system header
    s.SystemHeader();
    s.Padding(2291);
    s.Pack(); // 5: padding of an audio length without a system header
    s.Padding(2271);
    s.Pack(); // 6: a video packet
    s.VideoPacket(90000);
    s.Pack(); // 7: audio again
    s.AudioPacket();
    s.Pack(); // 8: the last pack holds nothing marked
    s.Filler(16);
    const Analysis a = AnalyzeFile(dir.Write("s.mpg", s.Text()), true);
    ASSERT_EQ(a.result, CMPEG2Analyzer::kDone);
    const MpegSectorMap expected = {true, false, false, true, true, true, false};
    EXPECT_EQ(a.map, expected);
}

TEST(Mpeg2Analyzer, ScanPointsFollowTheTimeStampsFromTheFirst)
{
    TempDir dir;
    MpegStreamWriter s;
    // The stream starts at a large time stamp; a point comes every half
    // second after it, at the pack that carries it.
    const std::uint32_t first = 3'000'000;
    for (int pack = 1; pack <= 200; ++pack) {
        s.Pack();
        s.VideoPacket(first + std::uint32_t(pack - 1) * 9000); // 0.1 s a pack
    }
    const Analysis a = AnalyzeFile(dir.Write("s.mpg", s.Text()), true);
    ASSERT_EQ(a.points.size(), 39u); // 0.5 s .. 19.5 s of 19.9 s
    EXPECT_EQ(MSFToFrames(a.points[0]), 6);
    EXPECT_EQ(MSFToFrames(a.points[1]), 11);
    EXPECT_EQ(MSFToFrames(a.points.back()), 196);
}

TEST(Mpeg2Analyzer, UnreadableStoppedAndDamagedInput)
{
    TempDir dir;
    MpegStreamWriter s;
    s.SequenceHeader(352, 288, 8, 3, 2875, 20);
    s.Pictures("IPPPPPPP");
    const std::string path = dir.Write("s.mpg", s.Text());

    CMPEG2Analyzer analyzer;
    MPEGStreamInfo info;
    EXPECT_EQ(analyzer.Analyze(KString(dir.File("missing.mpg").c_str()), &info, nullptr, nullptr, nullptr, nullptr),
              CMPEG2Analyzer::kCannotOpen);
    EXPECT_EQ(analyzer.Analyze(KString(dir.Path().c_str()), &info, nullptr, nullptr, nullptr, nullptr),
              CMPEG2Analyzer::kCannotOpen);
    const std::atomic<char> stop = 1;
    EXPECT_EQ(analyzer.Analyze(KString(path.c_str()), &info, &stop, nullptr, nullptr, nullptr),
              CMPEG2Analyzer::kStopped);

    // Cut inside a picture header, or inside the sequence header: the
    // counts found so far, no crash.
    const std::string text = s.Text();
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
        const Analysis a = AnalyzeFile(dir.Write("cut.mpg", text.substr(0, cut)), true);
        EXPECT_EQ(a.result, CMPEG2Analyzer::kDone);
        EXPECT_LE(a.info.iPictures + a.info.pPictures, 8);
    }
    // A stream without a sequence header has no format and no play time.
    MpegStreamWriter bare;
    bare.Pictures("IBBP");
    const Analysis a = AnalyzeFile(dir.Write("bare.mpg", bare.Text()), true);
    EXPECT_EQ(a.info.width, 0);
    EXPECT_EQ(a.info.frameRate, 0.0);
    EXPECT_EQ(a.info.seconds, 0);
    EXPECT_EQ(a.info.iPictures, 1);
}

TEST(Mpeg2Analyzer, StopFlagEndsTheScanWithinABlock)
{
    TempDir dir;
    MpegStreamWriter s;
    s.SequenceHeader(352, 288, 8, 3, 2875, 20);
    const std::string header = s.Text();
    s.Pictures(std::string(5000, 'P'));
    const std::string pictures = dir.Write("pictures.mpg", s.Text());
    // A header followed by 256 MiB without a single start code: the flag
    // must end the scan although no start code comes to look at it.
    const std::string noStartCodes = dir.Write("zeros.mpg", header);
    std::filesystem::resize_file(noStartCodes, std::uintmax_t(256) << 20);

    for (const std::string& path : {pictures, noStartCodes}) {
        SCOPED_TRACE(path);
        // Progress raises the flag after the second block, once the scan
        // is under way (the first block is read while opening).
        struct Stopper : IAnalyzerCallback {
            std::atomic<char> flag = 0;
            int calls = 0;
            void OnProgress(std::uint64_t, std::uint64_t) override
            {
                if (++calls == 2)
                    flag = 1;
            }
        } stopper;
        CMPEG2Analyzer analyzer;
        MPEGStreamInfo info;
        MpegScanPoints points;
        EXPECT_EQ(analyzer.Analyze(KString(path.c_str()), &info, &stopper.flag, &stopper, &points, nullptr),
                  CMPEG2Analyzer::kDone);
        EXPECT_LT(info.pPictures, 5000);
        EXPECT_LE(stopper.calls, 3);
    }
}

TEST(Mpeg2Analyzer, ProgramStreamsAreTakenApartBeforeTheVideoIsScanned)
{
    TempDir dir;
    MpegStreamWriter video;
    video.SequenceHeader(352, 288, 8, 3, 2875, 20);
    video.Pictures("IBBPBBP");
    const std::string es = video.Text();

    MpegStreamWriter s;
    s.Pack();
    s.SystemHeader();
    // The sequence header and the first picture's start code split over two
    // packets, with a pack and an audio packet between them.
    const std::size_t split = es.find(std::string("\0\0\1\0", 4), 1) + 2;
    s.VideoPacket(0, es.substr(0, split));
    // Packets with no room for their payload, or for their own header.
    s.RawVideoPacket(std::string());
    s.RawVideoPacket(std::string("\x80\x80\x05\x21", 4));
    s.RawVideoPacket(std::string("\xFF\xFF", 2));
    s.Pack();
    // Audio bytes that look like picture start codes are no pictures.
    s.AudioPacket(std::string("\0\0\1\0\x08\x08\x08\0\0\1\0\x10\x10\x10", 14));
    s.Pack();
    s.VideoPacket(9000, es.substr(split));
    const Analysis a = AnalyzeFile(dir.Write("s.mpg", s.Text()), true);
    ASSERT_EQ(a.result, CMPEG2Analyzer::kDone);
    EXPECT_EQ(a.info.width, 352);
    EXPECT_EQ(a.info.iPictures, 1);
    EXPECT_EQ(a.info.pPictures, 2);
    EXPECT_EQ(a.info.bPictures, 4);
    EXPECT_EQ(a.map, (MpegSectorMap{true, false, true}));
}
