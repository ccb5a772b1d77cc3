// The sectors of an emulated disc on the host: a file (sparse, written
// through) or memory. Each block occupies a slot of `stride` bytes: 2048 for
// user data, 2352 for raw CD sectors. Blocks never written read as zeroes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Platform {

class SectorStore {
public:
    SectorStore() = default;
    ~SectorStore();
    SectorStore(const SectorStore&) = delete;
    SectorStore& operator=(const SectorStore&) = delete;

    // Empty path: memory. `truncate` drops what the file held; `readOnly`
    // opens an existing file that is never written (pressed discs).
    bool Open(const std::string& path, uint32_t stride, bool truncate, bool readOnly, std::string& error);
    void Close();

    uint32_t Stride() const { return m_stride; }
    const std::string& Path() const { return m_path; }
    // Blocks the host file holds (its size over the stride, rounded down),
    // zeros written past its end included.
    uint64_t StoredBlocks() const;
    // Gives the host file the length of the zeros written past its end.
    bool Flush();

    bool Read(uint64_t block, uint32_t count, uint8_t* out) const;
    // The same with block i at out + i * outStride (outStride >= Stride()),
    // so that blocks land straight in larger slots.
    bool ReadSpaced(uint64_t block, uint32_t count, uint8_t* out, uint64_t outStride) const;
    bool Write(uint64_t block, uint32_t count, const uint8_t* in);
    bool Clear(); // every block reads as zeroes again

private:
    // Bytes of the host file; zeros past its end.
    bool ReadFile(uint64_t offset, uint64_t length, uint8_t* out) const;

    std::string m_path;
    uint32_t m_stride = 2048;
    int m_fd = -1;
    // The host file's size, and the size the writes so far give it.
    uint64_t m_fileEnd = 0;
    uint64_t m_wantedEnd = 0;
    // Memory discs are sparse: a write near the end of a large disc (an
    // anchor, a lead-out) must not allocate the whole disc.
    static constexpr uint64_t kChunkBlocks = 64;
    std::unordered_map<uint64_t, std::vector<uint8_t>> m_chunks;
    uint64_t m_memoryBlocks = 0;
};

} // namespace Platform
