// The write path's speed: the read-ahead cacher and write loop streaming
// files from tmpfs into a recorder that discards them, the write loop's
// host time per 64 KiB packet, and the stored (compressed, encrypted) file
// format beside `gzip -5` on the same bytes.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/projects/tasks/WriteTaskBase.h"
#include "engine/projects/readers/PlainReaders.h"
#include "engine/projects/readers/StoringReaders.h"
#include "tests/testkit/FakeDevice.h"

namespace fs = std::filesystem;

namespace {

// The base write loop without a medium's preparation or closing.
class PlainWriteTask : public Projects::WriteTaskBase {
public:
    // Ownership of the cacher passes to the base class.
    PlainWriteTask(std::unique_ptr<Projects::ICacher> cacher, const Projects::BurnParameters& parameters)
        : WriteTaskBase(std::move(cacher), parameters, nullptr)
    {
    }
};

// The process number in the name keeps two runs at the same time apart. Benchmarks within one
// process get the same folder, so each removes it when it ends. Without /dev/shm the folder lies
// in the ordinary temporary directory, and the figures then depend on what that is stored on.
fs::path TmpfsFolder()
{
    const fs::path shm = "/dev/shm";
    fs::path base = fs::exists(shm) ? shm : fs::temp_directory_path();
    fs::path folder = base / ("korvane-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

// Bytes of the machine's own programs and libraries: a realistic mix of
// compressible and dense data.
const std::string& MixedData()
{
    // Built on the first call and kept for the whole process. Callers fetch it before their timed
    // loops, so the file reading isn't measured, and they all work on identical bytes.
    static const std::string data = [] {
        std::string bytes;
        const std::size_t want = 64u << 20;
        for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/usr/bin", "/usr/share"}) {
            std::error_code ec;
            // With an error code given, a folder that can't be opened yields the end iterator, so
            // it is passed over without an exception.
            for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
                 it != fs::recursive_directory_iterator() && bytes.size() < want; it.increment(ec)) {
                // The size limit keeps one huge file from filling the sample, and bounds how far
                // the last file can run past the wanted 64 MiB.
                if (ec || !it->is_regular_file(ec) || it->file_size(ec) > (8u << 20))
                    continue;
                std::ifstream in(it->path(), std::ios::binary);
                bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        // Makes the length exactly 64 MiB: it cuts what the last file added beyond that, or pads
        // with zero bytes when the folders hold too little.
        bytes.resize(want);
        return bytes;
    }();
    return data;
}

// Counts the calling thread's processor time only; work done on other threads and time spent
// waiting don't appear in it.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The system adds a child to this figure once it has ended and been waited for. std::system waits
// for its command, so a difference taken around it covers the whole command. User and system time
// are added together.
double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Builds a new drive, cacher and task for every burn, so no state carries over between iterations.
// The byte count must match the image's items, since it is passed separately from them. Callers
// take any result but 0 as a failure.
int RunBurn(const FileSys::FileSysImage& image, std::uint64_t bytes)
{
    FakeDevice drive("E:");
    drive.keepWrites = false;
    drive.medium = DrvLib::MediumType::DVDPlusRW;
    Projects::BurnParameters parameters;
    parameters.StartAddress = 0;
    PlainWriteTask task(Projects::CreateDataProjectCacher(16u << 20, bytes, image.GetItems(), nullptr), parameters);
    return task.Run(&drive);
}

void BM_BurnFilesFromTmpfs(benchmark::State& state)
{
    const fs::path folder = TmpfsFolder();
    const std::size_t fileBytes = 64u << 20;
    // Owns the file objects whose raw pointers are handed to the image's items below. Being
    // declared before the image, it is destroyed after it.
    std::vector<std::unique_ptr<FileSys::File>> files;
    const std::string content(fileBytes, 'k');
    for (int i = 0; i < 4; ++i) {
        const fs::path path = folder / ("file" + std::to_string(i));
        // The temporary stream is closed at the end of this statement, so the content is flushed
        // before any burn reads the file.
        std::ofstream(path, std::ios::binary) << content;
        files.emplace_back(FileSys::NewFile(KString::FromUtf8(path.c_str()), FileSys::FileTimes(), 0, fileBytes));
    }
    FileSys::FileSysImage image;
    for (auto& file : files)
        image.AddItem(Projects::CreateWholeFileItem(file.get(), nullptr));
    const std::uint64_t total = std::uint64_t(fileBytes) * files.size();
    for (auto _ : state)
        if (RunBurn(image, total) != 0)
            state.SkipWithError("burn failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
    fs::remove_all(folder);
}
BENCHMARK(BM_BurnFilesFromTmpfs)->Unit(benchmark::kMillisecond)->UseRealTime();

// Blank sectors cost the cacher almost nothing: what is left is the write
// loop's own work per packet.
void BM_WriteLoopPerPacket(benchmark::State& state)
{
    const std::uint32_t packets = 16384; // 1 GiB
    FileSys::FileSysImage image;
    // 32 sectors of 2048 bytes make one 65536-byte packet, so 16384 packets are 524288 sectors.
    // The total given to the burn below is the same amount counted in bytes.
    image.AddItem(Projects::CreatePregapItem(packets * 32, 2048));
    double loopCpu = 0;
    for (auto _ : state) {
        const double before = ThreadCpuSeconds();
        if (RunBurn(image, std::uint64_t(packets) * 65536) != 0)
            state.SkipWithError("burn failed");
        loopCpu += ThreadCpuSeconds() - before;
    }
    // Host time of the job thread (the write loop) per packet, and the
    // wall time per packet with the cacher feeding it.
    state.counters["loop_cpu_us_per_packet"] = loopCpu * 1e6 / (double(state.iterations()) * packets);
    // The rate is millions of packets per second, and inverting it gives microseconds per packet.
    // One iteration of 16384 packets in 0.5 s is 0.032768 million per second, which inverts to
    // about 30.5.
    state.counters["wall_us_per_packet"] = benchmark::Counter(
        double(state.iterations()) * packets * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(int64_t(state.iterations()) * packets * 65536);
}
BENCHMARK(BM_WriteLoopPerPacket)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoredFormat(benchmark::State& state)
{
    const std::string& data = MixedData();
    // Argument 0 measures compression alone, argument 1 compression followed by encryption.
    const bool encrypt = state.range(0) != 0;
    const unsigned char key[] = "bench password";
    std::vector<char> out(1 << 20);
    std::uint64_t stored = 0;
    const double before = ThreadCpuSeconds();
    for (auto _ : state) {
        auto source =
            std::make_unique<Readers::KMemReader>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
        // The 14 is the password's length without the terminating zero that the array also holds.
        // A new chain is needed for each iteration because reading uses it up.
        auto chain = encrypt ? Readers::CreateCompressEncryptAppender(nullptr, std::move(source), 5, key, 14)
                             : Readers::CreateCompressAppender(nullptr, std::move(source), 5);
        // Reset for each pass, so that the ratio compares one pass's output with one copy of the
        // input.
        stored = 0;
        for (;;) {
            const std::int32_t n = chain->Read(out.data(), static_cast<std::uint32_t>(out.size()));
            if (n < 0) {
                state.SkipWithError("read failed");
                break;
            }
            stored += static_cast<std::uint64_t>(n);
            // A short read marks the end of the stream. If the output is an exact multiple of the
            // 1 MiB buffer, one more read returns 0 and ends the loop here.
            if (static_cast<std::size_t>(n) < out.size())
                break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["ratio"] = double(stored) / double(data.size());
    state.counters["cpu_MBps"] = double(state.iterations()) * double(data.size()) / 1e6 / (ThreadCpuSeconds() - before);
}
BENCHMARK(BM_StoredFormat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes through gzip at the same level, one process per run.
void BM_Gzip5(benchmark::State& state)
{
    const std::string& data = MixedData();
    const fs::path folder = TmpfsFolder();
    const fs::path input = folder / "mixed.bin";
    std::ofstream(input, std::ios::binary) << data;
    // The output is thrown away, so that no storage speed enters the figure, as the chain's output
    // above is only counted.
    const std::string command = "gzip -5 -c '" + input.string() + "' > /dev/null";
    // Taken after the input file is written and just before the loop, so the difference holds only
    // the children run by it.
    const double before = ChildrenCpuSeconds();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("gzip failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    // gzip's own processor time: its rate per core, beside the chain's CPU
    // figures above.
    state.counters["cpu_MBps"] =
        double(state.iterations()) * double(data.size()) / 1e6 / (ChildrenCpuSeconds() - before);
    fs::remove_all(folder);
}
BENCHMARK(BM_Gzip5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
