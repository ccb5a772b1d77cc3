// The trailer and block index at the end of a compressed file (layout in
// StoredFileFormat.h), read as a whole before any block is decoded.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/projects/readers/StoredFileDecoder.h"
#include "engine/support/coding/Blowfish.h"

namespace Readers {

// The blocks in their stored order and the size of the source they give
// back; they follow each other from the file's start up to the index.
struct StoredIndex {
    std::vector<StoredBlock> blocks;
    std::uint64_t sourceBytes = 0;
    std::uint64_t indexStart = 0; // where the index lies in the stored file
};

// 0, or 492 when the stored bytes cannot be read, 493 without the
// trailer's signature, 494 when the file is too short for what the
// trailer says, 495 when the tail read gives less than it holds, 496 when
// there is no index that describes the blocks (a wrong key deciphers it
// into something else). With a key the index is deciphered; the trailer
// is plain.
int ReadStoredIndex(IStoredBytes& stored, const BlowfishKey* key, StoredIndex& index);

} // namespace Readers
