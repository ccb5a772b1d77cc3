// Ripping a full 74-minute audio CD from the software recorder to FLAC and
// to WAVE, beside ffmpeg (and for FLAC the flac program) encoding the same
// PCM into the same formats in the same run. x_realtime is seconds of audio per second of wall time;
// cpu_x_realtime per second of processor time (ours in this process,
// ffmpeg's in its child), the figure to compare on a loaded machine.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/BenchTrees.h"
#include "engine/drive/jobs/ITask.h"
#include "engine/media/tasks/DiscTrackTasks.h"
#include "platform/recorder/DiscStateFile.h"
#include "platform/recorder/SoftwareRecorder.h"
#include "tests/testkit/ScriptedCommandChannel.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDiscSeconds = 74 * 60;
constexpr std::uint32_t kSectors = kDiscSeconds * 75;

double OwnCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Realtime(benchmark::State& state, double cpuSeconds)
{
    state.counters["x_realtime"] = benchmark::Counter(kDiscSeconds, benchmark::Counter::kIsIterationInvariantRate);
    if (cpuSeconds > 0)
        state.counters["cpu_x_realtime"] = kDiscSeconds * static_cast<double>(state.iterations()) / cpuSeconds;
}

// The disc's one track as raw PCM: music-like content (two tones over pink
// noise) so the encoders work; it is also the recorder's backing file.
const std::string& TrackPcm()
{
    static const std::string path = [] {
        const fs::path pcm = bench::Work().path / "track.pcm";
        if (!fs::exists(pcm)) {
            const std::string seconds = std::to_string(kDiscSeconds);
            const std::string line = "ffmpeg -nostdin -v error -y -f lavfi -i \"sine=f=440:d=" + seconds +
                                     "\" -f lavfi -i \"anoisesrc=c=pink:a=0.1:d=" + seconds +
                                     "\" -filter_complex \"[0][1]amerge=inputs=2,aresample=44100\" -f s16le -c:a "
                                     "pcm_s16le -ac 2 " +
                                     pcm.string();
            if (std::system(line.c_str()) != 0)
                std::fprintf(stderr, "could not make the track\n");
            fs::resize_file(pcm, std::uint64_t(kSectors) * 2352);
        }
        return pcm.string();
    }();
    return path;
}

// A finalised CD-R of one audio track over the PCM.
struct EmulatedAudioCd {
    EmulatedAudioCd()
    {
        Platform::Disc disc(Platform::MediumKind::CdR, 360000);
        Platform::TrackRecord track;
        track.number = 1;
        track.session = 1;
        track.size = track.recorded = kSectors;
        track.closed = true;
        track.control = 0;
        disc.tracks.push_back(track);
        disc.closedSessions = 1;
        disc.finalized = true;
        std::string error;
        Platform::DiscStateFile::Save(Platform::DiscStateFile::PathFor(TrackPcm()), disc, 2352, error);
        Platform::RecorderConfig config;
        config.loadedMedium = Platform::MediumKind::CdR;
        config.backingFile = TrackPcm();
        recorder = Platform::SoftwareRecorder::Create(config, error);
        if (recorder)
            device = std::make_unique<TargetPhysicalDevice>(
                *recorder, MakeDescriptor("E:", "KORVANE ", "SOFT RECORDER   ", "1.00"));
        else
            std::fprintf(stderr, "no recorder: %s\n", error.c_str());
    }

    std::shared_ptr<Platform::SoftwareRecorder> recorder;
    std::unique_ptr<TargetPhysicalDevice> device;
};

void RunOurs(benchmark::State& state, const std::function<std::unique_ptr<Projects::ITask>()>& make)
{
    EmulatedAudioCd cd;
    if (!cd.device) {
        state.SkipWithError("no emulated disc");
        return;
    }
    const double before = OwnCpuSeconds();
    for (auto _ : state)
        if (make()->Run(cd.device.get()) != 0)
            state.SkipWithError("the job failed");
    Realtime(state, OwnCpuSeconds() - before);
}

void RunFfmpeg(benchmark::State& state, const std::string& output)
{
    const std::string line =
        "ffmpeg -nostdin -v error -y -threads 1 -f s16le -ar 44100 -ac 2 -i " + TrackPcm() + " " + output;
    const double before = bench::ChildCpuSeconds();
    for (auto _ : state)
        if (std::system(line.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
    Realtime(state, bench::ChildCpuSeconds() - before);
}

KString Out(const char* name)
{
    return KString((bench::Work().path / name).string().c_str());
}

void BM_RipFlac_Ours(benchmark::State& state)
{
    AudioGrabParameters p{};
    p.EncoderType = 4;
    p.Quality = 5;
    p.NetworkTagsHandle = -1;
    RunOurs(state, [&] { return Media::CreateAudioGrabbingTask(p, 1, Out("ours.flac"), nullptr, nullptr, nullptr); });
}
void BM_EncodeFlac_Ffmpeg(benchmark::State& state)
{
    RunFfmpeg(state, "-c:a flac -compression_level 5 " + (bench::Work().path / "tool.flac").string());
}
// The reference FLAC encoder on the same PCM, at the same level.
void BM_EncodeFlac_FlacTool(benchmark::State& state)
{
    const std::string line = "flac -5 -s -f --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 "
                             "--sample-rate=44100 -o " +
                             (bench::Work().path / "flac-tool.flac").string() + " " + TrackPcm();
    const double before = bench::ChildCpuSeconds();
    for (auto _ : state)
        if (std::system(line.c_str()) != 0)
            state.SkipWithError("flac failed");
    Realtime(state, bench::ChildCpuSeconds() - before);
}
void BM_RipWave_Ours(benchmark::State& state)
{
    RunOurs(state, [] { return Media::CreateSaveTrackTask(1, Media::kTrackWave, Out("ours.wav"), nullptr); });
}
void BM_EncodeWave_Ffmpeg(benchmark::State& state)
{
    RunFfmpeg(state, (bench::Work().path / "tool.wav").string());
}

} // namespace

BENCHMARK(BM_RipFlac_Ours)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_EncodeFlac_Ffmpeg)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_EncodeFlac_FlacTool)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RipWave_Ours)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_EncodeWave_Ffmpeg)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
