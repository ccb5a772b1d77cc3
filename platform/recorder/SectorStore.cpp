#include "platform/recorder/SectorStore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

SectorStore::~SectorStore() { Close(); }

bool SectorStore::Open(const std::string& path, uint32_t stride, bool truncate, std::string& error) {
    Close();
    stride_ = stride;
    path_ = path;
    if (path.empty()) return true;
    int flags = O_RDWR | O_CREAT | O_CLOEXEC;
    if (truncate) flags |= O_TRUNC;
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
    memory_.clear();
    memory_.shrink_to_fit();
}

uint64_t SectorStore::StoredBlocks() const {
    if (fd_ < 0) return memory_.size() / stride_;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size) / stride_;
}

bool SectorStore::Read(uint64_t block, uint32_t count, uint8_t* out) const {
    const uint64_t offset = block * stride_;
    const uint64_t length = uint64_t(count) * stride_;
    if (fd_ < 0) {
        uint64_t have = 0;
        if (offset < memory_.size()) {
            have = std::min<uint64_t>(length, memory_.size() - offset);
            std::memcpy(out, memory_.data() + offset, have);
        }
        std::memset(out + have, 0, length - have);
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
        if (memory_.size() < offset + length) memory_.resize(offset + length);
        std::memcpy(memory_.data() + offset, in, length);
        return true;
    }
    uint64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd_, in + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<uint64_t>(n);
    }
    return true;
}

bool SectorStore::Clear() {
    if (fd_ < 0) {
        memory_.clear();
        return true;
    }
    return ::ftruncate(fd_, 0) == 0;
}

} // namespace Platform
