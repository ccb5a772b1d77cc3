// The software recorder's command handler fed arbitrary command blocks and
// data. Byte 0 picks the medium in the tray (a disc in memory); the rest is
// a stream of commands (see RecorderFuzz::CommandStream).
#include "tests/testkit/RecorderFuzzHost.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    constexpr int kKinds = int(Platform::MediumKind::BdRe) + 1;
    const auto kind = static_cast<Platform::MediumKind>(data[0] % kKinds);
    // Pressed media need a backing file; they come in by the state-file target.
    if (kind == Platform::MediumKind::CdRom || kind == Platform::MediumKind::DvdRom ||
        kind == Platform::MediumKind::BdRom)
        return 0;
    std::string error;
    auto recorder = Platform::SoftwareRecorder::Create(RecorderFuzz::ConfigFor(kind, 2048), error);
    if (!recorder)
        std::abort(); // every writable kind loads into an empty tray
    RecorderFuzz::CommandStream commands(data + 1, size - 1);
    for (int i = 0; i < 256 && commands.RunNext(*recorder); ++i) {
    }
    return 0;
}
