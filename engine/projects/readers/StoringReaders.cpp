/*
 * Produces the stored form of a file as a chain of readers, each pulling from the one it owns.
 * KCompressReader emits the zlib blocks and then their index, KEncryptReader enciphers whatever
 * passes through it, and KCompressIndeciesAppender adds the plain trailer once the chain below has
 * ended. The trailer needs the compressor's final counts, so the appender keeps a reference to the
 * compressor however deep it sits. The encrypting and appending readers record the stored size on
 * the file only when destroyed, so it is not known before the chain is gone.
 */
#include "engine/projects/readers/StoringReaders.h"

#include <algorithm>
#include <cstring>

#include "engine/filesys/FSObject.h"
#include "engine/projects/items/SizeOnDiscAttr.h"
#include "engine/projects/readers/StoredFileFormat.h"

namespace Readers {

// A failed deflateInit does not throw: it leaves m_zlibReady false, and the first Read with input
// to compress then returns -1.
KCompressReader::KCompressReader(std::unique_ptr<Projects::IReader> source, int level) : m_source(std::move(source))
{
    // One stream reset per block gives the same bytes as a fresh compress2
    // call with the same level, without setting zlib up 131072 times a GiB.
    m_zlibReady = deflateInit(&m_zlib, level) == Z_OK;
}

KCompressReader::~KCompressReader()
{
    if (m_zlibReady)
        deflateEnd(&m_zlib);
}

// Keeps reading until the input buffer is full, because the source may deliver less than asked and
// StoredFileDecoder accepts a short block only at the end. Returns the partial count for the last
// block, 0 when nothing is left and a negative value when the source fails.
std::int32_t KCompressReader::FillInput()
{
    std::uint32_t filled = 0;
    while (filled < sizeof(m_input)) {
        const std::int32_t n = m_source->Read(m_input + filled, sizeof(m_input) - filled);
        if (n < 0)
            return n;
        if (n == 0)
            break;
        filled += static_cast<std::uint32_t>(n);
    }
    return static_cast<std::int32_t>(filled);
}

// Overwrites m_output, so Read calls it only when nothing is pending.
bool KCompressReader::CompressBlock(std::uint32_t inputBytes)
{
    if (!m_zlibReady || deflateReset(&m_zlib) != Z_OK)
        return false;
    m_zlib.next_in = m_input;
    m_zlib.avail_in = inputBytes;
    m_zlib.next_out = m_output;
    m_zlib.avail_out = sizeof(m_output);
    // The whole block must finish in this one call; any result but Z_STREAM_END means that the
    // stream is incomplete.
    if (deflate(&m_zlib, Z_FINISH) != Z_STREAM_END)
        return false;
    const auto size = static_cast<std::uint32_t>(sizeof(m_output) - m_zlib.avail_out);
    m_outputPos = 0;
    m_pending = size;
    // Offsets add up the compressed sizes: blocks of 3000 and 2500 bytes give entries at 0 and
    // 3000, and leave the offset at 5500. They stay right under encryption, which keeps the
    // length.
    m_index.push_back({m_compressedOffset, size});
    m_compressedOffset += size;
    ++m_blockCount;
    m_sourceBytes += inputBytes;
    return true;
}

void KCompressReader::MoveIndexToOutput()
{
    std::uint32_t used = 0;
    // Moves only whole entries, so a long index takes several rounds through the same buffer. With
    // no blocks at all it yields nothing and just marks the index as done, which ends Read.
    while (!m_index.empty() && used + kIndexEntryBytes <= sizeof(m_output)) {
        FillIndexEntry(m_output + used, m_index.front().offset, m_index.front().size);
        m_index.pop_front();
        used += kIndexEntryBytes;
    }
    m_outputPos = 0;
    m_pending = used;
    if (m_index.empty())
        m_indexEmitted = true;
}

std::int32_t KCompressReader::Read(void* buffer, std::uint32_t length)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    // Bytes past the returned count stay zero, which pads the last sector.
    std::memset(out, 0, length);
    std::uint32_t delivered = 0;
    while (delivered < length) {
        // Pending output goes first because both later steps refill the same buffer. Once it is
        // drained, the loop compresses the next block or, after the source has ended, moves on to
        // the index.
        if (m_pending > 0) {
            const std::uint32_t n = std::min(m_pending, length - delivered);
            std::memcpy(out + delivered, m_output + m_outputPos, n);
            m_outputPos += n;
            m_pending -= n;
            delivered += n;
            continue;
        }
        if (m_indexEmitted)
            break;
        if (!m_sourceEnded) {
            const std::int32_t n = FillInput();
            if (n < 0)
                return n;
            if (n == 0) {
                m_sourceEnded = true;
                continue;
            }
            if (!CompressBlock(static_cast<std::uint32_t>(n)))
                return -1;
            continue;
        }
        MoveIndexToOutput();
    }
    return static_cast<std::int32_t>(delivered);
}

KEncryptReader::KEncryptReader(FileSys::File* file, std::unique_ptr<Projects::IReader> source, const unsigned char* key,
                               int keyLength)
    : m_file(file), m_source(std::move(source))
{
    BlowfishSetKey(m_key, keyLength, key);
}

KEncryptReader::~KEncryptReader()
{
    // The size is what Read handed out up to now, so a reader dropped early records only that
    // part. Without a file nothing is recorded.
    if (m_file)
        Projects::GetOrCreateSizeOnDiscAttr(*m_file).size = m_delivered;
    std::memset(&m_key, 0, sizeof(m_key));
}

std::int32_t KEncryptReader::Read(void* buffer, std::uint32_t length)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::memset(out, 0, length);
    std::uint32_t delivered = 0;
    while (delivered < length) {
        if (m_pending > 0) {
            const std::uint32_t n = std::min(m_pending, length - delivered);
            std::memcpy(out + delivered, m_chunk + m_chunkPos, n);
            m_chunkPos += n;
            m_pending -= n;
            delivered += n;
            continue;
        }
        if (m_sourceEnded)
            break;
        // Chunks line up with what the decoder expects only if the source fills each request until
        // its end. KCompressReader does so by looping until the request is met.
        const std::int32_t n = m_source->Read(m_chunk, sizeof(m_chunk));
        if (n < 0)
            return n;
        if (n == 0) {
            m_sourceEnded = true;
            continue;
        }
        // Every chunk starts afresh, so any chunk decrypts with the key alone.
        unsigned char feedback[8] = {};
        int position = 0;
        // Enciphers in place and keeps the length: a stream of 4100 bytes becomes chunks of 2048,
        // 2048 and 4.
        BlowfishCfb64(m_chunk, m_chunk, static_cast<std::size_t>(n), m_key, feedback, position, kBlowfishEncrypt);
        m_chunkPos = 0;
        m_pending = static_cast<std::uint32_t>(n);
    }
    m_delivered += delivered;
    return static_cast<std::int32_t>(delivered);
}

// The compressor must be the one inside the source chain, which owns it; the reference is dead
// once m_source is released.
KCompressIndeciesAppender::KCompressIndeciesAppender(FileSys::File* file, std::unique_ptr<Projects::IReader> source,
                                                     const KCompressReader& compressor)
    : m_file(file), m_source(std::move(source)), m_compressor(compressor)
{
}

KCompressIndeciesAppender::~KCompressIndeciesAppender()
{
    // The chain below records its own count when it goes; the whole stored
    // size, trailer included, must be the one that stays.
    m_source.reset();
    // A pass that stopped before the end of the trailer leaves the recorded size as the chain
    // below set it.
    if (m_file && m_trailerLeft == 0)
        Projects::GetOrCreateSizeOnDiscAttr(*m_file).size = m_delivered;
}

std::int32_t KCompressIndeciesAppender::Read(void* buffer, std::uint32_t length)
{
    const std::int32_t n = m_source->Read(buffer, length);
    if (n < 0)
        return n;
    std::uint32_t delivered = static_cast<std::uint32_t>(n);
    // A short result means that the chain has ended, and only then are the compressor's counts
    // final.
    if (delivered < length && m_trailerLeft > 0) {
        // Built once, before its first byte goes out; later calls continue with the same bytes.
        if (m_trailerLeft == kTrailerBytes)
            FillTrailer(m_trailer, m_compressor.GetSourceBytes(), m_compressor.GetBlockCount());
        const std::uint32_t take = std::min(m_trailerLeft, length - delivered);
        // The trailer may be split between calls: if the chain ends 8 bytes before the end of the
        // buffer, 8 trailer bytes go out now and the next call starts at byte 8.
        std::memcpy(static_cast<std::uint8_t*>(buffer) + delivered, m_trailer + (kTrailerBytes - m_trailerLeft), take);
        m_trailerLeft -= take;
        delivered += take;
    }
    m_delivered += delivered;
    return static_cast<std::int32_t>(delivered);
}

std::unique_ptr<Projects::IReader> CreateCompressAppender(FileSys::File* file,
                                                          std::unique_ptr<Projects::IReader> source, int level)
{
    auto compressor = std::make_unique<KCompressReader>(std::move(source), level);
    // Taken before the pointer is moved; moving a unique_ptr leaves the object where it is, so the
    // reference stays valid.
    const KCompressReader& counts = *compressor;
    return std::make_unique<KCompressIndeciesAppender>(file, std::move(compressor), counts);
}

// Compression comes first because enciphered bytes hardly compress. The index passes through the
// encryptor as well, while the trailer is added outside it, so ReadStoredIndex can find the index
// before it deciphers anything.
std::unique_ptr<Projects::IReader> CreateCompressEncryptAppender(FileSys::File* file,
                                                                 std::unique_ptr<Projects::IReader> source, int level,
                                                                 const unsigned char* key, int keyLength)
{
    auto compressor = std::make_unique<KCompressReader>(std::move(source), level);
    const KCompressReader& counts = *compressor;
    auto encryptor = std::make_unique<KEncryptReader>(file, std::move(compressor), key, keyLength);
    return std::make_unique<KCompressIndeciesAppender>(file, std::move(encryptor), counts);
}

// Encryption alone needs no index or trailer, so the encryptor is the whole chain and the size it
// records is final.
std::unique_ptr<Projects::IReader> CreateEncryptReader(FileSys::File* file, std::unique_ptr<Projects::IReader> source,
                                                       const unsigned char* key, int keyLength)
{
    return std::make_unique<KEncryptReader>(file, std::move(source), key, keyLength);
}

} // namespace Readers
