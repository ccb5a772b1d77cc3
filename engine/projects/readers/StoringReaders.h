// The reader chain that stores files in the engine's compressed and/or
// encrypted form (layout in StoredFileFormat.h).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include <zlib.h>

#include "engine/projects/readers/IReader.h"
#include "engine/support/coding/Blowfish.h"

namespace FileSys {
class File;
}

namespace Readers {

// The source's bytes as zlib streams of 8192-byte blocks followed by the
// block index. A source or zlib failure is a read error: a stored file
// never ends early without saying so.
class KCompressReader : public Projects::IReader {
public:
    KCompressReader(std::unique_ptr<Projects::IReader> source, int level);
    ~KCompressReader() override;

    std::int32_t Read(void* buffer, std::uint32_t length) override;
    std::uint32_t GetSectorSize() override { return 2048; }

    std::uint64_t GetBlockCount() const { return m_blockCount; }
    std::uint64_t GetSourceBytes() const { return m_sourceBytes; }

private:
    struct IndexEntry {
        std::uint64_t offset;
        std::uint32_t size;
    };

    // Fills the input block from the source; bytes read, negative on error.
    std::int32_t FillInput();
    bool CompressBlock(std::uint32_t inputBytes);
    void MoveIndexToOutput();

    std::unique_ptr<Projects::IReader> m_source;
    z_stream m_zlib{};
    bool m_zlibReady = false;
    bool m_sourceEnded = false;
    bool m_indexEmitted = false;
    std::deque<IndexEntry> m_index;
    std::uint8_t m_input[8192];
    std::uint8_t m_output[8312];
    std::uint32_t m_outputPos = 0;
    std::uint32_t m_pending = 0;
    std::uint64_t m_compressedOffset = 0;
    std::uint64_t m_blockCount = 0;
    std::uint64_t m_sourceBytes = 0;
};

// The source's bytes encrypted in 2048-byte chunks. With a file it records
// the bytes delivered as the file's size on the disc when destroyed.
class KEncryptReader : public Projects::IReader {
public:
    KEncryptReader(FileSys::File* file, std::unique_ptr<Projects::IReader> source, const unsigned char* key,
                   int keyLength);
    ~KEncryptReader() override;

    std::int32_t Read(void* buffer, std::uint32_t length) override;
    std::uint32_t GetSectorSize() override { return 2048; }

private:
    FileSys::File* m_file;
    std::unique_ptr<Projects::IReader> m_source;
    std::uint8_t m_chunk[2048];
    std::uint32_t m_chunkPos = 0;
    std::uint32_t m_pending = 0;
    bool m_sourceEnded = false;
    std::uint64_t m_delivered = 0;
    BlowfishKey m_key;
};

// The source's bytes followed by the plain trailer; once the trailer is
// out, the file's size on the disc becomes the bytes delivered.
class KCompressIndeciesAppender : public Projects::IReader {
public:
    KCompressIndeciesAppender(FileSys::File* file, std::unique_ptr<Projects::IReader> source,
                              const KCompressReader& compressor);
    ~KCompressIndeciesAppender() override;

    std::int32_t Read(void* buffer, std::uint32_t length) override;
    std::uint32_t GetSectorSize() override { return m_source->GetSectorSize(); }

private:
    FileSys::File* m_file;
    std::unique_ptr<Projects::IReader> m_source;
    const KCompressReader& m_compressor;
    std::uint8_t m_trailer[16] = {};
    std::uint32_t m_trailerLeft = 16;
    std::uint64_t m_delivered = 0;
};

std::unique_ptr<Projects::IReader> CreateCompressAppender(FileSys::File* file,
                                                          std::unique_ptr<Projects::IReader> source, int level);
std::unique_ptr<Projects::IReader> CreateCompressEncryptAppender(FileSys::File* file,
                                                                 std::unique_ptr<Projects::IReader> source, int level,
                                                                 const unsigned char* key, int keyLength);
std::unique_ptr<Projects::IReader> CreateEncryptReader(FileSys::File* file, std::unique_ptr<Projects::IReader> source,
                                                       const unsigned char* key, int keyLength);

} // namespace Readers
