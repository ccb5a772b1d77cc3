// Disc copies and disc images: the job records with the read-error
// settings of the wrapper.
#include <algorithm>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/RecordText.h"

namespace Quorvex {

namespace {

// Both retry counts are cut to one byte, so they must lie within 0 to 255; 256 would arrive as 0.
void PutReadErrorCorrection(const TReadErrorCorrectionParams& from, ReadErrorCorrectionParams& to)
{
    to.ErrorCorrection = from.ErrorCorrection ? 1 : 0;
    to.BlankBadSectors = from.BlankBadSectors ? 1 : 0;
    to.HardwareRetryCount = static_cast<std::uint8_t>(from.HardwareRetryCount);
    to.SoftwareRetryCount = static_cast<std::uint8_t>(from.SoftwareRetryCount);
}

} // namespace

bool TQuorvexSDK::CopyDisk(TWriteMethod writeMethod, TReadMode readMode, bool verifyAfterBurn, bool ejectAfterBurn,
                           std::int32_t verifySectorBuffer, bool fullCapacity)
{
    // Value-initialized, so a member not set below reaches the engine as zero.
    DiscCopyParameters record{};
    record.WriteMethod = writeMethod;
    record.ReadMode = readMode;
    record.VerifyAfterBurn = static_cast<std::uint8_t>(verifyAfterBurn);
    // Read at the time of the call, because these settings are not pushed when they change.
    PutReadErrorCorrection(m_readErrorCorrectionParams, record.ReadErrorCorrection);
    record.EjectAfterBurn = static_cast<std::uint8_t>(ejectAfterBurn);
    record.VerifySectorBuffer = verifySectorBuffer;
    record.FullCapacity = static_cast<std::uint8_t>(fullCapacity);
    // Stands before the engine call so that text reported during the job is not cleared.
    ClearInfoText();
    return Engine([&](const EngineEntryPoints& fn) { return fn.CopyDisk(record); });
}

bool TQuorvexSDK::CreateImage(const SdkString& imagePath, const SdkString& secondPath, std::int32_t imageKind,
                              TImageTypes imageTypes, std::int32_t verifySectorBuffer, bool fullCapacity)
{
    ImageCreateParameters record{};
    // Two arguments land under other names: secondPath becomes the bad-sector log path, and
    // verifySectorBuffer the sectors per read.
    PutText(&record.ImagePath, imagePath);
    PutText(&record.BadSectorLogPath, secondPath);
    record.ImageFormat = static_cast<std::uint16_t>(imageKind);
    record.SectorsPerRead = verifySectorBuffer;
    record.FullCapacity = static_cast<std::uint8_t>(fullCapacity);
    PutReadErrorCorrection(m_readErrorCorrectionParams, record.ReadErrorCorrection);
    // The raw read mode (the set's member 1) creates the image; only the
    // members after it add a verification pass.
    std::int32_t mask = 0;
    if (imageTypes.Contains(ffISO))
        mask |= 1;
    // 0xFC leaves out members 0 and 1. Any number of later members adds the same single bit:
    // members 2 and 5 give 0x24 and thus 2. An empty set leaves the mask 0, which is still passed
    // on.
    if ((imageTypes.ToBits() & 0xFC) != 0)
        mask |= 2;
    ClearInfoText();
    return Engine([&](const EngineEntryPoints& fn) { return fn.CreateImage(record, mask); });
}

} // namespace Quorvex
