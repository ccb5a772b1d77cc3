// The ISO 9660 session reader and the file-system detection over a disc
// whose sectors from 16 on are the input (the system area stays zero).
#include <cstdint>
#include <vector>

#include "engine/filesys/read/ISOSessionReader.h"
#include "engine/filesys/read/SessionDetection.h"
#include "engine/support/errors/KException.h"
#include "tests/testkit/MemoryDiscDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> image(16 * 2048, 0);
    image.insert(image.end(), data, data + size);
    MemoryDiscDevice device(std::move(image));
    try {
        FileSys::ISOSessionReader reader(device, 1);
        reader.OpenPrimary();
        reader.OpenJoliet();
        reader.OpenRockRidge();
        reader.OpenBoot();
    } catch (const KException&) {
        // Unreadable sectors are errors, never crashes.
    }
    FileSys::DetectedFileSystems found;
    FileSys::DetectSessionFileSystem(&device, 1, found);
    return 0;
}
