#include "platform/recorder/SectorStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

SectorStore::~SectorStore()
{
    Close();
}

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
    return true;
}

void SectorStore::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_chunks.clear();
    m_memoryBlocks = 0;
}

uint64_t SectorStore::StoredBlocks() const
{
    if (m_fd < 0)
        return m_memoryBlocks;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size) / m_stride;
}

bool SectorStore::Read(uint64_t block, uint32_t count, uint8_t* out) const
{
    const uint64_t offset = block * m_stride;
    const uint64_t length = uint64_t(count) * m_stride;
    if (m_fd < 0) {
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* to = out + uint64_t(i) * m_stride;
            auto it = m_chunks.find((block + i) / kChunkBlocks);
            if (it == m_chunks.end())
                std::memset(to, 0, m_stride);
            else
                std::memcpy(to, it->second.data() + ((block + i) % kChunkBlocks) * m_stride, m_stride);
        }
        return true;
    }
    uint64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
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
    // file is only lengthened: a disc of mostly zeros (a sparse file burned)
    // costs neither the time nor the space to write them.
    uint32_t toWrite = count;
    while (toWrite > 0 && IsZeroBlock(in + uint64_t(toWrite - 1) * m_stride))
        --toWrite;
    uint64_t fileEnd = 0;
    if (toWrite < count) {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return false;
        fileEnd = static_cast<uint64_t>(st.st_size);
        const uint64_t firstHole = std::max<uint64_t>(block + toWrite, (fileEnd + m_stride - 1) / m_stride);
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
    if (toWrite < count && offset + length > std::max(fileEnd, offset + writeLength))
        return ::ftruncate(m_fd, static_cast<off_t>(offset + length)) == 0;
    return true;
}

bool SectorStore::IsZeroBlock(const uint8_t* data) const
{
    return data[0] == 0 && std::memcmp(data, data + 1, m_stride - 1) == 0;
}

bool SectorStore::Clear()
{
    if (m_fd < 0) {
        m_chunks.clear();
        m_memoryBlocks = 0;
        return true;
    }
    return ::ftruncate(m_fd, 0) == 0;
}

} // namespace Platform
