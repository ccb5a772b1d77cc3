// The multi-drive writer feeding drives that discard what they get: the
// aggregate rate (every drive's bytes counted) says whether the writer can
// keep eight fast recorders busy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/drive/group/MultiDevice.h"
#include "tests/testkit/FakeDevice.h"

using namespace DrvLib;

namespace {

// The group's answer while its ring is full: come back later.
bool LongWriteInProgress(const uint8_t* sense)
{
    return (sense[2] & 0x0F) == 0x02 && sense[12] == 0x04 && sense[13] == 0x08;
}

void BM_MultiWriterDiscardingDrives(benchmark::State& state)
{
    const int driveCount = int(state.range(0));
    constexpr uint32_t kStreamBlocks = 1024; // 64 MiB of 64 KiB pieces
    std::vector<uint8_t> block(65536, 0xA5);
    ScsiBuffer buffer(block.data(), uint32_t(block.size()));
    for (auto _ : state) {
        MultiDevice group;
        for (int i = 0; i < driveCount; ++i) {
            auto drive = std::make_unique<FakeDevice>("E:");
            drive->keepWrites = false;
            group.AddDevice(std::move(drive));
        }
        bool refused = false;
        for (uint32_t i = 0; i < kStreamBlocks && !refused; ++i)
            while (!refused && !group.Write10(i * 32, 32, buffer))
                refused = !LongWriteInProgress(group.GetSenseData());
        if (refused) {
            // Every drive has failed: the group will take nothing more.
            state.SkipWithError("the drive group refused a write");
            break;
        }
        if (!group.FlushCache(300000, false))
            state.SkipWithError("flush failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamBlocks * block.size() * driveCount);
    state.counters["stream_MBps"] = benchmark::Counter(double(state.iterations()) * kStreamBlocks * block.size() / 1e6,
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MultiWriterDiscardingDrives)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
