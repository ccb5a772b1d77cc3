// Producer -> consumer throughput through KCircularBuffer in 64 KiB chunks,
// as the disc-to-file tasks move data (ring size is the argument).
#include "engine/support/threads/KCircularBuffer.h"
#include "engine/support/threads/KThread.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// The benchmark thread drains the ring while a Producer thread fills it, with a new ring and a new
// thread for each pass. The producer marks the end after its last chunk, and the consumer reads
// until it gets no more bytes.
constexpr std::uint32_t kChunk = 64 * 1024;
constexpr std::uint32_t kChunksPerPass = 1024; // 64 MiB

class Producer : public KThread {
public:
    Producer(KCircularBuffer& ring, const std::vector<std::uint8_t>& chunk) : m_ring(ring), m_chunk(chunk) {}
    // Joining here covers early exits too. The producer is declared after the ring, so its thread
    // has ended before the ring goes away.
    ~Producer() override { Join(); }
    void Run() override
    {
        for (std::uint32_t i = 0; i < kChunksPerPass; ++i) {
            if (!m_ring.Write(m_chunk.data(), kChunk))
                return;
        }
        m_ring.SetEnd();
    }

private:
    KCircularBuffer& m_ring;
    const std::vector<std::uint8_t>& m_chunk;
};

void BM_RingThroughput64KiB(benchmark::State& state)
{
    const auto ringSize = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::uint8_t> source(kChunk, 0x5A);
    std::vector<std::uint8_t> sink(kChunk);
    std::uint64_t moved = 0;
    for (auto _ : state) {
        KCircularBuffer ring;
        ring.Allocate(ringSize);
        Producer producer(ring, source);
        if (!producer.Start()) {
            state.SkipWithError("thread not started");
            break;
        }
        int got;
        while ((got = ring.Read(sink.data(), kChunk, true)) > 0) {
            // Counts what each read really returned, which need not be a full chunk.
            moved += static_cast<std::uint64_t>(got);
            benchmark::DoNotOptimize(sink.data());
        }
        producer.Join();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(moved));
}

} // namespace

// Rings of 1, 8 and 20 MiB hold 16, 128 and 320 chunks.
BENCHMARK(BM_RingThroughput64KiB)
    ->Arg(1 << 20)
    ->Arg(8 << 20)
    ->Arg(20 << 20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
