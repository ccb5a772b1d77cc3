// Reading a DVD-sized image through the image player in 32-sector Read10
// calls, beside dd over the same file; and building whole raw sectors from
// cooked ones (ReadCD) in sectors per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/drive/image/VDImageDevice.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kDvdBytes = 4700000256ull; // 2,294,922 sectors

// A sparse image removed at exit: the page cache answers its holes, so
// both readers are measured on their own work, not on the disk.
struct SparseImage {
    explicit SparseImage(uint64_t bytes)
    {
        std::string templ = (fs::temp_directory_path() / "korvane-playerbench-XXXXXX").string();
        if (mkdtemp(templ.data()))
            folder = templ;
        path = (fs::path(folder) / "dvd.iso").string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f)
            std::fclose(f);
        fs::resize_file(path, bytes);
    }
    SparseImage(const SparseImage&) = delete;
    SparseImage& operator=(const SparseImage&) = delete;
    ~SparseImage()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string folder;
    std::string path;
};

// Read once before any timing, so neither reader pays for filling the
// page cache.
const SparseImage& Dvd()
{
    static SparseImage image(kDvdBytes);
    static const bool warmed = [] {
        std::vector<char> chunk(1 << 20);
        if (std::FILE* f = std::fopen(image.path.c_str(), "rb")) {
            while (std::fread(chunk.data(), 1, chunk.size(), f) == chunk.size()) {
            }
            std::fclose(f);
        }
        return true;
    }();
    (void)warmed;
    return image;
}

void BM_PlayerRead10_Dvd(benchmark::State& state)
{
    DrvLib::VDImageDevice device(KString(Dvd().path.c_str()), true);
    const uint32_t sectors = uint32_t(kDvdBytes / 2048);
    std::vector<uint8_t> data(32 * 2048);
    DrvLib::ScsiBuffer buffer(data.data(), uint32_t(data.size()));
    for (auto _ : state) {
        for (uint32_t lba = 0; lba + 32 <= sectors; lba += 32)
            if (!device.Read10(lba, 32, buffer))
                state.SkipWithError("Read10 failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sectors / 32 * 32) * 2048);
}

void BM_Dd64k_Dvd(benchmark::State& state)
{
    const std::string line = "dd if='" + Dvd().path + "' of=/dev/null bs=64k status=none";
    for (auto _ : state)
        if (std::system(line.c_str()) != 0)
            state.SkipWithError("dd failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDvdBytes));
}

// Whole 2352-byte Mode 1 sectors with EDC and ECC built from an image of
// 2048-byte sectors.
void BM_PlayerReadCDRaw(benchmark::State& state)
{
    static SparseImage cd(64ull << 20);
    DrvLib::VDImageDevice device(KString(cd.path.c_str()), true);
    const uint32_t sectors = uint32_t((64ull << 20) / 2048);
    std::vector<uint8_t> data(32 * 2352);
    DrvLib::ScsiBuffer buffer(data.data(), uint32_t(data.size()));
    for (auto _ : state) {
        for (uint32_t lba = 0; lba + 32 <= sectors; lba += 32)
            if (!device.ReadCD(lba, 32, 0xF8, 0, buffer))
                state.SkipWithError("ReadCD failed");
    }
    state.counters["sectors_per_s"] =
        benchmark::Counter(double(state.iterations()) * sectors, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_PlayerRead10_Dvd)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Dd64k_Dvd)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PlayerReadCDRaw)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
