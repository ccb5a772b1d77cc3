#pragma once

#include <cstdint>

#include "engine/filesys/iso/ISOBuildSettings.h"

namespace FileSys::ISOLib {

// The size a floppy-emulation boot image must have (1.2, 1.44 or 2.88 MB
// for emulation 1, 2 or 3); 0 for no emulation and hard-disk emulation,
// which take any size.
std::uint64_t FloppyImageBytes(std::uint32_t emulation);
// The boot record volume descriptor with the catalogue pointer at 0.
void FillBootRecord(std::uint8_t* sector);
void SetBootCatalogSector(std::uint8_t* bootRecord, std::uint32_t catalogSector);
// The catalogue: validation entry (with its checksum) and the default entry
// loading from loadSector.
void FillBootCatalog(std::uint8_t* sector, const BootSettings& boot, std::uint32_t loadSector);

} // namespace FileSys::ISOLib
