// Decoding (MP3, FLAC, Ogg Vorbis) to CD audio and encoding CD audio (FLAC,
// MP3) of a ten-minute track on one core, ours beside ffmpeg doing the same
// in the same run. x_realtime is seconds of audio per second of wall time;
// cpu_x_realtime the same per second of processor time (ours in this
// process, ffmpeg's in its child), the figure to compare on a loaded machine.
// The ratio to ffmpeg is the two times side by side.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchTrees.h"
#include "engine/media/audio/BassEncoder.h"
#include "engine/media/audio/PcmSource.h"

namespace {

namespace fs = std::filesystem;

// Each codec is measured by a pair of benchmarks that end in Realtime, which turns the run into
// comparable counters. Our side calls the engine in-process and charges this process's processor
// time; the ffmpeg side runs a shell command and charges its children's. The input tracks are made
// by ffmpeg on first use in the shared scratch folder. They must be requested before the processor
// clock is first read, as the runners and their callers do, or making them would count as codec
// work.
constexpr int kTrackSeconds = 600;

// Music-like content: two tones over pink noise, so the encoders work.
std::string Fixture(const std::string& name, const std::string& options)
{
    const fs::path path = bench::Work().path / name;
    if (!fs::exists(path)) {
        const std::string line =
            "ffmpeg -nostdin -v error -y -f lavfi -i \"sine=f=440:d=" + std::to_string(kTrackSeconds) +
            "\" -f lavfi -i \"anoisesrc=c=pink:a=0.1:d=" + std::to_string(kTrackSeconds) +
            "\" -filter_complex \"[0][1]amerge=inputs=2,aresample=44100\" " + options + " " + path.string();
        // A failure is only printed and the path is returned all the same. A file already in the
        // folder is used as it is, so a kept scratch folder saves making it again.
        if (std::system(line.c_str()) != 0)
            std::fprintf(stderr, "could not make %s\n", name.c_str());
    }
    return path.string();
}

const std::string& Mp3()
{
    // The local static runs Fixture once per process, on the first call, and the returned
    // reference stays valid until exit. A filtered run therefore makes only the tracks it needs.
    static const std::string p = Fixture("track.mp3", "-c:a libmp3lame -b:a 192k");
    return p;
}
const std::string& Flac()
{
    static const std::string p = Fixture("track.flac", "-c:a flac");
    return p;
}
const std::string& Ogg()
{
    static const std::string p = Fixture("track.ogg", "-c:a libvorbis -q:a 5");
    return p;
}
const std::string& Pcm()
{
    // Raw samples without a header, so each reader has to know the format: 16-bit little-endian
    // stereo at 44100 Hz. Ten minutes come to 600 * 44100 * 4 = 105,840,000 bytes.
    static const std::string p = Fixture("track.pcm", "-f s16le -c:a pcm_s16le -ac 2");
    return p;
}

// User plus system time of all threads of this process since it started. Only the difference
// between two calls means anything for a benchmark.
double OwnCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Realtime(benchmark::State& state, double cpuSeconds)
{
    // The library multiplies this by the iterations and divides by the elapsed time, which is wall
    // time because of UseRealTime. Three passes in 6 s give 600 * 3 / 6 = 300.
    state.counters["x_realtime"] = benchmark::Counter(kTrackSeconds, benchmark::Counter::kIsIterationInvariantRate);
    if (cpuSeconds > 0)
        state.counters["cpu_x_realtime"] = kTrackSeconds * static_cast<double>(state.iterations()) / cpuSeconds;
}

void RunFfmpeg(benchmark::State& state, const std::string& arguments)
{
    const std::string line = "ffmpeg -nostdin -v error -y -threads 1 -filter_threads 1 " + arguments;
    // The children's total also holds earlier commands, such as those that made the tracks, hence
    // the subtraction. std::system waits for its command, so the time is complete when the loop
    // ends. Process start-up is included.
    const double before = bench::ChildCpuSeconds();
    for (auto _ : state)
        if (std::system(line.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
    Realtime(state, bench::ChildCpuSeconds() - before);
}

void DecodeOurs(benchmark::State& state, const std::string& path)
{
    // 27 CD audio sectors of 2352 bytes, 63504 in all or 0.36 s of sound, the same block size
    // EncodeOurs feeds to the encoder.
    std::vector<std::uint8_t> block(27 * 2352);
    const double before = OwnCpuSeconds();
    for (auto _ : state) {
        // A new source for each pass starts at the beginning of the track, and puts opening the
        // file inside the measured time.
        Media::PcmSource source;
        if (!source.Open(KString(path.c_str()))) {
            state.SkipWithError("cannot open");
            return;
        }
        std::uint64_t bytes = 0;
        // A read of zero bytes ends the pass. The sum exists only to give the decoded data a use.
        while (const std::size_t n = source.Read(block.data(), block.size()))
            bytes += n;
        benchmark::DoNotOptimize(bytes);
    }
    Realtime(state, OwnCpuSeconds() - before);
}

void DecodeFfmpeg(benchmark::State& state, const std::string& path)
{
    RunFfmpeg(state, "-i " + path + " -f s16le -ar 44100 -ac 2 /dev/null");
}

void EncodeOurs(benchmark::State& state, Media::EncoderKind kind, const char* name)
{
    std::ifstream in(Pcm(), std::ios::binary);
    // The whole track is loaded before the clock starts, so reading it from disk is not charged to
    // the encoder.
    const std::vector<char> pcm(std::istreambuf_iterator<char>(in), {});
    AudioGrabParameters p{};
    p.EncoderType = static_cast<std::uint8_t>(kind);
    p.BitrateType = 1;
    // The 192 and the 5 below match the figures given to ffmpeg, -b:a 192k and -compression_level
    // 5. Keep both sides in step when changing either.
    p.BitRate = 192;
    p.Quality = 5;
    const std::string out = (bench::Work().path / name).string();
    const double before = OwnCpuSeconds();
    for (auto _ : state) {
        Media::BassEncoder encoder(p, Media::EncoderTags());
        encoder.StartFile(KString(out.c_str()));
        // The last block is cut to what is left: a full 105,840,000-byte track makes 1666 whole
        // blocks and one of 42,336 bytes.
        for (std::size_t at = 0; at < pcm.size(); at += 63504)
            encoder.Write(&pcm[at], static_cast<unsigned>(std::min<std::size_t>(63504, pcm.size() - at)));
        // Stop is inside the loop, so finishing the file counts towards the time.
        if (encoder.Stop() != 0)
            state.SkipWithError("encoding failed");
    }
    Realtime(state, OwnCpuSeconds() - before);
}

void BM_DecodeMp3_Ours(benchmark::State& s)
{
    DecodeOurs(s, Mp3());
}
void BM_DecodeMp3_Ffmpeg(benchmark::State& s)
{
    DecodeFfmpeg(s, Mp3());
}
void BM_DecodeFlac_Ours(benchmark::State& s)
{
    DecodeOurs(s, Flac());
}
void BM_DecodeFlac_Ffmpeg(benchmark::State& s)
{
    DecodeFfmpeg(s, Flac());
}
void BM_DecodeOgg_Ours(benchmark::State& s)
{
    DecodeOurs(s, Ogg());
}
void BM_DecodeOgg_Ffmpeg(benchmark::State& s)
{
    DecodeFfmpeg(s, Ogg());
}
void BM_EncodeFlac_Ours(benchmark::State& s)
{
    EncodeOurs(s, Media::EncoderKind::Flac, "ours.flac");
}
void BM_EncodeFlac_Ffmpeg(benchmark::State& s)
{
    RunFfmpeg(s, "-f s16le -ar 44100 -ac 2 -i " + Pcm() + " -c:a flac -compression_level 5 " +
                     (bench::Work().path / "tool.flac").string());
}
void BM_EncodeMp3_Ours(benchmark::State& s)
{
    EncodeOurs(s, Media::EncoderKind::Mp3, "ours.mp3");
}
void BM_EncodeMp3_Ffmpeg(benchmark::State& s)
{
    RunFfmpeg(s, "-f s16le -ar 44100 -ac 2 -i " + Pcm() + " -c:a libmp3lame -b:a 192k " +
                     (bench::Work().path / "tool.mp3").string());
}

} // namespace

BENCHMARK(BM_DecodeMp3_Ours)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DecodeMp3_Ffmpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DecodeFlac_Ours)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DecodeFlac_Ffmpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DecodeOgg_Ours)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DecodeOgg_Ffmpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_EncodeFlac_Ours)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_EncodeFlac_Ffmpeg)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_EncodeMp3_Ours)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_EncodeMp3_Ffmpeg)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
