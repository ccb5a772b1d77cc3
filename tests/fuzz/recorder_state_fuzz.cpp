// A software recorder opening a backing file whose state file holds
// arbitrary text, then running commands on that disc. Byte 0 picks the
// medium in the tray, bytes 1-2 (big-endian) the state file's length, the
// state file follows, the rest is a command stream (RecorderFuzz::CommandStream).
// Whatever state the recorder saves, a recorder opening it again must load.
#include "platform/recorder/DiscStateFile.h"
#include "tests/testkit/FuzzScratch.h"
#include "tests/testkit/RecorderFuzzHost.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void WriteFile(const std::string& path, const char* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    if (!out)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    constexpr int kKinds = int(Platform::MediumKind::BdRe) + 1;
    const auto kind = static_cast<Platform::MediumKind>(data[0] % kKinds);
    const std::size_t stateBytes = std::min<std::size_t>((std::size_t(data[1]) << 8) | data[2], size - 3);

    // 32 blocks of either stride, written afresh for every input.
    const std::string backing = FuzzScratchFolder() + "/disc.img";
    static const std::string blocks(32 * 2352, '\0');
    WriteFile(backing, blocks.data(), blocks.size());
    WriteFile(Platform::DiscStateFile::PathFor(backing), reinterpret_cast<const char*>(data + 3), stateBytes);

    Platform::RecorderConfig config = RecorderFuzz::ConfigFor(kind, 0);
    config.backingFile = backing;
    std::string error;
    auto recorder = Platform::SoftwareRecorder::Create(config, error);
    if (!recorder)
        return 0;
    RecorderFuzz::CommandStream commands(data + 3 + stateBytes, size - 3 - stateBytes);
    for (int i = 0; i < 64 && commands.RunNext(*recorder); ++i) {
    }
    recorder.reset(); // saves the state

    if (!Platform::SoftwareRecorder::Create(config, error)) {
        std::fprintf(stderr, "the recorder cannot open what it saved: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
