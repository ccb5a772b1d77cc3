// UDF partition maps on read: the volume and its maps are prepared from a
// disc given as a few sectors (see SparseDiscInput.h), then blocks of
// every map are resolved and read across the whole partition length.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/filesys/read/UDFParser.h"
#include "engine/support/errors/KException.h"
#include "tests/testkit/SparseDiscInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryDiscDevice device = SparseDiscFromInput(data, size);
    try {
        FileSys::TUDFParser parser(device, 1);
        if (!parser.ReadVolumeOnly())
            return 0;
        std::vector<uint8_t> buffer(4 * 2048);
        for (std::uint16_t reference = 0; reference < parser.Partitions().size(); ++reference) {
            const std::uint32_t length = parser.Partitions()[reference].length;
            const std::uint32_t step = std::max<std::uint32_t>(1, length / 64);
            for (std::uint32_t block = 0; block < length; block += step) {
                std::uint32_t lba = 0, count = 0;
                parser.Resolve(reference, block, lba, count);
                parser.ReadBlocks(buffer.data(), reference, block, 4);
            }
        }
    } catch (const KException&) {
    }
    return 0;
}
