// One 4 GiB image burned by the multi-drive burner's components onto one
// and onto eight emulated BD-R recorders at once: unthrottled, the eight
// should take little longer than the one; paced at BD 8x, every recorder
// should end close to the time its speed allows. The image is sparse (its
// first megabyte holds data), so neither it nor the discs fill the disk;
// every file is deleted afterwards.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/emulated/EmulatedStorage.h"
#include "tools/multidrive/HavlockPro.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kImageBytes = 4ull << 30;
constexpr uint32_t kBd8xKBs = 35964; // 8 x 4495.5 KB/s, KB of 1000 bytes

struct Workspace {
    Workspace()
    {
        char pattern[] = "/tmp/multidrive-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        image = folder + "/image.iso";
        const int fd = ::open(image.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        std::vector<char> head(1 << 20);
        for (size_t i = 0; i < head.size(); ++i)
            head[i] = char(i * 7 + 3);
        if (fd < 0 || ::write(fd, head.data(), head.size()) != ssize_t(head.size()) ||
            ::ftruncate(fd, off_t(kImageBytes)) != 0)
            folder.clear();
        if (fd >= 0)
            ::close(fd);
    }
    ~Workspace()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // A drive set of `count` recorders with a blank BD-R each.
    std::string DriveSet(int count, uint32_t writeSpeed) const
    {
        std::string file = folder + "/drives-" + std::to_string(count) + "-" + std::to_string(writeSpeed) + ".txt";
        std::ofstream set(file);
        for (int i = 0; i < count; ++i) {
            const char letter = char('E' + i);
            set << "[" << letter << ":]\nwrites = BD-R\nmedium = BD-R\nbacking = disc-" << letter << "-" << writeSpeed
                << ".img\n";
            if (writeSpeed)
                set << "write-speed = " << writeSpeed << "\n";
        }
        return file;
    }

    std::string folder;
    std::string image;
};

// Burns the image onto every recorder of the set at once; each one's time
// from the common start to its end, in seconds, or -1 when it failed.
std::vector<double> BurnAll(const std::string& driveSet, const std::string& image, int count)
{
    auto storage = Platform::EmulatedStorage::FromFile(driveSet);
    std::vector<std::unique_ptr<Multidrive::THavlockPro>> components;
    std::vector<double> seconds(size_t(count), -1);
    std::atomic<int> ended{0};
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        auto component = std::make_unique<Multidrive::THavlockPro>(nullptr, storage.get());
        component->InitializeASPI(false, "", "");
        component->SelectDevice(uint8_t(i));
        component->SetCacheSize(32);
        component->OnWriteDone = [&seconds, &ended, i, start](const void*, uint8_t, bool failed) {
            seconds[size_t(i)] = failed ? -1 : std::chrono::duration<double>(Clock::now() - start).count();
            ended.fetch_add(1);
        };
        components.push_back(std::move(component));
    }
    for (auto& component : components)
        if (!component->BurnISOImage(image))
            ended.fetch_add(1);
    while (ended.load() < count)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    components.clear();
    return seconds;
}

void BM_ImageToRecorders(benchmark::State& state)
{
    const int count = int(state.range(0));
    const uint32_t speed = uint32_t(state.range(1));
    Workspace workspace;
    if (workspace.folder.empty()) {
        state.SkipWithError("cannot make the sparse image");
        return;
    }
    const std::string driveSet = workspace.DriveSet(count, speed);
    for (auto _ : state) {
        const std::vector<double> seconds = BurnAll(driveSet, workspace.image, count);
        if (std::any_of(seconds.begin(), seconds.end(), [](double s) { return s < 0; })) {
            state.SkipWithError("a burn failed");
            return;
        }
        const double slowest = *std::max_element(seconds.begin(), seconds.end());
        state.SetIterationTime(slowest);
        state.counters["fastest_row_s"] = *std::min_element(seconds.begin(), seconds.end());
        state.counters["slowest_row_s"] = slowest;
        state.counters["MiB_per_s_all_rows"] = double(kImageBytes) * count / (1 << 20) / slowest;
        if (speed) {
            const double paced = double(kImageBytes) / (speed * 1000.0);
            state.counters["paced_s"] = paced;
            state.counters["slowest_over_paced"] = slowest / paced;
        }
    }
}

} // namespace

BENCHMARK(BM_ImageToRecorders)
    ->ArgNames({"recorders", "KBs"})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({8, kBd8xKBs})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
