// Readers of the data a session is made of: host files, memory, the
// in-memory sectors of the image being built, blank sectors and a source
// disc.
#pragma once

#include <cstdint>
#include <memory>

#include "discformat/SectorSizes.h"
#include "engine/drive/disc/DiscReader.h"
#include "engine/projects/readers/IReader.h"
#include "engine/projects/readers/FileExtents.h"

class CallBacks;

namespace FileSys {
class File;
class IImage;
} // namespace FileSys

namespace Readers {

inline constexpr std::uint32_t kDataSectorBytes = DiscFormat::kDataSectorSize;

// `length` bytes of an open host file from `offset`. A file that ends
// before them (it shrank since it was added) is a read error: delivering
// fewer bytes would move every later item on the disc. The bytes come
// straight from the system into the caller's buffer; the zeros of a hole
// are written here, which spares the system copying them.
class KFileReader : public Projects::IReader {
public:
    // Takes over the descriptor, open for reading, and closes it.
    KFileReader(int fd, std::uint64_t offset, std::uint64_t length);
    ~KFileReader() override;
    KFileReader(const KFileReader&) = delete;
    KFileReader& operator=(const KFileReader&) = delete;

    std::int32_t Read(void* buffer, std::uint32_t length) override;
    std::uint32_t GetSectorSize() override { return kDataSectorBytes; }

private:
    // Whether the file still reaches the position, after zeros of a hole
    // were handed out up to it.
    bool StillReachesPosition() const;

    // Up to this much is read as it stands: the system hands out the zeros
    // of a hole as cheaply as asking where the holes are would cost. So is
    // a file with blocks for all its bytes: some file systems (tmpfs) find
    // a hole by walking every page of the file.
    static constexpr std::uint64_t kUnprobedBytes = 64 * 1024;

    int m_fd;
    std::uint64_t m_position;
    std::uint64_t m_left;
    FileExtent m_extent;
    bool m_servedHole = false;
};

// Bytes held in memory (not owned; the caller keeps them alive).
class KMemReader : public Projects::IReader {
public:
    KMemReader(const std::uint8_t* data, std::uint64_t length) : m_data(data), m_left(length) {}

    std::int32_t Read(void* buffer, std::uint32_t length) override;
    std::uint32_t GetSectorSize() override { return kDataSectorBytes; }

private:
    const std::uint8_t* m_data;
    std::uint64_t m_left;
};

// Sectors of an image map from a first address; sectors the map holds no
// data for read as zeros.
class KFileSysReader : public Projects::IReader {
public:
    KFileSysReader(const FileSys::IImage& image, std::uint32_t first, std::uint32_t count)
        : m_image(image), m_next(first), m_left(count)
    {
    }

    std::int32_t Read(void* buffer, std::uint32_t length) override;
    std::uint32_t GetSectorSize() override { return kDataSectorBytes; }

private:
    const FileSys::IImage& m_image;
    std::uint32_t m_next;
    std::uint32_t m_left;
};

// Zero sectors of any size.
class BlankReader : public Projects::IReader {
public:
    BlankReader(std::uint32_t sectorSize, std::uint32_t count) : m_sectorSize(sectorSize), m_left(count) {}

    std::int32_t Read(void* buffer, std::uint32_t length) override;
    std::uint32_t GetSectorSize() override { return m_sectorSize; }

private:
    std::uint32_t m_sectorSize;
    std::uint32_t m_left;
};

// Sectors of a source disc, read through a disc reader in 64 KiB runs. A
// run the reader fails on is a read error.
class KDiscReader : public Projects::IReader {
public:
    KDiscReader(std::uint32_t sectorSize, std::unique_ptr<DrvLib::IDiscReader> reader)
        : m_sectorSize(sectorSize), m_reader(std::move(reader))
    {
    }

    std::int32_t Read(void* buffer, std::uint32_t length) override;
    std::uint32_t GetSectorSize() override { return m_sectorSize; }

private:
    std::uint32_t m_sectorSize;
    std::unique_ptr<DrvLib::IDiscReader> m_reader;
};

// The reader of `length` bytes of a file from `offset` (offset 0 and
// length -1: the whole file): its in-memory content when it has one, else
// its source file. Throws KException 4 for a range outside the in-memory
// content, and 139 (after telling the host which file) when the source
// cannot be opened or positioned.
std::unique_ptr<Projects::IReader> CreateFileReader(FileSys::File& file, CallBacks* callbacks, std::int64_t offset,
                                                    std::int64_t length);

} // namespace Readers
