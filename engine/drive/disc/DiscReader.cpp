/*
 * Delivers a fixed range of sectors front to back through repeated Read calls, each starting where
 * the last successful one ended. The constructor checks the range against the disc's capacity and
 * sets the drive's retries before the first read, so later calls only work out what is left. A
 * block is tried with one command first. Only when that fails does the error correction setting
 * matter: the block is either split into single sectors or handed back as a failure with the
 * position unchanged.
 */
#include "engine/drive/disc/DiscReader.h"

#include "discformat/SectorSizes.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace DrvLib {
namespace {

constexpr uint8_t kReadCdAllMainParts = 0xF8; // sync, headers, user data, EDC/ECC
constexpr uint8_t kSubchannelRawPW = 1;
constexpr uint8_t kSenseKeyMediumError = 0x03;

// Flag bits of the error recovery page's byte 2.
constexpr uint8_t kEER = 0x08;
constexpr uint8_t kPER = 0x04;
constexpr uint8_t kDCR = 0x01;

} // namespace

DiscReader::DiscReader(MMDevice* device, int32_t startLba, uint32_t sectorCount, uint32_t sectorSize,
                       const ReadErrorCorrectionParams& params, IReadErrorsCallBacks* callbacks)
    : m_device(device), m_startLba(startLba), m_currentLba(startLba), m_sectorCount(sectorCount),
      m_sectorSize(sectorSize), m_sectorsPerRead(sectorSize ? kBlockBytes / sectorSize : 0), m_params(params),
      m_callbacks(callbacks)
{
    if (!m_device)
        throw KException(ErrGeneral, KString("Invalid device"));
    // A sector size of 0 or above 65536 ends up here too, as no sector fits a block. A size of
    // 2048 gives 32 sectors per read, 2352 gives 27.
    if (m_sectorCount == 0 || m_sectorsPerRead == 0)
        throw KException(ErrGeneral, KString("Invalid number of sectors"));
    // Without the disc's size the range cannot be checked: an empty drive
    // (or any other failure) ends here rather than reading blind.
    uint32_t lastLba = 0;
    if (!m_device->ReadCapacity(&lastLba, nullptr))
        throw KException(NoMediumOrErrorCode(*m_device));
    // An address the disc does not have (an unsigned one past 2^31 arrives
    // negative) is refused, never read as zeros.
    if (m_startLba < 0 || int64_t(m_startLba) > int64_t(lastLba))
        throw KException(ErrSenseLogicalBlockAddressOutOfRange, KString("LBA out of range"));
    // lastLba is itself a valid address, hence the + 1: with lastLba 99 and a start of 90, ten
    // sectors are available.
    const int64_t available = int64_t(lastLba) + 1 - m_startLba;
    if (available < int64_t(m_sectorCount))
        throw KException(ErrGeneral, KString("Invalid number of sectors"));
    // Must come before SetUpErrorRecovery, which copies the count into the page as it is.
    m_params.hardwareRetryCount = std::min(m_params.hardwareRetryCount, kMaxHardwareRetries);
    SetUpErrorRecovery();
}

void DiscReader::SetUpErrorRecovery()
{
    // The page is read, changed and written back, so the bytes not touched here keep the drive's
    // own values.
    uint8_t page[kErrorRecoveryPageBytes] = {};
    // A drive without a readable page keeps its own retry behaviour.
    if (!m_device->GetErrorRecoveryParams(page))
        return;
    uint8_t flags = page[2] & 0x0F; // AWRE, ARRE, TB and RC cleared
    if (m_params.errorCorrection) {
        page[3] = m_params.hardwareRetryCount;
        // PER and DCR end up clear, so the drive corrects what it can without reporting it: 0x0D
        // becomes 0x08.
        flags &= kEER;
    } else {
        page[3] = 0;
        flags = uint8_t((flags & kEER) | kPER | kDCR);
    }
    page[2] = flags;
    m_device->SetErrorRecoveryParams(page); // a drive that refuses keeps reading as it did
}

bool DiscReader::ReadSectors(int32_t lba, uint32_t count, uint8_t* buffer)
{
    ScsiBuffer block(buffer, count * m_sectorSize);
    switch (m_sectorSize) {
    case DiscFormat::kDataSectorSize: return m_device->Read10(uint32_t(lba), uint16_t(count), block);
    case DiscFormat::kRawSectorSize:
        return m_device->ReadCD(uint32_t(lba), uint16_t(count), kReadCdAllMainParts, 0, block);
    case DiscFormat::kRawWithSubchannelSize:
        return m_device->ReadCD(uint32_t(lba), uint16_t(count), kReadCdAllMainParts, kSubchannelRawPW, block);
    default: return false;
    }
}

bool DiscReader::Read(uint8_t* buffer, uint32_t bufferBytes, uint32_t count, uint32_t& read)
{
    if (count > m_sectorsPerRead)
        throw KException(ErrGeneral);
    // Cannot wrap, since the position only moves by counts already limited to what is left. With
    // 100 sectors from LBA 50 and the position at 110, 40 are left.
    const uint32_t left = m_sectorCount - uint32_t(m_currentLba - m_startLba);
    const uint32_t readCount = std::min(count, left);
    read = 0;
    // Checked after the count is cut to the range, so a short last block needs room only for its
    // own sectors.
    if (uint64_t(readCount) * m_sectorSize > bufferBytes)
        throw KException(ErrGeneral);
    // The end of the range is a success with `read` at 0.
    if (readCount == 0)
        return true;

    if (ReadSectors(m_currentLba, readCount, buffer)) {
        m_currentLba += int32_t(readCount);
        read = readCount;
        return true;
    }

    std::memset(buffer, 0, size_t(readCount) * m_sectorSize);
    if (!m_params.errorCorrection) {
        if (m_device->GetSenseData()[2] == kSenseKeyMediumError && m_callbacks)
            m_callbacks->OnReadError(m_currentLba, readCount);
        // The position stays where it was and `read` is 0, so another call tries the same block
        // again.
        return false;
    }

    std::vector<uint8_t> sector(m_sectorSize);
    for (uint32_t i = 0; i < readCount; ++i) {
        const int32_t lba = m_currentLba + int32_t(i);
        bool ok = false;
        // The first read is not a retry: a count of 3 allows four reads, a count of 0 still allows
        // one.
        for (uint32_t attempt = 0; attempt <= m_params.softwareRetryCount && !ok; ++attempt)
            ok = ReadSectors(lba, 1, sector.data());
        if (!ok) {
            // The scratch sector is shared by the whole loop, so without this the previous
            // sector's data could be passed off as this one's.
            std::fill(sector.begin(), sector.end(), 0);
            if (m_callbacks)
                m_callbacks->OnUnreadableSector(m_params.softwareRetryCount, lba);
        }
        std::memcpy(buffer + size_t(i) * m_sectorSize, sector.data(), m_sectorSize);
    }
    // Zero-filled sectors count as delivered; only the callback tells them from real data.
    m_currentLba += int32_t(readCount);
    read = readCount;
    return true;
}

std::unique_ptr<IDiscReader> DiscReaderFactory::Create(MMDevice* device, int32_t startLba, uint32_t sectorCount,
                                                       uint32_t sectorSize, const ReadErrorCorrectionParams& params,
                                                       IReadErrorsCallBacks* callbacks)
{
    return std::make_unique<DiscReader>(device, startLba, sectorCount, sectorSize, params, callbacks);
}

} // namespace DrvLib
