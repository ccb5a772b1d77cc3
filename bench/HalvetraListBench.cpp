// Listing a folder of 1,000 subfolders with their sizes, as the recovery
// tool does when it shows a folder of a disc session: the session of an
// emulated DVD (an ISO with Joliet and Rock Ridge made by xorriso, each
// subfolder holding a folder and three files) opened through the engine
// library, then the folder listed with every subfolder's total and sorted.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tools/framework/EventDispatcher.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/forms/SessionFolders.h"

using namespace Quorvex;
namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 1000;

struct Disc {
    Disc()
    {
        std::string templ = (fs::temp_directory_path() / "korvane-halvetra-bench-XXXXXX").string();
        if (!mkdtemp(templ.data()))
            return;
        dir = templ;
        const fs::path tree = dir / "tree" / "Big";
        for (int i = 0; i < kFolders; ++i) {
            const fs::path folder = tree / ("Folder " + std::to_string(i));
            fs::create_directories(folder / "inner");
            for (int f = 0; f < 3; ++f)
                std::ofstream(folder / ("file" + std::to_string(f) + ".bin")) << std::string(1000 + f, 'x');
            std::ofstream(folder / "inner" / "deep.txt") << "deep";
        }
        const std::string image = (dir / "disc.img").string();
        const std::string make =
            "xorriso -as mkisofs -quiet -J -R -o '" + image + "' '" + (dir / "tree").string() + "' >/dev/null 2>&1";
        made = std::system(make.c_str()) == 0;
        std::ofstream(dir / "drives.txt") << "[E:]\nvendor = ACME\nproduct = DISC WRITER\nrevision = 1.00\n"
                                             "writes = DVD+R\nmedium = DVD+R\nstate = closed\nbacking = disc.img\n";
        setenv("KORVANE_DRIVES", (dir / "drives.txt").c_str(), 1);
    }
    ~Disc()
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
    bool made = false;
};

void ListFolderOfThousandSubfolders(benchmark::State& state)
{
    static Disc disc;
    if (!disc.made) {
        state.SkipWithError("xorriso did not make the image");
        return;
    }
    auto dispatcher = std::make_shared<OwnerThreadDispatcher>();
    TQuorvexSDK sdk(dispatcher);
    sdk.SetDLLName(KESTROM_LIBRARY);
    sdk.SetBurningDevicesOnly(false);
    sdk.SetActive(true);
    sdk.GetDevices();
    sdk.SetBurnDevice(1);
    sdk.SetReadDevice(1);
    sdk.SetDiskSession(1);
    if (sdk.LastError() != 0) {
        state.SkipWithError("the session did not open");
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        SessionEntryList list;
        FolderListing listing = ListSessionFolder(sdk, "\\Big\\", {});
        list.Entries() = std::move(listing.entries);
        list.Sort();
        rows = list.Entries().size();
        benchmark::DoNotOptimize(listing.bytes);
    }
    state.counters["rows"] = static_cast<double>(rows);
    sdk.SetActive(false);
}

} // namespace

BENCHMARK(ListFolderOfThousandSubfolders)->Unit(benchmark::kMillisecond)->MinTime(2.0);
