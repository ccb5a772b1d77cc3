// The UDF session reader over a disc given as a few sectors (see
// SparseDiscInput.h): the whole open, tree and session information.
#include <cstdint>

#include "engine/filesys/read/UDFSessionReader.h"
#include "engine/support/errors/KException.h"
#include "tests/testkit/SparseDiscInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryDiscDevice device = SparseDiscFromInput(data, size);
    try {
        FileSys::OpenUDFSession(device, 1);
    } catch (const KException&) {
    }
    return 0;
}
