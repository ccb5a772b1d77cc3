// Raw CD sector building: sync and header, Mode 2 sub-headers, EDC, the P
// and Q parity of the CIRC-independent layer (ECMA-130 annex A) and the
// scrambler (annex B). All tables are built at compile time.
#pragma once

#include <cstdint>

#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"

namespace DiscFormat {

// EDC over bytes first..last of `buffer` (inclusive); 0 when last < first.
uint32_t ComputeEDC(const uint8_t* buffer, int32_t first, int32_t last);
// The same in carry-less vectors of the given width in bytes (16, 32 or 64,
// where the processor has them) or 0 for the table alone; false when this
// processor cannot run it. ComputeEDC takes the widest; this lets the
// widths be checked against each other.
bool ComputeEdcAtWidth(const uint8_t* buffer, int32_t first, int32_t last, int vectorBytes, uint32_t& edc);

// Both take a pointer to byte 12 of a sector (the header) and write the
// parity after the bytes they cover: P after 2064 bytes, Q after 2236.
void ComputeECCP(uint8_t* header);
void ComputeECCQ(uint8_t* header);
// P then Q in vectors of the given width in bytes (16 everywhere, 32 on
// processors with AVX2); false when this processor cannot run it. The
// builders take the widest; this lets the widths be checked against each
// other.
bool ComputeEccAtWidth(uint8_t* header, int vectorBytes);

// `address` is the absolute address in binary; the header gets it in BCD.
void BuildMode1Sector(uint8_t* sector, const MSF& address, bool setHeader, bool computeEdcEcc);
void BuildMode2Form1Sector(uint8_t* sector, const MSF& address, bool setHeader, bool computeEdcEcc);
void BuildMode2Form2Sector(uint8_t* sector, const MSF& address, bool setHeader, bool computeEdc);
void SetMode2Header(uint8_t* sector, const MSF& address, bool setHeader);

// XORs bytes 12..2351 with the scrambler sequence; applying it twice restores the sector.
void ApplyScrambler(uint8_t* sector);
void ScrambleSector(uint8_t* sector);

} // namespace DiscFormat
