/*
 * Reads one sector at a fixed address and turns its signature into a code for encrypted,
 * compressed or both. A failed read and a foreign sector give the same ErrNoSignature, while a
 * matching signature with neither flag set gives ErrNoSignatureKind, so callers can tell those
 * cases apart.
 */
#include "discformat/SectorSizes.h"
#include "engine/drive/device/MMDevice.h"

#include "engine/drive/disc/DiscSignature.h"
#include "engine/support/errors/EngineErrors.h"

#include <cstring>

namespace DrvLib {

int MMDevice::CheckSignature()
{
    using namespace Projects;
    ScsiBuffer sector(DiscFormat::kDataSectorSize);
    if (!Read10(kDiscSignatureLBA, 1, sector))
        return ErrNoSignature;
    const uint8_t* p = sector.Data();
    if (std::memcmp(p, kDiscSignature, kDiscSignatureLength) != 0)
        return ErrNoSignature;
    const bool encrypted = p[kDiscSignatureEncryptedOffset] == kDiscSignatureEncrypted;
    const bool compressed = p[kDiscSignatureCompressedOffset] == kDiscSignatureCompressed;
    if (encrypted && compressed)
        return kSignatureEncryptedCompressed;
    if (encrypted)
        return kSignatureEncrypted;
    if (compressed)
        return kSignatureCompressed;
    return ErrNoSignatureKind;
}

} // namespace DrvLib
