/*
 * Delivers the bytes of a burn item from a host file, memory, an image map, blank sectors or a
 * source disc, all through the same sequential Read. No reader can go back, so each serves a
 * single pass. CreateFileReader chooses between two of them: content cached on the file object
 * goes through CachedReader to a KMemReader, and anything else is opened and handed to a
 * KFileReader. That one asks FileExtentAt about the extent around its position, then writes zeros
 * for a hole or calls pread for data.
 */
#include "engine/projects/readers/PlainReaders.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "discformat/ZeroBytes.h"
#include "engine/filesys/FSObject.h"
#include "engine/filesys/IImage.h"
#include "engine/projects/items/CachedAttr.h"
#include "engine/support/files/KFile.h"
#include "engine/support/host/EngineText.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace Readers {

KFileReader::KFileReader(int fd, std::uint64_t offset, std::uint64_t length)
    : m_fd(fd), m_position(offset), m_left(length), m_extent{0, false}
{
    // Read never reaches an unbounded end and so never asks for holes; the end of 0 set above
    // makes it ask on its first pass.
    if (length <= kUnprobedBytes || IsFullyAllocated(m_fd))
        m_extent.end = FileExtent::kUnbounded;
}

KFileReader::~KFileReader()
{
    ::close(m_fd);
}

std::int32_t KFileReader::Read(void* buffer, std::uint32_t length)
{
    // The count is returned as a signed 32-bit value, hence the INT32_MAX cap.
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>({m_left, length, INT32_MAX}));
    if (n == 0)
        return 0;
    const int fd = m_fd;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < n) {
        if (m_position >= m_extent.end)
            m_extent = FileExtentAt(fd, m_position);
        // Stops at the end of the extent: with 8192 bytes wanted at position 1024 and a hole
        // ending at 4096, this pass writes 3072 zeros and the next one looks up the extent at
        // 4096.
        auto part = static_cast<std::uint32_t>(std::min<std::uint64_t>(n - done, m_extent.end - m_position));
        if (m_extent.hole) {
            Bytes::FillZeros(out + done, part);
            m_servedHole = true;
        } else {
            const ssize_t got = ::pread(fd, out + done, part, static_cast<off_t>(m_position));
            if (got < 0 && errno == EINTR)
                continue;
            // Reaching the end of the file early is a failure too. A short read is not: the loop
            // goes on from what arrived.
            if (got <= 0)
                return -1;
            part = static_cast<std::uint32_t>(got);
        }
        done += part;
        m_position += part;
    }
    m_left -= n;
    // Zeros are written without touching the file, so one cut short inside a hole would go
    // unnoticed; the last Read checks the size for that.
    if (m_left == 0 && m_servedHole && !StillReachesPosition())
        return -1;
    return static_cast<std::int32_t>(n);
}

bool KFileReader::StillReachesPosition() const
{
    struct stat status {};
    return ::fstat(m_fd, &status) == 0 && static_cast<std::uint64_t>(status.st_size) >= m_position;
}

std::int32_t KMemReader::Read(void* buffer, std::uint32_t length)
{
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_left, length));
    std::memcpy(buffer, m_data, n);
    m_data += n;
    m_left -= n;
    return static_cast<std::int32_t>(n);
}

std::int32_t KFileSysReader::Read(void* buffer, std::uint32_t length)
{
    // The product needs 64 bits: 2097152 sectors of 2048 bytes already make 2^32.
    length = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, std::uint64_t(m_left) * kDataSectorBytes));
    const std::uint32_t sectors = (length + kDataSectorBytes - 1) / kDataSectorBytes;
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < sectors; ++i) {
        const std::uint32_t lba = m_next + i;
        const std::uint8_t* sector = m_image.Contains(lba) ? m_image.Read(lba) : nullptr;
        // A length of 3000 covers 2 sectors, the second giving 952 bytes. The position still moves
        // on by 2, so a caller that wants every byte must ask for whole sectors.
        const std::uint32_t bytes = std::min(kDataSectorBytes, length - i * kDataSectorBytes);
        if (sector)
            std::memcpy(out + std::size_t(i) * kDataSectorBytes, sector, bytes);
        else
            std::memset(out + std::size_t(i) * kDataSectorBytes, 0, bytes);
    }
    m_next += sectors;
    m_left -= sectors;
    return static_cast<std::int32_t>(length);
}

std::int32_t BlankReader::Read(void* buffer, std::uint32_t length)
{
    // Only whole sectors are delivered: 5000 bytes of 2352-byte sectors give 2 sectors, 4704
    // bytes, and the rest of the buffer is left alone.
    const std::uint32_t n = std::min(m_left, length / m_sectorSize);
    std::memset(buffer, 0, std::size_t(n) * m_sectorSize);
    m_left -= n;
    return static_cast<std::int32_t>(n * m_sectorSize);
}

std::int32_t KDiscReader::Read(void* buffer, std::uint32_t length)
{
    // At 64 KiB a run holds 27 sectors of 2352 bytes. The minimum of 1 keeps a sector size above
    // the block size from making empty runs.
    const std::uint32_t perRun = std::max<std::uint32_t>(1, DrvLib::DiscReader::kBlockBytes / m_sectorSize);
    std::uint32_t want = length / m_sectorSize;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (want > 0) {
        const std::uint32_t run = std::min(want, perRun);
        std::uint32_t read = 0;
        if (!m_reader->Read(out + std::size_t(done) * m_sectorSize, run * m_sectorSize, run, read))
            return -1;
        // A run may come back short and the loop asks for the rest; only a run without any sector
        // ends the read early.
        if (read == 0)
            break;
        done += read;
        want -= read;
    }
    return static_cast<std::int32_t>(done * m_sectorSize);
}

namespace {

std::unique_ptr<Projects::IReader> CachedReader(const Projects::CachedAttr& cached, std::int64_t offset,
                                                std::int64_t length)
{
    const auto size = static_cast<std::int64_t>(cached.Size());
    if (offset < 0 || offset >= size || (offset >> 32) != 0) {
        // Empty content has no valid offset, yet offset 0 is let through so that an empty cached
        // file gives a reader that ends at once.
        if (!(offset == 0 && size == 0))
            throw KException(ErrGeneral, KString("Invalid cached file offset"));
    }
    if (length < 0)
        length = size - offset;
    if (offset + length > size)
        throw KException(ErrGeneral, KString("Invalid cached file size"));
    // The reader points into the cached content, which must therefore outlive it.
    return std::make_unique<KMemReader>(cached.Data() + offset, static_cast<std::uint64_t>(length));
}

[[noreturn]] void CannotOpen(const FileSys::File& file, CallBacks* callbacks)
{
    throw KException(ErrCannotOpenFile, ReportFilledText(callbacks, ErrCannotOpenFile, {file.GetSourcePath()}));
}

} // namespace

std::unique_ptr<Projects::IReader> CreateFileReader(FileSys::File& file, CallBacks* callbacks, std::int64_t offset,
                                                    std::int64_t length)
{
    if (auto* cached = dynamic_cast<Projects::CachedAttr*>(file.GetAttribute(&Projects::kCachedAttrKey)))
        return CachedReader(*cached, offset, length);
    if (length < 0)
        length = static_cast<std::int64_t>(file.GetSize());
    // The reader reads by position: a bare descriptor is all it needs.
    const int fd = offset < 0 ? -1 : KFile::OpenRegularDescriptorForReading(file.GetSourcePath());
    // A negative offset arrives here as well and is reported like a file that cannot be opened.
    if (fd < 0)
        CannotOpen(file, callbacks);
    return std::make_unique<KFileReader>(fd, static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length));
}

} // namespace Readers
