// The MPEG analyser's full scan (picture counts, pack map, scan points)
// over one large file: KORVANE_MPEG_BENCH_FILE names it; bench/mpeg-bench.sh
// makes one and runs ffprobe on it beside this.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "engine/media/video/Mpeg2Analyzer.h"

static void BM_Mpeg2AnalyzerFullScan(benchmark::State& state)
{
    const char* file = std::getenv("KORVANE_MPEG_BENCH_FILE");
    if (!file || !std::filesystem::exists(file)) {
        state.SkipWithError("set KORVANE_MPEG_BENCH_FILE to an MPEG file");
        return;
    }
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(file));
    std::int64_t pictures = 0;
    for (auto _ : state) {
        CMPEG2Analyzer analyzer;
        MPEGStreamInfo info;
        MpegScanPoints points;
        MpegSectorMap map;
        if (analyzer.Analyze(KString(file), &info, nullptr, nullptr, &points, &map) != CMPEG2Analyzer::kDone) {
            state.SkipWithError("the file cannot be opened");
            return;
        }
        pictures = std::int64_t(info.iPictures) + info.pPictures + info.bPictures;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["pictures"] = static_cast<double>(pictures);
}
BENCHMARK(BM_Mpeg2AnalyzerFullScan)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
