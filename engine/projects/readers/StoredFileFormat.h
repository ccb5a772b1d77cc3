// Layout of a file stored by a compressing project: the zlib streams of
// its 8192-byte blocks, one after the other, then an index entry per block,
// then a 16-byte trailer. All fields are little-endian.
//
//   index entry: bytes 0-7 offset of the block from the start of the stored
//                file, 8-11 compressed size, 12-15 zero
//   trailer:     bytes 0-7 size of the source file, 8-11 size of index and
//                trailer ((blocks + 1) x 16), 12-15 "QrxC"
//
// Encryption covers blocks and index as one byte stream cut into 2048-byte
// chunks, each Blowfish CFB-64 from a zero feedback block; the trailer
// stays plain. Encryption alone keeps the file's size and has no index.
#pragma once

#include <cstdint>
#include <cstring>

#include "discformat/ByteFields.h"

namespace Readers {

inline constexpr std::uint32_t kCompressBlockBytes = 8192;
inline constexpr std::uint32_t kIndexEntryBytes = 16;
inline constexpr std::uint32_t kTrailerBytes = 16;
inline constexpr char kTrailerMagic[4] = {'Q', 'r', 'x', 'C'};
inline constexpr std::uint32_t kEncryptChunkBytes = 2048;

inline void FillIndexEntry(std::uint8_t* entry, std::uint64_t offset, std::uint32_t size)
{
    Bytes::PutLE64(entry, offset);
    Bytes::PutLE32(entry + 8, size);
    Bytes::PutLE32(entry + 12, 0);
}

inline void FillTrailer(std::uint8_t* trailer, std::uint64_t sourceBytes, std::uint64_t blocks)
{
    Bytes::PutLE64(trailer, sourceBytes);
    Bytes::PutLE32(trailer + 8, static_cast<std::uint32_t>((blocks + 1) * kIndexEntryBytes));
    std::memcpy(trailer + 12, kTrailerMagic, 4);
}

} // namespace Readers
