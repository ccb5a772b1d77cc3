/*
 * Stores fixed-size blocks either in an open file or in chunks of memory allocated on first write;
 * the calls that move data use memory when m_fd is negative. Reads turn whatever lies past the
 * file's end into zeros, so a short file and a block never written look the same. File writes hold
 * back trailing zeros and only raise m_wantedEnd, and Flush, which Close also calls, later gives
 * the file that length. Open comes first, since it fixes the stride and the backing.
 */
#include "platform/recorder/SectorStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "discformat/ZeroBytes.h"

namespace Platform {

SectorStore::~SectorStore()
{
    Close();
}

// A store can be opened again: the previous backing is flushed and dropped first, so blocks held
// in memory are lost. A read-only open neither creates nor truncates, even with `truncate` set,
// and so fails on a missing file. `error` is written only on failure.
bool SectorStore::Open(const std::string& path, uint32_t stride, bool truncate, bool readOnly, std::string& error)
{
    Close();
    m_stride = stride;
    m_path = path;
    if (path.empty())
        return true;
    int flags = readOnly ? O_RDONLY | O_CLOEXEC : O_RDWR | O_CREAT | O_CLOEXEC;
    if (truncate && !readOnly)
        flags |= O_TRUNC;
    m_fd = ::open(path.c_str(), flags, 0644);
    if (m_fd < 0) {
        error = "cannot open backing file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        error = "cannot read the size of backing file " + path + ": " + std::strerror(errno);
        Close();
        return false;
    }
    m_fileEnd = m_wantedEnd = static_cast<uint64_t>(st.st_size);
    return true;
}

bool SectorStore::Flush()
{
    if (m_fd < 0 || m_wantedEnd <= m_fileEnd)
        return true;
    // Lengthening this way writes no data, and the added range reads as zeros. On failure
    // m_fileEnd keeps its value, so a later call tries again.
    if (::ftruncate(m_fd, static_cast<off_t>(m_wantedEnd)) != 0)
        return false;
    m_fileEnd = m_wantedEnd;
    return true;
}

void SectorStore::Close()
{
    // Must run while the descriptor is still open, or the file would lack the length of the zeros
    // held back.
    Flush();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_chunks.clear();
    m_memoryBlocks = 0;
    m_fileEnd = m_wantedEnd = 0;
}

uint64_t SectorStore::StoredBlocks() const
{
    if (m_fd < 0)
        return m_memoryBlocks;
    return std::max(m_fileEnd, m_wantedEnd) / m_stride;
}

bool SectorStore::Read(uint64_t block, uint32_t count, uint8_t* out) const
{
    return ReadSpaced(block, count, out, m_stride);
}

bool SectorStore::ReadSpaced(uint64_t block, uint32_t count, uint8_t* out, uint64_t outStride) const
{
    if (m_fd < 0) {
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* to = out + uint64_t(i) * outStride;
            // With 64 blocks to a chunk, block 130 is slot 2 of chunk 2. A missing chunk is not
            // created here, so reading costs no memory.
            auto it = m_chunks.find((block + i) / kChunkBlocks);
            if (it == m_chunks.end())
                std::memset(to, 0, m_stride);
            else
                std::memcpy(to, it->second.data() + ((block + i) % kChunkBlocks) * m_stride, m_stride);
        }
        return true;
    }
    if (outStride == m_stride)
        return ReadFile(block * m_stride, uint64_t(count) * m_stride, out);
    // Each block straight into its slot: one call per batch of blocks.
    constexpr uint32_t kBatch = 256;
    iovec slots[kBatch];
    for (uint32_t i = 0; i < count;) {
        const uint32_t n = std::min(kBatch, count - i);
        for (uint32_t k = 0; k < n; ++k)
            slots[k] = {out + uint64_t(i + k) * outStride, m_stride};
        const ssize_t got = ::preadv(m_fd, slots, static_cast<int>(n), static_cast<off_t>((block + i) * m_stride));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // A block read in part does not count as whole. With a stride of 2048 and 5000 bytes read,
        // whole is 2; ReadFile then reads the third block again, getting its 904 bytes and zeroing
        // the other 1144.
        const uint32_t whole = static_cast<uint32_t>(uint64_t(got) / m_stride);
        if (whole < n) {
            // Short (the file's end): the rest block by block, zeros past the end.
            for (uint32_t k = i + whole; k < count; ++k)
                if (!ReadFile((block + k) * m_stride, m_stride, out + uint64_t(k) * outStride))
                    return false;
            return true;
        }
        i += n;
    }
    return true;
}

bool SectorStore::ReadFile(uint64_t offset, uint64_t length, uint8_t* out) const
{
    uint64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // pread may return less than was asked before the end is reached, so only 0 ends the loop
        // early.
        if (n == 0)
            break; // past the end: unwritten
        done += static_cast<uint64_t>(n);
    }
    std::memset(out + done, 0, length - done);
    return true;
}

bool SectorStore::Write(uint64_t block, uint32_t count, const uint8_t* in)
{
    const uint64_t offset = block * m_stride;
    const uint64_t length = uint64_t(count) * m_stride;
    if (m_fd < 0) {
        for (uint32_t i = 0; i < count; ++i) {
            auto& chunk = m_chunks[(block + i) / kChunkBlocks];
            if (chunk.empty())
                chunk.assign(kChunkBlocks * m_stride, 0);
            std::memcpy(chunk.data() + ((block + i) % kChunkBlocks) * m_stride, in + uint64_t(i) * m_stride, m_stride);
        }
        m_memoryBlocks = std::max<uint64_t>(m_memoryBlocks, block + count);
        return true;
    }
    // Zero blocks at or past the end of the file are left as holes and the
    // file is only lengthened, once the recorder flushes: a disc of mostly
    // zeros (a sparse file burned) costs neither the time nor the space to
    // write them, nor a system call per write.
    uint32_t toWrite = Bytes::AreZero(in, length) ? 0 : count;
    while (toWrite > 0 && Bytes::AreZero(in + uint64_t(toWrite - 1) * m_stride, m_stride))
        --toWrite;
    if (toWrite < count) {
        // Zeros inside the existing file must really be written, since old data may lie there;
        // rounding up counts a partial last block as existing. With a file of 10 blocks, block 8,
        // count 6 and only the first block non-zero, toWrite is 1 and firstHole is 10, so toWrite
        // becomes 2: blocks 8 and 9 are written, while 10 to 13 only raise m_wantedEnd.
        const uint64_t firstHole = std::max<uint64_t>(block + toWrite, (m_fileEnd + m_stride - 1) / m_stride);
        toWrite = static_cast<uint32_t>(std::min<uint64_t>(count, firstHole - block));
    }
    const uint64_t writeLength = uint64_t(toWrite) * m_stride;
    uint64_t done = 0;
    while (done < writeLength) {
        const ssize_t n = ::pwrite(m_fd, in + done, writeLength - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<uint64_t>(n);
    }
    if (writeLength > 0)
        m_fileEnd = std::max(m_fileEnd, offset + writeLength);
    m_wantedEnd = std::max(m_wantedEnd, offset + length);
    return true;
}

bool SectorStore::Clear()
{
    if (m_fd < 0) {
        m_chunks.clear();
        m_memoryBlocks = 0;
        return true;
    }
    if (::ftruncate(m_fd, 0) != 0)
        return false;
    // Resetting m_wantedEnd as well keeps a later Flush from lengthening the emptied file again.
    m_fileEnd = m_wantedEnd = 0;
    return true;
}

} // namespace Platform
