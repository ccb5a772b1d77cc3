// The decoder of files stored compressed and/or encrypted, and the import's
// reading of a compressed file's index, on arbitrary stored bytes read from
// a disc. Byte 0: bit 0 compressed, bit 1 encrypted (with a fixed key); the
// rest is the stored file.
#include "engine/projects/readers/StoredFileDecoder.h"
#include "engine/projects/readers/StoredFileIndex.h"

#include <cstring>
#include <vector>

namespace {

class MemoryBytes : public Readers::IStoredBytes {
public:
    MemoryBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    std::uint64_t Size() override { return m_size; }
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::uint32_t n) override
    {
        if (offset > m_size || n > m_size - offset)
            return false;
        std::memcpy(out, m_data + offset, n);
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    MemoryBytes stored(data + 1, size - 1);
    const std::vector<unsigned char> key =
        (data[0] & 2) ? std::vector<unsigned char>{'f', 'u', 'z', 'z'} : std::vector<unsigned char>{};
    Readers::StoredFileDecoder decoder(stored, (data[0] & 1) != 0, key);
    std::vector<std::uint8_t> out(32768);
    // Reads to the end or the first error; only a crash or a hang is a finding.
    while (decoder.Read(out.data(), static_cast<std::uint32_t>(out.size())) > 0) {
    }

    BlowfishKey schedule{};
    if (!key.empty())
        BlowfishSetKey(schedule, static_cast<int>(key.size()), key.data());
    Readers::StoredIndex index;
    Readers::ReadStoredIndex(stored, key.empty() ? nullptr : &schedule, index);
    return 0;
}
