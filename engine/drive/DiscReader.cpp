/*
 * Reads a fixed range of sectors in order, at most sectorsPerRead_ per call. The constructor
 * checks the range against the disc and sets the drive's own retry behaviour; Read then advances
 * currentLba_ through the range. A failed block ends in one of two ways: without error correction
 * the call fails and the position stays, with it the block is read again sector by sector and
 * unreadable sectors are delivered as zeros.
 */
#include "engine/drive/DiscReader.h"

#include "engine/drive/SenseCode.h"
#include "engine/support/EngineErrors.h"
#include "engine/support/KException.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace DrvLib {
namespace {

constexpr uint8_t kReadCdAllMainParts = 0xF8;  // sync, headers, user data, EDC/ECC
constexpr uint8_t kSubchannelRawPW = 1;
constexpr uint8_t kSenseKeyMediumError = 0x03;

// Flag bits of the error recovery page's byte 2.
constexpr uint8_t kEER = 0x08;
constexpr uint8_t kPER = 0x04;
constexpr uint8_t kDCR = 0x01;

} // namespace

DiscReader::DiscReader(MMDevice* device, int32_t startLba, uint32_t sectorCount, uint32_t sectorSize,
                       const ReadErrorCorrectionParams& params, IReadErrorsCallBacks* callbacks)
    : device_(device), startLba_(startLba), currentLba_(startLba), sectorCount_(sectorCount),
      sectorSize_(sectorSize), sectorsPerRead_(sectorSize ? kBlockBytes / sectorSize : 0), params_(params),
      callbacks_(callbacks) {
    if (!device_)
        throw KException(ErrGeneral, KString("Invalid device"));
    // sectorsPerRead_ is 0 for a sector size of 0 and for one larger than a whole block, so this
    // test covers both.
    if (sectorCount_ == 0 || sectorsPerRead_ == 0)
        throw KException(ErrGeneral, KString("Invalid number of sectors"));
    // Without the disc's size the range cannot be checked: an empty drive
    // (or any other failure) ends here rather than reading blind.
    uint32_t lastLba = 0;
    if (!device_->ReadCapacity(&lastLba, nullptr))
        throw KException(NoMediumOrErrorCode(*device_));
    // Computed in 64 bits so that adding 1 to the largest address cannot wrap. A last address of
    // 999 and a start of 900 leave 100 sectors.
    const int64_t available = int64_t(lastLba) + 1 - startLba_;
    if (available < int64_t(sectorCount_))
        throw KException(ErrGeneral, KString("Invalid number of sectors"));
    params_.hardwareRetryCount = std::min(params_.hardwareRetryCount, kMaxHardwareRetries);
    SetUpErrorRecovery();
}

void DiscReader::SetUpErrorRecovery() {
    uint8_t page[kErrorRecoveryPageBytes] = {};
    // A drive without a readable page keeps its own retry behaviour.
    if (!device_->GetErrorRecoveryParams(page))
        return;
    // From 0xCF this keeps 0x0F; the branches below turn that into 0x08 with error correction and
    // 0x0D without.
    uint8_t flags = page[2] & 0x0F;  // AWRE, ARRE, TB and RC cleared
    if (params_.errorCorrection) {
        page[3] = params_.hardwareRetryCount;
        flags &= kEER;
    } else {
        // No retries by the drive, and PER and DCR set: errors are to be reported at once rather
        // than corrected out of sight.
        page[3] = 0;
        flags = uint8_t((flags & kEER) | kPER | kDCR);
    }
    page[2] = flags;
    device_->SetErrorRecoveryParams(page);  // a drive that refuses keeps reading as it did
}

bool DiscReader::ReadSectors(int32_t lba, uint32_t count, uint8_t* buffer) {
    ScsiBuffer block(buffer, count * sectorSize_);
    // The sector size selects the command: plain user data goes through READ(10), raw sectors
    // through READ CD, and 2448 is 2352 plus 96 bytes of sub-channel data.
    switch (sectorSize_) {
    case 2048:
        return device_->Read10(uint32_t(lba), uint16_t(count), block);
    case 2352:
        return device_->ReadCD(uint32_t(lba), uint16_t(count), kReadCdAllMainParts, 0, block);
    case 2448:
        return device_->ReadCD(uint32_t(lba), uint16_t(count), kReadCdAllMainParts, kSubchannelRawPW, block);
    default:
        return false;
    }
}

bool DiscReader::Read(uint8_t* buffer, uint32_t bufferBytes, uint32_t count, uint32_t& read) {
    if (count > sectorsPerRead_)
        throw KException(ErrGeneral);
    // The last block is cut to what remains, so callers may keep asking for full blocks. Once the
    // range is used up, Read returns true with read at 0, which is the end mark.
    const uint32_t left = sectorCount_ - uint32_t(currentLba_ - startLba_);
    const uint32_t readCount = std::min(count, left);
    read = 0;
    if (uint64_t(readCount) * sectorSize_ > bufferBytes)
        throw KException(ErrGeneral);
    if (readCount == 0)
        return true;

    if (ReadSectors(currentLba_, readCount, buffer)) {
        currentLba_ += int32_t(readCount);
        read = readCount;
        return true;
    }

    // A failed transfer may have filled part of the buffer, and none of that may pass for disc
    // data.
    std::memset(buffer, 0, size_t(readCount) * sectorSize_);
    if (!params_.errorCorrection) {
        if (device_->GetSenseData()[2] == kSenseKeyMediumError && callbacks_)
            callbacks_->OnReadError(currentLba_, readCount);
        // currentLba_ has not moved, so another call tries the same sectors again.
        return false;
    }

    std::vector<uint8_t> sector(sectorSize_);
    for (uint32_t i = 0; i < readCount; ++i) {
        const int32_t lba = currentLba_ + int32_t(i);
        bool ok = false;
        // The first try is not a retry: a softwareRetryCount of 3 allows four reads of the sector.
        for (uint32_t attempt = 0; attempt <= params_.softwareRetryCount && !ok; ++attempt)
            ok = ReadSectors(lba, 1, sector.data());
        if (!ok) {
            std::fill(sector.begin(), sector.end(), 0);
            if (callbacks_)
                callbacks_->OnUnreadableSector(params_.softwareRetryCount, lba);
        }
        std::memcpy(buffer + size_t(i) * sectorSize_, sector.data(), sectorSize_);
    }
    // Unreadable sectors count as read here, so the output keeps its length and later sectors keep
    // their place.
    currentLba_ += int32_t(readCount);
    read = readCount;
    return true;
}

std::unique_ptr<IDiscReader> DiscReaderFactory::Create(MMDevice* device, int32_t startLba, uint32_t sectorCount,
                                                       uint32_t sectorSize, const ReadErrorCorrectionParams& params,
                                                       IReadErrorsCallBacks* callbacks) {
    return std::make_unique<DiscReader>(device, startLba, sectorCount, sectorSize, params, callbacks);
}

} // namespace DrvLib
