// Opening and walking a recorded session of 100,000 entries through an
// image device: sectors read, commands sent and time, beside `isoinfo -R -l`
// listing the same image.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/iso/ISOBuilder.h"
#include "engine/filesys/read/DirectoryHandleTable.h"
#include "tests/testkit/IsoImageKit.h"
#include "tests/testkit/MemoryDiscDevice.h"

using namespace FileSys;
namespace fs = std::filesystem;

namespace {

// Owns the temporary folder that holds the entry tree and both images; its destructor deletes them
// together.
struct Workspace {
    Workspace()
    {
        // mkdtemp replaces the X's in place, so it needs a writable string, and the path is taken
        // from that string only after the call has succeeded.
        std::string templ = (fs::temp_directory_path() / "korvane-readbench-XXXXXX").string();
        if (mkdtemp(templ.data()))
            path = templ;
    }
    ~Workspace()
    {
        // With an error code, remove_all reports a failed deletion there instead of throwing out
        // of the destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

Workspace& Work()
{
    // Made on the first call and destroyed at program exit, so every benchmark in the run shares
    // one folder.
    static Workspace workspace;
    return workspace;
}

// 1,000 folders of 99 empty files each under ten group folders: with the
// folders, 100,010 entries.
const fs::path& EntryTree()
{
    // The lambda runs on the first call only. Both images are therefore built from the same tree,
    // and creating its files is paid for once.
    static const fs::path root = [] {
        const fs::path r = Work().path / "tree";
        for (int group = 0; group < 10; ++group)
            for (int folder = 0; folder < 100; ++folder) {
                const fs::path dir = r / ("group " + std::to_string(group)) / ("folder " + std::to_string(folder));
                fs::create_directories(dir);
                // An empty file is enough, since only directory entries are measured. Closing each
                // descriptor at once keeps 99,000 files from using up the process's limit.
                for (int file = 0; file < 99; ++file)
                    close(open((dir / ("entry " + std::to_string(file) + ".txt")).c_str(), O_CREAT | O_WRONLY, 0644));
            }
        return r;
    }();
    return root;
}

// Builds the image on the first call and returns the cached path afterwards. It carries Joliet and
// Rock Ridge names together, so one image serves both kinds of session and isoinfo.
const std::string& OurImage()
{
    static const std::string path = [] {
        const std::string out = (Work().path / "ours.iso").string();
        std::unique_ptr<Directory> root(TreeFromHostFolder(EntryTree().string()));
        ISOLib::ISOBuildSettings settings;
        // ISO 9660 level 1 stops folder names at eight characters, and "folder 10" already has
        // nine.
        settings.isoInfo.level = 2;
        settings.joliet = true;
        settings.rockRidge = true;
        ISOLib::ISOBuilder builder(*root, settings);
        FileSysImage image;
        const std::uint32_t total = LayOutSession(builder, *root, image);
        std::string error;
        if (!WriteImageFile(image, total, out, error))
            std::fprintf(stderr, "image not written: %s\n", error.c_str());
        return out;
    }();
    return path;
}

const std::string& GenisoimageImage()
{
    static const std::string path = [] {
        const std::string out = (Work().path / "genisoimage.iso").string();
        // The -R and -J switches ask for Rock Ridge and Joliet, the same two extensions as in our
        // own image, to keep the two comparable.
        const std::string command =
            "genisoimage -quiet -R -J -o '" + out + "' '" + EntryTree().string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "genisoimage failed\n");
        return out;
    }();
    return path;
}

// Counts everything below the directory but not the directory itself. A folder of 99 files adds
// 100 to its group, a group adds 10,001 to the root, and ten groups give 100,010.
std::uint64_t CountEntries(const Directory& directory)
{
    std::uint64_t count = 0;
    for (const FSObject* child : directory) {
        ++count;
        if (const Directory* sub = child->AsDirectory())
            count += CountEntries(*sub);
    }
    return count;
}

void ReadSession(benchmark::State& state, const std::string& image, SessionFileSystemKind kind)
{
    std::uint64_t sectors = 0, commands = 0, entries = 0;
    for (auto _ : state) {
        // A new device and table for each pass, so nothing read earlier is reused; loading the
        // image file is part of the time. The table is declared after the device and so is
        // destroyed before the device it was given.
        MemoryDiscDevice device = MemoryDiscDevice::FromFile(image);
        DirectoryHandleTable table;
        TreeHandle session = kNoHandle;
        if (table.OpenSession(&device, 1, kind, session) != 0 || session == kNoHandle) {
            state.SkipWithError("session not opened");
            return;
        }
        entries = CountEntries(*table.SessionRoot(session));
        // Taken after the walk, so reads made while counting are included. Each pass overwrites
        // the figures: the counters show the last pass, not a sum.
        sectors = device.sectorsRead;
        commands = device.readCommands;
    }
    state.counters["entries"] = double(entries);
    state.counters["sectors_read"] = double(sectors);
    state.counters["read_commands"] = double(commands);
}

// User and system time of child processes that have ended and been waited for, as std::system
// does. The figure grows over the whole process, so callers must take a difference.
double ChildCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Isoinfo(benchmark::State& state, const std::string& image)
{
    const std::string command = "isoinfo -R -l -i '" + image + "' >/dev/null 2>&1";
    // The caller has already made the image by now, so genisoimage's own processor time falls into
    // this starting value and drops out of the difference.
    const double before = ChildCpuSeconds();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("isoinfo failed");
    state.counters["tool_cpu_s"] = benchmark::Counter(ChildCpuSeconds() - before, benchmark::Counter::kAvgIterations);
}

void BM_OurImage_RockRidge(benchmark::State& state)
{
    // The image is an argument, so it is built or fetched before ReadSession starts its timed
    // loop.
    ReadSession(state, OurImage(), SessionFileSystemKind::RockRidge);
}
void BM_OurImage_Joliet(benchmark::State& state)
{
    ReadSession(state, OurImage(), SessionFileSystemKind::Joliet);
}
void BM_OurImage_Isoinfo(benchmark::State& state)
{
    Isoinfo(state, OurImage());
}
void BM_Genisoimage_RockRidge(benchmark::State& state)
{
    ReadSession(state, GenisoimageImage(), SessionFileSystemKind::RockRidge);
}
void BM_Genisoimage_Isoinfo(benchmark::State& state)
{
    Isoinfo(state, GenisoimageImage());
}

} // namespace

BENCHMARK(BM_OurImage_RockRidge)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OurImage_Joliet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Real time matters here: isoinfo runs in a child process, whose work the benchmark's own CPU time
// does not show.
BENCHMARK(BM_OurImage_Isoinfo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Genisoimage_RockRidge)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Genisoimage_Isoinfo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
