// The readers of the disc image formats, one file each. Each reads one image
// (and the side files beside it) into a track layout; false when the image
// is not one it can read.
#pragma once

#include <cstdint>

#include "engine/drive/disc/DiscLayout.h"
#include "engine/support/text/KString.h"

namespace DrvLib::ImageFormat {

using Reader = bool (*)(const KString& path, uint64_t size, DiscLayout& layout);

bool ReadIso(const KString& path, uint64_t size, DiscLayout& layout);
bool ReadDmg(const KString& path, uint64_t size, DiscLayout& layout);
bool ReadGi(const KString& path, uint64_t size, DiscLayout& layout);
bool ReadB5i(const KString& path, uint64_t size, DiscLayout& layout);
bool ReadPdi(const KString& path, uint64_t size, DiscLayout& layout);
bool ReadMdf(const KString& path, uint64_t size, DiscLayout& layout);
bool ReadImg(const KString& path, uint64_t size, DiscLayout& layout);
bool ReadBin(const KString& path, uint64_t size, DiscLayout& layout);
bool ReadCdi(const KString& path, uint64_t size, DiscLayout& layout);
bool ReadNrg(const KString& path, uint64_t size, DiscLayout& layout);

// Shared between readers: a layout from a CUE sheet for the image's data
// file, and the one track whose sector layout the player probes.
bool ReadBinCue(const KString& path, const KString& cuePath, DiscLayout& layout);
bool ReadProbed(DiscLayout& layout);

} // namespace DrvLib::ImageFormat
