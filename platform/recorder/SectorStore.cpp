#include "platform/recorder/SectorStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

SectorStore::~SectorStore() { Close(); }

bool SectorStore::Open(const std::string& path, uint32_t stride, bool truncate, bool readOnly, std::string& error) {
    Close();
    stride_ = stride;
    path_ = path;
    if (path.empty()) return true;
    int flags = readOnly ? O_RDONLY | O_CLOEXEC : O_RDWR | O_CREAT | O_CLOEXEC;
    if (truncate && !readOnly) flags |= O_TRUNC;
    fd_ = ::open(path.c_str(), flags, 0644);
    if (fd_ < 0) {
        error = "cannot open backing file " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void SectorStore::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    chunks_.clear();
    memoryBlocks_ = 0;
}

uint64_t SectorStore::StoredBlocks() const {
    if (fd_ < 0) return memoryBlocks_;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size) / stride_;
}

bool SectorStore::Read(uint64_t block, uint32_t count, uint8_t* out) const {
    const uint64_t offset = block * stride_;
    const uint64_t length = uint64_t(count) * stride_;
    if (fd_ < 0) {
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* to = out + uint64_t(i) * stride_;
            auto it = chunks_.find((block + i) / kChunkBlocks);
            if (it == chunks_.end())
                std::memset(to, 0, stride_);
            else
                std::memcpy(to, it->second.data() + ((block + i) % kChunkBlocks) * stride_, stride_);
        }
        return true;
    }
    uint64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;   // past the end: unwritten
        done += static_cast<uint64_t>(n);
    }
    std::memset(out + done, 0, length - done);
    return true;
}

bool SectorStore::Write(uint64_t block, uint32_t count, const uint8_t* in) {
    const uint64_t offset = block * stride_;
    const uint64_t length = uint64_t(count) * stride_;
    if (fd_ < 0) {
        for (uint32_t i = 0; i < count; ++i) {
            auto& chunk = chunks_[(block + i) / kChunkBlocks];
            if (chunk.empty()) chunk.assign(kChunkBlocks * stride_, 0);
            std::memcpy(chunk.data() + ((block + i) % kChunkBlocks) * stride_, in + uint64_t(i) * stride_, stride_);
        }
        memoryBlocks_ = std::max<uint64_t>(memoryBlocks_, block + count);
        return true;
    }
    // Zero blocks at or past the end of the file are left as holes and the
    // file is only lengthened: a disc of mostly zeros (a sparse file burned)
    // costs neither the time nor the space to write them.
    uint32_t toWrite = count;
    while (toWrite > 0 && IsZeroBlock(in + uint64_t(toWrite - 1) * stride_)) --toWrite;
    uint64_t fileEnd = 0;
    if (toWrite < count) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return false;
        fileEnd = static_cast<uint64_t>(st.st_size);
        const uint64_t firstHole = std::max<uint64_t>(block + toWrite, (fileEnd + stride_ - 1) / stride_);
        toWrite = static_cast<uint32_t>(std::min<uint64_t>(count, firstHole - block));
    }
    const uint64_t writeLength = uint64_t(toWrite) * stride_;
    uint64_t done = 0;
    while (done < writeLength) {
        const ssize_t n = ::pwrite(fd_, in + done, writeLength - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<uint64_t>(n);
    }
    if (toWrite < count && offset + length > std::max(fileEnd, offset + writeLength))
        return ::ftruncate(fd_, static_cast<off_t>(offset + length)) == 0;
    return true;
}

bool SectorStore::IsZeroBlock(const uint8_t* data) const {
    return data[0] == 0 && std::memcmp(data, data + 1, stride_ - 1) == 0;
}

bool SectorStore::Clear() {
    if (fd_ < 0) {
        chunks_.clear();
        memoryBlocks_ = 0;
        return true;
    }
    return ::ftruncate(fd_, 0) == 0;
}

} // namespace Platform
