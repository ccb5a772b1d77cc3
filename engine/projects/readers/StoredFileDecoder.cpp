/*
 * Turns stored bytes back into source bytes, in order and on demand. The first Read calls Open,
 * which for compressed data loads and checks the whole index through ReadStoredIndex. After that
 * NextBlock fetches one block at a time through ReadPlain, InflateBlock unpacks it into m_block,
 * and Read hands that buffer out. Without compression Read goes directly to ReadPlain, which
 * removes the encryption if there is any and relies on the size set by Open. The first failure is
 * kept, and every later Read returns -1.
 */
#include "engine/projects/readers/StoredFileDecoder.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "discformat/ByteFields.h"
#include "engine/projects/readers/StoredFileFormat.h"
#include "engine/projects/readers/StoredFileIndex.h"

namespace Readers {

namespace {

// A block that compresses badly grows a little; anything far above is damage.
constexpr std::uint32_t kMaxStoredBlockBytes = 2 * kCompressBlockBytes;

} // namespace

void DecryptChunks(std::uint8_t* data, std::size_t length, const BlowfishKey& key)
{
    for (std::size_t at = 0; at < length; at += kEncryptChunkBytes) {
        // Feedback and position live inside the loop because each chunk restarts them; carried
        // over, they would garble every chunk after the first.
        unsigned char feedback[8] = {};
        int position = 0;
        BlowfishCfb64(data + at, data + at, std::min<std::size_t>(kEncryptChunkBytes, length - at), key, feedback,
                      position, kBlowfishDecrypt);
    }
}

StoredBlock ReadIndexEntry(const std::uint8_t* entry)
{
    return StoredBlock{Bytes::GetLE64(entry), Bytes::GetLE32(entry + 8)};
}

// Dividing first and then adding the remainder's block cannot overflow, even for a huge size taken
// from a damaged trailer. 8192 bytes give 1 block, 8193 give 2 and 0 gives none.
std::uint64_t BlocksFor(std::uint64_t sourceBytes)
{
    return sourceBytes / kCompressBlockBytes + (sourceBytes % kCompressBlockBytes != 0 ? 1 : 0);
}

// The offset is compared before the subtraction so that it cannot wrap. With the index at 5000, a
// block at 4000 may hold 1000 bytes but not 1001.
bool IsBlockBeforeIndex(const StoredBlock& block, std::uint64_t indexStart)
{
    return block.storedBytes != 0 && block.storedBytes <= kMaxStoredBlockBytes && block.offset <= indexStart &&
           block.storedBytes <= indexStart - block.offset;
}

bool InflateBlock(const std::uint8_t* stored, std::uint32_t storedBytes, std::uint32_t expected,
                  std::vector<std::uint8_t>& out)
{
    out.resize(kCompressBlockBytes);
    // Goes in as the room in the buffer and comes back as the bytes produced; a stream that holds
    // more than one block makes uncompress fail.
    uLongf decoded = kCompressBlockBytes;
    if (uncompress(out.data(), &decoded, stored, storedBytes) != Z_OK || decoded != expected)
        return false;
    out.resize(decoded);
    return true;
}

StoredFileDecoder::StoredFileDecoder(IStoredBytes& stored, bool compressed, const std::vector<unsigned char>& key)
    : m_stored(stored), m_compressed(compressed), m_encrypted(!key.empty())
{
    if (m_encrypted)
        BlowfishSetKey(m_key, static_cast<int>(key.size()), key.data());
}

bool StoredFileDecoder::ReadPlain(std::uint64_t offset, std::uint8_t* out, std::uint32_t n)
{
    if (!m_encrypted)
        return m_stored.ReadAt(offset, out, n);
    // Each 2048-byte chunk of the encrypted stream starts from a zero
    // feedback block, so decoding starts at the chunk holding the offset.
    const std::uint64_t encryptedEnd = m_compressed ? m_size - kTrailerBytes : m_size;
    while (n > 0) {
        // For offset 5000 the chunk starts at 4096: all of it is deciphered, its first 904 bytes
        // are skipped and up to 1144 are taken.
        const std::uint64_t chunkStart = offset / kEncryptChunkBytes * kEncryptChunkBytes;
        if (chunkStart >= encryptedEnd)
            return false;
        const auto chunkBytes =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(kEncryptChunkBytes, encryptedEnd - chunkStart));
        m_chunk.resize(chunkBytes);
        if (!m_stored.ReadAt(chunkStart, m_chunk.data(), chunkBytes))
            return false;
        DecryptChunks(m_chunk.data(), chunkBytes, m_key);
        const auto from = static_cast<std::uint32_t>(offset - chunkStart);
        // The last chunk can be short, so an offset may lie in its range but past its end.
        if (from >= chunkBytes)
            return false;
        const std::uint32_t take = std::min(n, chunkBytes - from);
        std::memcpy(out, m_chunk.data() + from, take);
        out += take;
        offset += take;
        n -= take;
    }
    return true;
}

bool StoredFileDecoder::Open()
{
    m_opened = true;
    m_size = m_stored.Size();
    if (!m_compressed) {
        m_sourceBytes = m_size;
        return true;
    }
    StoredIndex index;
    // The separate error codes of ReadStoredIndex all become a plain failure here.
    if (ReadStoredIndex(m_stored, m_encrypted ? &m_key : nullptr, index) != 0)
        return false;
    m_sourceBytes = index.sourceBytes;
    m_blocks = std::move(index.blocks);
    return true;
}

bool StoredFileDecoder::NextBlock()
{
    if (m_nextBlock >= m_blocks.size())
        return false;
    const StoredBlock& block = m_blocks[m_nextBlock];
    // The index check has limited storedBytes to two blocks' worth, so a damaged entry cannot ask
    // for a huge buffer.
    std::vector<std::uint8_t> stored(block.storedBytes);
    if (!ReadPlain(block.offset, stored.data(), block.storedBytes))
        return false;
    // Every block but the last is full: 20000 source bytes give 8192, 8192 and 3616. The
    // subtraction cannot wrap because the index was accepted only with as many blocks as the
    // source size needs.
    const auto expected = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(kCompressBlockBytes, m_sourceBytes - m_nextBlock * kCompressBlockBytes));
    if (!InflateBlock(stored.data(), block.storedBytes, expected, m_block))
        return false;
    m_blockPos = 0;
    ++m_nextBlock;
    return true;
}

std::int64_t StoredFileDecoder::Read(std::uint8_t* out, std::uint32_t n)
{
    if (!m_opened && !Open())
        m_failed = true;
    if (m_failed)
        return -1;
    const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, m_sourceBytes - m_delivered));
    if (!m_compressed) {
        if (want > 0 && !ReadPlain(m_delivered, out, want)) {
            m_failed = true;
            return -1;
        }
        m_delivered += want;
        return want;
    }
    std::uint32_t done = 0;
    while (done < want) {
        // Both values start at 0, so the first pass loads a block. A failure here also gives up
        // the bytes already copied in this call.
        if (m_blockPos == m_block.size() && !NextBlock()) {
            m_failed = true;
            return -1;
        }
        const std::uint32_t take = std::min<std::uint32_t>(want - done, std::uint32_t(m_block.size()) - m_blockPos);
        std::memcpy(out + done, m_block.data() + m_blockPos, take);
        m_blockPos += take;
        done += take;
    }
    m_delivered += done;
    return done;
}

} // namespace Readers
