// Dividing a compilation of 100,000 files in 1,000 nested folders (ten
// groups of a hundred, as the wide scan tree) over CDs and DVDs, beside the
// time it takes to build that compilation in memory; the scan of the same
// tree from disc is CompilationBench's BM_ScanTreeIntoCompilation. The
// preparation walks of every disc are measured as well.
#include <benchmark/benchmark.h>

#include "bench/BenchForms.h"
#include "tools/framework/compilation/DiscSpan.h"
#include "tools/data/tollinda/SpanDivision.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/forms/DiscSizes.h"

namespace {

using namespace Quorvex;

std::unique_ptr<CompilationDocument> BuildCompilation()
{
    auto document = std::make_unique<CompilationDocument>();
    std::int64_t size = 1;
    for (int group = 0; group < 10; ++group) {
        CompilationElement& groupFolder =
            document->Root().Append(NewFolderElement("group" + std::to_string(group), "", false));
        for (int folder = 0; folder < 100; ++folder) {
            CompilationElement& parent =
                groupFolder.Append(NewFolderElement("folder" + std::to_string(folder), "", false));
            for (int file = 0; file < 100; ++file) {
                // 0 to 200 KB, about 10 GB in all: fifteen CDs, three DVDs.
                size = size * 48271 % 2147483647;
                parent.Append(NewFileElement("file" + std::to_string(file) + ".dat", "", false, size % 200000,
                                             "/src/" + std::to_string(file)));
            }
        }
    }
    return document;
}

const CompilationDocument& Compilation()
{
    static const std::unique_ptr<CompilationDocument> document = BuildCompilation();
    return *document;
}

struct NoWindow : IMessageBoxes, ITimers, IWorkers, bench::NoSystem {
    MessageAnswer Show(const std::string&, MessageKind, MessageButtons) override { return MessageAnswer::Ok; }
    std::unique_ptr<ITimer> Create(int, bool, std::function<void()>) override { return nullptr; }
    std::unique_ptr<IWorker> Start(std::function<void()>, std::function<void()>) override { return nullptr; }
};

const FormServices& Services()
{
    static NoWindow window;
    static TextLookup texts;
    static const FormServices services{window, window, window, window, texts, {}};
    return services;
}

void BM_BuildCompilation(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildCompilation());
}
BENCHMARK(BM_BuildCompilation)->Unit(benchmark::kMillisecond)->UseRealTime();

// The totals are counted as the editor keeps them; the division walks the tree.
void BM_DivideOverDiscs(benchmark::State& state)
{
    const CompilationDocument& document = Compilation();
    const CompilationTotals totals = CountCompilation(document.Root());
    int copies = 0;
    for (auto _ : state)
        copies = ComputeSpanInfo(&document.Root(), totals, static_cast<int>(state.range(0)), 0, Services()).copies;
    state.counters["Discs"] = copies;
}
BENCHMARK(BM_DivideOverDiscs)->Arg(bdCD)->Arg(bdDVD)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every disc's preparation walk in turn, as a run over all discs makes them.
void BM_WalkEveryDisc(benchmark::State& state)
{
    const CompilationDocument& document = Compilation();
    int discs = 0;
    for (auto _ : state) {
        DiscPlacement placement;
        placement.dataSize = kDiscSizes[bdCD].Usable();
        discs = 1;
        for (; WalkDiscContent(document.Root(), 0, placement, {}); ++discs)
            placement.currentSize = 0;
    }
    state.counters["Discs"] = discs;
}
BENCHMARK(BM_WalkEveryDisc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
