#include "engine/projects/readers/StoredFileIndex.h"

#include <algorithm>
#include <cstring>

#include "discformat/ByteFields.h"
#include "engine/projects/readers/StoredFileFormat.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/files/KMemFile.h"

namespace Readers {

namespace {

constexpr std::uint64_t kSectorBytes = 2048;
// The trailer is looked for in the sector holding the file's last byte and
// the twelve before it.
constexpr std::uint64_t kTrailerSectors = 12;

// The file's bytes from a whole sector on into the memory file (emptied
// first), deciphered with a key. False when they cannot be read.
bool ReadTail(IStoredBytes& stored, std::uint64_t fromSector, const BlowfishKey* key, KMemFile& tail)
{
    const std::uint64_t size = stored.Size();
    const std::uint64_t from = std::min(fromSector * kSectorBytes, size);
    if (size - from > UINT32_MAX)
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size - from));
    const auto n = static_cast<std::uint32_t>(bytes.size());
    if (n > 0 && !stored.ReadAt(from, bytes.data(), n))
        return false;
    if (key)
        DecryptChunks(bytes.data(), bytes.size(), *key);
    tail.SetSize(0);
    tail.Seek(0, 0);
    return n == 0 || tail.Write(bytes.data(), n) == n;
}

} // namespace

int ReadStoredIndex(IStoredBytes& stored, const BlowfishKey* key, StoredIndex& index)
{
    const std::uint64_t size = stored.Size();
    const std::uint64_t lastSector = size / kSectorBytes;
    KMemFile tail(1024);
    if (!ReadTail(stored, lastSector - std::min(lastSector, kTrailerSectors), nullptr, tail))
        return ErrRead10;
    std::uint8_t trailer[kTrailerBytes];
    if (tail.Seek(-std::int64_t(kTrailerBytes), 2) != 0)
        return ErrMemFileSeek;
    if (tail.Read(trailer, kTrailerBytes) != kTrailerBytes)
        return ErrMemFileRead;
    if (std::memcmp(trailer + 12, kTrailerMagic, 4) != 0)
        return ErrNoCompressionSignature;
    index.sourceBytes = Bytes::GetLE64(trailer);
    const std::uint32_t indexAndTrailer = Bytes::GetLE32(trailer + 8);
    // An index larger than the file would lie before the file's start.
    if (indexAndTrailer > size)
        return ErrMemFileSeek;
    index.indexStart = size - indexAndTrailer;

    const std::uint64_t indexSectors = (indexAndTrailer + kSectorBytes - 1) / kSectorBytes;
    if (!ReadTail(stored, lastSector - std::min(lastSector, indexSectors), key, tail))
        return ErrRead10;
    if (tail.Seek(-std::int64_t(indexAndTrailer), 2) != 0)
        return ErrMemFileSeek;
    std::uint8_t entry[kIndexEntryBytes];
    while (tail.GetSize() - tail.Tell() >= kIndexEntryBytes + kTrailerBytes) {
        if (tail.Read(entry, kIndexEntryBytes) != kIndexEntryBytes)
            return ErrMemFileRead;
        index.blocks.push_back(ReadIndexEntry(entry));
    }
    // An empty source is stored as a trailer alone.
    if (index.blocks.size() != BlocksFor(index.sourceBytes))
        return ErrNoIndexTable;
    std::uint64_t at = 0;
    for (const StoredBlock& block : index.blocks) {
        if (block.offset != at || !IsBlockBeforeIndex(block, index.indexStart))
            return ErrNoIndexTable;
        at += block.storedBytes;
    }
    return at == index.indexStart ? ErrNone : static_cast<int>(ErrNoIndexTable);
}

} // namespace Readers
