// Mode 1 sectors with EDC and ECC built per second on one core. A 52x CD
// needs about 3,900 a second.
#include "discformat/CdSectorCoder.h"
#include "engine/support/text/MSF.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace DiscFormat;

static std::vector<uint8_t> PatternedSector()
{
    std::vector<uint8_t> sector(DiscFormat::kRawSectorSize);
    for (size_t i = 0; i < sector.size(); ++i)
        sector[i] = uint8_t(i * 13);
    return sector;
}

static void BM_BuildMode1Sector(benchmark::State& state)
{
    std::vector<uint8_t> sector = PatternedSector();
    uint32_t lba = 0;
    for (auto _ : state) {
        DiscFormat::BuildMode1Sector(sector.data(), MSF::FromFrames(lba++ % 300000, 150), true, true);
        benchmark::DoNotOptimize(sector.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_BuildMode1Sector);

static void BM_BuildMode2Form1Sector(benchmark::State& state)
{
    std::vector<uint8_t> sector(DiscFormat::kRawSectorSize, 0x5A);
    uint32_t lba = 0;
    for (auto _ : state) {
        DiscFormat::BuildMode2Form1Sector(sector.data(), MSF::FromFrames(lba++ % 300000, 150), true, true);
        benchmark::DoNotOptimize(sector.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildMode2Form1Sector);

// The parts of a Mode 1 sector apart: the EDC in each vector width this
// processor runs (0: the table alone), then the P and the Q parity.
static void BM_Mode1Edc(benchmark::State& state)
{
    std::vector<uint8_t> sector = PatternedSector();
    const int width = int(state.range(0));
    uint32_t edc = 0;
    if (!ComputeEdcAtWidth(sector.data(), 0, 2063, width, edc)) {
        state.SkipWithError("this processor has no vectors of this width");
        return;
    }
    for (auto _ : state) {
        ComputeEdcAtWidth(sector.data(), 0, 2063, width, edc);
        benchmark::DoNotOptimize(edc);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 2064);
}
BENCHMARK(BM_Mode1Edc)->Arg(0)->Arg(16)->Arg(32)->Arg(64);

// Argument 0: P, 1: Q.
static void BM_Parity(benchmark::State& state)
{
    std::vector<uint8_t> sector = PatternedSector();
    void (*parity)(uint8_t*) = state.range(0) == 0 ? ComputeECCP : ComputeECCQ;
    state.SetLabel(state.range(0) == 0 ? "P" : "Q");
    for (auto _ : state) {
        parity(sector.data() + 12);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Parity)->Arg(0)->Arg(1);
