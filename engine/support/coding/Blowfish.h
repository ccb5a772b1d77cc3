#pragma once

#include <cstddef>
#include <cstdint>

// Blowfish block cipher and its 64-bit cipher feedback mode, used for the
// engine's encrypted images. The key always comes from the caller.

// The cipher state: 18 subkeys followed by the four S-boxes.
struct BlowfishKey {
    uint32_t P[18];
    uint32_t S[4][256];
};
static_assert(sizeof(BlowfishKey) == 4168);

enum : int { kBlowfishDecrypt = 0, kBlowfishEncrypt = 1 };

// Key setup from `length` key bytes; bytes beyond 72 are ignored. An empty
// key (length 0 or less) leaves the subkeys unkeyed rather than reading
// past the key.
void BlowfishSetKey(BlowfishKey& key, int length, const unsigned char* data);

// Enciphers (direction 1) or deciphers (direction 0) one block held as two
// 32-bit words, in place.
void BlowfishBlock(uint32_t data[2], const BlowfishKey& key, int direction);

// CFB-64 over `length` bytes; `in` and `out` may be the same buffer. The
// feedback block and the position 0..7 are carried by the caller between
// calls, so a stream may be processed in pieces of any size.
void BlowfishCfb64(const unsigned char* in, unsigned char* out, size_t length, const BlowfishKey& key,
                   unsigned char feedback[8], int& position, int direction);
