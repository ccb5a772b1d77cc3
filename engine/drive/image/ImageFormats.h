// Readers of the disc image formats: each turns one image file, and the
// side files beside it, into a track layout that VDImageDevice completes.
#pragma once

#include <cstdint>

#include "engine/drive/disc/DiscLayout.h"
#include "engine/support/text/KString.h"

namespace DrvLib {

// Chooses the reader by the image's extension (without regard to case).
// False for an unknown extension or an image the reader refuses; a CUE
// sheet error of a BIN image passes through as its KException.
bool ReadImageLayout(const KString& path, uint64_t imageSize, DiscLayout& layout);

// A BIN path whose CUE sheet lies beside it names an image even when no
// file has that name: the sheet's FILE lines name the data files.
bool IsCueSheetImage(const KString& path);

// Fills a track's sector layout from the first 20 bytes of its first
// sector (byte 15 the mode byte, byte 18 the sub-header's form-2 bit);
// false when the mode byte is neither 1 nor 2.
bool ProbeSectorMode(LayoutTrack& track, const uint8_t first[20]);

} // namespace DrvLib
