// The config container's binary block and the sectioned key=value file
// reader. Byte 0 picks which (even: the block, odd: the file); the rest is
// the input.
//
// A refused block leaves the container as it was; an accepted one writes
// itself back to a block that reads to the same entries. The file lives in
// memory (memfd) and is opened through its /proc path.
#include "engine/support/config/KConfigContainer.h"
#include "engine/support/config/LoadConfigFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

std::vector<unsigned char> Block(const KConfigContainer& c)
{
    std::size_t size = 0;
    c.Serialize(nullptr, size);
    std::vector<unsigned char> block(size);
    Check(c.Serialize(block.data(), size), "the container does not write itself");
    return block;
}

void FuzzBlock(const uint8_t* data, size_t size)
{
    KConfigContainer container;
    container.SetValue("kept", "before");
    const auto before = Block(container);
    if (!container.Deserialize(data, size)) {
        Check(Block(container) == before, "a refused block changed the container");
        return;
    }
    const auto written = Block(container);
    KConfigContainer reread;
    Check(reread.Deserialize(written.data(), written.size()), "a written block is refused");
    Check(Block(reread) == written, "a written block reads back different");
}

void FuzzFile(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("config-file-fuzz", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    Check(fd >= 0 && ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == static_cast<ssize_t>(size),
          "cannot write the in-memory file");
    KConfigContainer container;
    LoadConfigFile(container, path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1)
        FuzzFile(data + 1, size - 1);
    else
        FuzzBlock(data + 1, size - 1);
    return 0;
}
