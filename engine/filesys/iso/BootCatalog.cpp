/*
 * Fills the sectors that make a disc bootable under El Torito. The boot record points to the
 * catalog, and the catalog's entry points to the boot image. FillBootRecord must run before
 * SetBootCatalogSector because it clears the whole sector.
 */
#include "engine/filesys/iso/BootCatalog.h"

#include <cstring>

#include "discformat/SectorSizes.h"
#include "engine/filesys/iso/EcmaFields.h"

namespace FileSys::ISOLib {

std::uint64_t FloppyImageBytes(std::uint32_t emulation)
{
    // Only the low byte counts: 0x102 is taken as 2 and gives 1474560.
    switch (emulation & 0xFF) {
    case 1: return 1228800;
    case 2: return 1474560;
    case 3: return 2949120;
    default: return 0;
    }
}

void FillBootRecord(std::uint8_t* sector)
{
    static const char kSystemId[] = "EL TORITO SPECIFICATION";
    std::memset(sector, 0, DiscFormat::kDataSectorSize);
    sector[0] = 0;
    std::memcpy(sector + 1, "CD001", 5);
    sector[6] = 1;
    std::memcpy(sector + 7, kSystemId, sizeof kSystemId - 1);
}

void SetBootCatalogSector(std::uint8_t* bootRecord, std::uint32_t catalogSector)
{
    Bytes::PutLE32(bootRecord + 71, catalogSector);
}

void FillBootCatalog(std::uint8_t* sector, const BootSettings& boot, std::uint32_t loadSector)
{
    std::memset(sector, 0, DiscFormat::kDataSectorSize);
    sector[0] = 1;
    sector[1] = static_cast<std::uint8_t>(boot.platform);
    if (boot.developerId != kBootIdNotSet) {
        const char* id = boot.developerId.AnsiStr();
        const std::size_t idLength = std::strlen(id);
        // Cut at 24 bytes, the id ends at byte 27 and cannot reach the checksum at 28.
        std::memcpy(sector + 4, id, idLength < 24 ? idLength : 24);
    }
    sector[30] = 0x55;
    sector[31] = 0xAA;
    // Summed once the other bytes of the entry are set and while 28 and 29 are still zero; the
    // checksum then brings the 16 words to 0 modulo 65536. Platform 0 without an id sums to
    // 0xAA56, giving 0x55AA.
    std::uint16_t sum = 0;
    for (int i = 0; i < 32; i += 2)
        sum = static_cast<std::uint16_t>(sum + (sector[i] | (sector[i + 1] << 8)));
    Bytes::PutLE16(sector + 28, static_cast<std::uint16_t>(0x10000 - sum));

    // The boot entry starts here, outside the checksum; an indicator other than 1 marks it not
    // bootable.
    sector[32] = boot.bootIndicator == 1 ? 0x88 : 0;
    sector[33] = static_cast<std::uint8_t>(boot.emulation);
    Bytes::PutLE16(sector + 34, static_cast<std::uint16_t>(boot.loadSegment));
    sector[36] = 0;
    Bytes::PutLE16(sector + 38, static_cast<std::uint16_t>(boot.sectorCount));
    Bytes::PutLE32(sector + 40, loadSector);
}

} // namespace FileSys::ISOLib
