#pragma once

#include <cstdint>

#include "engine/filesys/iso/ISOBuildSettings.h"

namespace FileSys::ISOLib {

// The boot record volume descriptor with the catalogue pointer at 0.
void FillBootRecord(std::uint8_t* sector);
void SetBootCatalogSector(std::uint8_t* bootRecord, std::uint32_t catalogSector);
// The catalogue: validation entry (with its checksum) and the default entry
// loading from loadSector.
void FillBootCatalog(std::uint8_t* sector, const BootSettings& boot, std::uint32_t loadSector);

} // namespace FileSys::ISOLib
