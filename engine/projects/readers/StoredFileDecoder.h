// Gives back the source bytes of a file stored compressed and/or encrypted
// (layout in StoredFileFormat.h), reading the stored bytes where it needs
// them: the trailer and block index first, then block after block.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/support/coding/Blowfish.h"

namespace Readers {

// Random access to the stored bytes.
class IStoredBytes {
public:
    virtual ~IStoredBytes() = default;
    virtual std::uint64_t Size() = 0;
    // False unless all n bytes at the offset were read.
    virtual bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::uint32_t n) = 0;
};

// Deciphers stored bytes in place: `data` starts at a 2048-byte chunk of
// the encrypted stream and each chunk starts from a zero feedback block.
void DecryptChunks(std::uint8_t* data, std::size_t length, const BlowfishKey& key);

// One entry of the block index: where a block's zlib stream lies.
struct StoredBlock {
    std::uint64_t offset = 0;
    std::uint32_t storedBytes = 0;
};
StoredBlock ReadIndexEntry(const std::uint8_t* entry);
// Blocks of a source of that many bytes.
std::uint64_t BlocksFor(std::uint64_t sourceBytes);
// Whether the entry can be a block of a stored file whose index starts at
// `indexStart`: inside the file before it, of a size a block can have.
bool IsBlockBeforeIndex(const StoredBlock& block, std::uint64_t indexStart);
// Inflates one block's zlib stream into `out`; false unless exactly
// `expected` bytes come out.
bool InflateBlock(const std::uint8_t* stored, std::uint32_t storedBytes, std::uint32_t expected,
                  std::vector<std::uint8_t>& out);

class StoredFileDecoder {
public:
    // An empty key means the file is not encrypted.
    StoredFileDecoder(IStoredBytes& stored, bool compressed, const std::vector<unsigned char>& key);

    // Source bytes from the current position: up to n, 0 at the end, -1
    // when the stored bytes cannot be read or are not a stored file.
    std::int64_t Read(std::uint8_t* out, std::uint32_t n);

private:
    bool Open();
    bool NextBlock();
    // Stored bytes with the encryption removed.
    bool ReadPlain(std::uint64_t offset, std::uint8_t* out, std::uint32_t n);

    IStoredBytes& m_stored;
    bool m_compressed;
    bool m_encrypted;
    BlowfishKey m_key{};
    bool m_opened = false;
    bool m_failed = false;
    std::uint64_t m_size = 0;        // stored bytes
    std::uint64_t m_sourceBytes = 0; // bytes to give back
    std::uint64_t m_delivered = 0;
    std::vector<StoredBlock> m_blocks; // checked against the file when opened
    std::uint64_t m_nextBlock = 0;
    std::vector<std::uint8_t> m_block; // decoded bytes not yet delivered
    std::uint32_t m_blockPos = 0;
    std::vector<std::uint8_t> m_chunk;
};

} // namespace Readers
