// Building whole UDF images of the 100,000-file tree, beside genisoimage's
// UDF bridge on the same tree.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchTrees.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/udf/UDFBuilder.h"
#include "tests/testkit/IsoImageKit.h"

using namespace FileSys;
using bench::Work;

namespace {

// Times the whole path in each pass: reading the host folder into a tree, laying out the session
// and writing the image file, always to the same output path.
void BuildUdfImage(benchmark::State& state, std::uint16_t revision)
{
    const std::string out = (Work().path / "ours.udf").string();
    UDFLib::UDFBuildParams params;
    // The revision is written in hexadecimal digits that read as the number: 0x201 is UDF 2.01 and
    // 0x250 is 2.50.
    params.udfOptions.Version = revision;
    params.volumeLabel = KString("BENCH");
    // Asked for before the loop, so that making the source tree stays out of the time.
    const std::string source = bench::WideTree().string();
    for (auto _ : state) {
        std::unique_ptr<Directory> root = TreeFromHostFolder(source);
        FileSysImage image;
        const std::uint32_t total = LayOutUdfSession(*root, image, params);
        std::string error;
        if (!WriteImageFile(image, total, out, error))
            state.SkipWithError(error.c_str());
    }
}

void BM_WideTree_Udf201_Ours(benchmark::State& state)
{
    BuildUdfImage(state, 0x201);
}

// UDF 2.50 is the revision that introduced the metadata partition, hence the name.
void BM_WideTree_Udf250Metadata_Ours(benchmark::State& state)
{
    BuildUdfImage(state, 0x250);
}

void BM_WideTree_GenisoimageUdf(benchmark::State& state)
{
    bench::GenisoimageUdfOfWideTree(state);
}

} // namespace

// Real time also counts waiting for the disc while the image is written, which CPU time would
// leave out.
BENCHMARK(BM_WideTree_Udf201_Ours)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WideTree_Udf250Metadata_Ours)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WideTree_GenisoimageUdf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
